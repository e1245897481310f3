#include "data/mdbcache.h"

#include "data/database.h"
#include "platform/atomicfile.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QRegularExpression>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace vorn {

namespace {

const QString kCatalogueTable = QStringLiteral("Catalogue");
// The rows of the catalogue as the last import brought them: what tells the program's own changes of
// the copy from the changes of the .mdb file at the next import.
const QString kImportedCatalogueTable = QStringLiteral("ImportedCatalogue");
// Raised when the record's contents change meaning; older records then no longer match.
const QString kRecordFormat = QStringLiteral("1");

// What a copy was made from: the file and its size and modification time at the start of the import.
struct Record
{
    QString path;
    QString kind;
    QString table;
    qint64 size = -1;
    qint64 modified = -1; // ms since the epoch, UTC

    QByteArray toText() const
    {
        return (QStringLiteral("format=") + kRecordFormat + u'\n' + QStringLiteral("path=") + path + u'\n' +
                QStringLiteral("kind=") + kind + u'\n' + QStringLiteral("table=") + table + u'\n' +
                QStringLiteral("size=") + QString::number(size) + u'\n' + QStringLiteral("modified=") +
                QString::number(modified) + u'\n')
            .toUtf8();
    }

    static Record read(const QString &file)
    {
        Record r;
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly))
            return r;
        QString format;
        const QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n');
        for (const QString &line : lines) {
            const qsizetype eq = line.indexOf(u'=');
            if (eq < 0)
                continue;
            const QString key = line.left(eq);
            const QString value = line.mid(eq + 1);
            if (key == QLatin1String("format"))
                format = value;
            else if (key == QLatin1String("path"))
                r.path = value;
            else if (key == QLatin1String("kind"))
                r.kind = value;
            else if (key == QLatin1String("table"))
                r.table = value;
            else if (key == QLatin1String("size"))
                r.size = value.toLongLong();
            else if (key == QLatin1String("modified"))
                r.modified = value.toLongLong();
        }
        if (format != kRecordFormat)
            return {};
        return r;
    }

    bool operator==(const Record &) const = default;
};

QString kindName(MdbSource::Kind kind)
{
    return kind == MdbSource::Kind::Catalogue ? QStringLiteral("catalogue") : QStringLiteral("classifier");
}

Record recordOf(const MdbSource &source, const QFileInfo &file)
{
    Record r;
    r.path = file.absoluteFilePath();
    r.kind = kindName(source.kind);
    r.table = source.kind == MdbSource::Kind::Catalogue ? QString() : source.table;
    r.size = file.size();
    r.modified = file.lastModified().toMSecsSinceEpoch();
    return r;
}

// One name per file and table: readable, and distinct for two files of the same name elsewhere.
QString stemOf(const MdbSource &source, const QString &absolutePath)
{
    const QString table = source.kind == MdbSource::Kind::Catalogue ? kCatalogueTable : source.table;
    QString readable;
    for (const QChar c : table)
        readable += (c.isLetterOrNumber() && c.unicode() < 128) || c == u'_' ? c : QChar(u'_');
    const QByteArray key = (kindName(source.kind) + u'\n' + table + u'\n' + absolutePath).toUtf8();
    const QByteArray hash = QCryptographicHash::hash(key, QCryptographicHash::Sha1).toHex().left(16);
    return readable + u'-' + QString::fromLatin1(hash);
}

// Removes the file under construction and what a stopped vorn-import leaves beside it (its hidden
// ".<name>.importing-XXXXXX" file).
void removeUnfinished(const QString &folder, const QString &staging)
{
    QFile::remove(staging);
    QDir dir(folder);
    const QStringList temps =
        dir.entryList({u'.' + QFileInfo(staging).fileName() + QStringLiteral(".importing-*")},
                      QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : temps)
        dir.remove(name);
}

Status replaceFile(const QString &from, const QString &to)
{
    // rename() puts the new file in place in one step, so the old copy is whole until then.
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        return Status::failure(QStringLiteral("Не удалось заменить %1: %2")
                                   .arg(to, QString::fromLocal8Bit(std::strerror(errno))));
    return Status::success();
}

