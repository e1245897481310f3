// What the fuzz drivers share: each reader of outside input gets the bytes the way the program gets them,
// most of them as a file. The same drivers run under libFuzzer (scripts/fuzz.sh) and, built with the
// ordinary compiler, replay the saved corpus in the test suite (replaymain.cpp).
#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace vorn::fuzz {

// A folder for the drivers' files, in memory when the system offers one, kept for the whole run.
QString folder();
// Writes `bytes` to `name` in that folder, replacing what was there; returns the path.
QString writeInput(const QString &name, const QByteArray &bytes);
inline QByteArray bytesOf(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}
// Stops the run as a finding: a driver checks what must hold for every input, not only that it survives.
[[noreturn]] void fail(const char *what);

} // namespace vorn::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);
