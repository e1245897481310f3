// The helper of scripts/crash-test.sh. It makes the large classifier and the saved list the program starts
// on, and after a kill tells whether the work-state pair left on disk is one save made whole.
//   vorn-crash-check generate FILE TABLE COUNT
//   vorn-crash-check prepare CLASSIFIER TABLE STATE_FOLDER WORK_FOLDER MARKED
//   vorn-crash-check check STATE_FOLDER      (the settings store as the program finds it: VORN_SETTINGS)
#include "generator.h"
#include "silentinteraction.h"

#include "data/databaseerror.h"
#include "data/rowset.h"
#include "workspace/workspace.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cstdio>
#include <memory>
#include <optional>
#include <set>

using namespace vorn;

namespace {

QString folderWithSlash(const QString &folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

// Every code of the classifier unmarked but every `step`-th one, saved as the program saves on exit.
int prepare(const QString &classifier, const QString &table, const QString &stateFolder,
            const QString &workFolder, int step)
{
    bench::SilentInteraction ui;
    SettingsStore store{QString(), QString()};
    Workspace ws{ui, store, stateFolder};
    QDir().mkpath(stateFolder);
    QDir().mkpath(workFolder);
    ws.config.upgradeFolder = folderWithSlash(workFolder);
    ws.config.workStateFile = stateFolder + QStringLiteral("/Revo_vi.ini");
    ws.config.classifierTable = table;
    ws.classifierDb.open(classifier, Database::Mode::ReadOnly);
    ws.classifier = std::make_unique<Classifier>(ws.classifierDb, table);
    CodeSet marked;
    CodeSet unmarked;
    const QStringList codes = bench::generatedCodes(classifier, table);
    for (int i = 0; i < codes.size(); ++i)
        (i % step == 0 ? marked : unmarked).append(codes[i]);
    if (!ws.rebuildWorkingList(marked, unmarked))
        return 1;
    if (const Status saved = ws.saveWorkState(); !saved.ok()) {
        std::fprintf(stderr, "%s\n", qPrintable(saved.error()));
        return 1;
    }
    std::printf("prepared rows=%d marked=%d\n", ws.list.count(), ws.list.markedCount());
    return 0;
}

// What the next start restores from the two files, read as start-up reads them: "whole" when it comes from
// one save (Exit.db with its own work state, or the work state alone when the two do not belong together),
// otherwise "mixed" or "lost", with the reason.
int check(const QString &stateFolder)
{
    SettingsStore store = SettingsStore::fromEnvironment();
    Configuration config(store, stateFolder);
    config.readInstalledClassifiers();
    config.readWorkState();
    config.readRootSettings();
    const bool haveState = QFileInfo::exists(config.workStateFile);
    const bool haveExit = QFileInfo::exists(config.exitFile());
    const auto verdict = [](const char *word, const QString &detail) {
        std::printf("%s %s\n", word, qPrintable(detail));
        return 0;
    };
    if (!haveState || !haveExit)
        return verdict("lost", QStringLiteral("state=%1 exit=%2").arg(haveState).arg(haveExit));
    const std::optional<CodeSet> marked = CodeSet::fromText(config.selectedCodes);
    const std::optional<CodeSet> unmarked = CodeSet::fromText(config.unselectedCodes);
    if (!marked || !unmarked)
        return verdict("mixed", QStringLiteral("the work state's sets do not read"));
    SavedRowSet saved;
    try {
        saved = RowSet::loadSaved(config.exitFile());
    } catch (const DatabaseError &e) {
        return verdict("lost", QStringLiteral("Exit.db does not read: ") + e.message());
    }
    if (!saved.link)
        return verdict("mixed", QStringLiteral("Exit.db carries no link"));
    if (saved.link != config.workStateLinkOnDisk()) {
        // Start-up rebuilds the list from the work state alone, which one save wrote whole.
        return verdict("whole", QStringLiteral("source=state rows=%1 marked=%2")
                                    .arg(marked->size() + unmarked->size())
                                    .arg(marked->size()));
    }
    // Linked: the rows must be exactly the codes of the two sets, else the link lied.
    const int column = saved.rows.fieldIndex(QStringLiteral("K_O_D"));
    if (column < 0)
        return verdict("mixed", QStringLiteral("Exit.db has no code column"));
    std::set<QString> rows;
    for (int r = 0; r < saved.rows.recordCount(); ++r)
        rows.insert(saved.rows.valueAt(r, column).toString());
    std::set<QString> sets;
    for (const QString &code : marked->codes())
        sets.insert(code);
    for (const QString &code : unmarked->codes())
        sets.insert(code);
    if (rows != sets || int(rows.size()) != saved.rows.recordCount())
        return verdict("mixed", QStringLiteral("rows=%1 but the work state names %2 codes")
                                    .arg(saved.rows.recordCount())
                                    .arg(sets.size()));
    // Start-up takes the marks saved with the rows when the pair is linked: they must be the marked set.
    if (saved.marks) {
        const QStringList markedCodes = marked->codes();
        std::set<QString> markedRows, markedSet(markedCodes.cbegin(), markedCodes.cend());
        for (int r = 0; r < saved.rows.recordCount(); ++r)
            if ((*saved.marks)[size_t(r)])
                markedRows.insert(saved.rows.valueAt(r, column).toString());
        if (markedRows != markedSet)
            return verdict("mixed", QStringLiteral("Exit.db marks %1 rows but the work state %2 codes")
                                        .arg(markedRows.size())
                                        .arg(markedSet.size()));
    }
    return verdict(
        "whole",
        QStringLiteral("source=pair rows=%1 marked=%2").arg(saved.rows.recordCount()).arg(marked->size()));
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    try {
        if (args.size() == 5 && args[1] == QLatin1String("generate")) {
            bench::generateClassifier(args[2], args[3], args[4].toInt());
            return 0;
        }
        if (args.size() == 7 && args[1] == QLatin1String("prepare"))
            return prepare(args[2], args[3], args[4], args[5], std::max(1, args[6].toInt()));
        if (args.size() == 3 && args[1] == QLatin1String("check"))
            return check(args[2]);
    } catch (const DatabaseError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    std::fprintf(stderr,
                 "usage: vorn-crash-check generate FILE TABLE COUNT\n"
                 "       vorn-crash-check prepare CLASSIFIER TABLE STATE_FOLDER WORK_FOLDER MARK_EVERY\n"
                 "       vorn-crash-check check STATE_FOLDER\n");
    return 2;
}
