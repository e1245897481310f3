/*
 * Writes and reads the undo file, a binary image of the codes shown with their marks. The file is
 * a 32-byte header followed by a payload of rows; the header holds the payload's exact size and
 * its checksum. `write` takes the codes through a callback, so a caller can stream them from rows
 * it already holds without first building a list; `save` feeds it the snapshot's own codes and
 * marks. `load` reads the whole file and `fromBytes` rejects anything that does not match the
 * header exactly, throwing DatabaseError, which the journal catches like a refused statement.
 */
#include "worklist/undosnapshot.h"

#include "data/databaseerror.h"
#include "platform/atomicfile.h"
#include "platform/checksum.h"

#include <QFile>
#include <QtEndian>

#include <cstring>

namespace vorn {

namespace {

// Magic, version, row count, payload size, payload checksum; then per row its mark (one
// byte), the code's length in UTF-16 units (four bytes) and the code's UTF-16 units, all little-endian.
const QByteArray kMagic = QByteArrayLiteral("VORNUNDO");
constexpr quint32 kVersion = 1;
// 8 magic bytes, then 4 for the version, 4 for the row count, 8 for the payload size and 8 for the
// checksum: 32 bytes in all.
constexpr qsizetype kHeaderSize = 8 + 4 + 4 + 8 + 8;

quint64 checksum(const char *data, qsizetype size)
{
    // Only the payload is summed, byte by byte with 64-bit FNV-1a; the header is checked field by
    // field instead.
    return fnv1a64(QByteArrayView(data, size), Fnv1aStep::Byte);
}

template <typename T> void put(QByteArray &out, T value)
{
    // For example, quint32 3 is appended as the bytes 03 00 00 00 on any host.
    const T le = qToLittleEndian(value);
    out.append(reinterpret_cast<const char *>(&le), sizeof le);
}

template <typename T> T get(const char *at)
{
    T value;
    // The value may sit at any offset (a row's length starts one byte after its mark), so it is
    // copied out rather than read through a cast pointer.
    std::memcpy(&value, at, sizeof value);
    return qFromLittleEndian(value);
}

} // namespace

void UndoSnapshot::save(const QString &path) const
{
    write(
        path, size_t(codes.size()), [this](size_t i) { return QStringView(codes.at(qsizetype(i))); }, marks);
}

void UndoSnapshot::write(const QString &path, size_t count, const std::function<QStringView(size_t)> &codeAt,
                         const std::vector<char> &marks)
{
    QByteArray payload;
    // Each code takes 5 bytes and two per character; codes are short, so a guess at their length spares a
    // pass over texts spread through memory, and the payload grows past it only for long ones.
    payload.reserve(qsizetype(count) * (5 + 2 * 16));
    for (size_t i = 0; i < count; ++i) {
        const QStringView code = codeAt(i);
        // Marks shorter than the codes leave the remaining rows unmarked rather than reading past
        // the vector.
        payload.append(i < marks.size() && marks[i] ? '\1' : '\0');
        put<quint32>(payload, quint32(code.size()));
        if constexpr (QSysInfo::ByteOrder == QSysInfo::LittleEndian) {
            // On a little-endian host the UTF-16 units already have the file's byte order and are
            // copied in one block.
            payload.append(reinterpret_cast<const char *>(code.utf16()), code.size() * 2);
        } else {
            for (const QChar c : code)
                put<quint16>(payload, c.unicode());
        }
    }
    QByteArray file = kMagic;
    file.reserve(kHeaderSize + payload.size());
    put<quint32>(file, kVersion);
    put<quint32>(file, quint32(count));
    put<quint64>(file, quint64(payload.size()));
    put<quint64>(file, checksum(payload.constData(), payload.size()));
    file += payload;
    // The file is written atomically. A failure becomes a DatabaseError, so a snapshot that cannot
    // be written is handled like a refused statement.
    if (const Status written = writeFileAtomically(path, file); !written.ok())
        throw DatabaseError(QStringLiteral("Не удалось записать файл %1: %2").arg(path, written.error()));
}

UndoSnapshot UndoSnapshot::load(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw DatabaseError(QStringLiteral("Не удалось открыть %1: %2").arg(path, file.errorString()));
    return fromBytes(file.readAll(), path);
}

UndoSnapshot UndoSnapshot::fromBytes(const QByteArray &bytes, const QString &path)
{
    const auto damaged = [&path](const QString &why) {
        return DatabaseError(QStringLiteral("Файл %1 поврежден: %2").arg(path, why));
    };
    if (bytes.size() < kHeaderSize || !bytes.startsWith(kMagic))
        throw damaged(QStringLiteral("это не снимок списка"));
    const char *at = bytes.constData() + kMagic.size();
    if (get<quint32>(at) != kVersion)
        throw damaged(QStringLiteral("неизвестная версия формата"));
    const quint32 count = get<quint32>(at + 4);
    const quint64 size = get<quint64>(at + 8);
    const quint64 sum = get<quint64>(at + 16);
    // Trailing bytes are rejected here as well as missing ones.
    if (quint64(bytes.size() - kHeaderSize) != size)
        throw damaged(QStringLiteral("файл обрезан"));
    const char *data = bytes.constData() + kHeaderSize;
    if (checksum(data, qsizetype(size)) != sum)
        throw damaged(QStringLiteral("не сходится контрольная сумма"));
    // A row takes at least its mark and its length.
    if (quint64(count) > size / 5)
        throw damaged(QStringLiteral("неверный заголовок"));

    UndoSnapshot snapshot;
    snapshot.codes.reserve(qsizetype(count));
    snapshot.marks.reserve(count);
    const char *end = data + size;
    for (quint32 r = 0; r < count; ++r) {
        // Each row needs at least 5 bytes, and its mark byte must be 0 or 1.
        if (end - data < 5 || quint8(*data) > 1)
            throw damaged(QStringLiteral("неверная строка"));
        snapshot.marks.push_back(*data);
        const quint32 length = get<quint32>(data + 1);
        data += 5;
        // The remaining bytes are halved rather than the length doubled, so a huge length cannot
        // overflow. For example, 7 bytes left allow at most 3 units.
        if (quint64(end - data) / 2 < length)
            throw damaged(QStringLiteral("неверная строка"));
        QString code(qsizetype(length), Qt::Uninitialized);
        for (quint32 i = 0; i < length; ++i)
            code[qsizetype(i)] = QChar(get<quint16>(data + 2 * i));
        data += 2 * qsizetype(length);
        snapshot.codes << std::move(code);
    }
    // Bytes left after `count` rows mean the header and the rows disagree.
    if (data != end)
        throw damaged(QStringLiteral("неверный конец файла"));
    return snapshot;
}

} // namespace vorn
