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
    BenchWorkspace session{true};
    RowSet topLevel = session.ws.classifier->topLevel();
};

std::unique_ptr<ExpansionBench> g_expansion;

ExpansionBench &expansionBench()
{
    if (!g_expansion) {
        g_expansion = std::make_unique<ExpansionBench>();
        atExit([]() { g_expansion.reset(); });
    }
    return *g_expansion;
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
    // marked, with the undo snapshot taken first. Raw: reading the subtree, then the rows of the list
    // that results.
    for (const Branch &branch : {kBranch12500, kBranch25000, kBranch50000}) {
        const QString code = QString::fromLatin1(branch.code);
        Comparison c;
        c.name = QStringLiteral("expand_mark_") + QString::number(branch.size);
        c.repeats = 2;
        c.setup = [code]() {
            ExpansionBench &b = expansionBench();
            WorkingList &list = b.session.ws.list;
            list.replaceRows(b.topLevel.clone());
            // The code was taken from the generated top level, so it is there.
            (void)list.locate(code, false);
        };
        // Timed only: the tests check the outcome.
        c.app = []() { (void)DescendantExpansion(expansionBench().session.ws).run(ExpansionMode::Mark); };
        // The codes of the resulting list, as the rebuild binds them.
        QStringList resultCodes = generatedCodes(data().classifierFile, data().table, 1);
        const qsizetype start = data().allCodes.indexOf(code);
        resultCodes += data().allCodes.mid(start + 1, branch.size - 1);
        const QString resultJson = Database::jsonArray(resultCodes);
        const QString prefix = code.left(4);
        c.raw = [prefix, resultJson]() {
            RawSqlite &raw = expansionBench().session.raw;
            raw.readAll(QStringLiteral("SELECT * FROM ") + sqlTable() +
                            QStringLiteral("\n WHERE K_O_D >= ? AND K_O_D < ?\n ORDER BY K_O_D"),
                        {prefix, QString(prefix.left(3) + QLatin1Char('!'))});
            raw.readAll(rowsOfCodesSql(), {resultJson});
        };
        out.push_back(c);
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
