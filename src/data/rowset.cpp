/*
 * Saves a RowSet's columns, rows, cursor and two optional extras (a link and per-row 0/1 marks)
 * into one file, and loads them back. The file is the magic text, a big-endian header of version,
 * payload size and payload checksum, then the payload. saveToFile always writes version 3 through
 * CompactWriter, after sizing the whole buffer in advance. fromBytes checks magic, version, size
 * and checksum before parsing, then hands version 3 to readCompact and versions 1 and 2 to
 * PayloadReader. Both readers reject any count or length that the remaining bytes cannot hold. The
 * cursor part of RowSet keeps m_row as a 0-based index (-1 when empty) and m_eof, and every move
 * goes through those two fields.
 */
#include "data/rowset.h"

#include "data/databaseerror.h"
#include "platform/atomicfile.h"
#include "platform/checksum.h"

#include <QDataStream>
#include <QFile>
#include <QIODevice>
#include <QtEndian>

#include <bit>
#include <cstring>
#include <optional>

namespace vorn {

namespace {
// Twelve bytes; the header starts right after it, so both saveToFile and fromBytes take offsets
// from kMagic.size().
const QByteArray kMagic = QByteArrayLiteral("VORN-ROWSET\n");
// Version 3 is written: the link, the rows and their marks in a compact little-endian form read without
// per-value streaming, under a checksum taken a word at a time. Versions 2 (the link before the rows,
// every value streamed with its type) and 1 (no link) are still read: files of earlier runs.
constexpr quint32 kVersion = 3;
constexpr quint32 kLinkedVersion = 2;
constexpr quint32 kUnlinkedVersion = 1;

// The cell types of version 3.
enum CompactType : quint8 { kNull = 0, kText = 1, kInteger = 2, kReal = 3, kBlob = 4 };

// FNV-1a a word at a time, folded to 32 bits: any changed word changes it.
quint32 compactChecksum(QByteArrayView bytes)
{
    // Hashes the whole payload; the two xor-shifts then mix the high bits into the low 32 kept for
    // the header.
    quint64 hash = fnv1a64(bytes, Fnv1aStep::Word);
    hash ^= hash >> 29;
    return quint32(hash ^ (hash >> 32));
}

// Writes the version 3 payload into memory sized beforehand.
class CompactWriter
{
public:
    // No bounds are checked: the caller must have sized the memory for exactly what is put, as
    // saveToFile does.
    explicit CompactWriter(char *at) : m_at(at) {}
    template <typename T> void put(T value)
    {
        // Every fixed-size value goes out little-endian, the order CompactReader::get reads back.
        qToLittleEndian(value, m_at);
        m_at += sizeof(T);
    }
    void text(const QString &s)
    {
        // The length counts UTF-16 units, not bytes: "abc" is written as 3, followed by 6 bytes.
        put(quint32(s.size()));
        qToLittleEndian<char16_t>(s.utf16(), s.size(), m_at);
        m_at += 2 * s.size();
    }
    void bytes(QByteArrayView b)
    {
        // An empty array writes only its zero length, and memcpy is skipped.
        put(quint32(b.size()));
        if (!b.isEmpty())
            std::memcpy(m_at, b.data(), size_t(b.size()));
        m_at += b.size();
    }
    char *at() const { return m_at; }

private:
    char *m_at;
};

// A value as version 3 keeps it: the types a query gives; anything else a row set may hold is kept as
// the nearest of them.
CompactType compactType(const QVariant &v)
{
    // Tested before the type, so a null integer or null text is stored as kNull and reads back as
    // an invalid QVariant.
    if (v.isNull())
        return kNull;
    switch (v.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::UInt:
    // A bool is kept as the integer 0 or 1, so it loads back as a qlonglong, not a bool.
    case QMetaType::Bool:
    case QMetaType::Long:
    case QMetaType::Short:
    case QMetaType::UShort:
        return kInteger;
    case QMetaType::Double:
    case QMetaType::Float:
        return kReal;
    case QMetaType::QByteArray:
        return kBlob;
    default:
        // Any other type is stored through toString() and loads back as text.
        return kText;
    }
}

// The payload of a saved row set, read by hand rather than by QDataStream: only the value types a query
// gives (null, integer, real, text, blob) are taken, and every count and length is checked against the
// bytes left before anything is allocated. Qt's own reader would follow a nested value as deep as a file
// says and reserve whatever count it names.
class PayloadReader
{
public:
    // Holds only a reference, so the array passed in must outlive the reader.
    explicit PayloadReader(const QByteArray &bytes) : m_bytes(bytes) {}

