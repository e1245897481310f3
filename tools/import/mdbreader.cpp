#include "mdbreader.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>

#include <mdbtools.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <unistd.h>
#include <vector>

namespace vorn::import {

namespace {

// Large enough for any memo Access lets a user type (65,535 characters, up to 3 UTF-8 bytes each).
#ifdef VORN_MDB_BIND_SIZE
constexpr size_t kBindSize = VORN_MDB_BIND_SIZE;
#else
constexpr size_t kBindSize = 1 << 20;
#endif

// A column's bound buffer: the library writes each value into it with its end, so the megabyte is left
// unfilled; only the pages a long value touches are ever mapped (filling them cost a table's read its time).
class BindBuffer
{
public:
    BindBuffer() : m_bytes(std::make_unique_for_overwrite<char[]>(kBindSize)) { m_bytes[0] = '\0'; }
    char *data() { return m_bytes.get(); }
    char &operator[](size_t i) { return m_bytes[i]; }

private:
    std::unique_ptr<char[]> m_bytes;
};
constexpr const char *kDateFormat = "%Y-%m-%d %H:%M:%S";

bool isSystemName(const QString &name)
{
    return name.startsWith(QStringLiteral("MSys"), Qt::CaseInsensitive);
}

// The iconv name of a Windows ANSI code page from the file header; Windows-1251 for an unknown one,
// since that is what our users' Jet 3 files hold.
QByteArray jet3Charset(unsigned codePage)
{
    switch (codePage) {
    case 874:
    case 932:
    case 936:
    case 949:
    case 950:
    case 1250:
    case 1251:
    case 1252:
    case 1253:
    case 1254:
    case 1255:
    case 1256:
    case 1257:
    case 1258:
        return "CP" + QByteArray::number(codePage);
    default:
        return "CP1251";
    }
}

// libmdb treats a page beyond the end of the file as "no more data" and carries on, so a truncated
// file would read as a shorter one. The file is read through this stream instead: it claims to be
// endless, so that every such read reaches it, and it records the attempt.
//
// It also bounds the reads of one step of a row walk: damaged page maps can send libmdb round the same
// pages for ever, printing a warning each time. Past the budget every read fails, which ends the step.
struct PageStream
{
    int fd = -1;
    off64_t size = 0;
    off64_t pos = 0;
    bool readBeyondEnd = false;
    qint64 reads = 0;
    qint64 readBudget = -1; // none
    bool overBudget = false;

    static ssize_t read(void *cookie, char *buf, size_t n)
    {
        auto *s = static_cast<PageStream *>(cookie);
        if (s->readBudget >= 0 && ++s->reads > s->readBudget) {
            s->overBudget = true;
            errno = EIO;
            return -1;
        }
        if (s->pos + off64_t(n) > s->size) {
            s->readBeyondEnd = true;
            errno = EIO;
            return -1;
        }
        const ssize_t got = ::pread(s->fd, buf, n, s->pos);
        if (got > 0)
            s->pos += got;
        return got;
    }
    static int seek(void *cookie, off64_t *offset, int whence)
    {
        auto *s = static_cast<PageStream *>(cookie);
        constexpr off64_t kEndless = off64_t(1) << 60;
        const off64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? s->pos : kEndless;
        if (base + *offset < 0) {
            errno = EINVAL;
            return -1;
        }
        s->pos = base + *offset;
        *offset = s->pos;
        return 0;
    }
    static int close(void *cookie)
    {
        auto *s = static_cast<PageStream *>(cookie);
        const int rc = s->fd >= 0 ? ::close(s->fd) : 0;
        s->fd = -1;
        return rc;
    }
};

} // namespace

struct MdbReader::Private
{
    MdbHandle *mdb = nullptr;
    PageStream stream;
    FILE *file = nullptr;
    MdbTableDef *table = nullptr;
    std::vector<BindBuffer> buffers;
    std::vector<int> lengths;

    void closeTable()
    {
        if (table)
            mdb_free_tabledef(table);
        table = nullptr;
        buffers.clear();
        lengths.clear();
    }
    ~Private()
    {
        closeTable();
        if (mdb)
            mdb_close(mdb);
        PageStream::close(&stream);
    }

