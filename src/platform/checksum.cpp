/*
 * Computes the 64-bit FNV-1a checksum of a byte range, either byte by byte or in 8-byte words.
 */
#include "platform/checksum.h"

#include <QtEndian>

namespace vorn {

quint64 fnv1a64(QByteArrayView bytes, Fnv1aStep step)
{
    constexpr quint64 prime = 1099511628211ull;
    quint64 hash = 14695981039346656037ull;
    const char *p = bytes.data();
    qsizetype i = 0;
    if (step == Fnv1aStep::Word) {
        // For 20 bytes, bytes 0–15 go in as two words and bytes 16–19 go through the loop below.
        for (const qsizetype words = bytes.size() / 8; i < words * 8; i += 8)
            hash = (hash ^ qFromLittleEndian<quint64>(p + i)) * prime;
    }
    for (; i < bytes.size(); ++i)
        hash = (hash ^ quint8(p[i])) * prime;
    return hash;
}

} // namespace vorn
