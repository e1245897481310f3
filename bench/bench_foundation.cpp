/*
 * Registers three comparisons on the large generated classifier: showing the top level, going down
 * a level while 10,000 codes of other branches are marked, and rebuilding the whole list from two
 * sets. All three share one Session, built on the first call of session(). Each app side drives
 * the session's workspace or navigator, and each raw side runs SELECTs through the session's
 * RawSqlite connection that return comparable rows. The level-down line's setup puts the list back
 * in its starting state before every run, because goLevelDown changes it.
 */
#include "bench.h"
#include "browse/navigator.h"
#include "generator.h"
#include "rawsqlite.h"
#include "silentinteraction.h"
#include "workspace/workspace.h"

#include <memory>

namespace vorn::bench {

namespace {
// One workspace on the generated classifier, as the main window holds it.
struct Session
{
    SilentInteraction ui;
    SettingsStore store{QString(), QString()};
    Workspace ws{ui, store, QString()};
    Navigator navigator{ws};
    RawSqlite raw{data().classifierFile};

    // The classifier is opened read-only, and undo is turned off so the timed commands take no
    // snapshots.
    Session()
    {
        ws.config.classifierTable = data().table;
        ws.classifierDb.open(data().classifierFile, Database::Mode::ReadOnly);
        ws.classifier = std::make_unique<Classifier>(ws.classifierDb, data().table);
        ws.maxLevel = ws.classifier->readMaxLevel();
        ws.undoEnabled = false;
        navigator.ready = true;
    }
};

// A function-local static is built on the first call and lives until the program exits. That is
// why every line's lambdas may capture it by reference.
Session &session()
{
    static Session s;
    return s;
}

// Codes are appended in the order given, so a set built from a code-ordered list stays in code
// order.
CodeSet setOf(const QStringList &codes)
{
    CodeSet set;
    for (const QString &c : codes)
        set.append(c);
    return set;
}
} // namespace

void registerFoundation(std::vector<Comparison> &out)
{
    Session &s = session();
    const QString table = Database::quoteIdentifier(data().table);

    Comparison top;
    top.name = QStringLiteral("open_top_level");
    top.iterations = 200;
    top.app = [&s]() { s.ws.list.replaceRows(s.ws.classifier->topLevel()); };
    top.raw = [&s, table]() {
        s.raw.readAll(QStringLiteral("SELECT * FROM ") + table +
                      QStringLiteral(" WHERE NUM_UR = 1\n ORDER BY K_O_D"));
    };
    out.push_back(top);

    // Going down from a level-1 code while 10,000 codes of other branches are marked.
    const QStringList level6 = generatedCodes(data().classifierFile, data().table, 6);
    const QStringList marked = level6.mid(level6.size() - 10000);
    const QString markedJson = Database::jsonArray(marked);
    Comparison down;
    down.name = QStringLiteral("level_down_10000_marked");
    down.iterations = 5;
    // Setup runs before every timed run, so each goLevelDown starts from the top level with the
    // marks, not from the level the previous run went down to.
    down.setup = [&s, marked]() {
        // The top level with the marked codes shown among it, as a level change leaves them.
        CodeSet top;
        const RowSet rows = s.ws.classifier->topLevel();
        for (int r = 0; r < rows.recordCount(); ++r)
            top.append(rows.valueAt(r, Classifier::kCodeColumn).toString());
        (void)s.ws.rebuildWorkingList(setOf(marked), top); // set-up only: the tests check the rebuild
        s.ws.list.setCurrentRow(0);
    };
    down.app = [&s]() {
        s.ws.list.setCurrentRow(0);
        s.navigator.goLevelDown();
    };
    const QString firstCode = QStringLiteral("001 0000000");
    // The raw side does two reads: the children alone, then the children together with the marked
    // codes in one ordered result, which is the list the level change shows.
    down.raw = [&s, table, markedJson, firstCode]() {
        s.raw.readAll(QStringLiteral("SELECT * FROM ") + table +
                          QStringLiteral(" WHERE REL_KOD = ?\n ORDER BY K_O_D"),
                      {firstCode});
        s.raw.readAll(QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" WHERE REL_KOD = ?\n or ") +
                          QStringLiteral("K_O_D IN (SELECT value FROM json_each(?))\n ORDER BY K_O_D"),
                      {firstCode, markedJson});
    };
    out.push_back(down);

    // The whole classifier rebuilt from its two sets, half of it marked.
    const QStringList &all = data().allCodes;
    QStringList selected, unselected;
    // Odd positions go to selected and even ones to unselected, so index 0 is unselected and index
    // 1 selected; 200,000 codes give 100,000 in each set, as the line's name says.
    for (int i = 0; i < all.size(); ++i)
        (i % 2 ? selected : unselected) << all.at(i);
    // Both halves go into one JSON list; their order does not matter because the statement sorts
    // by K_O_D.
    const QString allJson = Database::jsonArray(selected + unselected);
    Comparison rebuild;
    rebuild.name = QStringLiteral("rebuild_200000_apply_marks_100000");
    rebuild.repeats = 2;
    // The sets are built once, outside the timings, and the lambda holds its own copies.
    const CodeSet selectedSet = setOf(selected);
    const CodeSet unselectedSet = setOf(unselected);
    rebuild.app = [&s, selectedSet, unselectedSet]() {
        // timed only: the tests check the outcome
        (void)s.ws.rebuildWorkingList(selectedSet, unselectedSet);
    };
    rebuild.raw = [&s, table, allJson]() {
        s.raw.readAll(
            QStringLiteral("SELECT * FROM ") + table +
                QStringLiteral(" WHERE\n K_O_D IN (SELECT value FROM json_each(?))\n ORDER BY K_O_D"),
            {allJson});
    };
    out.push_back(rebuild);
}

} // namespace vorn::bench
