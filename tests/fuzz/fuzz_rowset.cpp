// Saved row sets (Exit.db, Exit_<KEY>.db). The first byte chooses how the rest is taken: 0 as a whole
// file, 1 to 3 as the payload of a file of that version under a header whose checksum holds, so that the
// fuzzer reaches the rows instead of stopping at the checksum.
#include "data/databaseerror.h"
#include "data/rowset.h"
#include "fuzzsupport.h"

#include <QDataStream>
#include <QIODevice>

using namespace vorn;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const quint32 version = data[0] % 4;
    QByteArray file = fuzz::bytesOf(data + 1, size - 1);
    if (version != 0) {
        const QByteArray payload = file;
        file = QByteArrayLiteral("VORN-ROWSET\n");
        QDataStream header(&file, QIODevice::Append);
        header.setVersion(QDataStream::Qt_6_4);
        header << version << quint64(payload.size()) << RowSet::payloadChecksum(version, payload);
        file += payload;
    }
    try {
        const SavedRowSet saved = RowSet::fromBytes(file, QStringLiteral("Exit.db"));
        const RowSet &rows = saved.rows;
        for (int r = 0; r < rows.recordCount(); ++r)
            for (int c = 0; c < rows.columns().size(); ++c)
                (void)rows.valueAt(r, c).toString();
        if (rows.recordCount() > 0 && (rows.recNo() < 1 || rows.recNo() > rows.recordCount()))
            fuzz::fail("the current row lies outside the rows read");
        if (saved.marks && saved.marks->size() != size_t(rows.recordCount()))
            fuzz::fail("the marks are not one per row");
    } catch (const DatabaseError &) {
        // Damaged: refused, as the program refuses it.
    }
    return 0;
}