// Gives the fresh catalogue at `fresh` the changes the program made to the previous copy since its
// import, and keeps in it the rows as imported for the next time. Throws DatabaseError.
void carryCatalogueOver(const QString &fresh, const QString &previous)
{
    Database db;
    db.open(fresh, Database::Mode::ReadWrite);
    const RowSet info = db.query(QStringLiteral("SELECT name FROM pragma_table_info(?)"), {kCatalogueTable});
    QStringList columns;
    for (int row = 0; row < info.recordCount(); ++row)
        columns << Database::quoteIdentifier(info.valueAt(row, 0).toString());
    if (columns.isEmpty())
        throw DatabaseError(QStringLiteral("Нет таблицы Catalogue в %1").arg(fresh));
    const QString list = columns.join(QStringLiteral(", "));
    const QString catalogue = Database::quoteIdentifier(kCatalogueTable);
    const QString imported = Database::quoteIdentifier(kImportedCatalogueTable);

    bool merge = !previous.isEmpty() && QFileInfo::exists(previous);
    if (merge)
        db.exec(QStringLiteral("ATTACH DATABASE ? AS previous"), {previous});
    db.exec(QStringLiteral("BEGIN"));
    try {
        if (merge) {
            const auto has = [&](const QString &table) {
                return db.scalar(QStringLiteral(
                                     "SELECT count(*) FROM previous.sqlite_master WHERE type = 'table' "
                                     "AND name = ?"),
                                 {table})
                           .toInt() > 0;
            };
            merge = has(kCatalogueTable);
            if (merge) {
                // A copy without the imported rows (made by hand) counts as all the program's own.
                const QString base =
                    QStringLiteral("SELECT ") + list +
                    (has(kImportedCatalogueTable)
                         ? QString(QStringLiteral(" FROM previous.") + imported)
                         : QString(QStringLiteral(" FROM main.") + catalogue + QStringLiteral(" WHERE 0")));
                const QString mine =
                    QStringLiteral("SELECT ") + list + QStringLiteral(" FROM previous.") + catalogue;
                db.exec(QStringLiteral("CREATE TEMP TABLE added AS ") + mine + QStringLiteral(" EXCEPT ") +
                        base);
                db.exec(QStringLiteral("CREATE TEMP TABLE removed AS ") + base + QStringLiteral(" EXCEPT ") +
                        mine);
            }
        }
        db.exec(QStringLiteral("CREATE TABLE ") + imported + QStringLiteral(" AS SELECT ") + list +
                QStringLiteral(" FROM ") + catalogue);
        if (merge) {
            QStringList same;
            for (const QString &c : columns)
                same << QStringLiteral("r.") + c + QStringLiteral(" IS ") + catalogue + u'.' + c;
            db.exec(QStringLiteral("DELETE FROM ") + catalogue +
                    QStringLiteral(" WHERE EXISTS (SELECT 1 FROM temp.removed r WHERE ") +
                    same.join(QStringLiteral(" AND ")) + u')');
            db.exec(QStringLiteral("INSERT INTO ") + catalogue + QStringLiteral(" (") + list +
                    QStringLiteral(") SELECT ") + list + QStringLiteral(" FROM temp.added EXCEPT SELECT ") +
                    list + QStringLiteral(" FROM ") + catalogue);
        }
        db.exec(QStringLiteral("COMMIT"));
    } catch (const DatabaseError &) {
        try {
            db.exec(QStringLiteral("ROLLBACK"));
        } catch (const DatabaseError &) {
        }
        throw;
    }
    if (merge)
        db.exec(QStringLiteral("DETACH DATABASE previous"));
    db.close();
}

} // namespace

MdbCache::MdbCache(const QString &folder, Importer importer)
    : m_folder(folder), m_importer(std::move(importer))
{
}

bool MdbCache::isMdb(const QString &path)
{
    return path.endsWith(QStringLiteral(".mdb"), Qt::CaseInsensitive);
}

QString MdbCache::folderFor(const QString &upgradeFolder)
{
    return upgradeFolder + QStringLiteral("imported");
}

