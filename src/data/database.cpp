#include "data/database.h"

#include "data/sqlitetext.h"
#include "data/stemtokenizer.h"

#include <QAtomicInt>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>

#include <sqlite3.h>

#include <algorithm>
#include <cstring>

namespace vorn {

namespace {
QAtomicInt connectionCounter;

sqlite3 *nativeHandle(const QSqlDatabase &db)
{
    const QVariant v = db.driver()->handle();
    if (v.isValid() && qstrcmp(v.typeName(), "sqlite3*") == 0)
        return *static_cast<sqlite3 *const *>(v.constData());
    return nullptr;
}
} // namespace

Database::Database()
    : m_connectionName(QStringLiteral("vorn-%1").arg(connectionCounter.fetchAndAddRelaxed(1)))
{
}

Database::~Database()
{
    close();
}

void Database::open(const QString &path, Mode mode)
{
    close();
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isFile())
        throw DatabaseError(QStringLiteral("Файл базы данных не найден: %1").arg(path));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
        db.setDatabaseName(path);
        if (mode == Mode::ReadOnly)
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (!db.open()) {
            const QString reason = db.lastError().text();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(m_connectionName);
            throw DatabaseError(reason);
        }
        sqlite3 *handle = nativeHandle(db);
        if (!handle || !registerUnicodeText(handle) || !registerStemTokenizer(handle)) {
            db.close();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(m_connectionName);
            throw DatabaseError(QStringLiteral("Не удалось подготовить соединение с %1").arg(path));
        }
    }
    m_path = path;
    try {
        // SQLite opens any file lazily; reading the schema tells a database from anything else.
        scalar(QStringLiteral("SELECT count(*) FROM sqlite_master"));
    } catch (const DatabaseError &) {
        close();
        throw;
    }
}

void Database::close()
{
    dropCachedStatements();
    if (!QSqlDatabase::contains(m_connectionName))
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connectionName);
    m_path.clear();
}

bool Database::isOpen() const
{
    return QSqlDatabase::contains(m_connectionName) &&
           QSqlDatabase::database(m_connectionName, false).isOpen();
}

// Statements run through the engine's own interface on the connection Qt SQL opened: reading every row of
// large lists costs no more than the engine itself.
struct Database::Statement
{
    const Database *db = nullptr;
    sqlite3_stmt *stmt = nullptr;
    bool cached = false;
    bool writes = false;
    bool done = false; // ran to its end: a kept statement is reset for the next run
    ~Statement()
    {
        if (db)
            db->finish(*this);
        else
            sqlite3_finalize(stmt);
    }
};

void Database::finish(Statement &st) const
{
    if (!st.stmt)
        return;
    const auto kept =
        std::find_if(m_cache.begin(), m_cache.end(), [&st](const Cached &c) { return c.stmt == st.stmt; });
    if (st.cached && st.done && kept != m_cache.end()) {
        // Reset at once: a statement left stepped holds a read lock on the file.
        sqlite3_reset(st.stmt);
        sqlite3_clear_bindings(st.stmt);
        kept->inUse = false;
        return;
    }
    // A statement that failed, or was stopped, is not run again.
    if (kept != m_cache.end())
        m_cache.erase(kept);
    sqlite3_finalize(st.stmt);
    // A statement that writes may change the schema; the kept ones are compiled again when next asked.
    if (st.done && st.writes)
        dropCachedStatements();
}

void Database::dropCachedStatements() const
{
    for (auto it = m_cache.begin(); it != m_cache.end();) {
        // One that runs right now (a nested read) is finalized by its own run.
        if (it->inUse) {
            ++it;
            continue;
        }
        sqlite3_finalize(it->stmt);
        it = m_cache.erase(it);
    }
}

sqlite3 *Database::handle() const
{
    if (!isOpen())
        throw DatabaseError(QStringLiteral("База данных не открыта"));
    sqlite3 *db = nativeHandle(QSqlDatabase::database(m_connectionName, false));
    if (!db)
        throw DatabaseError(QStringLiteral("База данных не открыта"));
    return db;
}

