#pragma once

#include <QString>

namespace vorn::test {

// A database of its own on the suite's PostgreSQL server (tests/support/pgserver.sh, started by the
// CTest fixture "pgserver"), with the catalogue schema made by the real `vorn-import --new-catalogue`.
// Dropped when the object goes. Throws std::runtime_error with the reason when the server cannot be
// reached: a test that asked for the server fails, it is never skipped.
class ServerDatabase
{
public:
    ServerDatabase();
    ~ServerDatabase();
    ServerDatabase(const ServerDatabase &) = delete;
    ServerDatabase &operator=(const ServerDatabase &) = delete;

    // "postgresql:///NAME?host=SOCKETFOLDER&user=postgres", with `options` (libpq's "-c name=value"
    // settings for the session) when given.
    QString address(const QString &options = {}) const;
    QString name() const { return m_name; }
    // The same server with the catalogue refusing every change: for failures of the catalogue's
    // statements.
    QString readOnlyAddress() const;

    // Runs a statement of the test itself in this database (not the program's way in); throws
    // std::runtime_error when it is refused.
    void exec(const QString &sql) const;

    // The address of a database on this server that does not exist.
    static QString missingDatabaseAddress();

private:
    QString m_name;
};

} // namespace vorn::test