    qsizetype left() const { return m_bytes.size() - m_pos; }
    bool atEnd() const { return left() == 0; }

    std::optional<quint32> u32()
    {
        const auto raw = take(4);
        // Versions 1 and 2 are big-endian throughout, unlike version 3.
        return raw ? std::optional(qFromBigEndian<quint32>(raw->data())) : std::nullopt;
    }
    std::optional<quint64> u64()
    {
        const auto raw = take(8);
        return raw ? std::optional(qFromBigEndian<quint64>(raw->data())) : std::nullopt;
    }
    std::optional<QByteArray> bytes()
    {
        const std::optional<quint32> size = u32();
        if (!size)
            return std::nullopt;
        // The all-ones length marks a null array; it is taken before the size check, so it never
        // asks for four gigabytes.
        if (*size == kNullSize)
            return QByteArray();
        const auto raw = take(*size);
        return raw ? std::optional(raw->toByteArray()) : std::nullopt;
    }
    std::optional<QString> string()
    {
        const std::optional<quint32> size = u32();
        if (!size)
            return std::nullopt;
        if (*size == kNullSize)
            return QString();
        // An odd byte count cannot be whole UTF-16 units, so it is damage.
        if (*size % 2 != 0)
            return std::nullopt;
        const auto raw = take(*size);
        if (!raw)
            return std::nullopt;
        QString text(qsizetype(*size / 2), Qt::Uninitialized);
        qFromBigEndian<char16_t>(raw->data(), text.size(), text.data());
        return text;
    }
    std::optional<QVariant> value()
    {
        // Each value is a 32-bit type id and a null flag byte, then the data for that type.
        const std::optional<quint32> type = u32();
        const auto isNull = take(1);
        if (!type || !isNull)
            return std::nullopt;
        const char null = isNull->at(0);
        // An untyped value is valid only when flagged null; it reads as an invalid QVariant.
        if (*type == QMetaType::UnknownType)
            return null == 1 ? std::optional(QVariant()) : std::nullopt;
        // A typed value must not be flagged null; only the four query types below are accepted.
        if (null != 0)
            return std::nullopt;
        switch (*type) {
        case QMetaType::LongLong:
            if (const auto v = u64())
                return QVariant(qlonglong(*v));
            return std::nullopt;
        case QMetaType::Double:
            // The double comes as its raw bits in a big-endian 64-bit word.
            if (const auto v = u64())
                return QVariant(std::bit_cast<double>(*v));
            return std::nullopt;
        case QMetaType::QString:
            if (auto v = string())
                return QVariant(std::move(*v));
            return std::nullopt;
        case QMetaType::QByteArray:
            if (auto v = bytes())
                return QVariant(std::move(*v));
            return std::nullopt;
        default:
            return std::nullopt;
        }
    }

private:
    static constexpr quint32 kNullSize = 0xffffffff;

    // Checks the length before making the view, so a length from the file never reads past the
    // end; on failure the position does not move.
    std::optional<QByteArrayView> take(quint64 n)
    {
        if (n > quint64(left()))
            return std::nullopt;
        const QByteArrayView raw(m_bytes.constData() + m_pos, qsizetype(n));
        m_pos += qsizetype(n);
        return raw;
    }

    const QByteArray &m_bytes;
    qsizetype m_pos = 0;
};

// The version 3 payload, every count and length checked against the bytes left before anything is
// allocated.
class CompactReader
{
public:
    explicit CompactReader(QByteArrayView bytes) : m_bytes(bytes) {}

    qsizetype left() const { return m_bytes.size() - m_pos; }
    bool atEnd() const { return left() == 0; }