void Database::prepare(Statement &st, const QString &sql, const QVariantList &params) const
{
    ++m_statements;
    if (m_failAfter == 0)
        throw DatabaseError(QStringLiteral("Отказ базы данных (проверка)"));
    if (m_failAfter > 0)
        --m_failAfter;
    sqlite3 *db = handle();
    st.db = this;
    const auto found = std::find_if(m_cache.begin(), m_cache.end(),
                                    [&sql](const Cached &c) { return !c.inUse && c.sql == sql; });
    if (found != m_cache.end()) {
        Cached hit = *found;
        m_cache.erase(found);
        hit.inUse = true;
        m_cache.push_back(hit);
        st.stmt = hit.stmt;
        st.cached = true;
    } else {
        const QByteArray text = sql.toUtf8();
        if (sqlite3_prepare_v2(db, text.constData(), int(text.size()), &st.stmt, nullptr) != SQLITE_OK)
            throw DatabaseError(QString::fromUtf8(sqlite3_errmsg(db)));
        st.writes = st.stmt && !sqlite3_stmt_readonly(st.stmt);
        if (st.stmt && !st.writes) {
            if (m_cache.size() >= kCachedStatements) {
                const auto idle =
                    std::find_if(m_cache.begin(), m_cache.end(), [](const Cached &c) { return !c.inUse; });
                if (idle != m_cache.end()) {
                    sqlite3_finalize(idle->stmt);
                    m_cache.erase(idle);
                }
            }
            if (m_cache.size() < kCachedStatements) {
                m_cache.push_back({sql, st.stmt, true});
                st.cached = true;
            }
        }
    }
    if (sqlite3_bind_parameter_count(st.stmt) != params.size())
        throw DatabaseError(QStringLiteral("Число параметров не совпадает с запросом"));
    for (int i = 0; i < params.size(); ++i) {
        const QVariant &p = params.at(i);
        int rc = SQLITE_OK;
        switch (p.typeId()) {
        case QMetaType::UnknownType:
        case QMetaType::Nullptr:
            rc = sqlite3_bind_null(st.stmt, i + 1);
            break;
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
            rc = sqlite3_bind_int64(st.stmt, i + 1, p.toLongLong());
            break;
        case QMetaType::Double:
            rc = sqlite3_bind_double(st.stmt, i + 1, p.toDouble());
            break;
        case QMetaType::QByteArray: {
            const QByteArray bytes = p.toByteArray();
            rc = sqlite3_bind_blob(st.stmt, i + 1, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
            break;
        }
        default: {
            if (p.isNull() && p.typeId() != QMetaType::QString) {
                rc = sqlite3_bind_null(st.stmt, i + 1);
                break;
            }
            const QByteArray bytes = p.toString().toUtf8();
            rc = sqlite3_bind_text(st.stmt, i + 1, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
            break;
        }
        }
        if (rc != SQLITE_OK)
            throw DatabaseError(QString::fromUtf8(sqlite3_errmsg(db)));
    }
}

namespace {
QVariant columnValue(sqlite3_stmt *stmt, int column)
{
    switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_column_int64(stmt, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(stmt, column));
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char *>(sqlite3_column_blob(stmt, column)),
                                   sqlite3_column_bytes(stmt, column)));
    case SQLITE_NULL:
        return QVariant();
    default:
        return QVariant(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, column)),
                                          sqlite3_column_bytes(stmt, column)));
    }
}
} // namespace

RowSet Database::query(const QString &sql, const QVariantList &params) const
{
    return RowSet(queryRows(sql, params));
}

std::shared_ptr<RowData>
Database::queryRows(const QString &sql, const QVariantList &params,
                    const std::function<void(const QVector<QVariant> &)> &rowRead) const
{
    Statement st;
    prepare(st, sql, params);
    auto data = std::make_shared<RowData>();
    // The columns are read after the first step: a statement compiled before another connection changed
    // the table is compiled again there, and "*" may then stand for other columns.
    int rc = sqlite3_step(st.stmt);
    const int columns = sqlite3_column_count(st.stmt);
    for (int i = 0; i < columns; ++i)
        data->columns << QString::fromUtf8(sqlite3_column_name(st.stmt, i));
    for (; rc == SQLITE_ROW; rc = sqlite3_step(st.stmt)) {
        QVector<QVariant> row(columns);
        for (int i = 0; i < columns; ++i)
            row[i] = columnValue(st.stmt, i);
        if (rowRead)
            rowRead(row);
        data->rows.push_back(std::move(row));
    }
    if (rc != SQLITE_DONE)
        throw DatabaseError(QString::fromUtf8(sqlite3_errmsg(handle())));
    st.done = true;
    return data;
}

namespace {
// True when QString::fromUtf8 gives back exactly these bytes through toUtf8(): well-formed UTF-8 (no
// overlong form, no surrogate, nothing past U+10FFFF, no sequence cut short) that does not begin with a
// byte order mark, which fromUtf8 drops.
bool keepsItsBytes(QByteArrayView text)
{
    const auto *s = reinterpret_cast<const unsigned char *>(text.data());
    const qsizetype n = text.size();
    if (n >= 3 && s[0] == 0xEF && s[1] == 0xBB && s[2] == 0xBF)
        return false;
    qsizetype i = 0;
    while (i < n) {
        // Latin text eight bytes at a time, Cyrillic two bytes at a time: the text of a classifier.
        if (n - i >= 8) {
            quint64 word;
            std::memcpy(&word, s + i, 8);
            if ((word & 0x8080808080808080ULL) == 0) {
                i += 8;
                continue;
            }
        }
        const unsigned char c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        if (c >= 0xC2 && c <= 0xDF && i + 1 < n && (s[i + 1] & 0xC0) == 0x80) {
            i += 2;
            continue;
        }
        // The length of the sequence and the range of its second byte (Unicode's table of well-formed
        // UTF-8); the bytes after it are 80..BF.
        int length = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            if (c == 0xE0)
                low = 0xA0;
            else if (c == 0xED)
                high = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            if (c == 0xF0)
                low = 0x90;
            else if (c == 0xF4)
                high = 0x8F;
        } else {
            return false;
        }
        if (n - i < length || s[i + 1] < low || s[i + 1] > high)
            return false;
        for (int k = 2; k < length; ++k)
            if ((s[i + k] & 0xC0) != 0x80)
                return false;
        i += length;
    }
    return true;
}
} // namespace

