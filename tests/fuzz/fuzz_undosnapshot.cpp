// Undo snapshots (Undo.db). The first byte chooses how the rest is taken: 0 as a whole file, 1 as the
// payload of a file whose header and checksum hold, with the row count in the next four bytes, so that the
// fuzzer reaches the rows instead of stopping at the checksum.
#include "data/databaseerror.h"
#include "fuzzsupport.h"
#include "worklist/undosnapshot.h"

#include <QtEndian>

using namespace vorn;

namespace {
template <typename T> void put(QByteArray &out, T value)
{
    const T le = qToLittleEndian(value);
    out.append(reinterpret_cast<const char *>(&le), sizeof le);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    QByteArray file = fuzz::bytesOf(data + 1, size - 1);
    if (data[0] % 2 == 1 && file.size() >= 4) {
        const quint32 count = qFromLittleEndian<quint32>(file.constData());
        const QByteArray payload = file.mid(4);
        quint64 hash = 14695981039346656037ull;
        for (const char c : payload) {
            hash ^= quint8(c);
            hash *= 1099511628211ull;
        }
        file = QByteArrayLiteral("VORNUNDO");
        put<quint32>(file, 1);
        put<quint32>(file, count);
        put<quint64>(file, quint64(payload.size()));
        put<quint64>(file, hash);
        file += payload;
    }
    try {
        const UndoSnapshot snapshot = UndoSnapshot::fromBytes(file, QStringLiteral("Undo.db"));
        if (size_t(snapshot.codes.size()) != snapshot.marks.size())
            fuzz::fail("a code without its mark");
        for (const char mark : snapshot.marks)
            if (mark != 0 && mark != 1)
                fuzz::fail("a mark that is neither set nor clear");
    } catch (const DatabaseError &) {
        // Damaged: refused, as the program refuses it.
    }
    return 0;
}
