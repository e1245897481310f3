#pragma once

#include <QByteArrayView>
#include <QtGlobal>

namespace vorn {

// 64-bit FNV-1a, the checksum of the program's own binary files: enough to tell a damaged or cut file.
// A file format keeps the step it was first written with, so that files of earlier runs still read:
// Byte takes one byte at a time (the textbook sum); Word takes little-endian 64-bit words and then the
// bytes after the last whole word, many times faster on the tens of megabytes of a large list.
enum class Fnv1aStep { Byte, Word };

quint64 fnv1a64(QByteArrayView bytes, Fnv1aStep step);

} // namespace vorn