int RowText::fieldIndex(const QString &name) const
{
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QByteArrayView RowText::utf8(int column) const
{
    if (!m_stmt || column < 0 || column >= m_columns.size())
        return {};
    QByteArray &converted = m_converted[size_t(column)];
    if (m_convertedRow[size_t(column)] == m_row)
        return converted; // asked for again: the first answer stays valid
    switch (sqlite3_column_type(m_stmt, column)) {
    case SQLITE_NULL:
        return {};
    case SQLITE_TEXT: {
        // Stored text is nearly always well-formed and is then its own UTF-8; anything else goes the way
        // of the value query() makes, so that the text is the same.
        const char *text = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
        const QByteArrayView stored(text, sqlite3_column_bytes(m_stmt, column));
        if (keepsItsBytes(stored))
            return stored;
        converted = QString::fromUtf8(stored).toUtf8();
        break;
    }
    default:
        converted = columnValue(m_stmt, column).toString().toUtf8();
        break;
    }
    m_convertedRow[size_t(column)] = m_row;
    return converted;
}

qint64 Database::forEachRow(const QString &sql, const QVariantList &params,
                            const std::function<bool(const RowText &)> &row) const
{
    Statement st;
    prepare(st, sql, params);
    RowText text;
    text.m_stmt = st.stmt;
    // The columns after the first step, as query() reads them.
    int rc = sqlite3_step(st.stmt);
    const int columns = sqlite3_column_count(st.stmt);
    for (int i = 0; i < columns; ++i)
        text.m_columns << QString::fromUtf8(sqlite3_column_name(st.stmt, i));
    text.m_converted.resize(size_t(columns));
    text.m_convertedRow.assign(size_t(columns), 0);
    qint64 count = 0;
    for (; rc == SQLITE_ROW; rc = sqlite3_step(st.stmt)) {
        text.m_row = ++count;
        if (!row(text)) {
            st.done = true;
            return count;
        }
    }
    if (rc != SQLITE_DONE)
        throw DatabaseError(QString::fromUtf8(sqlite3_errmsg(handle())));
    st.done = true;
    return count;
}

int Database::exec(const QString &sql, const QVariantList &params) const
{
    Statement st;
    prepare(st, sql, params);
    int rc;
    while ((rc = sqlite3_step(st.stmt)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE)
        throw DatabaseError(QString::fromUtf8(sqlite3_errmsg(handle())));
    st.done = true;
    return sqlite3_changes(handle());
}

QVariant Database::scalar(const QString &sql, const QVariantList &params) const
{
    Statement st;
    prepare(st, sql, params);
    const int rc = sqlite3_step(st.stmt);
    if (rc == SQLITE_ROW) {
        st.done = true;
        return columnValue(st.stmt, 0);
    }
    if (rc != SQLITE_DONE)
        throw DatabaseError(QString::fromUtf8(sqlite3_errmsg(handle())));
    st.done = true;
    return {};
}

bool Database::tableExists(const QString &table) const
{
    return scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = ? "
                                 "COLLATE NOCASE"),
                  {table})
               .toInt() > 0;
}

QString Database::quoteIdentifier(const QString &name)
{
    QString quoted = name;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString Database::jsonArray(const QStringList &values)
{
    // Written by hand: code sets of 200,000 codes are bound on hot paths. Each value's characters are
    // read once (they lie apart in memory, and fetching them is most of the cost), into room reserved
    // for values that need no escape.
    qsizetype size = 2 + (values.isEmpty() ? 0 : values.size() - 1);
    for (const QString &v : values)
        size += v.size() + 2;
    QString json;
    json.reserve(size);
    json += QLatin1Char('[');
    bool firstValue = true;
    for (const QString &v : values) {
        if (!firstValue)
            json += QLatin1Char(',');
        firstValue = false;
        json += QLatin1Char('"');
        qsizetype from = 0;
        const qsizetype n = v.size();
        for (qsizetype i = 0; i < n; ++i) {
            const char16_t c = v.at(i).unicode();
            if (c != u'"' && c != u'\\' && c >= 0x20)
                continue;
            json += QStringView(v).sliced(from, i - from);
            from = i + 1;
            if (c < 0x20) {
                static const char16_t hex[] = u"0123456789abcdef";
                const char16_t escape[] = {u'\\', u'u', u'0', u'0', hex[c >> 4], hex[c & 0xF]};
                json += QStringView(escape, 6);
            } else {
                const char16_t escape[] = {u'\\', c};
                json += QStringView(escape, 2);
            }
        }
        json += QStringView(v).sliced(from);
        json += QLatin1Char('"');
    }
    json += QLatin1Char(']');
    return json;
}

} // namespace vorn
