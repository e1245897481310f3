/*
 * Wraps one named Qt SQLite connection per Database object. The connection is opened on an
 * existing file, and a Unicode text function is registered on its native handle. `query`, `exec`
 * and `scalar` all go through `prepare`, which binds positional parameters, counts statements and
 * can be set to fail after a given number of them. Every failure throws DatabaseError. `open`
 * closes any earlier connection first, and the destructor closes the last one.
 */
#include "app/database.h"

#include "app/sqlitetext.h"

#include <QAtomicInt>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <sqlite3.h>

namespace vorn {

namespace {
// Shared by every Database, so each gets its own connection name ("vorn-0", "vorn-1", ...); the
// atomic increment keeps names distinct across threads.
QAtomicInt connectionCounter;

sqlite3 *nativeHandle(const QSqlDatabase &db)
{
    const QVariant v = db.driver()->handle();
    // The driver handle is taken as sqlite3* only when its type name says so; otherwise null is
    // returned, and open treats that as a failure.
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
            // The copy is emptied before removeDatabase, so no handle to the connection is still
            // held when it is removed.
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(m_connectionName);
            throw DatabaseError(reason);
        }
        sqlite3 *handle = nativeHandle(db);
        if (!handle || !registerUnicodeText(handle)) {
            db.close();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(m_connectionName);
            throw DatabaseError(QStringLiteral("Не удалось подготовить соединение с %1").arg(path));
        }
    }
    // The path is recorded before the schema check; if the check throws, close clears it again and
    // the error is rethrown.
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
    // Closing before any open, or twice, does nothing.
    if (!QSqlDatabase::contains(m_connectionName))
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
        // db goes out of scope before removeDatabase, so the connection is no longer referenced
        // when it is removed.
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connectionName);
    m_path.clear();
}

bool Database::isOpen() const
{
    return QSqlDatabase::contains(m_connectionName) && QSqlDatabase::database(m_connectionName, false).isOpen();
}

void Database::prepare(QSqlQuery &q, const QString &sql, const QVariantList &params) const
{
    ++m_statements;
    // m_failAfter counts the statements left before a forced failure: zero throws, a positive
    // value is decremented and a negative value never fails. With 2, two statements run and the
    // third throws.
    if (m_failAfter == 0)
        throw DatabaseError(QStringLiteral("Отказ базы данных (проверка)"));
    if (m_failAfter > 0)
        --m_failAfter;
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        throw DatabaseError(q.lastError().text());
    // Parameters bind by position, so `params` must follow the order of the ? placeholders in
    // `sql`.
    for (int i = 0; i < params.size(); ++i)
        q.bindValue(i, params.at(i));
    if (!q.exec())
        throw DatabaseError(q.lastError().text());
}

RowSet Database::query(const QString &sql, const QVariantList &params) const
{
    if (!isOpen())
        throw DatabaseError(QStringLiteral("База данных не открыта"));
    QSqlQuery q(QSqlDatabase::database(m_connectionName, false));
    prepare(q, sql, params);
    auto data = std::make_shared<RowData>();
    const QSqlRecord record = q.record();
    const int columns = record.count();
    for (int i = 0; i < columns; ++i)
        data->columns << record.fieldName(i);
    while (q.next()) {
        QVector<QVariant> row(columns);
        for (int i = 0; i < columns; ++i)
            row[i] = q.value(i);
        data->rows.push_back(std::move(row));
    }
    // A failed step also ends the next() loop, as the last row does; lastError is what tells it
    // from a normal end.
    if (q.lastError().isValid())
        throw DatabaseError(q.lastError().text());
    return RowSet(std::move(data));
}

int Database::exec(const QString &sql, const QVariantList &params) const
{
    if (!isOpen())
        throw DatabaseError(QStringLiteral("База данных не открыта"));
    QSqlQuery q(QSqlDatabase::database(m_connectionName, false));
    prepare(q, sql, params);
    return q.numRowsAffected();
}

QVariant Database::scalar(const QString &sql, const QVariantList &params) const
{
    if (!isOpen())
        throw DatabaseError(QStringLiteral("База данных не открыта"));
    QSqlQuery q(QSqlDatabase::database(m_connectionName, false));
    prepare(q, sql, params);
    if (q.next())
        return q.value(0);
    if (q.lastError().isValid())
        throw DatabaseError(q.lastError().text());
    // A statement with no row and no error yields an invalid QVariant.
    return {};
}

bool Database::tableExists(const QString &table) const
{
    // COLLATE NOCASE matches the name case-insensitively, as SQLite resolves table names.
    return scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = ? "
                                 "COLLATE NOCASE"),
                  {table})
               .toInt() > 0;
}

QString Database::quoteIdentifier(const QString &name)
{
    QString quoted = name;
    // Embedded double quotes are doubled, so the name a"b becomes "a""b" and stays a single
    // identifier.
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString Database::jsonArray(const QStringList &values)
{
    // Written by hand: code sets of 200,000 codes are bound on hot paths.
    QString json;
    // Lower bound: two brackets, plus each value's length with two quotes and a comma; escapes may
    // still grow it. For {"ab","c"} it reserves 2+5+4 = 11 for the 10-character ["ab","c"].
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
