#include "lists/servercatalogue.h"

#include "data/serverdatabase.h"
#include "data/serverrows.h"

#include <QAtomicInt>
#include <QDir>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

namespace vorn {

namespace {
const QString kKeyCondition = QStringLiteral(" WHERE Keyword = ? AND Path = ? AND Name = ? AND Ext = ?");

bool isRelative(const QString &path)
{
    // A Windows path ("C:\...", "\\server\...") of older rows is no path inside the shared folder.
    return !path.startsWith(QLatin1Char('/')) && !path.startsWith(QLatin1Char('\\')) &&
           !(path.size() >= 2 && path.at(1) == QLatin1Char(':'));
}

// Runs one statement with its values bound; a refusal is thrown with the server's reason.
QSqlQuery run(const QSqlDatabase &db, const QString &sql, const QVariantList &params)
{
    if (!db.isOpen())
        throw DatabaseError(QStringLiteral("Каталог на сервере не открыт"));
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        throw DatabaseError(serverdb::reason(query.lastError()) + QStringLiteral(" (") + sql +
                            QLatin1Char(')'));
    for (const QVariant &value : params)
        query.addBindValue(value);
    if (!query.exec())
        throw DatabaseError(serverdb::reason(query.lastError()) + QStringLiteral(" (") + sql +
                            QLatin1Char(')'));
    return query;
}

int changed(const QSqlDatabase &db, const QString &sql, const QVariantList &params)
{
    return run(db, sql, params).numRowsAffected();
}

// A COMMIT the server refuses ends the transaction there: no rollback follows it, which would only draw
// a warning that no transaction is in progress.
void commit(QSqlDatabase &db)
{
    if (!db.commit())
        throw DatabaseError(serverdb::reason(db.lastError()));
}
} // namespace

QVariantList ServerCatalogue::keyParams(const CatalogueKey &key) const
{
    return {key.keyword, toStored(key.path), key.name, key.ext};
}

void ServerCatalogue::setSharedFolder(const QString &folder)
{
    m_sharedFolder = folder.isEmpty() ? QString() : QDir::cleanPath(QDir(folder).absolutePath());
}

QString ServerCatalogue::toStored(const QString &path) const
{
    if (m_sharedFolder.isEmpty())
        return path;
    const QString clean = QDir::cleanPath(path);
    if (clean == m_sharedFolder)
        return QStringLiteral(".");
    if (m_sharedFolder == QLatin1String("/") && clean.startsWith(QLatin1Char('/')))
        return clean.mid(1);
    if (clean.startsWith(m_sharedFolder + QLatin1Char('/')))
        return clean.mid(m_sharedFolder.size() + 1);
    return path;
}

QString ServerCatalogue::fromStored(const QString &path) const
{
    // Without the setting this computer cannot tell where a shared path is: it stays as stored and its
    // file is not found here.
    if (m_sharedFolder.isEmpty() || !isRelative(path))
        return path;
    if (path == QLatin1String("."))
        return m_sharedFolder;
    return QDir::cleanPath(m_sharedFolder + QLatin1Char('/') + path);
}

ServerCatalogue::ServerCatalogue()
{
    static QAtomicInt counter;
    m_connectionName = QStringLiteral("vorn-catalogue-%1").arg(counter.fetchAndAddRelaxed(1));
}

ServerCatalogue::~ServerCatalogue()
{
    close();
}

void ServerCatalogue::open(const QString &address)
{
    close();
    Result<QSqlDatabase> db = serverdb::open(address, m_connectionName);
    if (!db.ok()) {
        QSqlDatabase::removeDatabase(m_connectionName);
        throw DatabaseError(db.error());
    }
    m_address = address;
    try {
        // The table is the importer's to make; a database without it is not a catalogue.
        (void)run(connection(), QStringLiteral("SELECT 1 FROM Catalogue LIMIT 0"), {});
    } catch (const DatabaseError &) {
        close();
        throw;
    }
}

void ServerCatalogue::close()
{
    if (QSqlDatabase::contains(m_connectionName)) {
        QSqlDatabase::database(m_connectionName, false).close();
        QSqlDatabase::removeDatabase(m_connectionName);
    }
    m_address.clear();
}

bool ServerCatalogue::isOpen() const
{
    return QSqlDatabase::contains(m_connectionName) && connection().isOpen();
}

QSqlDatabase ServerCatalogue::connection() const
{
    return QSqlDatabase::database(m_connectionName, false);
}

QString ServerCatalogue::entriesStatement()
{
    return QStringLiteral("SELECT Keyword, Name, Ext, Path, CreateDate, CreateTime, Comment, CodeNum, "
                          "SelCodeNum, Type FROM Catalogue WHERE Keyword = ? AND Type = ? ORDER BY Id");
}

std::vector<CatalogueEntry> ServerCatalogue::entries(const QString &keyword, const QString &type) const
{
    const serverdb::Rows rows = serverdb::select(connection(), entriesStatement(), {keyword, type});
    const int count = rows.count();
    std::vector<CatalogueEntry> result;
    result.reserve(size_t(count));
    for (int r = 0; r < count; ++r) {
        CatalogueEntry e;
        e.keyword = rows.text(r, 0);
        e.name = rows.text(r, 1);
        e.ext = rows.text(r, 2);
        e.path = fromStored(rows.text(r, 3));
        e.createDate = rows.text(r, 4);
        e.createTime = rows.text(r, 5);
        e.comment = rows.text(r, 6);
        e.codeNum = rows.number(r, 7);
        e.selCodeNum = rows.number(r, 8);
        e.type = rows.text(r, 9);
        result.push_back(std::move(e));
    }
    return result;
}

bool ServerCatalogue::contains(const CatalogueKey &key) const
{
    QSqlQuery found =
        run(connection(), QStringLiteral("SELECT count(*) FROM Catalogue") + kKeyCondition, keyParams(key));
    return found.next() && found.value(0).toInt() > 0;
}

void ServerCatalogue::insert(const CatalogueEntry &e) const
{
    (void)run(
        connection(),
        QStringLiteral("INSERT INTO Catalogue (Keyword, Name, Ext, Path, CreateDate, CreateTime, Comment, "
                       "CodeNum, SelCodeNum, Type) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        {e.keyword, e.name, e.ext, toStored(e.path), e.createDate, e.createTime, e.comment, e.codeNum,
         e.selCodeNum, e.type});
}

int ServerCatalogue::updateRegistration(const CatalogueKey &key, const CatalogueStamp &stamp,
                                        const QString &comment) const
{
    return changed(connection(),
                   QStringLiteral("UPDATE Catalogue SET CreateDate = ?, CreateTime = ?, Comment = ?") +
                       kKeyCondition,
                   QVariantList{stamp.date, stamp.time, comment} + keyParams(key));
}

int ServerCatalogue::remove(const CatalogueKey &key) const
{
    return changed(connection(), QStringLiteral("DELETE FROM Catalogue") + kKeyCondition, keyParams(key));
}

int ServerCatalogue::changePath(const CatalogueKey &key, const QString &newPath) const
{
    return changed(connection(), QStringLiteral("UPDATE Catalogue SET Path = ?") + kKeyCondition,
                   QVariantList{toStored(newPath)} + keyParams(key));
}

void ServerCatalogue::moveEntry(const CatalogueKey &key, const QString &newPath) const
{
    CatalogueKey target = key;
    target.path = newPath;
    if (m_inChange) {
        // The change around it is the transaction: a failure rolls it back whole.
        remove(target);
        changePath(key, newPath);
        return;
    }
    QSqlDatabase db = connection();
    if (!db.transaction())
        throw DatabaseError(serverdb::reason(db.lastError()));
    try {
        remove(target);
        changePath(key, newPath);
    } catch (const DatabaseError &) {
        // The first failure is the one to report.
        (void)db.rollback();
        throw;
    }
    commit(db);
}

void ServerCatalogue::beginChange(const std::vector<CatalogueKey> &keys) const
{
    QSqlDatabase db = connection();
    if (m_inChange)
        throw DatabaseError(QStringLiteral("Изменение каталога уже начато"));
    if (!db.isOpen() || !db.transaction())
        throw DatabaseError(db.isOpen() ? serverdb::reason(db.lastError())
                                        : QStringLiteral("Каталог на сервере не открыт"));
    m_inChange = true;
    // A file is held by a lock of its name, which a file without a row has too; the locks are taken in
    // one order by everybody, so that two changes of the same two files cannot wait for each other.
    QStringList names;
    for (const CatalogueKey &key : keys)
        names << QStringList{key.keyword, toStored(key.path), key.name, key.ext}.join(QChar(0x1f));
    names.sort();
    names.removeDuplicates();
    try {
        for (const QString &name : names)
            (void)run(db, QStringLiteral("SELECT pg_advisory_xact_lock(hashtextextended(?, 0))"), {name});
    } catch (const DatabaseError &) {
        rollbackChange();
        throw;
    }
}

void ServerCatalogue::commitChange() const
{
    QSqlDatabase db = connection();
    m_inChange = false;
    commit(db);
}

void ServerCatalogue::rollbackChange() const noexcept
{
    if (!m_inChange)
        return;
    m_inChange = false;
    QSqlDatabase db = connection();
    if (db.isOpen())
        (void)db.rollback(); // a connection that cannot roll back has lost the transaction anyway
}

} // namespace vorn
