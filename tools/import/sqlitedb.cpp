#include "sqlitedb.h"

#include "data/stemtokenizer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <sqlite3.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vorn::import {

namespace {

QString sqliteMessage(sqlite3 *db)
{
    return QString::fromUtf8(db ? sqlite3_errmsg(db) : "out of memory");
}

// fsync of a file or folder by path; a folder is synced so that the rename itself survives a crash.
[[nodiscard]] bool syncPath(const QString &path, bool directory)
{
    const int fd = ::open(QFile::encodeName(path).constData(), directory ? O_RDONLY | O_DIRECTORY : O_RDONLY);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// The hidden name pattern of the temporary files of `output`.
QString tempPrefix(const QFileInfo &output)
{
    return QStringLiteral(".") + output.fileName() + QStringLiteral(".importing-");
}

// Removes the temporary files an import of the same output left when it was killed. A running import
// holds a lock on its file for as long as it lives, so a file whose lock can be taken is stale.
void removeStaleTemps(const QFileInfo &output)
{
    QDir dir(output.absolutePath());
    const QStringList names =
        dir.entryList({tempPrefix(output) + u'*'}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        const QByteArray path = QFile::encodeName(dir.filePath(name));
        const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0)
            continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlink(path.constData()); // Not reported: a file that stays is only taken again next time.
        ::close(fd);
    }
}

} // namespace

QString quoteIdentifier(const QString &name)
{
    QString quoted = name;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

Statement::~Statement()
{
    finalize();
}

void Statement::finalize()
{
    sqlite3_finalize(m_stmt);
    m_stmt = nullptr;
}

ImportStatus Statement::prepare(sqlite3 *db, const QString &sql)
{
    m_db = db;
    sqlite3_finalize(m_stmt);
    m_stmt = nullptr;
    const QByteArray utf8 = sql.toUtf8();
    if (sqlite3_prepare_v2(db, utf8.constData(), int(utf8.size()), &m_stmt, nullptr) != SQLITE_OK)
        return ImportStatus::failure({{}, 0, QStringLiteral("database error: ") + sqliteMessage(db)});
    return ImportStatus::success();
}

ImportStatus Statement::run(const QVariantList &values)
{
    m_lastCode = SQLITE_OK;
    for (int i = 0; i < values.size(); ++i) {
        const QVariant &v = values.at(i);
        int rc;
        if (v.isNull()) {
            rc = sqlite3_bind_null(m_stmt, i + 1);
        } else if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int) {
            rc = sqlite3_bind_int64(m_stmt, i + 1, v.toLongLong());
        } else {
            const QString text = v.toString();
            rc = sqlite3_bind_text16(m_stmt, i + 1, text.utf16(), int(text.size() * sizeof(char16_t)),
                                     SQLITE_TRANSIENT);
        }
        if (rc != SQLITE_OK) {
            m_lastCode = rc;
            const QString reason = QStringLiteral("database error: ") + sqliteMessage(m_db);
            sqlite3_reset(m_stmt);
            return ImportStatus::failure({{}, 0, reason});
        }
    }
    const int rc = sqlite3_step(m_stmt);
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
    if (rc != SQLITE_DONE) {
        m_lastCode = rc;
        return ImportStatus::failure({{}, 0, QStringLiteral("database error: ") + sqliteMessage(m_db)});
    }
    return ImportStatus::success();
}

TempDatabase::~TempDatabase()
{
    discard();
}

void TempDatabase::discard()
{
    if (m_db) {
        sqlite3_close(m_db);
        m_db = nullptr;
    }
    if (!m_temp.isEmpty()) {
        QFile::remove(m_temp);
        m_temp.clear();
    }
    releaseLock();
}

void TempDatabase::releaseLock()
{
    // Closed only after SQLite has closed the file: closing any descriptor of a file drops the
    // process's POSIX locks on it, SQLite's among them.
    if (m_lockFd >= 0)
        ::close(m_lockFd);
    m_lockFd = -1;
}

