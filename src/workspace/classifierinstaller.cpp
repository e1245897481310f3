/*
 * Turns a CSV, Access or SQLite file into a classifier database in the per-user data folder and
 * records its path in the settings store. install builds a staging file beside the target (VACUUM
 * INTO for SQLite, the injected importer otherwise), renames the chosen table to the key with
 * prepareTable, renames the staging file over the target and only then stores the path; each
 * failure before that rename removes the staging file. tablesIn lists the tables a user may pick,
 * reading SQLite directly and Access through the executable's --list output.
 */
#include "workspace/classifierinstaller.h"

#include "browse/classifier.h"
#include "data/database.h"
#include "data/databaseerror.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace vorn {

namespace {
// A table named X_UNIT goes with table X: it is renamed along with it and hidden from tablesIn.
const QString kUnitSuffix = QStringLiteral("_UNIT");

// The staging file and what a stopped vorn-import leaves beside it (".<name>.importing-XXXXXX").
void removeUnfinished(const QString &staging)
{
    // The glob then catches hidden import leftovers, e.g. staging K.sqlite.new matches
    // .K.sqlite.new.importing-*.
    QFile::remove(staging);
    const QFileInfo info(staging);
    QDir dir = info.absoluteDir();
    for (const QString &name : dir.entryList({u'.' + info.fileName() + QStringLiteral(".importing-*")},
                                             QDir::Files | QDir::Hidden | QDir::System))
        dir.remove(name);
}

// Gives the imported table (and its unit table) the classifier's key, which is the table the program
// reads, and checks that the program can read it. Throws DatabaseError.
void prepareTable(const QString &database, const QString &table, const QString &key)
{
    Database db;
    db.open(database, Database::Mode::ReadWrite);
    if (!db.tableExists(table))
        throw DatabaseError(QStringLiteral("В файле нет таблицы %1").arg(table));
    // E.g. table T and key K: existing K and K_UNIT are dropped, then T becomes K and T_UNIT, if
    // present, becomes K_UNIT. When table equals key nothing is dropped or renamed.
    if (table != key) {
        for (const QString &suffix : {QString(), kUnitSuffix}) {
            if (db.tableExists(key + suffix))
                db.exec(QStringLiteral("DROP TABLE ") + Database::quoteIdentifier(key + suffix));
            if (db.tableExists(table + suffix))
                db.exec(QStringLiteral("ALTER TABLE ") + Database::quoteIdentifier(table + suffix) +
                        QStringLiteral(" RENAME TO ") + Database::quoteIdentifier(key + suffix));
        }
    }
    // Checked under the key, after renaming, as the program will read it: the columns first, then
    // at least one row.
    const Classifier classifier(db, key);
    if (const Status columns = classifier.checkColumns(); !columns.ok())
        throw DatabaseError(columns.error());
    if (db.scalar(QStringLiteral("SELECT count(*) FROM ") + Database::quoteIdentifier(key)).toLongLong() == 0)
        throw DatabaseError(QStringLiteral("В таблице %1 нет ни одного кода").arg(table));
    db.close();
}
} // namespace

ClassifierInstaller::ClassifierInstaller(Configuration &config, MdbCache::Importer importer,
                                         QString executable)
    : m_config(config), m_importer(std::move(importer)), m_executable(std::move(executable))
{
}

ClassifierInstaller::Format ClassifierInstaller::formatOf(const QString &file)
{
    QFile f(file);
    // Sixteen bytes: the SQLite header text plus its terminating zero byte. A file that cannot be
    // opened falls through to the later checks and, failing them, counts as CSV.
    if (f.open(QIODevice::ReadOnly) && f.read(16) == QByteArray("SQLite format 3", 16))
        return Format::Sqlite;
    if (MdbCache::isMdb(file) || file.endsWith(QStringLiteral(".accdb"), Qt::CaseInsensitive))
        return Format::Access;
    return Format::Csv;
}

QString ClassifierInstaller::databaseFileFor(const QString &key)
{
    // E.g. key K gives <user data folder>/classifiers/K.sqlite.
    return Configuration::userDataFolder() + QStringLiteral("/classifiers/") + key +
           QStringLiteral(".sqlite");
}

