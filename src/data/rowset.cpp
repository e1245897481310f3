#include "data/rowset.h"

#include "data/databaseerror.h"
#include "platform/atomicfile.h"

#include <QDataStream>
#include <QFile>
#include <QIODevice>

namespace vorn {

namespace {
const QByteArray kMagic = QByteArrayLiteral("VORN-ROWSET\n");
// Version 2 puts the link before the rows; version 1 files, which have none, are still read.
constexpr quint32 kVersion = 2;
constexpr quint32 kUnlinkedVersion = 1;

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
    const QByteArray bytes = file.readAll();
    const auto damaged = [&path](const char *why) {
        return DatabaseError(QStringLiteral("Файл %1 поврежден: %2").arg(path, QString::fromLatin1(why)));
    };
    if (!bytes.startsWith(kMagic))
        throw damaged("not a saved list");
    QDataStream header(bytes.sliced(kMagic.size()));
    header.setVersion(QDataStream::Qt_6_4);
    quint32 version = 0, checksum = 0;
    quint64 size = 0;
    header >> version >> size >> checksum;
    if (header.status() != QDataStream::Ok || (version != kVersion && version != kUnlinkedVersion))
        throw damaged("unknown version");
    const qsizetype offset = kMagic.size() + 4 + 8 + 4;
    if (quint64(bytes.size() - offset) != size)
        throw damaged("truncated");
    const QByteArray payload = bytes.sliced(offset);
    if (quint32(qChecksum(payload)) != checksum)
        throw damaged("checksum mismatch");

    auto data = std::make_shared<RowData>();
    QDataStream in(payload);
    in.setVersion(QDataStream::Qt_6_4);
    std::optional<QByteArray> link;
    if (version == kVersion) {
        link.emplace();
        in >> *link;
    }
    quint64 count = 0;
    in >> data->columns >> count;
    if (in.status() != QDataStream::Ok || count > quint64(payload.size()))
        throw damaged("bad header");
    data->rows.resize(size_t(count));
    for (auto &row : data->rows) {
        in >> row;
        if (in.status() != QDataStream::Ok || row.size() != data->columns.size())
            throw damaged("bad row");
    }
    qint32 current = -1;
    in >> current;
    RowSet result(std::move(data));
    if (in.status() == QDataStream::Ok && current >= 0)
        result.setRecNo(current + 1);
    return {std::move(result), std::move(link)};
}

} // namespace vorn