    template <typename T> std::optional<T> get()
    {
        if (left() < qsizetype(sizeof(T)))
            return std::nullopt;
        const T value = qFromLittleEndian<T>(m_bytes.data() + m_pos);
        m_pos += sizeof(T);
        return value;
    }
    std::optional<QString> text()
    {
        const std::optional<quint32> units = get<quint32>();
        // Doubling the count in 64 bits keeps a count near 2^32 from wrapping before the
        // comparison.
        if (!units || quint64(*units) * 2 > quint64(left()))
            return std::nullopt;
        QString s(qsizetype(*units), Qt::Uninitialized);
        qFromLittleEndian<char16_t>(m_bytes.data() + m_pos, s.size(), s.data());
        m_pos += 2 * s.size();
        return s;
    }
    std::optional<QByteArray> bytes()
    {
        const std::optional<quint32> size = get<quint32>();
        // The length is checked against what is left before the array is allocated and filled.
        if (!size || quint64(*size) > quint64(left()))
            return std::nullopt;
        QByteArray b(m_bytes.data() + m_pos, qsizetype(*size));
        m_pos += qsizetype(*size);
        return b;
    }
    std::optional<QVariant> value()
    {
        // One type byte, then data whose length is known only from that type.
        const std::optional<quint8> type = get<quint8>();
        if (!type)
            return std::nullopt;
        switch (*type) {
        case kNull:
            return QVariant();
        case kText:
            if (auto v = text())
                return QVariant(std::move(*v));
            return std::nullopt;
        case kInteger:
            if (const auto v = get<qint64>())
                return QVariant(qlonglong(*v));
            return std::nullopt;
        case kReal:
            // Read as unsigned bits and reinterpreted, mirroring how saveToFile writes the double.
            if (const auto v = get<quint64>())
                return QVariant(std::bit_cast<double>(*v));
            return std::nullopt;
        case kBlob:
            if (auto v = bytes())
                return QVariant(std::move(*v));
            return std::nullopt;
        default:
            return std::nullopt;
        }
    }

private:
    QByteArrayView m_bytes;
    qsizetype m_pos = 0;
};

const QStringList &emptyColumns()
{
    // A row set with no data still returns a reference that lives beyond the call.
    static const QStringList none;
    return none;
}
// Reads the version 3 payload in the order saveToFile writes it. `damaged` builds the error to
// throw for the file, and the link, rows and marks are returned together.
template <typename Damaged>
SavedRowSet readCompact(QByteArrayView payload, const Damaged &damaged, const RowSet::Prepare &prepare)
{
    CompactReader in(payload);
    std::optional<QByteArray> link = in.bytes();
    if (!link)
        throw damaged(QStringLiteral("неверная ссылка на файл состояния"));
    auto data = std::make_shared<RowData>();
    const std::optional<quint32> columnCount = in.get<quint32>();
    // A column name takes at least its length.
    if (!columnCount || *columnCount > quint64(in.left()) / 4)
        throw damaged(QStringLiteral("неверный заголовок"));
    // The header check only bounds the count; each name is checked again as it is read.
    for (quint32 c = 0; c < *columnCount; ++c) {
        std::optional<QString> name = in.text();
        if (!name)
            throw damaged(QStringLiteral("неверный заголовок"));
        data->columns << std::move(*name);
    }
    const std::optional<quint64> count = in.get<quint64>();
    const std::optional<quint8> withMarks = in.get<quint8>();
    if (!count || !withMarks || *withMarks > 1)
        throw damaged(QStringLiteral("неверный заголовок"));
    // A row takes at least its mark and a type byte per cell.
    const quint64 rowBytes = *withMarks + quint64(*columnCount);
    // Example: 3 columns with marks make at least 4 bytes per row, so 100 bytes left allow at most
    // 25 rows. With no columns and no marks a row takes no bytes at all, so only a count of 0 is
    // accepted.
    if (rowBytes == 0 ? *count != 0 : *count > quint64(in.left()) / rowBytes)
        throw damaged(QStringLiteral("неверный заголовок"));
    // Marks exist only when the flag byte was 1; each mark must be 0 or 1.
    std::optional<std::vector<char>> marks;
    if (*withMarks)
        marks.emplace().reserve(size_t(*count));
    data->rows.reserve(size_t(*count));
    for (quint64 r = 0; r < *count; ++r) {
        if (marks) {
            const std::optional<quint8> mark = in.get<quint8>();
            if (!mark || *mark > 1)
                throw damaged(QStringLiteral("неверная строка"));
            marks->push_back(char(*mark));
        }
        QVector<QVariant> row;
        row.reserve(qsizetype(*columnCount));
        for (quint32 c = 0; c < *columnCount; ++c) {
            std::optional<QVariant> value = in.value();
            if (!value)
                throw damaged(QStringLiteral("неверная строка"));
            row << std::move(*value);
        }
        data->rows.push_back(std::move(row));
    }
    // The saved cursor must be the very last bytes: anything after it counts as damage.
    const std::optional<qint32> current = in.get<qint32>();
    if (!current || !in.atEnd())
        throw damaged(QStringLiteral("неверный конец файла"));
    // Runs on the data while it is still writable, before it is wrapped as const in the RowSet.
    if (prepare)
        prepare(*data);
    RowSet result(std::move(data));
    // Clamped to the rows there are: a saved row 7 with 5 rows loaded gives min(7, 4) + 1 = recNo
    // 5. A negative cursor, as saved for an empty set, leaves the position that first() gave.
    if (*current >= 0)
        result.setRecNo(qMin(*current, result.recordCount() - 1) + 1);
    // An empty link is returned as an empty array, not nullopt; only versions without a link give
    // nullopt.
    return {std::move(result), std::move(link), std::move(marks)};
}
} // namespace

RowSet::RowSet() = default;

RowSet::RowSet(std::shared_ptr<const RowData> data) : m_data(std::move(data))
{
    // A new set starts on its first row, or at end of file when it has none.
    first();
}

const QStringList &RowSet::columns() const
{
    // A default-constructed set has no data and reports no columns.
    return m_data ? m_data->columns : emptyColumns();
}

int RowSet::fieldIndex(const QString &name) const
{
    // The first name that matches ignoring case wins, so of two columns differing only in case the
    // later is never found.
    const QStringList &cols = columns();
    for (int i = 0; i < cols.size(); ++i)
        if (cols.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int RowSet::recordCount() const
{
    return m_data ? int(m_data->rows.size()) : 0;
}

void RowSet::first()
{
    // An empty set has no current row: m_row is -1 and eof is true.
    m_row = isEmpty() ? -1 : 0;
    m_eof = isEmpty();
}

void RowSet::last()
{
    // On an empty set recordCount() - 1 is also -1, so this matches first().
    m_row = recordCount() - 1;
    m_eof = isEmpty();
}

void RowSet::next()
{
    if (isEmpty())
        return;
    // Past the last row the cursor stays on it and only eof becomes true, so value() still reads
    // the last row.
    if (m_row + 1 >= recordCount())
        m_eof = true;
    else
        ++m_row;
}

void RowSet::moveBy(int distance)
{
    if (isEmpty())
        return;
    // Clears eof and moves through setRecNo, so moving past either end stops on the first or last
    // row.
    m_eof = false;
    setRecNo(recNo() + distance);
}

bool RowSet::eof() const
{
    return m_eof;
}

int RowSet::recNo() const
{
    return m_row + 1;
}

void RowSet::setRecNo(int recNo)
{
    if (isEmpty())
        return;
    // recNo is 1-based and clamped: with 5 rows, 0 gives row index 0 and 9 gives index 4.
    m_row = std::clamp(recNo, 1, recordCount()) - 1;
    m_eof = false;
}

bool RowSet::locate(const QString &field, const QString &value, int options)
{
    const int column = fieldIndex(field);
    if (column < 0)
        return false;
    const Qt::CaseSensitivity cs = (options & CaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    const int count = recordCount();
    // Scans from the top and stops at the first match, comparing each cell as text. When nothing
    // matches, the position and eof stay as they were.
    for (int r = 0; r < count; ++r) {
        const QString cell = m_data->rows[size_t(r)].at(column).toString();
        const bool match = (options & PartialKey) ? cell.startsWith(value, cs) : cell.compare(value, cs) == 0;
        if (match) {
            m_row = r;
            m_eof = false;
            return true;
        }
    }
    return false;
}

QString RowSet::bookmark() const
{
    // The 0-based row index as text; an empty set gives "-1", which gotoBookmark refuses.
    return QString::number(m_row);
}

bool RowSet::gotoBookmark(const QString &bookmark)
{
    bool ok = false;
    const int row = bookmark.toInt(&ok);
    // Only a whole number naming an existing row is taken; otherwise the cursor does not move.
    if (!ok || row < 0 || row >= recordCount())
        return false;
    m_row = row;
    m_eof = false;
    return true;
}

QVariant RowSet::value(int column) const
{
    return valueAt(m_row, column);
}

QVariant RowSet::value(const QString &field) const
{
    return value(fieldIndex(field));
}

QVariant RowSet::valueAt(int row, int column) const
{
    // Out-of-range rows and columns, as with an unknown field name (index -1), give an invalid
    // QVariant instead of failing.
    if (!m_data || row < 0 || row >= recordCount())
        return {};
    const QVector<QVariant> &cells = m_data->rows[size_t(row)];
    if (column < 0 || column >= cells.size())
        return {};
    return cells.at(column);
}

quint32 RowSet::payloadChecksum(quint32 version, QByteArrayView payload)
{
    // Versions before 3 used Qt's 16-bit CRC widened to 32 bits; version 3 and later use
    // compactChecksum.
    return version >= kVersion ? compactChecksum(payload) : quint32(qChecksum(payload));
}

void RowSet::saveToFile(const QString &path, const QByteArray &link, const std::vector<char> *marks) const
{
    const int count = recordCount();
    // Marks whose count differs from the row count are dropped and the file is written without
    // them.
    const bool withMarks = marks && marks->size() == size_t(count);
    const QStringList &names = columns();
    // Sized first, so that the rows are copied once, straight into the file's bytes.
    qsizetype size = 4 + link.size() + 4 + 8 + 1 + count * qsizetype(withMarks) + 4;
    for (const QString &name : names)
        size += 4 + 2 * name.size();
    if (m_data) {
        for (const QVector<QVariant> &row : m_data->rows) {
            // A ragged row would not match the column count the readers expect for every row, so
            // it stops the save before anything is written.
            if (row.size() != names.size())
                throw DatabaseError(
                    QStringLiteral("Не удалось записать файл %1: строка не по столбцам").arg(path));
            for (const QVariant &v : row) {
                size += 1;
                switch (compactType(v)) {
                case kNull:
                    break;
                case kInteger:
                case kReal:
                    size += 8;
                    break;
                case kBlob:
                    // The same conversions as the writing loop below, so the sized length and the
                    // written length agree.
                    size += 4 + v.toByteArray().size();
                    break;
                case kText:
                    size += 4 + 2 * v.toString().size();
                    break;
                }
            }
        }
    }
    QByteArray file = kMagic;
    // Magic, version, size and checksum: 12 + 4 + 8 + 4 = 28 bytes before the payload.
    const qsizetype headerSize = kMagic.size() + 4 + 8 + 4;
    file.resize(headerSize + size);
    CompactWriter out(file.data() + headerSize);
    out.bytes(link);
    out.put(quint32(names.size()));
    for (const QString &name : names)
        out.text(name);
    out.put(quint64(count));
    out.put(quint8(withMarks));
    for (int r = 0; r < count; ++r) {
        if (withMarks)
            out.put(quint8((*marks)[size_t(r)] != 0));
        for (const QVariant &v : m_data->rows[size_t(r)]) {
            const CompactType type = compactType(v);
            out.put(quint8(type));
            switch (type) {
            case kNull:
                break;
            case kInteger:
                out.put(qint64(v.toLongLong()));
                break;
            case kReal:
                out.put(std::bit_cast<quint64>(v.toDouble()));
                break;
            case kBlob:
                out.bytes(v.toByteArray());
                break;
            case kText:
                out.text(v.toString());
                break;
            }
        }
    }
    // Saved as the 0-based row, -1 for an empty set; the readers restore it through setRecNo.
    out.put(qint32(m_row));
    // Checks that the sizing pass and the writing pass agree byte for byte.
    Q_ASSERT(out.at() == file.data() + file.size());
    const QByteArrayView payload(file.constData() + headerSize, size);
    char *header = file.data() + kMagic.size();
    // The header is filled last, since the checksum needs the finished payload.
    qToBigEndian(kVersion, header);
    qToBigEndian(quint64(size), header + 4);
    qToBigEndian(compactChecksum(payload), header + 12);
    // Written atomically, so the file at `path` is either the old one or this one whole.
    if (const Status written = writeFileAtomically(path, file); !written.ok())
        throw DatabaseError(QStringLiteral("Не удалось записать файл %1: %2").arg(path, written.error()));
}

RowSet RowSet::loadFromFile(const QString &path)
{
    // Keeps only the rows; any link and marks in the file are dropped.
    return loadSaved(path).rows;
}

SavedRowSet RowSet::loadSaved(const QString &path, const Prepare &prepare)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw DatabaseError(QStringLiteral("Не удалось открыть %1: %2").arg(path, file.errorString()));
    return fromBytes(file.readAll(), path, prepare);
}

SavedRowSet RowSet::fromBytes(const QByteArray &bytes, const QString &path, const Prepare &prepare)
{
    const auto damaged = [&path](const QString &why) {
        return DatabaseError(QStringLiteral("Файл %1 поврежден: %2").arg(path, why));
    };
    if (!bytes.startsWith(kMagic))
        throw damaged(QStringLiteral("это не сохраненный список"));
    // QDataStream reads big-endian by default, matching the qToBigEndian writes of saveToFile. A
    // header shorter than 16 bytes sets a bad status and is refused here.
    QDataStream header(bytes.sliced(kMagic.size()));
    header.setVersion(QDataStream::Qt_6_4);
    quint32 version = 0, checksum = 0;
    quint64 size = 0;
    header >> version >> size >> checksum;
    if (header.status() != QDataStream::Ok ||
        (version != kVersion && version != kLinkedVersion && version != kUnlinkedVersion))
        throw damaged(QStringLiteral("неизвестная версия формата"));
    const qsizetype offset = kMagic.size() + 4 + 8 + 4;
    // The size in the header must match the bytes after it exactly, so a file cut short or with
    // extra bytes is refused.
    if (quint64(bytes.size() - offset) != size)
        throw damaged(QStringLiteral("файл обрезан"));
    const QByteArrayView payloadView(bytes.constData() + offset, bytes.size() - offset);
    // The checksum covers the whole payload and is checked before any of it is parsed.
    if (payloadChecksum(version, payloadView) != checksum)
        throw damaged(QStringLiteral("не сходится контрольная сумма"));
    if (version == kVersion)
        return readCompact(payloadView, damaged, prepare);

    // Versions 1 and 2 are read from a copy of the payload that stays alive for as long as the
    // reader, which holds a reference to it.
    const QByteArray payload = bytes.sliced(offset);
    PayloadReader in(payload);
    std::optional<QByteArray> link;
    // Only version 2 has a link; a version 1 file returns no link at all.
    if (version == kLinkedVersion) {
        link = in.bytes();
        if (!link)
            throw damaged(QStringLiteral("неверная ссылка на файл состояния"));
    }
    auto data = std::make_shared<RowData>();
    const std::optional<quint32> columnCount = in.u32();
    // A column name takes at least its length.
    if (!columnCount || *columnCount > quint64(in.left()) / 4)
        throw damaged(QStringLiteral("неверный заголовок"));
    for (quint32 c = 0; c < *columnCount; ++c) {
        std::optional<QString> name = in.string();
        if (!name)
            throw damaged(QStringLiteral("неверный заголовок"));
        data->columns << std::move(*name);
    }
    // A row takes at least its cell count and each cell its type and null flag.
    const std::optional<quint64> count = in.u64();
    // Example: 2 columns need at least 4 + 10 = 14 bytes a row, so 140 bytes left allow at most 10
    // rows.
    if (!count || *count > quint64(in.left()) / (4 + 5 * quint64(*columnCount)))
        throw damaged(QStringLiteral("неверный заголовок"));
    data->rows.reserve(size_t(*count));
    for (quint64 r = 0; r < *count; ++r) {
        const std::optional<quint32> cells = in.u32();
        // Every row must carry exactly one cell per column.
        if (!cells || *cells != *columnCount)
            throw damaged(QStringLiteral("неверная строка"));
        QVector<QVariant> row;
        row.reserve(qsizetype(*cells));
        for (quint32 c = 0; c < *cells; ++c) {
            std::optional<QVariant> value = in.value();
            if (!value)
                throw damaged(QStringLiteral("неверная строка"));
            row << std::move(*value);
        }
        data->rows.push_back(std::move(row));
    }
    const std::optional<quint32> current = in.u32();
    if (!current || !in.atEnd())
        throw damaged(QStringLiteral("неверный конец файла"));
    if (prepare)
        prepare(*data);
    RowSet result(std::move(data));
    // Read as unsigned but stored as a signed row, so -1 comes back as -1 and leaves the cursor
    // that first() gave.
    if (const qint32 at = qint32(*current); at >= 0)
        result.setRecNo(qMin(at, result.recordCount() - 1) + 1);
    // The older versions had no marks.
    return {std::move(result), std::move(link), std::nullopt};
}

} // namespace vorn