ImportStatus TempDatabase::create(const QString &outputPath)
{
    discard();
    m_output = outputPath;
    const QFileInfo out(outputPath);
    if (out.isDir())
        return ImportStatus::failure({outputPath, 0, QStringLiteral("the output is a folder")});
    removeStaleTemps(out);
    // A hidden name of its own: a file left by an interrupted import is never taken for the output. It
    // is locked for as long as this import lives, so that a later run can tell it from a stale one.
    for (int attempt = 0; m_temp.isEmpty(); ++attempt) {
        QTemporaryFile temp(out.absolutePath() + u'/' + tempPrefix(out) + QStringLiteral("XXXXXX"));
        temp.setAutoRemove(false);
        if (!temp.open())
            return ImportStatus::failure(
                {outputPath, 0,
                 QStringLiteral("cannot create a file in the output folder: ") + temp.errorString()});
        const QByteArray path = QFile::encodeName(temp.fileName());
        m_lockFd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
        struct stat held = {}, named = {};
        if (m_lockFd < 0 || ::flock(m_lockFd, LOCK_EX | LOCK_NB) != 0) {
            const QString reason = QString::fromLocal8Bit(std::strerror(errno));
            QFile::remove(temp.fileName());
            releaseLock();
            return ImportStatus::failure(
                {outputPath, 0, QStringLiteral("cannot lock the temporary file: ") + reason});
        }
        // Another run may have taken the fresh file for a stale one before it was locked: then make
        // another.
        if (::fstat(m_lockFd, &held) == 0 && ::stat(path.constData(), &named) == 0 &&
            held.st_ino == named.st_ino && held.st_dev == named.st_dev) {
            m_temp = temp.fileName();
        } else {
            releaseLock();
            if (attempt >= 10)
                return ImportStatus::failure(
                    {outputPath, 0, QStringLiteral("cannot keep a temporary file in the output folder")});
        }
        temp.close();
    }

    if (sqlite3_open_v2(QFile::encodeName(m_temp).constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr) !=
        SQLITE_OK) {
        const ImportError error{outputPath, 0,
                                QStringLiteral("cannot create the database: ") + sqliteMessage(m_db)};
        discard();
        return ImportStatus::failure(error);
    }
    if (!registerStemTokenizer(m_db)) {
        const ImportError error{outputPath, 0,
                                QStringLiteral("cannot prepare the full-text index: ") + sqliteMessage(m_db)};
        discard();
        return ImportStatus::failure(error);
    }
    // Nothing to protect inside the temporary file: durability comes from the fsync and rename in
    // commit().
    for (const char *sql : {"PRAGMA journal_mode = OFF", "PRAGMA synchronous = OFF", "BEGIN"}) {
        ImportStatus done = exec(QString::fromLatin1(sql));
        if (!done.ok()) {
            discard();
            return done;
        }
    }
    return ImportStatus::success();
}

ImportStatus TempDatabase::exec(const QString &sql)
{
    char *message = nullptr;
    if (sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &message) != SQLITE_OK) {
        const ImportError error{m_output, 0, QStringLiteral("database error: ") + QString::fromUtf8(message)};
        sqlite3_free(message);
        return ImportStatus::failure(error);
    }
    return ImportStatus::success();
}

ImportStatus TempDatabase::commit()
{
    const auto fail = [this](const QString &reason) {
        discard();
        return ImportStatus::failure({m_output, 0, reason});
    };
    if (ImportStatus committed = exec(QStringLiteral("COMMIT")); !committed.ok()) {
        discard();
        return committed;
    }
    if (sqlite3_close(m_db) != SQLITE_OK)
        return fail(QStringLiteral("cannot close the database: ") + sqliteMessage(m_db));
    m_db = nullptr;
    if (!syncPath(m_temp, false))
        return fail(QStringLiteral("cannot write the database to disk: ") +
                    QString::fromLocal8Bit(std::strerror(errno)));
    QFile::setPermissions(m_temp, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    // rename() replaces an existing output in one step.
    if (std::rename(QFile::encodeName(m_temp).constData(), QFile::encodeName(m_output).constData()) != 0)
        return fail(QStringLiteral("cannot replace the output: ") +
                    QString::fromLocal8Bit(std::strerror(errno)));
    m_temp.clear();
    releaseLock();
    // The output is in place: a folder that cannot be synced only weakens durability, the import stands.
    (void)syncPath(QFileInfo(m_output).absolutePath(), true);
    return ImportStatus::success();
}

} // namespace vorn::import
