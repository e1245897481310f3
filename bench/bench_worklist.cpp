#include "bench.h"
#include "session.h"
#include "worklist/marking.h"
#include "worklist/operation.h"

#include <map>
#include <memory>
#include <optional>

namespace vorn::bench {

namespace {
// A working list of the first n codes of the classifier, with what its benchmarks take apart: its rows
// (read once and then shared, so that showing it again costs nothing), its halves and the other list of
// the combinations.
struct ListCase
{
    explicit ListCase(int n, const Classifier &classifier) : n(n)
    {
        codes = firstCodes(n);
        QStringList odd, even, marked, other;
        for (int i = 0; i < n; ++i) {
            (i % 2 ? odd : even) << codes.at(i);
            if (i % 4 == 0)
                marked << codes.at(i);
        }
        // The other list: every second code of this list and as many codes the classifier does not hold
        // (a list kept from an older edition), so that the intersection is half of it at every size.
        for (int i = 0; i < odd.size(); ++i)
            other << odd.at(i) << QStringLiteral("999 %1").arg(i, 7, 10, QLatin1Char('0'));
        oddSet = setOf(odd);
        markedSet = setOf(marked);
        otherSet = setOf(other);
        rows = classifier.rowsOf(CodeSet(), setOf(codes));
        codesJson = Database::jsonArray(codes);
        oddJson = Database::jsonArray(odd);
        evenJson = Database::jsonArray(even);
        unionJson = Database::jsonArray(codes + other);
    }

    int n;
    QStringList codes;
    CodeSet oddSet, markedSet, otherSet;
    RowSet rows;
    QString codesJson, oddJson, evenJson, unionJson;
};

struct WorklistBench
{
    BenchWorkspace plain{false};
    BenchWorkspace journaled{true};
    int rangeAnchor = -1;
    Marking marking{journaled.ws, rangeAnchor};
    std::optional<TOperation> operation;
    std::map<int, std::unique_ptr<ListCase>> cases;
    QString state; // what the plain workspace's list was last set up for

    ListCase &listCase(int n)
    {
        auto &c = cases[n];
        if (!c) {
            // Only one size is kept: each holds a copy of its rows.
            cases.clear();
            cases[n] = std::make_unique<ListCase>(n, *plain.ws.classifier);
            return *cases[n];
        }
        return *c;
    }
    // The list shows the case's rows, those of `selected` marked.
    static void show(Workspace &ws, const ListCase &c, const CodeSet &selected)
    {
        ws.list.replaceRows(c.rows.clone(), selected);
    }
};

std::unique_ptr<WorklistBench> g_bench;

WorklistBench &bench()
{
    if (!g_bench) {
        g_bench = std::make_unique<WorklistBench>();
        atExit([]() { g_bench.reset(); });
    }
    return *g_bench;
}
} // namespace

void registerWorklist(std::vector<Comparison> &out)
{
    for (const int n : {50000, 100000, 200000}) {
        const QString size = QString::number(n);
        const auto rawRead = [n](QString ListCase::*json) {
            return [n, json]() {
                WorklistBench &b = bench();
                b.plain.raw.readAll(rowsOfCodesSql(), {b.listCase(n).*json});
            };
        };

        // Every row marked, the marked set taken from the rows; raw: reading the rows of the list.
        Comparison markAll;
        markAll.name = QStringLiteral("mark_all_") + size;
        markAll.setup = [n]() {
            WorklistBench &b = bench();
            ListCase &c = b.listCase(n);
            const QString state = QStringLiteral("mark_all");
            if (b.state != state || b.journaled.ws.list.rows().data() != c.rows.data()) {
                WorklistBench::show(b.journaled.ws, c, CodeSet());
                b.state = state;
            }
        };
        markAll.app = []() { bench().marking.markAll(); };
        markAll.raw = rawRead(&ListCase::codesJson);
        markAll.iterations = 3;
        markAll.repeats = 2;
        out.push_back(markAll);

        // Every second row marked; inverting keeps that shape, so the runs follow each other.
        Comparison invert;
        invert.name = QStringLiteral("invert_marks_") + size;
        invert.setup = [n]() {
            WorklistBench &b = bench();
            ListCase &c = b.listCase(n);
            const QString state = QStringLiteral("invert");
            if (b.state != state || b.journaled.ws.list.rows().data() != c.rows.data()) {
                WorklistBench::show(b.journaled.ws, c, c.oddSet);
                b.state = state;
            }
        };
        invert.app = []() { bench().marking.invertMarks(); };
        invert.raw = rawRead(&ListCase::codesJson);
        invert.iterations = 3;
        invert.repeats = 2;
        out.push_back(invert);

        // The combinations as the commands run them (the combination, the list rebuilt from the sets,
        // the marks), a quarter of the working list marked; raw: reading the rows of the result.
        const auto combination = [n, size](const QString &name, TOperation::Combine combine,
                                           QString ListCase::*resultJson) {
            Comparison c;
            c.name = name + QStringLiteral("_") + size;
            c.setup = [n]() {
                WorklistBench &b = bench();
                ListCase &lc = b.listCase(n);
                WorklistBench::show(b.plain.ws, lc, lc.markedSet);
                b.operation.emplace(b.plain.ws.list);
                b.operation->setOtherUnselected(lc.otherSet);
            };
            c.app = [combine]() {
                WorklistBench &b = bench();
                (void)executeCombine(b.plain.ws, *b.operation, combine); // timed only: the tests check it
            };
            c.raw = [n, resultJson]() {
                WorklistBench &b = bench();
                b.plain.raw.readAll(rowsOfCodesSql(), {b.listCase(n).*resultJson});
            };
            // The least of several: one timing of a pass over 200,000 codes is at the mercy of whoever
            // else uses the machine's caches at that moment.
            c.repeats = 9;
            c.coldCaches = true;
            return c;
        };
        out.push_back(combination(QStringLiteral("intersect"), &TOperation::intersect, &ListCase::oddJson));
        out.push_back(combination(QStringLiteral("unite"), &TOperation::unite, &ListCase::unionJson));

        // Half of the list marked and deleted, the undo snapshot written first; raw: reading the rows
        // that remain.
        Comparison del;
        del.name = QStringLiteral("delete_marked_") + size;
        del.setup = [n]() {
            WorklistBench &b = bench();
            ListCase &c = b.listCase(n);
            WorklistBench::show(b.journaled.ws, c, c.oddSet);
            b.state.clear();
        };
        del.app = []() { bench().marking.deleteMarkedCodes(); };
        del.raw = rawRead(&ListCase::evenJson);
        del.repeats = 9;
        del.coldCaches = true;
        out.push_back(del);
    }
}

} // namespace vorn::bench