Result<QStringList> ClassifierInstaller::tablesIn(const QString &file) const
{
    using Tables = Result<QStringList>;
    if (!QFileInfo(file).isFile())
        return Tables::failure(QStringLiteral("Нет файла %1").arg(file));
    QStringList tables;
    switch (formatOf(file)) {
    case Format::Csv:
        return Tables::success({});
    case Format::Sqlite:
        try {
            Database db;
            db.open(file, Database::Mode::ReadOnly);
            // User tables only, sorted by name; the escaped underscore keeps SQLite's internal
            // sqlite_ tables out, since a bare _ in LIKE matches any character.
            const RowSet rows = db.query(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' "
                                                        "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' "
                                                        "ORDER BY name"));
            for (int r = 0; r < rows.recordCount(); ++r)
                tables << rows.valueAt(r, 0).toString();
        } catch (const DatabaseError &e) {
            return Tables::failure(e.message());
        }
        break;
    case Format::Access: {
        QProcess child;
        child.setProgram(m_executable);
        // The "--" ends the options, so a file name starting with a dash is still read as a file.
        child.setArguments({QStringLiteral("--list"), QStringLiteral("--"), file});
        child.start(QIODevice::ReadOnly);
        if (!child.waitForStarted())
            return Tables::failure(
                QStringLiteral("Не удалось запустить %1: %2").arg(m_executable, child.errorString()));
        // 5 * 60 * 1000 ms is five minutes; a child still running then is killed and waited for
        // before failing.
        if (!child.waitForFinished(5 * 60 * 1000)) {
            child.kill();
            child.waitForFinished();
            return Tables::failure(QStringLiteral("%1 не ответил за 5 минут").arg(m_executable));
        }
        if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
            const QString reason = QString::fromLocal8Bit(child.readAllStandardError()).trimmed();
            // The child's own stderr text is preferred; only a silent failure gets the exit-code
            // message.
            return Tables::failure(
                reason.isEmpty()
                    ? QStringLiteral("%1 завершился с кодом %2").arg(m_executable).arg(child.exitCode())
                    : reason);
        }
        for (const QString &line : QString::fromLocal8Bit(child.readAllStandardOutput()).split(u'\n')) {
            // The first tab-separated field of each output line is the table name; blank names are
            // skipped.
            const QString name = line.section(u'\t', 0, 0).trimmed();
            if (!name.isEmpty())
                tables << name;
        }
        break;
    }
    }
    // A unit table goes with its classifier table and is no classifier of its own.
    QStringList classifiers;
    // E.g. A, A_UNIT and B_UNIT yield A and B_UNIT: B_UNIT stays because there is no table B.
    for (const QString &t : tables)
        if (!(t.endsWith(kUnitSuffix) && tables.contains(t.chopped(kUnitSuffix.size()))))
            classifiers << t;
    return Tables::success(classifiers);
}

Status ClassifierInstaller::install(const QString &file, const QString &table, const QString &key,
                                    const MdbCache::Progress &progress)
{
    const Format format = formatOf(file);
    if (!QFileInfo(file).isFile())
        return Status::failure(QStringLiteral("Нет файла %1").arg(file));
    // For CSV the key is passed to the importer and to prepareTable as the table name, so the
    // table argument is ignored and nothing is renamed.
    const QString sourceTable = format == Format::Csv ? key : table;
    if (sourceTable.isEmpty())
        return Status::failure(QStringLiteral("Не выбрана таблица классификатора в файле %1").arg(file));
    const QString target = databaseFileFor(key);
    const QString folder = QFileInfo(target).absolutePath();
    if (!QDir().mkpath(folder))
        return Status::failure(QStringLiteral("Не удалось создать папку %1").arg(folder));
    // Built next to the target so that the final rename stays within one folder.
    const QString staging = target + QStringLiteral(".new");
    // Clears what an earlier interrupted install left before anything writes a new staging file.
    removeUnfinished(staging);
    // Each failure from here on goes through this, so no half-built staging file remains.
    const auto failed = [&](const QString &reason) {
        removeUnfinished(staging);
        return Status::failure(reason);
    };

    if (format == Format::Sqlite) {
        // A copy of its own: the user's file may move or change, and the program reads its copy only.
        try {
            Database source;
            source.open(file, Database::Mode::ReadOnly);
            // VACUUM INTO writes a compacted copy of the open database to the staging path, bound
            // as a parameter.
            source.exec(QStringLiteral("VACUUM INTO ?"), {staging});
            source.close();
        } catch (const DatabaseError &e) {
            return failed(e.message());
        }
    } else if (const Status imported =
                   m_importer({MdbSource::Kind::Classifier, file, sourceTable}, staging, progress);
               !imported.ok()) {
        return failed(imported.error().isEmpty() ? QStringLiteral("Не удалось импортировать %1").arg(file)
                                                 : imported.error());
    }
    // Catches an import that reports success without writing the staging file.
    if (!QFileInfo(staging).isFile())
        return failed(QStringLiteral("Импорт %1 не создал базу данных").arg(file));
    try {
        // Still on the staging file: a table that fails the checks never reaches the target.
        prepareTable(staging, sourceTable, key);
    } catch (const DatabaseError &e) {
        return failed(e.message());
    }
    // rename() puts the new database in place in one step; an open connection keeps reading the old one.
    if (std::rename(QFile::encodeName(staging).constData(), QFile::encodeName(target).constData()) != 0)
        return failed(QStringLiteral("Не удалось заменить %1: %2")
                          .arg(target, QString::fromLocal8Bit(std::strerror(errno))));
    if (progress)
        progress(100);
    // Registered last, under the key's Path value; its Status is returned as the result, though
    // the database is already in place if storing fails.
    return m_config.store().setValue(m_config.classifierKeyPath(key), QStringLiteral("Path"), target);
}

} // namespace vorn