QString MdbCache::importExecutable()
{
    const QString named = qEnvironmentVariable("VORN_IMPORT");
    if (!named.isEmpty())
        return named;
    return QCoreApplication::applicationDirPath() + QStringLiteral("/vorn-import");
}

Result<QString> MdbCache::copyFor(const MdbSource &source, const Progress &progress)
{
    using Copy = Result<QString>;
    m_imported = false;
    const QFileInfo file(source.path);
    if (!file.isFile())
        return Copy::failure(QStringLiteral("Нет файла %1").arg(source.path));
    if (source.kind == MdbSource::Kind::Classifier && source.table.isEmpty())
        return Copy::failure(QStringLiteral("Не задана таблица классификатора для %1").arg(source.path));
    if (!QDir().mkpath(m_folder))
        return Copy::failure(QStringLiteral("Не удалось создать папку %1").arg(m_folder));
    const QString stem = QDir(m_folder).filePath(stemOf(source, file.absoluteFilePath()));
    const QString copy = stem + QStringLiteral(".sqlite");
    const QString recordFile = stem + QStringLiteral(".source");
    const QString staging = stem + QStringLiteral(".sqlite.new");

    // Two programs started together import one file once: the second waits and then finds the copy.
    QLockFile lock(stem + QStringLiteral(".lock"));
    lock.setStaleLockTime(0); // an import may take minutes; only a lock whose program is gone is stale
    if (!lock.tryLock(10 * 60 * 1000))
        return Copy::failure(QStringLiteral("Файл %1 занят другой копией программы").arg(lock.fileName()));

    const Record now = recordOf(source, file);
    if (QFileInfo(copy).isFile() && Record::read(recordFile) == now)
        return Copy::success(copy);

    // From here on the copy is not taken as it is until the new record is written.
    m_imported = true;
    QFile::remove(recordFile);
    removeUnfinished(m_folder, staging);
    if (const Status imported = m_importer(source, staging, progress); !imported.ok()) {
        removeUnfinished(m_folder, staging);
        return Copy::failure(imported.error().isEmpty()
                                 ? QStringLiteral("Не удалось импортировать %1").arg(source.path)
                                 : imported.error());
    }
    if (!QFileInfo(staging).isFile()) {
        removeUnfinished(m_folder, staging);
        return Copy::failure(QStringLiteral("Импорт %1 не создал базу данных").arg(source.path));
    }
    if (source.kind == MdbSource::Kind::Catalogue) {
        try {
            carryCatalogueOver(staging, copy);
        } catch (const DatabaseError &e) {
            removeUnfinished(m_folder, staging);
            return Copy::failure(e.message());
        }
    }
    if (const Status replaced = replaceFile(staging, copy); !replaced.ok()) {
        removeUnfinished(m_folder, staging);
        return Copy::failure(replaced.error());
    }
    // The size and time from before the import: a file changed meanwhile is imported again next time.
    if (!writeFileAtomically(recordFile, now.toText()).ok()) {
        // The copy is whole and can be used now; without its record the next start imports again.
        QFile::remove(recordFile);
    }
    if (progress)
        progress(100);
    return Copy::success(copy);
}

std::chrono::milliseconds MdbCache::stallTime()
{
    bool ok = false;
    const qint64 ms = qEnvironmentVariableIntValue("VORN_IMPORT_STALL_MS", &ok);
    if (ok && ms > 0)
        return std::chrono::milliseconds(ms);
    return std::chrono::minutes(5);
}

