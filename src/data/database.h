#pragma once

#include "data/databaseerror.h"
#include "data/rowset.h"

#include <QByteArrayView>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace vorn {

// The row a statement is on while Database::forEachRow reads it: each column as UTF-8 text, exactly the
// text QVariant::toString() gives for the value query() would have read, without making that value.
class RowText
{
public:
    const QStringList &columns() const { return m_columns; }
    int fieldIndex(const QString &name) const; // as RowSet::fieldIndex; -1 when missing
    // The column's text, a NUL byte after it unless empty; empty for NULL and for a column that is not
    // there.
    // Valid until the next row.
    QByteArrayView utf8(int column) const;

private:
    friend class Database;
    sqlite3_stmt *m_stmt = nullptr;
    QStringList m_columns;
    qint64 m_row = 0;
    // Per column: the text that was not taken as it was stored, and the row it is of.
    mutable std::vector<QByteArray> m_converted;
    mutable std::vector<qint64> m_convertedRow;
};

// One connection to a SQLite database file. Statements take their values only as bound parameters; every
// failure is thrown as DatabaseError with the engine's message. On open the connection gets a LIKE and a
// collation that ignore letter case for Cyrillic as well as Latin text, and the word-form tokenizer of the
// full-text index.
class Database
{
public:
    enum class Mode { ReadOnly, ReadWrite };

    Database();
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    // Opens an existing database file; a missing file or one that is not a database is refused, never
    // created.
    void open(const QString &path, Mode mode);
    void close();
    bool isOpen() const;
    QString path() const { return m_path; }

    // Runs a SELECT and reads all its rows.
    RowSet query(const QString &sql, const QVariantList &params = {}) const;
    // The same rows, not shared yet: for a reader that adds to them what it knows. `rowRead`, when given,
    // sees each row just after it is read, while it is still in the nearest caches.
    std::shared_ptr<RowData>
    queryRows(const QString &sql, const QVariantList &params = {},
              const std::function<void(const QVector<QVariant> &)> &rowRead = {}) const;
    // Runs a SELECT and hands each row to `row` as it is read, keeping none of them; stops after a row
    // for which `row` returns false. Returns the number of rows handed over.
    qint64 forEachRow(const QString &sql, const QVariantList &params,
                      const std::function<bool(const RowText &)> &row) const;
    // Runs a statement that changes data; returns the number of rows it changed.
    int exec(const QString &sql, const QVariantList &params = {}) const;
    // The first column of the first row, or an invalid value when there is no row.
    QVariant scalar(const QString &sql, const QVariantList &params = {}) const;
    bool tableExists(const QString &table) const;

    // Counts statements, so that tests can check how many a step runs.
    int statementCount() const { return m_statements; }
    // Statements a worker's own connection ran in this one's stead.
    void countStatements(int statements) { m_statements += statements; }
    // Tests make the next statements fail to check how callers recover.
    void setFailureInjection(int failAfter) { m_failAfter = failAfter; }
    // What is left of it; a worker's own connection carries it on.
    int failureInjection() const { return m_failAfter; }

    // The engine's own connection, on the thread that opened it; valid until close(). For stopping a
    // statement from another thread (sqlite3_interrupt()) while it is known to be open. Throws
    // DatabaseError when closed.
    sqlite3 *handle() const;

    static QString quoteIdentifier(const QString &name);
    // A set of codes as one parameter for "IN (SELECT value FROM json_each(?))".
    static QString jsonArray(const QStringList &values);

    // Read statements kept prepared, so that a read the panels run on every move of the current row is
    // not compiled again each time.
    static constexpr size_t kCachedStatements = 16;

private:
    struct Statement;
    struct Cached
    {
        QString sql;
        sqlite3_stmt *stmt = nullptr;
        bool inUse = false;
    };
    void prepare(Statement &st, const QString &sql, const QVariantList &params) const;
    void finish(Statement &st) const;
    void dropCachedStatements() const;

    QString m_connectionName;
    // Most recently used last. Finalized before the connection closes: the engine refuses to close a
    // connection with statements left.
    mutable std::vector<Cached> m_cache;
    QString m_path;
    mutable int m_statements = 0;
    mutable int m_failAfter = -1;
};

// The SQL fragment that tests a column against a code set bound as one JSON array parameter.
inline QString inCodeSet(const QString &column)
{
    return column + QStringLiteral(" IN (SELECT value FROM json_each(?))");
}

} // namespace vorn
