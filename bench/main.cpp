#include "bench.h"
#include "data/errorlog.h"
#include "generator.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <vector>

#include <unistd.h>

namespace vorn::bench {

namespace {
Data g_data;
std::vector<std::function<void()>> g_cleanups;

// Writes through a buffer several times the size of the last-level cache, so that what the next timing
// reads comes from memory.
void emptyCaches()
{
    const long cache = sysconf(_SC_LEVEL3_CACHE_SIZE);
    static std::vector<unsigned char> buffer(size_t(std::max(cache, 32L << 20)) * 3);
    unsigned char sum = 0;
    for (size_t i = 0; i < buffer.size(); i += 64) {
        buffer[i] = static_cast<unsigned char>(buffer[i] + 1);
        sum = static_cast<unsigned char>(sum + buffer[i]);
    }
    asm volatile("" : : "r"(sum));
}

// The mean time of one run of `side`, each run after the untimed setup.
double timeOnce(const Comparison &c, const std::function<void()> &side)
{
    qint64 total = 0;
    QElapsedTimer timer;
    for (int i = 0; i < c.iterations; ++i) {
        if (c.setup)
            c.setup();
        if (c.coldCaches)
            emptyCaches();
        timer.start();
        side();
        total += timer.nsecsElapsed();
    }
    return double(total) / 1e6 / c.iterations;
}

// Generates a classifier once; a later run reuses the file. The name carries the generator's version,
// so that a file of an older layout is never taken.
void ensureGenerated(const QString &file, const std::function<void(const QString &)> &generate)
{
    if (QFileInfo::exists(file))
        return;
    std::fprintf(stderr, "generating %s...\n", qPrintable(QFileInfo(file).fileName()));
    const QString partial = file + QStringLiteral(".part");
    generate(partial);
    QFile::remove(file);
    QFile::rename(partial, file);
}
} // namespace

const Data &data()
{
    return g_data;
}

void atExit(std::function<void()> cleanup)
{
    g_cleanups.push_back(std::move(cleanup));
}

void run(const Comparison &c)
{
    double app = 1e300, raw = 1e300;
    if (c.measured) {
        raw = c.fixedRawMs;
        for (int i = 0; i < c.repeats; ++i)
            app = std::min(app, c.measured());
    }
    for (int i = 0; !c.measured && i < c.repeats; ++i) {
        // Alternate the sides so that neither always finds a warm cache.
        raw = std::min(raw, timeOnce(c, c.raw));
        app = std::min(app, timeOnce(c, c.app));
    }
    std::printf("bench %s app_ms=%.3f sqlite_ms=%.3f ratio=%.2f\n", qPrintable(c.name), app, raw,
                raw > 0 ? app / raw : 0.0);
    std::fflush(stdout);
}

} // namespace vorn::bench

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    using namespace vorn::bench;
    QElapsedTimer wall;
    wall.start();
    const QStringList args = app.arguments();
    const QString filter = args.size() > 1 ? args.at(1) : QString();

    g_data.folder = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("bench-data"));
    QDir().mkpath(g_data.folder);
    // Errors the program logs go beside the data, never into the current folder.
    vorn::ErrorLog::setFile(g_data.folder + QStringLiteral("/Error.log"));
    g_data.codeCount = 200000;
    g_data.classifierFile = g_data.folder + QStringLiteral("/classifier-200000-v2.sqlite");
    g_data.unnestedClassifierFile = g_data.folder + QStringLiteral("/classifier-200000-unnested-v1.sqlite");
    g_data.wideClassifierFile = g_data.folder + QStringLiteral("/classifier-wide-1000-v1.sqlite");
    ensureGenerated(g_data.classifierFile,
                    [](const QString &path) { generateClassifier(path, g_data.table, g_data.codeCount); });
    ensureGenerated(g_data.unnestedClassifierFile, [](const QString &path) {
        generateClassifier(path, g_data.table, g_data.codeCount, false);
    });
    ensureGenerated(g_data.wideClassifierFile,
                    [](const QString &path) { generateWideClassifier(path, g_data.table, 1000); });
    g_data.allCodes = generatedCodes(g_data.classifierFile, g_data.table);

    std::vector<Comparison> all;
    registerFoundation(all);
    registerPanels(all);
    registerWorklist(all);
    registerSearch(all);
    registerExpansion(all);
    registerReports(all);
    registerInstant(all);
    registerWorkState(all);
    registerFreeze(all);
    registerCataloguePg(all);
    bool failed = false;
    for (const Comparison &c : all) {
        if (!filter.isEmpty() && !c.name.contains(filter))
            continue;
        try {
            run(c);
        } catch (const std::exception &e) {
            // No number for a line that could not be measured; the other lines still run.
            std::fprintf(stderr, "bench %s: error: %s\n", qPrintable(c.name), e.what());
            failed = true;
        }
    }
    // Windows must go while the application object is still there.
    for (auto it = g_cleanups.rbegin(); it != g_cleanups.rend(); ++it)
        (*it)();
    g_cleanups.clear();
    std::fprintf(stderr, "benchmark done in %.1f s\n", double(wall.elapsed()) / 1000.0);
    return failed ? 1 : 0;
}