MdbCache::Importer MdbCache::processImporter(const QString &executable, std::chrono::milliseconds stall)
{
    return [executable, stall](const MdbSource &source, const QString &output,
                               const Progress &progress) -> Status {
        QStringList args;
        if (source.kind == MdbSource::Kind::Catalogue)
            args << QStringLiteral("--catalogue");
        else
            args << QStringLiteral("--table") << source.table;
        // "--": a file name that begins with "-" is still a file name.
        args << QStringLiteral("--") << source.path << output;

        QProcess child;
        child.setProgram(executable);
        child.setArguments(args);
        // The database library writes its diagnostics to the standard output; the tool's own messages
        // and progress come on the error output.
        child.setStandardOutputFile(QProcess::nullDevice());
        child.setReadChannel(QProcess::StandardError);
        child.start(QIODevice::ReadOnly);
        if (!child.waitForStarted())
            return Status::failure(
                QStringLiteral("Не удалось запустить %1: %2").arg(executable, child.errorString()));

        // Its error output: "\r<n>%" as it advances, lines "vorn-import: <file>: <reason>" when it fails,
        // and whatever the database library prints, which on a damaged file can be endless. Only the
        // last lines are kept, and only a progress line counts as a sign of life.
        // The library's lines can follow a progress report on the same line, as on a terminal.
        static const QRegularExpression percent(QStringLiteral("^(\\d{1,3})%(.*)$"));
        // The tool's own lines are the reason of a failure; the library's are only counted, with the last
        // few kept for a child that ends without giving a reason.
        constexpr qsizetype kKeptLines = 5;
        constexpr qsizetype kLineLength = 1000;
        static const QString kOwnPrefix = QStringLiteral("vorn-import:");
        QByteArray pending;
        QStringList reasons;
        QStringList others;
        qint64 otherCount = 0;
        bool advanced = false;
        const auto keep = [&](const QString &part) {
            if (part.isEmpty())
                return;
            QStringList &kept = part.startsWith(kOwnPrefix) ? reasons : others;
            if (&kept == &others)
                ++otherCount;
            kept << part.left(kLineLength);
            if (kept.size() > kKeptLines)
                kept.removeFirst();
        };
        const auto take = [&](bool all) {
            pending += child.readAllStandardError();
            qsizetype start = 0;
            for (;;) {
                qsizetype end = start;
                while (end < pending.size() && pending.at(end) != '\r' && pending.at(end) != '\n')
                    ++end;
                // A line with no end in sight is cut, so that the buffer stays small.
                if (end == pending.size() && !all && end - start <= 64 * 1024)
                    break;
                const QString part =
                    QString::fromLocal8Bit(pending.constData() + start, end - start).trimmed();
                const QRegularExpressionMatch m = percent.match(part);
                if (m.hasMatch()) {
                    advanced = true;
                    if (progress)
                        progress(qBound(0, m.captured(1).toInt(), 100));
                    keep(m.captured(2).trimmed());
                } else {
                    keep(part);
                }
                start = end + 1;
                if (start >= pending.size())
                    break;
            }
            pending.remove(0, qMin(start, pending.size()));
        };

        QElapsedTimer quiet;
        quiet.start();
        bool stalled = false;
        while (child.state() != QProcess::NotRunning) {
            if (child.waitForReadyRead(250)) {
                take(false);
                if (advanced)
                    quiet.restart();
                advanced = false;
            }
            if (child.state() != QProcess::NotRunning && quiet.hasExpired(stall.count())) {
                stalled = true;
                child.kill();
                child.waitForFinished();
                break;
            }
        }
        take(true);

        // One reason, however much the library printed: the count says how much that was.
        const QString printed =
            otherCount == 0 ? QString() : QStringLiteral(" (сообщений библиотеки: %1)").arg(otherCount);
        const QString said = !reasons.isEmpty() ? reasons.join(u'\n') : others.join(u'\n');
        if (stalled)
            return Status::failure(QStringLiteral("%1 не отвечает %2 с; импорт %3 остановлен")
                                       .arg(executable)
                                       .arg(stall.count() / 1000)
                                       .arg(source.path) +
                                   printed);
        if (child.exitStatus() != QProcess::NormalExit) {
            QString reason =
                QStringLiteral("%1 аварийно завершился при импорте %2").arg(executable, source.path);
            if (!said.isEmpty())
                reason += QStringLiteral(": ") + said;
            return Status::failure(reason + printed);
        }
        if (child.exitCode() != 0)
            return Status::failure((reasons.isEmpty()
                                        ? QStringLiteral("%1 завершился с кодом %2 при импорте %3")
                                              .arg(executable)
                                              .arg(child.exitCode())
                                              .arg(source.path)
                                        : said) +
                                   printed);
        return Status::success();
    };
}

} // namespace vorn
