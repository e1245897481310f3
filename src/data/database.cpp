#include "data/database.h"

#include "data/sqlitetext.h"
#include "data/stemtokenizer.h"

#include <QAtomicInt>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>

#include <sqlite3.h>

#include <algorithm>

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
        data->rows.push_back(std::move(row));
    }
    if (rc != SQLITE_DONE)
        throw DatabaseError(QString::fromUtf8(sqlite3_errmsg(handle())));
    st.done = true;
    return RowSet(std::move(data));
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
    // Written by hand: code sets of 200,000 codes are bound on hot paths.
    QString json;
    qsizetype size = 2;
    for (const QString &v : values)
        size += v.size() + 3;
    json.reserve(size);
    json += QLatin1Char('[');
    bool firstValue = true;
    for (const QString &v : values) {
        if (!firstValue)
            json += QLatin1Char(',');
        firstValue = false;
        json += QLatin1Char('"');
        for (const QChar c : v) {
            if (c == QLatin1Char('"') || c == QLatin1Char('\\')) {
                json += QLatin1Char('\\');
                json += c;
            } else if (c.unicode() < 0x20) {
                json += QStringLiteral("\\u%1").arg(int(c.unicode()), 4, 16, QLatin1Char('0'));
            } else {
                json += c;
            }
        }
        json += QLatin1Char('"');
    }
    json += QLatin1Char(']');
    return json;
}

} // namespace vorn
