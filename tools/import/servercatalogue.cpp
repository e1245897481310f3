#include "servercatalogue.h"

#include "data/serverdatabase.h"

#include <QSqlError>
#include <QSqlQuery>

namespace vorn::import {

namespace {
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
    Connection() : m_name(QStringLiteral("vorn-import-server")) {}
    ~Connection()
    {
        if (QSqlDatabase::contains(m_name)) {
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

} // namespace vorn::import
