#include "data/rowset.h"

#include "data/databaseerror.h"
#include "platform/atomicfile.h"

#include <QDataStream>
#include <QFile>
#include <QIODevice>
#include <QtEndian>

#include <bit>
#include <optional>

namespace vorn {

namespace {
const QByteArray kMagic = QByteArrayLiteral("VORN-ROWSET\n");
// Version 2 puts the link before the rows; version 1 files, which have none, are still read.
constexpr quint32 kVersion = 2;
constexpr quint32 kUnlinkedVersion = 1;

// The payload of a saved row set, read by hand rather than by QDataStream: only the value types a query
// gives (null, integer, real, text, blob) are taken, and every count and length is checked against the
// bytes left before anything is allocated. Qt's own reader would follow a nested value as deep as a file
// says and reserve whatever count it names.
class PayloadReader
{
public:
    explicit PayloadReader(const QByteArray &bytes) : m_bytes(bytes) {}

    qsizetype left() const { return m_bytes.size() - m_pos; }
    bool atEnd() const { return left() == 0; }

    std::optional<quint32> u32()
    {
        const auto raw = take(4);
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
        const std::optional<quint32> type = u32();
        const auto isNull = take(1);
        if (!type || !isNull)
            return std::nullopt;
        const char null = isNull->at(0);
        if (*type == QMetaType::UnknownType)
            return null == 1 ? std::optional(QVariant()) : std::nullopt;
        if (null != 0)
            return std::nullopt;
        switch (*type) {
        case QMetaType::LongLong:
            if (const auto v = u64())
                return QVariant(qlonglong(*v));
            return std::nullopt;
        case QMetaType::Double:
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

const QStringList &emptyColumns()
{
    static const QStringList none;
    return none;
}
} // namespace

RowSet::RowSet() = default;

RowSet::RowSet(std::shared_ptr<const RowData> data) : m_data(std::move(data))
{
    first();
}

const QStringList &RowSet::columns() const
{
    return m_data ? m_data->columns : emptyColumns();
}

int RowSet::fieldIndex(const QString &name) const
{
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
    m_row = isEmpty() ? -1 : 0;
    m_eof = isEmpty();
}

void RowSet::last()
{
    m_row = recordCount() - 1;
    m_eof = isEmpty();
}

void RowSet::next()
{
    if (isEmpty())
        return;
    if (m_row + 1 >= recordCount())
        m_eof = true;
    else
        ++m_row;
}

void RowSet::moveBy(int distance)
{
    if (isEmpty())
        return;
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
    return QString::number(m_row);
}

bool RowSet::gotoBookmark(const QString &bookmark)
{
    bool ok = false;
    const int row = bookmark.toInt(&ok);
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
    if (!m_data || row < 0 || row >= recordCount())
        return {};
    const QVector<QVariant> &cells = m_data->rows[size_t(row)];
    if (column < 0 || column >= cells.size())
        return {};
    return cells.at(column);
}

void RowSet::saveToFile(const QString &path, const QByteArray &link) const
{
    QByteArray payload;
    {
        QDataStream out(&payload, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_6_4);
        out << link << columns() << quint64(recordCount());
        if (m_data)
            for (const QVector<QVariant> &row : m_data->rows)
                out << row;
        out << qint32(m_row);
    }
    QByteArray file = kMagic;
    {
        QDataStream header(&file, QIODevice::Append);
        header.setVersion(QDataStream::Qt_6_4);
        header << kVersion << quint64(payload.size()) << quint32(qChecksum(payload));
    }
    file += payload;
    if (const Status written = writeFileAtomically(path, file); !written.ok())
        throw DatabaseError(QStringLiteral("Не удалось записать файл %1: %2").arg(path, written.error()));
}

RowSet RowSet::loadFromFile(const QString &path)
{
    return loadSaved(path).rows;
}

SavedRowSet RowSet::loadSaved(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw DatabaseError(QStringLiteral("Не удалось открыть %1: %2").arg(path, file.errorString()));
    return fromBytes(file.readAll(), path);
}

SavedRowSet RowSet::fromBytes(const QByteArray &bytes, const QString &path)
{
    const auto damaged = [&path](const QString &why) {
        return DatabaseError(QStringLiteral("Файл %1 поврежден: %2").arg(path, why));
    };
    if (!bytes.startsWith(kMagic))
        throw damaged(QStringLiteral("это не сохраненный список"));
    QDataStream header(bytes.sliced(kMagic.size()));
    header.setVersion(QDataStream::Qt_6_4);
    quint32 version = 0, checksum = 0;
    quint64 size = 0;
    header >> version >> size >> checksum;
    if (header.status() != QDataStream::Ok || (version != kVersion && version != kUnlinkedVersion))
        throw damaged(QStringLiteral("неизвестная версия формата"));
    const qsizetype offset = kMagic.size() + 4 + 8 + 4;
    if (quint64(bytes.size() - offset) != size)
        throw damaged(QStringLiteral("файл обрезан"));
    const QByteArray payload = bytes.sliced(offset);
    if (quint32(qChecksum(payload)) != checksum)
        throw damaged(QStringLiteral("не сходится контрольная сумма"));

    PayloadReader in(payload);
    std::optional<QByteArray> link;
    if (version == kVersion) {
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
    if (!count || *count > quint64(in.left()) / (4 + 5 * quint64(*columnCount)))
        throw damaged(QStringLiteral("неверный заголовок"));
    data->rows.reserve(size_t(*count));
    for (quint64 r = 0; r < *count; ++r) {
        const std::optional<quint32> cells = in.u32();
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
    RowSet result(std::move(data));
    if (const qint32 at = qint32(*current); at >= 0)
        result.setRecNo(qMin(at, result.recordCount() - 1) + 1);
    return {std::move(result), std::move(link)};
}

} // namespace vorn
