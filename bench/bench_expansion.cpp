#include "bench.h"
#include "browse/codetreedata.h"
#include "generator.h"
#include "session.h"
#include "worklist/expansion.h"

#include <memory>

namespace vorn::bench {

namespace {
struct ExpansionBench
{
    explicit ExpansionBench(const QString &file) : session(true, file) {}
    BenchWorkspace session;
    RowSet topLevel = session.ws.classifier->topLevel();
};

std::unique_ptr<ExpansionBench> g_expansion;
std::unique_ptr<ExpansionBench> g_unnested;

// On the large classifier, or on its copy whose codes do not nest.
ExpansionBench &expansionBench(bool nested = true)
{
    std::unique_ptr<ExpansionBench> &bench = nested ? g_expansion : g_unnested;
    if (!bench) {
        bench =
            std::make_unique<ExpansionBench>(nested ? data().classifierFile : data().unnestedClassifierFile);
        atExit([slot = &bench]() { slot->reset(); });
    }
    return *bench;
}

// The second, small classifier: a node with 1,000 children cannot be made in the large one, whose code
// form gives a node at most 99 children.
struct WideClassifier
{
    Database db;
    std::unique_ptr<Classifier> classifier;
    int maxLevel = 0;
    RawSqlite raw{data().wideClassifierFile};

    WideClassifier()
    {
        db.open(data().wideClassifierFile, Database::Mode::ReadOnly);
        classifier = std::make_unique<Classifier>(db, data().table);
        maxLevel = classifier->readMaxLevel();
    }
};

std::unique_ptr<WideClassifier> g_wide;

WideClassifier &wide()
{
    if (!g_wide) {
        g_wide = std::make_unique<WideClassifier>();
        atExit([]() { g_wide.reset(); });
    }
    return *g_wide;
}

// The statement the tree reads a level with: the codes and, for each, whether codes lie below it.
QString treeSql(const QString &where)
{
    const QString t = sqlTable();
    return QStringLiteral("SELECT p.K_O_D, CASE WHEN p.NUM_UR >= ? THEN 0\n ELSE EXISTS (SELECT 1 FROM ") +
           t + QStringLiteral(" c WHERE c.REL_KOD = p.K_O_D) END\n FROM ") + t + QStringLiteral(" p WHERE ") +
           where + QStringLiteral("\n ORDER BY p.K_O_D");
}
} // namespace

void registerExpansion(std::vector<Comparison> &out)
{
    // Mark mode on a level-1 code of the top level: the code and everything below it join the list,
    // marked, with the undo snapshot taken first. Raw: the same walk down the parent link, then the rows
    // of the list that results. Once on the classifier whose codes nest by prefix, once on the same tree
    // whose codes do not, where a branch lies scattered over the table.
    for (const bool nested : {true, false}) {
        const QString file = nested ? data().classifierFile : data().unnestedClassifierFile;
        const QStringList topCodes = generatedCodes(file, data().table, 1);
        for (const Branch &branch : {kBranch12500, kBranch25000, kBranch50000}) {
            const QString code = branchCode(branch, nested);
            Comparison c;
            c.name = (nested ? QStringLiteral("expand_mark_") : QStringLiteral("expand_mark_unnested_")) +
                     QString::number(branch.size);
            c.repeats = 2;
            c.setup = [code, nested]() {
                ExpansionBench &b = expansionBench(nested);
                WorkingList &list = b.session.ws.list;
                list.replaceRows(b.topLevel.clone());
                // The code was taken from the generated top level, so it is there.
                (void)list.locate(code, false);
            };
            // Timed only: the tests check the outcome.
            c.app = [nested]() {
                (void)DescendantExpansion(expansionBench(nested).session.ws).run(ExpansionMode::Mark);
            };
            // The statement the program walks with, and the codes of the resulting list as the rebuild
            // binds them, read once here.
            Database classifierDb;
            classifierDb.open(file, Database::Mode::ReadOnly);
            const Classifier classifier(classifierDb, data().table);
            const int maxLevel = classifier.readMaxLevel();
            const QString walk = classifier.subtreeSql();
            RawSqlite once(file);
            QStringList resultCodes = topCodes;
            once.readAll(walk, {code, maxLevel});
            for (const std::vector<std::string> &row : once.rows)
                if (!topCodes.contains(QString::fromStdString(row.front())))
                    resultCodes << QString::fromStdString(row.front());
            const QString resultJson = Database::jsonArray(resultCodes);
            c.raw = [nested, walk, code, maxLevel, resultJson]() {
                RawSqlite &raw = expansionBench(nested).session.raw;
                raw.readAll(walk, {code, maxLevel});
                raw.readAll(rowsOfCodesSql(), {resultJson});
            };
            out.push_back(c);
        }
    }

    // The tree's top level, each code with its answer to "are there codes below?".
    Comparison top;
    top.name = QStringLiteral("tree_top_level");
    top.iterations = 50;
    top.app = []() {
        const BenchWorkspace &s = expansionBench().session;
        CodeTreeData(*s.ws.classifier, s.ws.maxLevel).topLevel();
    };
    top.raw = []() {
        BenchWorkspace &s = expansionBench().session;
        s.raw.readAll(treeSql(QStringLiteral("p.NUM_UR = ?")), {s.ws.maxLevel, 1});
    };
    out.push_back(top);

    // A node with 1,000 children expanded (in the small second classifier).
    Comparison children;
    children.name = QStringLiteral("tree_children_1000");
    children.iterations = 10;
    children.app = []() {
        WideClassifier &w = wide();
        CodeTreeData(*w.classifier, w.maxLevel).childrenOf(QString::fromLatin1(kWideParent));
    };
    children.raw = []() {
        WideClassifier &w = wide();
        w.raw.readAll(treeSql(QStringLiteral("p.REL_KOD = ?")),
                      {w.maxLevel, QString::fromLatin1(kWideParent)});
    };
    out.push_back(children);
}

} // namespace vorn::bench
