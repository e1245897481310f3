#pragma once

#include <QString>

#include <functional>
#include <vector>

namespace vorn::bench {

// One timed comparison: the program's way and the same work done with raw SQLite statements.
struct Comparison
{
    QString name;
    std::function<void()> setup;     // untimed, before every run of both sides
    std::function<void()> app;       // timed
    std::function<void()> raw;       // timed
    int iterations = 1;              // runs of a side per timing, for operations too quick to time once
};

// Runs both sides several times, keeps the best time of each and prints
// "bench <name> app_ms=<n> sqlite_ms=<n> ratio=<n>".
void run(const Comparison &c, int repeats = 3);

// The generated classifier shared by every benchmark.
struct Data
{
    QString folder;
    QString classifierFile;
    QString table = QStringLiteral("REVO_VI");
    int codeCount = 0;
};
const Data &data();

// A user who never answers: the benchmarks show no dialogs.
class SilentInteraction;

void registerFoundation(std::vector<Comparison> &out);

} // namespace vorn::bench
