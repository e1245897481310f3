// A new SQLite database written under a temporary name beside its final path and renamed over that path
// only by commit(), after the data has reached the disk.
#pragma once

#include "importer.h"

#include <QString>
#include <QVariant>

struct sqlite3;
struct sqlite3_stmt;

namespace vorn::import {

// "name" with inner quotes doubled: table names go into SQL text only as quoted identifiers.
QString quoteIdentifier(const QString &name);

class Statement
{
public:
    Statement() = default;
    ~Statement();
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    bool prepare(sqlite3 *db, const QString &sql, ImportError *error);
    // Binds the values to ?1..?n, runs the statement and resets it. A null QVariant binds NULL, an
    // integer binds an integer, anything else binds text.
    bool run(const QVariantList &values, ImportError *error);
    // The SQLite result code of the last failed run (e.g. SQLITE_CONSTRAINT).
    int lastCode() const { return m_lastCode; }
    // Releases the statement; the database closes only when all its statements are finalized.
    void finalize();

private:
    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_stmt = nullptr;
    int m_lastCode = 0;
};

class TempDatabase
{
public:
    TempDatabase() = default;
    ~TempDatabase();
    TempDatabase(const TempDatabase &) = delete;
    TempDatabase &operator=(const TempDatabase &) = delete;

    // Creates the temporary database beside outputPath and opens a transaction.
    bool create(const QString &outputPath, ImportError *error);
    sqlite3 *handle() const { return m_db; }
    bool exec(const QString &sql, ImportError *error);
    // Commits the transaction, closes the database, flushes it to disk and renames it over the output.
    bool commit(ImportError *error);

private:
    void discard();

    QString m_output;
    QString m_temp;
    sqlite3 *m_db = nullptr;
};

} // namespace vorn::import
