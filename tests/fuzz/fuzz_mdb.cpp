// The Access importer on a sample file with a few bytes changed. The input is a patch, so that a finding
// stays small and the samples stay where they are (VORN_MDB_SAMPLES, else the shared data folder):
//   byte 0            the sample: even nwind.mdb (Jet 3), odd DateTestDatabase.mdb (Jet 4); the rest
//                     of it divided by 2 chooses the table (modulo the tables listed)
//   then records of   4 bytes offset (little-endian, taken modulo the sample's size),
//                     1 byte length n, n bytes written there (cut at the end of the file)
// The tables of the patched file are listed and the chosen one is read whole, as an import reads its table
// (one table a run: reading them all made a run take seconds).
#include "fuzzsupport.h"
#include "importer.h"

#include <QFile>
#include <QtEndian>

#include <array>

using namespace vorn;

namespace {
QByteArray sample(int which)
{
    static std::array<QByteArray, 2> samples;
    QByteArray &bytes = samples[size_t(which)];
    if (bytes.isEmpty()) {
        QString folder = qEnvironmentVariable("VORN_MDB_SAMPLES");
        if (folder.isEmpty())
            folder = QStringLiteral(VORN_MDB_SAMPLES);
        QFile file(folder +
                   (which == 0 ? QStringLiteral("/nwind.mdb") : QStringLiteral("/DateTestDatabase.mdb")));
        if (!file.open(QIODevice::ReadOnly))
            fuzz::fail("the Access samples are missing (VORN_MDB_SAMPLES)");
        bytes = file.readAll();
    }
    return bytes;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    QByteArray file = sample(data[0] % 2);
    size_t at = 1;
    while (at + 5 <= size) {
        const qsizetype offset = qsizetype(qFromLittleEndian<quint32>(data + at) % quint32(file.size()));
        const size_t length = data[at + 4];
        at += 5;
        for (size_t i = 0; i < length && at < size && offset + qsizetype(i) < file.size(); ++i, ++at)
            file[offset + qsizetype(i)] = char(data[at]);
    }
    const QString path = fuzz::writeInput(QStringLiteral("patched.mdb"), file);
    const import::ImportResult<QList<import::MdbTableInfo>> tables = import::listMdbTables(path);
    if (!tables.ok())
        return 0;
    if (!tables.value().isEmpty())
        (void)import::readMdbTable(path, tables.value().at((data[0] / 2) % tables.value().size()).name);
    return 0;
}
