#include "bench.h"
#include "generator.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

#include <cstdio>

namespace vorn::bench {

namespace {
Data g_data;

double timeOnce(const Comparison &c, const std::function<void()> &side)
{
    double best = 1e300;
    (void)best;
    if (c.setup)
        c.setup();
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < c.iterations; ++i)
        side();
    return double(timer.nsecsElapsed()) / 1e6 / c.iterations;
}
} // namespace

const Data &data()
{
    return g_data;
}

void run(const Comparison &c, int repeats)
{
    double app = 1e300, raw = 1e300;
    for (int i = 0; i < repeats; ++i) {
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
    const QStringList args = app.arguments();
    const QString filter = args.size() > 1 ? args.at(1) : QString();

    g_data.folder = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("bench-data"));
    QDir().mkpath(g_data.folder);
    g_data.codeCount = 200000;
    g_data.classifierFile = g_data.folder + QStringLiteral("/classifier-200000.sqlite");
    if (!QFileInfo::exists(g_data.classifierFile)) {
        std::fprintf(stderr, "generating a classifier of %d codes...\n", g_data.codeCount);
        const QString partial = g_data.classifierFile + QStringLiteral(".part");
        generateClassifier(partial, g_data.table, g_data.codeCount);
        QFile::rename(partial, g_data.classifierFile);
    }

    std::vector<Comparison> all;
    registerFoundation(all);
    for (const Comparison &c : all)
        if (filter.isEmpty() || c.name.contains(filter))
            run(c);
    return 0;
}