    MdbCatalogEntry *catalogEntry(const QString &name) const
    {
        for (unsigned i = 0; i < mdb->num_catalog; ++i) {
            auto *entry = static_cast<MdbCatalogEntry *>(g_ptr_array_index(mdb->catalog, i));
            if (entry->object_type == MDB_TABLE && QString::fromUtf8(entry->object_name) == name)
                return entry;
        }
        return nullptr;
    }

    // The next row of `t`, false at its end. A step that reads more pages than a sound file can make
    // it read (each page of the file a few times over) is broken off and sets *looped.
    bool fetch(MdbTableDef *t, qint64 pages, bool *looped)
    {
        stream.reads = 0;
        stream.readBudget = 4 * pages + 64;
        stream.overBudget = false;
        const bool got = mdb_fetch_row(t) != 0;
        stream.readBudget = -1;
        *looped = stream.overBudget;
        if (*looped)
            std::clearerr(file);
        return got && !*looped;
    }
};

MdbReader::MdbReader() : d(std::make_unique<Private>()) {}

MdbReader::~MdbReader() = default;

ImportStatus MdbReader::failure(const QString &reason) const
{
    return ImportStatus::failure({m_path, 0, reason});
}

ImportStatus MdbReader::open(const QString &path)
{
    m_path = path;

    // Check the header ourselves: libmdb takes many non-databases for damaged ones.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return failure(QStringLiteral("cannot read the file: ") + file.errorString());
    const QByteArray head = file.read(0x20);
    const qint64 size = file.size();
    file.close();
    if (head.size() < 0x20 || !head.startsWith(QByteArray("\x00\x01\x00\x00", 4)) ||
        (head.mid(4, 16) != QByteArray("Standard Jet DB\0", 16) &&
         head.mid(4, 16) != QByteArray("Standard ACE DB\0", 16)))
        return failure(QStringLiteral("not an Access database"));

    d->mdb = mdb_open(QFile::encodeName(path).constData(), MDB_NOFLAGS);
    if (!d->mdb)
        return failure(QStringLiteral("the Access database cannot be opened (unknown version or damaged)"));
    const qint64 pageSize = d->mdb->fmt->pg_size;
    if (size < 2 * pageSize || size % pageSize != 0)
        return failure(QStringLiteral("the file is truncated (%1 bytes, not a whole number of %2-byte pages)")
                           .arg(size)
                           .arg(pageSize));

    d->stream.fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    d->stream.size = size;
    FILE *stream = d->stream.fd < 0
                       ? nullptr
                       : fopencookie(&d->stream, "r", {PageStream::read, nullptr, PageStream::seek, nullptr});
    if (!stream)
        return failure(QStringLiteral("cannot read the file"));
    std::fclose(d->mdb->f->stream);
    d->mdb->f->stream = stream;
    d->file = stream;
    m_pages = size / pageSize;

    // Decode text to UTF-8 whatever MDB_ICONV or MDB_JET3_CHARSET say: Jet 4 stores UTF-16, Jet 3 the
    // ANSI code page named in its header.
    const QByteArray source = IS_JET3(d->mdb) ? jet3Charset(d->mdb->f->code_page) : QByteArray("UCS-2LE");
    iconv_t in = iconv_open("UTF-8", source.constData());
    iconv_t out = iconv_open(source.constData(), "UTF-8");
    if (in == iconv_t(-1) || out == iconv_t(-1)) {
        if (in != iconv_t(-1))
            iconv_close(in);
        if (out != iconv_t(-1))
            iconv_close(out);
        return failure(QStringLiteral("no converter for the code page %1").arg(QString::fromLatin1(source)));
    }
    mdb_iconv_close(d->mdb);
    d->mdb->iconv_in = in;
    d->mdb->iconv_out = out;

    mdb_set_bind_size(d->mdb, kBindSize);
    mdb_set_date_fmt(d->mdb, kDateFormat);
    mdb_set_shortdate_fmt(d->mdb, kDateFormat);
    mdb_set_boolean_fmt_numbers(d->mdb);

    return readCatalog();
}

ImportStatus MdbReader::readCatalog()
{
    // The object list (MSysObjects) is read here rather than by libmdb, which also parses the objects'
    // properties: on a damaged file that parser can run for ever, and nothing here needs them. The walk
    // is bounded like that of any table.
    const ImportStatus unreadable =
        failure(QStringLiteral("the table list of the database cannot be read (damaged file)"));
    mdb_free_catalog(d->mdb);
    d->mdb->catalog = g_ptr_array_new();
    d->mdb->num_catalog = 0;
    MdbCatalogEntry objects;
    std::memset(&objects, 0, sizeof objects);
    objects.mdb = d->mdb;
    objects.object_type = MDB_TABLE;
    objects.table_pg = 2;
    std::strcpy(objects.object_name, "MSysObjects");
    MdbTableDef *table = mdb_read_table(&objects);
    if (ImportStatus end = checkEnd(); !end.ok()) {
        if (table)
            mdb_free_tabledef(table);
        return end;
    }
    if (!table)
        return unreadable;
    const std::unique_ptr<MdbTableDef, void (*)(MdbTableDef *)> owner(table, mdb_free_tabledef);
    if (!mdb_read_columns(table))
        return unreadable;
    BindBuffer id, name, type, flags;
    char idColumn[] = "Id", nameColumn[] = "Name", typeColumn[] = "Type", flagsColumn[] = "Flags";
    if (mdb_bind_column_by_name(table, idColumn, id.data(), nullptr) < 1 ||
        mdb_bind_column_by_name(table, nameColumn, name.data(), nullptr) < 1 ||
        mdb_bind_column_by_name(table, typeColumn, type.data(), nullptr) < 1 ||
        mdb_bind_column_by_name(table, flagsColumn, flags.data(), nullptr) < 1)
        return unreadable;
    const qint64 counted = table->num_rows;
    const QString tableName = QString::fromLatin1(objects.object_name);
    if (!countPossible(counted))
        return ImportStatus::failure(damaged(tableName, Damage::ImpossibleCount, counted, 0));
    mdb_rewind_table(table);
    qint64 found = 0;
    bool looped = false;
    while (found <= counted && d->fetch(table, m_pages, &looped)) {
        ++found;
        auto *entry = static_cast<MdbCatalogEntry *>(g_malloc0(sizeof(MdbCatalogEntry)));
        entry->mdb = d->mdb;
        std::strncpy(entry->object_name, name.data(), MDB_MAX_OBJ_NAME);
        entry->object_type = std::atoi(type.data()) & 0x7F;
        entry->table_pg = std::strtoul(id.data(), nullptr, 10) & 0x00FFFFFF;
        entry->flags = int(std::strtol(flags.data(), nullptr, 10));
        g_ptr_array_add(d->mdb->catalog, entry);
        ++d->mdb->num_catalog;
    }
    if (ImportStatus end = checkEnd(); !end.ok())
        return end;
    if (looped)
        return ImportStatus::failure(damaged(tableName, Damage::Endless, counted, found));
    if (found > counted)
        return ImportStatus::failure(damaged(tableName, Damage::TooManyRows, counted, found));
    if (found != counted)
        return ImportStatus::failure(damaged(tableName, Damage::TooFewRows, counted, found));
    if (d->mdb->num_catalog == 0)
        return unreadable;
    return ImportStatus::success();
}

ImportStatus MdbReader::checkEnd() const
{
    if (!d->stream.readBeyondEnd)
        return ImportStatus::success();
    return failure(QStringLiteral("the file is truncated: the database refers to pages beyond its end"));
}

QStringList MdbReader::tableNames() const
{
    QStringList names;
    for (unsigned i = 0; i < d->mdb->num_catalog; ++i) {
        auto *entry = static_cast<MdbCatalogEntry *>(g_ptr_array_index(d->mdb->catalog, i));
        if (!mdb_is_user_table(entry))
            continue;
        const QString name = QString::fromUtf8(entry->object_name);
        if (!isSystemName(name))
            names.append(name);
    }
    return names;
}

ImportError MdbReader::damaged(const QString &table, Damage damage, qint64 counted, qint64 read) const
{
    QString reason;
    switch (damage) {
    case Damage::Endless:
        reason = QStringLiteral("the table %1 is damaged: reading its rows does not come to an end (its "
                                "pages lead back to pages already read)")
                     .arg(table);
        break;
    case Damage::TooManyRows:
        reason = QStringLiteral("the table %1 is damaged: its pages hold more rows than the %2 its header "
                                "counts")
                     .arg(table)
                     .arg(counted);
        break;
    case Damage::TooFewRows:
        reason = QStringLiteral("the table %1 is damaged or the file is truncated: it holds %2 rows, %3 "
                                "could be read")
                     .arg(table)
                     .arg(counted)
                     .arg(read);
        break;
    case Damage::ImpossibleCount:
        reason = QStringLiteral("the table %1 is damaged: its header counts %2 rows, more than the file can "
                                "hold")
                     .arg(table)
                     .arg(counted);
        break;
    }
    return {m_path, 0, reason};
}

bool MdbReader::countPossible(qint64 rows) const
{
    // Every row takes at least the two bytes of its offset on its page.
    return rows <= m_pages * (d->mdb->fmt->pg_size / 2);
}

ImportResult<QList<MdbTableInfo>> MdbReader::tables()
{
    using Tables = ImportResult<QList<MdbTableInfo>>;
    QList<MdbTableInfo> result;
    for (const QString &name : tableNames()) {
        MdbCatalogEntry *entry = d->catalogEntry(name);
        MdbTableDef *table = entry ? mdb_read_table(entry) : nullptr;
        if (!table)
            return Tables::failure(
                {m_path, 0, QStringLiteral("the table %1 cannot be read (damaged file)").arg(name)});
        // Walk the rows (unbound, so nothing is converted), no further than one past the count of the
        // header: a count the rows do not bear out, or a page beyond the end, means a damaged or
        // truncated file.
        const qint64 counted = table->num_rows;
        qint64 found = 0;
        bool looped = false;
        if (!countPossible(counted)) {
            mdb_free_tabledef(table);
            return Tables::failure(damaged(name, Damage::ImpossibleCount, counted, 0));
        }
        if (mdb_read_columns(table)) {
            mdb_rewind_table(table);
            while (found <= counted && d->fetch(table, m_pages, &looped))
                ++found;
        }
        mdb_free_tabledef(table);
        if (ImportStatus end = checkEnd(); !end.ok())
            return Tables::failure(end.error());
        if (looped)
            return Tables::failure(damaged(name, Damage::Endless, counted, found));
        if (found > counted)
            return Tables::failure(damaged(name, Damage::TooManyRows, counted, found));
        if (found != counted)
            return Tables::failure(damaged(name, Damage::TooFewRows, counted, found));
        result.append({name, counted});
    }
    return Tables::success(result);
}

QString MdbReader::findTable(const QString &name) const
{
    // By the catalogue alone: the rows of the other tables are not read, so damage in a table that is
    // not imported does not stand in the way.
    const QStringList names = tableNames();
    for (const QString &t : names) {
        if (t == name)
            return t;
    }
    for (const QString &t : names) {
        if (t.compare(name, Qt::CaseInsensitive) == 0)
            return t;
    }
    return QString();
}

ImportStatus MdbReader::openTable(const QString &name)
{
    d->closeTable();
    m_columns.clear();
    m_rowsRead = 0;
    m_rowCount = 0;

    MdbCatalogEntry *found = d->catalogEntry(name);
    if (!found)
        return failure(QStringLiteral("the database has no table %1").arg(name));
    d->table = mdb_read_table(found);
    if (!d->table || !mdb_read_columns(d->table)) {
        d->closeTable();
        return failure(QStringLiteral("the table %1 cannot be read (damaged file)").arg(name));
    }
    if (ImportStatus end = checkEnd(); !end.ok()) {
        d->closeTable();
        return end;
    }
    m_rowCount = d->table->num_rows;
    if (!countPossible(m_rowCount)) {
        d->closeTable();
        return ImportStatus::failure(damaged(name, Damage::ImpossibleCount, m_rowCount, 0));
    }
    const unsigned n = d->table->num_cols;
    d->buffers.clear();
    d->buffers.resize(n);
    d->lengths.assign(n, 0);
    for (unsigned i = 0; i < n; ++i) {
        auto *col = static_cast<MdbColumn *>(g_ptr_array_index(d->table->columns, i));
        Column c;
        c.name = QString::fromUtf8(col->name);
        c.type = col->col_type;
        c.isInteger = col->col_type == MDB_BYTE || col->col_type == MDB_INT || col->col_type == MDB_LONGINT;
        c.isDate = col->col_type == MDB_DATETIME;
        m_columns.append(c);
        d->buffers[i][0] = '\0';
        mdb_bind_column(d->table, int(i + 1), d->buffers[i].data(), &d->lengths[i]);
    }
    mdb_rewind_table(d->table);
    return ImportStatus::success();
}

int MdbReader::columnIndex(const QString &name) const
{
    for (int i = 0; i < m_columns.size(); ++i) {
        if (m_columns.at(i).name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

ImportResult<MdbReader::Step> MdbReader::next(QVariantList *row)
{
    using Next = ImportResult<Step>;
    row->clear();
    if (!d->table)
        return Next::success(Step::End);
    const QString table = QString::fromUtf8(d->table->name);
    // The walk ends one row past the count of the header at the latest: pages that loop back to rows
    // already given would otherwise never let it end.
    bool looped = false;
    const bool fetched = d->fetch(d->table, m_pages, &looped);
    if (ImportStatus end = checkEnd(); !end.ok())
        return Next::failure(end.error());
    if (looped)
        return Next::failure(damaged(table, Damage::Endless, m_rowCount, m_rowsRead));
    if (fetched && m_rowsRead >= m_rowCount)
        return Next::failure(damaged(table, Damage::TooManyRows, m_rowCount, m_rowsRead + 1));
    if (!fetched) {
        if (m_rowsRead != m_rowCount)
            return Next::failure(damaged(table, Damage::TooFewRows, m_rowCount, m_rowsRead));
        return Next::success(Step::End);
    }
    ++m_rowsRead;
    for (int i = 0; i < m_columns.size(); ++i) {
        const Column &c = m_columns.at(i);
        auto *col = static_cast<MdbColumn *>(g_ptr_array_index(d->table->columns, i));
        const int len = d->lengths[i];
        if (c.type == MDB_OLE) {
            if (col->cur_value_len == 0) {
                row->append(QVariant());
                continue;
            }
            size_t size = 0;
            // A chain of OLE pages that leads round in a circle is broken off like a looping row walk.
            d->stream.reads = 0;
            d->stream.readBudget = 4 * m_pages + 64;
            d->stream.overBudget = false;
            void *data = mdb_ole_read_full(d->mdb, col, &size);
            d->stream.readBudget = -1;
            if (d->stream.overBudget) {
                std::clearerr(d->file);
                free(data);
                return Next::failure(damaged(table, Damage::Endless, m_rowCount, m_rowsRead));
            }
            row->append(QByteArray(static_cast<const char *>(data), qsizetype(size)));
            free(data);
            continue;
        }
        if (c.type != MDB_BOOL && col->cur_value_len == 0) {
            row->append(QVariant());
            continue;
        }
        if (size_t(len) >= kBindSize - 1)
            return Next::failure({m_path, 0,
                                  QStringLiteral("table %1, row %2, column %3: the value is too long")
                                      .arg(table)
                                      .arg(m_rowsRead)
                                      .arg(c.name)});
        const char *data = d->buffers[i].data();
        if (c.type == MDB_BINARY) {
            row->append(QByteArray(data, len));
        } else if (c.isInteger) {
            bool ok = false;
            const qint64 v = QByteArray(data, len).toLongLong(&ok);
            row->append(ok ? QVariant(v) : QVariant(QString::fromUtf8(data, len)));
        } else {
            row->append(QString::fromUtf8(data, len));
        }
    }
    // A memo or OLE value on a missing page reads as empty: refuse the row rather than lose it.
    if (ImportStatus end = checkEnd(); !end.ok())
        return Next::failure(end.error());
    return Next::success(Step::Row);
}

} // namespace vorn::import
