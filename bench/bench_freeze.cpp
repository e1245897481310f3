#include "app/mainwindow.h"
#include "bench.h"
#include "benchwindow.h"
#include "lists/listfile.h"
#include "lists/listopen.h"
#include "reports/reportgenerator.h"
#include "session.h"
#include "worklist/operation.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <stdexcept>

namespace vorn::bench {

namespace {
constexpr int kListSize = 200000;
constexpr int kReportRows = ReportBuilder::kMaxDataRows;

// The longest time the event loop did not turn while `command` ran, started from the loop as a menu
// item starts it: a 1-ms timer notes every turn, and the command's start and end count as turns.
double longestGapMs(const std::function<void()> &command)
{
    QEventLoop loop;
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0;
    qint64 longest = 0;
    const auto turn = [&]() {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - last);
        last = now;
    };
    QTimer beat;
    beat.setTimerType(Qt::PreciseTimer);
    beat.setInterval(1);
    QObject::connect(&beat, &QTimer::timeout, &loop, turn);
    bool running = false;
    QTimer::singleShot(0, &loop, [&]() {
        last = clock.nsecsElapsed();
        longest = 0;
        running = true;
        command();
        turn();
        running = false;
        loop.quit();
    });
    beat.start();
    loop.exec();
    return double(longest) / 1e6;
}

// The real main window on the large classifier (as the panels' benchmark starts it), a list of all its
// codes, and the commands of a working day on it, each started from the event loop.
struct FreezeBench : BenchWindow
{
    RowSet rows;           // every code, read once
    CodeSet oddSet;        // every second code
    CodeSet reportSet;     // the codes of the report: as many as a report may have
    ListFileContent other; // the other list of the intersection: half of the list and as many strangers

    FreezeBench() : BenchWindow(QStringLiteral("freeze"))
    {
        const QStringList codes = firstCodes(kListSize);
        QStringList odd;
        for (int i = 1; i < codes.size(); i += 2) {
            odd << codes.at(i);
            other.unselected.append(codes.at(i));
            other.unselected.append(QStringLiteral("999 %1").arg(i, 7, 10, QLatin1Char('0')));
        }
        oddSet = setOf(odd);
        reportSet = setOf(codes.mid(0, kReportRows));
        rows = ws().classifier->rowsOf(CodeSet(), setOf(codes));
    }

    // The list of every code, those of `marked` marked, as a command leaves it.
    void show(const CodeSet &marked)
    {
        ws().list.replaceRows(rows.clone(), marked);
        ws().listReplaced();
        QApplication::processEvents();
    }
    void expectCount(int count, const char *what) const
    {
        if (ws().list.count() != count || ui.errors != 0)
            throw std::runtime_error(std::string("the benchmark's ") + what + " did not give its list");
    }

    // The longest gap of each of the four commands, in milliseconds.
    std::vector<double> measure()
    {
        std::vector<double> gaps;
        QAction *deleteMarked = form->actions().MSDel;
        QAction *undo = form->actions().MUndo;

        show(oddSet);
        gaps.push_back(longestGapMs([deleteMarked]() { deleteMarked->trigger(); }));
        expectCount(kListSize / 2, "deletion");

        gaps.push_back(longestGapMs([undo]() { undo->trigger(); }));
        expectCount(kListSize, "rollback");

        show(CodeSet());
        gaps.push_back(longestGapMs([this]() {
            ws().captureCodeSets(); // as the list commands take them
            TOperation operation(ws().list);
            (void)openListIntoWorkingList(ws(), operation, CombineMode::Intersect, other); // checked below
        }));
        expectCount(kListSize / 2, "intersection");

        show(reportSet);
        ReportGenerator generator(ws());
        generator.openFile = [](const QString &) { return Status::success(); };
        ReportSettings settings;
        settings.codes = ReportCodes::Marked;
        settings.parameters = {kParameterCode, kParameterName, kParameterNote};
        settings.titles = settings.parameters;
        bool reported = false;
        gaps.push_back(longestGapMs([&]() { reported = generator.generate(settings); }));
        if (!reported || generator.reportRowCount() != kReportRows)
            throw std::runtime_error("the benchmark report was not written");
        QDir(generator.reportsFolder()).removeRecursively();
        return gaps;
    }
};

std::unique_ptr<FreezeBench> g_freeze;

FreezeBench &freezeBench()
{
    if (!g_freeze) {
        g_freeze = std::make_unique<FreezeBench>();
        atExit([]() { g_freeze.reset(); });
    }
    return *g_freeze;
}
} // namespace

void registerFreeze(std::vector<Comparison> &out)
{
    // The longest time the window did not answer during delete marked, the rollback, an intersection and
    // a report on a list of 200,000 codes; the reference is half the 0.2 s a user does not feel, so a
    // ratio of 2 or less means no freeze longer than that.
    Comparison c;
    c.name = QStringLiteral("longest_freeze_200000");
    c.measured = []() {
        const std::vector<double> gaps = freezeBench().measure();
        std::fprintf(stderr,
                     "longest_freeze_200000: delete marked %.1f ms, undo %.1f ms, intersect %.1f ms, "
                     "report %.1f ms\n",
                     gaps[0], gaps[1], gaps[2], gaps[3]);
        return *std::max_element(gaps.begin(), gaps.end());
    };
    c.fixedRawMs = 100;
    c.repeats = 3;
    out.push_back(c);
}

} // namespace vorn::bench
