/*
 * Keeps a full-text index of one classifier table in a separate SQLite file under the user cache
 * folder, named by a SHA-1 hex digest of the database's absolute path. isFresh accepts that file
 * only when it has the source table and every index table, and when its single source row records
 * the same path and table and the database file's current size and modification time. build writes
 * the index into a temporary file beside the target, with the database attached as "source", and
 * records that stamp. It then renames the file into place, reporting progress from 5 to 100
 * percent.
 */
#include "search/fulltextcache.h"

#include "data/database.h"
#include "data/stemtokenizer.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <cstdio>

namespace vorn {

namespace {

struct Stamp
{
    // -1 in both fields marks a path that is not a regular file.
    qint64 size = -1;
    qint64 modified = -1;
};

Stamp stampOf(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isFile())
        return {};
    return {info.size(), info.lastModified().toMSecsSinceEpoch()};
}

QString sourceTable()
{
    return Database::quoteIdentifier(QString::fromLatin1(FullTextCache::kSourceTable));
}

} // namespace

QString FullTextCache::fileFor(const QString &databasePath)
{
    const QString canonical = QFileInfo(databasePath).absoluteFilePath();
    // The same absolute path always gives the same cache file name.
    const QByteArray hash = QCryptographicHash::hash(canonical.toUtf8(), QCryptographicHash::Sha1).toHex();
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/fulltext-") +
           QString::fromLatin1(hash) + QStringLiteral(".sqlite");
}

bool FullTextCache::isFresh(const QString &cacheFile, const QString &databasePath, const QString &table)
{
    if (!QFileInfo(cacheFile).isFile())
        return false;
    const Stamp now = stampOf(databasePath);
    // A missing database file makes any cache stale.
    if (now.size < 0)
        return false;
    try {
        Database cache;
        cache.open(cacheFile, Database::Mode::ReadOnly);
        if (!cache.tableExists(QString::fromLatin1(kSourceTable)))
            return false;
        for (const QString &index : fullTextIndexTables(table))
            if (!cache.tableExists(index))
                return false;
        const RowSet rows =
            cache.query(QStringLiteral("SELECT path, table_name, size, modified FROM ") + sourceTable());
        // More than one source row, or none, also counts as stale.
        return rows.recordCount() == 1 &&
               rows.valueAt(0, 0).toString() == QFileInfo(databasePath).absoluteFilePath() &&
               rows.valueAt(0, 1).toString() == table && rows.valueAt(0, 2).toLongLong() == now.size &&
               rows.valueAt(0, 3).toLongLong() == now.modified;
    } catch (const DatabaseError &) {
        // A damaged or foreign file is built anew.
        return false;
    }
}

Status FullTextCache::build(const QString &databasePath, const QString &table, const QString &cacheFile,
                            const std::function<void(int)> &progress)
{
    const auto report = [&](int percent) {
        if (progress)
            progress(percent);
    };
    const QString folder = QFileInfo(cacheFile).absolutePath();
    if (!QDir().mkpath(folder))
        return Status::failure(
            QStringLiteral("Не удалось создать папку %1").arg(QDir::toNativeSeparators(folder)));
    // Taken before reading: a database changed while the index is built is found stale next time.
    const Stamp stamp = stampOf(databasePath);
    if (stamp.size < 0)
        return Status::failure(
            QStringLiteral("Файл классификатора не найден: %1").arg(QDir::toNativeSeparators(databasePath)));

    // Created in the target's folder; QTemporaryFile fills in the XXXXXX part of the name.
    QTemporaryFile temp(cacheFile + QStringLiteral(".XXXXXX"));
    if (!temp.open())
        return Status::failure(QStringLiteral("Не удалось создать файл в папке %1: %2")
                                   .arg(QDir::toNativeSeparators(folder), temp.errorString()));
    // Closed so that Database can open it by name. Auto-removal is still on, so every failure
    // below deletes the temporary file.
    temp.close();
    report(5);
    try {
        Database db;
        db.open(temp.fileName(), Database::Mode::ReadWrite);
        db.exec(QStringLiteral("ATTACH DATABASE ? AS source"), {QFileInfo(databasePath).absoluteFilePath()});
        report(10);
        const QStringList statements =
            fullTextIndexSql(table, QStringLiteral("source.") + Database::quoteIdentifier(table));
        // One transaction: the file is nobody's until it is renamed, so the steps need no commit each.
        db.exec(QStringLiteral("BEGIN"));
        for (int i = 0; i < statements.size(); ++i) {
            db.exec(statements.at(i));
            // Example with four statements: the steps report 30, 50, 70 and 90.
            report(10 + 80 * (i + 1) / int(statements.size()));
        }
        db.exec(QStringLiteral("CREATE TABLE ") + sourceTable() +
                QStringLiteral(" (path TEXT, table_name TEXT, size INTEGER, modified INTEGER)"));
        db.exec(QStringLiteral("INSERT INTO ") + sourceTable() + QStringLiteral(" VALUES (?, ?, ?, ?)"),
                {QFileInfo(databasePath).absoluteFilePath(), table, stamp.size, stamp.modified});
        db.exec(QStringLiteral("COMMIT"));
        db.exec(QStringLiteral("DETACH DATABASE source"));
        db.close();
    } catch (const DatabaseError &e) {
        return Status::failure(QStringLiteral("Индекс поиска не построен: %1").arg(e.message()));
    }
    report(95);
    // Replaces an old index in one step: a reader sees the old file or the new one, never a part.
    if (std::rename(QFile::encodeName(temp.fileName()).constData(),
                    QFile::encodeName(cacheFile).constData()) != 0)
        return Status::failure(
            QStringLiteral("Не удалось записать файл %1").arg(QDir::toNativeSeparators(cacheFile)));
    // Turned off only after a successful rename, since the file now lives under the cache name.
    temp.setAutoRemove(false);
    report(100);
    return Status::success();
}

} // namespace vorn
