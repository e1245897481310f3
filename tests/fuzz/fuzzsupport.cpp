/*
 * Gives the fuzz drivers one temporary folder for the whole run, writes their inputs into it, and
 * ends the run as a finding when a check fails.
 */
#include "fuzzsupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace vorn::fuzz {

QString folder()
{
    // Made on the first call only; every later call returns the same path.
    static const std::unique_ptr<QTemporaryDir> dir = []() {
        const QString shm = QStringLiteral("/dev/shm");
        auto made = QDir(shm).exists()
                        ? std::make_unique<QTemporaryDir>(shm + QStringLiteral("/vorn-fuzz-XXXXXX"))
                        : std::make_unique<QTemporaryDir>();
        if (!made->isValid())
            fail("no temporary folder");
        return made;
    }();
    return dir->path();
}

QString writeInput(const QString &name, const QByteArray &bytes)
{
    const QString path = folder() + QLatin1Char('/') + name;
    QFile file(path);
    // A short write also counts as failure.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        fail("cannot write the input file");
    return path;
}

void fail(const char *what)
{
    std::fprintf(stderr, "fuzz finding: %s\n", what);
    // Aborting turns a broken check into a crash, which the fuzzer and the replay both report.
    std::abort();
}

} // namespace vorn::fuzz
