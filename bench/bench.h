#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace vorn::bench {

// One timed comparison: the program's way and the same work done with raw SQLite statements.
struct Comparison
{
    QString name;
    std::function<void()> setup; // untimed, before every timed run of either side
    std::function<void()> app;   // timed
    std::function<void()> raw;   // timed
    int iterations = 1;          // runs of a side per timing, for operations too quick to time once
    int repeats = 3;             // timings of each side; the best one counts
    // Empties the processor's caches after the setup, for a line that is timed at several sizes: a setup
    // that reads the whole list leaves a small one in the caches and a large one not, and the timings
    // would then tell the size of the caches instead of how the work grows with the list.
    bool coldCaches = false;
    // For a line that is no timing of `app`: the value it gives, in ms, against a fixed reference.
    std::function<double()> measured;
    double fixedRawMs = 0;
};

// Runs both sides `c.repeats` times, keeps the best time of each and prints
// "bench <name> app_ms=<n> sqlite_ms=<n> ratio=<n>". A side that cannot run throws std::exception: no
// line is printed then.
void run(const Comparison &c);

// The generated classifiers shared by every benchmark.
struct Data
{
    QString folder;
    QString classifierFile;
    QString unnestedClassifierFile; // the same tree, no code beginning with its parent's
    QString wideClassifierFile;     // one parent with 1,000 children
    QString table = QStringLiteral("REVO_VI");
    int codeCount = 0;
    QStringList allCodes; // every code of the large classifier, in code order
};
const Data &data();

// Runs before the application object goes: windows and sessions built by the benchmarks are let go here.
void atExit(std::function<void()> cleanup);

void registerFoundation(std::vector<Comparison> &out);
void registerPanels(std::vector<Comparison> &out);
void registerWorklist(std::vector<Comparison> &out);
void registerSearch(std::vector<Comparison> &out);
void registerExpansion(std::vector<Comparison> &out);
void registerReports(std::vector<Comparison> &out);
void registerInstant(std::vector<Comparison> &out);
void registerWorkState(std::vector<Comparison> &out);
void registerFreeze(std::vector<Comparison> &out);
void registerCataloguePg(std::vector<Comparison> &out);

} // namespace vorn::bench
