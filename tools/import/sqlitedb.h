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

    // A failure of a statement gives only the reason: the caller names the file and line.
    ImportStatus prepare(sqlite3 *db, const QString &sql);
    // Binds the values to ?1..?n, runs the statement and resets it. A null QVariant binds NULL, an
    // integer binds an integer, anything else binds text.
    ImportStatus run(const QVariantList &values);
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

    // Creates the temporary database beside outputPath and opens a transaction, first removing the
    // temporary files of the same output that killed imports left (those no running import holds).
    // Failures name the output.
    ImportStatus create(const QString &outputPath);
    sqlite3 *handle() const { return m_db; }
    ImportStatus exec(const QString &sql);
    // Commits the transaction, closes the database, flushes it to disk and renames it over the output.
    ImportStatus commit();

private:
    void discard();
    void releaseLock();

    QString m_output;
    QString m_temp;
    sqlite3 *m_db = nullptr;
    int m_lockFd = -1; // holds the advisory lock (flock) on the temporary file
};

} // namespace vorn::import
