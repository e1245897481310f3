/*
 * Sets up and fills the Catalogue table on a PostgreSQL server. createServerCatalogue runs the
 * schema statements in one transaction. moveCatalogueToServer reads a SQLite catalogue file
 * read-only and inserts its rows into the server within one transaction, rolling back on the first
 * refusal. Each call holds its database handles through a Connection, which closes and unregisters
 * the named Qt connection when the call returns.
 */
#include "servercatalogue.h"

#include "data/serverdatabase.h"

#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

namespace vorn::import {

namespace {
// Run in this order: the table uses the collation, and the index needs the table. Only the
// collation has IF NOT EXISTS, so a second run fails at CREATE TABLE.
const char *const kSchema[] = {
    // Level 2 of the root ICU locale: letter case is ignored, letters with marks (ё, й) stay apart.
    "CREATE COLLATION IF NOT EXISTS vorn_nocase (provider = icu, locale = 'und-u-ks-level2', "
    "deterministic = false)",
    "CREATE TABLE Catalogue (Id bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY, "
    "Keyword text NOT NULL, Name text NOT NULL, Ext text NOT NULL, Path text NOT NULL, "
    "CreateDate text, CreateTime text, Comment text, CodeNum integer, SelCodeNum integer, "
    "Type text COLLATE vorn_nocase, "
    "CONSTRAINT Catalogue_File UNIQUE (Keyword, Path, Name, Ext))",
    "CREATE INDEX Catalogue_Keyword ON Catalogue (Keyword, Type)",
};

// One connection for the life of a call, removed on every path.
class Connection
{
public:
    explicit Connection(const QString &name = QStringLiteral("vorn-import-server")) : m_name(name) {}
    // Each Connection is declared before the handles and queries made on it, so they are destroyed
    // before removeDatabase runs.
    ~Connection()
    {
        if (QSqlDatabase::contains(m_name)) {
            // Passing false fetches the handle without opening a connection that was never opened.
            QSqlDatabase::database(m_name, false).close();
            QSqlDatabase::removeDatabase(m_name);
        }
    }
    QString name() const { return m_name; }

private:
    QString m_name;
};
} // namespace

ImportStatus createServerCatalogue(const QString &address)
{
    Connection connection;
    Result<QSqlDatabase> opened = serverdb::open(address, connection.name());
    if (!opened.ok())
        return ImportStatus::failure({address, 0, opened.error()});
    QSqlDatabase db = opened.value();
    // Server errors pass through serverdb::reason and are reported against the address, with row
    // 0.
    const auto refused = [&](const QSqlError &error) {
        return ImportStatus::failure({address, 0, serverdb::reason(error)});
    };
    if (!db.transaction())
        return refused(db.lastError());
    for (const char *statement : kSchema) {
        QSqlQuery query(db);
        if (!query.exec(QString::fromLatin1(statement))) {
            const ImportStatus failed = refused(query.lastError());
            (void)db.rollback(); // the failure above is the one to report
            return failed;
        }
    }
    if (!db.commit()) {
        const ImportStatus failed = refused(db.lastError());
        (void)db.rollback(); // the failure above is the one to report
        return failed;
    }
    return ImportStatus::success();
}

ImportResult<int> moveCatalogueToServer(const QString &sqlitePath, const QString &address)
{
    using Moved = ImportResult<int>;
    // Gives a plain reason before SQLite is asked to open the path.
    if (!QFileInfo(sqlitePath).isFile())
        return Moved::failure({sqlitePath, 0, QStringLiteral("no such file")});
    // This name differs from the server connection's default name because both connections are
    // open at once.
    Connection fileConnection(QStringLiteral("vorn-import-file"));
    QSqlDatabase file = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), fileConnection.name());
    file.setDatabaseName(sqlitePath);
    file.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
    if (!file.open())
        return Moved::failure({sqlitePath, 0, file.lastError().text()});
    QSqlQuery rows(file);
    // Rows are read once in order, so Qt need not keep the ones already passed.
    rows.setForwardOnly(true);
    if (!rows.exec(
            QStringLiteral("SELECT Keyword, Name, Ext, Path, CreateDate, CreateTime, Comment, CodeNum, "
                           "SelCodeNum, Type FROM Catalogue ORDER BY rowid")))
        return Moved::failure({sqlitePath, 0, rows.lastError().text()});

    // The server is only contacted once the file has been opened and queried.
    Connection serverConnection;
    Result<QSqlDatabase> opened = serverdb::open(address, serverConnection.name());
    if (!opened.ok())
        return Moved::failure({address, 0, opened.error()});
    QSqlDatabase server = opened.value();
    if (!server.transaction())
        return Moved::failure({address, 0, serverdb::reason(server.lastError())});
    QSqlQuery insert(server);
    const auto refused = [&](qint64 row, const QString &reason) {
        (void)server.rollback(); // the refusal is the failure to report
        return Moved::failure({sqlitePath, row, reason});
    };
    if (!insert.prepare(
            QStringLiteral("INSERT INTO Catalogue (Keyword, Name, Ext, Path, CreateDate, CreateTime, "
                           "Comment, CodeNum, SelCodeNum, Type) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")))
        return refused(0, serverdb::reason(insert.lastError()));
    // A 1-based count of rows read: a refusal at the third row reports row 3.
    int count = 0;
    while (rows.next()) {
        ++count;
        // The 10 values match the column lists of both statements, in the same order.
        for (int c = 0; c < 10; ++c)
            insert.bindValue(c, rows.value(c));
        if (!insert.exec())
            // The row's number in the file's order, so that the user can find the one refused.
            return refused(count, QStringLiteral("row refused by the server, nothing moved: ") +
                                      serverdb::reason(insert.lastError()));
    }
    // A read error ends next() just as the last row does; without this check a partial move would
    // be committed.
    if (rows.lastError().isValid())
        return refused(0, rows.lastError().text());
    if (!server.commit())
        return refused(0, serverdb::reason(server.lastError()));
    return Moved::success(count);
}

} // namespace vorn::import
