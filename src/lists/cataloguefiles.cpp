/*
 * Carries out copy, move and delete of registered files so that the file on disk and its catalogue
 * row change together. copy and move first check the target with targetIn, then open a
 * CatalogueChange over the source and target keys, recheck a shared row with stillRegistered, copy
 * through copyFile, change the rows and commit last. On a shared catalogue a file to be deleted is
 * first renamed aside by PendingRemoval, then removed after the commit (finish) or renamed back
 * after a DatabaseError (undo). On a local catalogue the file is deleted plainly after the commit.
 * Failures go to ErrorLog and to the user through m_ui.
 */
#include "lists/cataloguefiles.h"

#include "data/errorlog.h"
#include "data/interaction.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace vorn {

namespace {
const QString kInsertFailed = QStringLiteral("Добавить запись в каталог не удалось :(");
const QString kUpdateFailed = QStringLiteral("Изменить запись в каталоге не удалось :(");
const QString kDeleteFailed = QStringLiteral("Удалить запись из каталога не удалось :(");

// The absolute form with "." and ".." parts and extra separators removed, so stored paths and
// messages do not depend on how the folder was typed; for example "a/../b" under working folder
// "/w" becomes "/w/b".
QString folderPath(const QString &folder)
{
    return QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
}
} // namespace

Status CatalogueFiles::copyFile(const QString &source, const QString &target)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return Status::failure(in.errorString());
    // QSaveFile writes a temporary file and puts it over target only on commit(), so a failure at
    // any step leaves an older target as it was.
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        return Status::failure(out.errorString());
    char buffer[64 * 1024];
    for (;;) {
        const qint64 n = in.read(buffer, sizeof buffer);
        // A negative count is a read error; cancelWriting discards the temporary file.
        if (n < 0) {
            out.cancelWriting();
            return Status::failure(in.errorString());
        }
        if (n == 0)
            break;
        // A write that stores fewer bytes than were read counts as a failure.
        if (out.write(buffer, n) != n) {
            const QString reason = out.errorString();
            out.cancelWriting();
            return Status::failure(reason);
        }
    }
    // A failed commit also leaves the older target in place.
    if (!out.commit())
        return Status::failure(out.errorString());
    return Status::success();
}

std::optional<QString> CatalogueFiles::targetIn(const CatalogueEntry &entry, const QString &folder)
{
    const QString source = entry.fileName();
    const QString target = catalogueFileName(folderPath(folder), entry.name, entry.ext);
    const QFileInfo sourceInfo(source);
    const QFileInfo targetInfo(target);
    // canonicalFilePath resolves links and ".." but is empty for a file that does not exist, so
    // the exists() check keeps a missing target from matching a missing source; two spellings of
    // one folder are caught here.
    if (targetInfo.exists() && sourceInfo.canonicalFilePath() == targetInfo.canonicalFilePath()) {
        m_ui.information(QStringLiteral("Файл %1 уже находится в папке %2").arg(source, folderPath(folder)));
        return std::nullopt;
    }
    // Only the folder must exist; a file already at the target is replaced later by the copy.
    if (!QFileInfo(folderPath(folder)).isDir()) {
        m_ui.error(QStringLiteral("Папка %1 не найдена").arg(folderPath(folder)));
        return std::nullopt;
    }
    return target;
}

bool CatalogueFiles::copyTo(const CatalogueEntry &entry, const QString &target)
{
    const QString source = entry.fileName();
    if (const Status copied = copyFile(source, target); !copied.ok()) {
        // The message names the target's folder, the log names the full target.
        const QString folder = QFileInfo(target).absolutePath();
        ErrorLog::append(QStringLiteral("Копирование %1 в %2: %3").arg(source, target, copied.error()));
        m_ui.error(QStringLiteral("Скопировать файл %1 в папку %2 не удалось:\n%3")
                       .arg(source, folder, copied.error()));
        return false;
    }
    return true;
}

// Called inside a CatalogueChange, after the keys are held, so a row found here cannot be removed
// by another user before the commit.
bool CatalogueFiles::stillRegistered(const CatalogueEntry &entry)
{
    // Only a shared catalogue changes under the user's eyes.
    if (!m_catalogue.isShared() || m_catalogue.contains(entry.key()))
        return true;
    m_ui.error(deletedByAnotherUser(entry));
    return false;
}

QString CatalogueFiles::deletedByAnotherUser(const CatalogueEntry &entry)
{
    // Any type other than kReport, in any case, including an empty one, reads as a list.
    return (entry.type.compare(Catalogue::kReport, Qt::CaseInsensitive) == 0 ? QStringLiteral("Отчет")
                                                                             : QStringLiteral("Список")) +
           QStringLiteral(" удален другим пользователем");
}

void CatalogueFiles::dropCopy(const QString &target, bool targetHadRow)
{
    // A copy the shared catalogue has no row for is taken back; one that replaced a registered file
    // keeps that file's row.
    if (!m_catalogue.isShared() || targetHadRow)
        return;
    QFile copy(target);
    // A remove that fails because the file is already gone counts as done; only a copy still on
    // disk is reported.
    if (!copy.remove() && copy.exists()) {
        ErrorLog::append(QStringLiteral("Удаление %1: %2").arg(target, copy.errorString()));
        m_ui.error(QStringLiteral("Файл %1 остался без записи в каталоге: удалить его не удалось:\n%2")
                       .arg(target, copy.errorString()));
    }
}

bool CatalogueFiles::copy(const CatalogueEntry &entry, const QString &folder)
{
    const std::optional<QString> target = targetIn(entry, folder);
    if (!target)
        return false;
    // The row for the copy: everything of the source row but the folder.
    CatalogueEntry copied = entry;
    copied.path = folderPath(folder);
    bool targetHadRow = true;
    bool fileCopied = false;
    try {
        // Leaving the try by a return rolls the change back in the destructor, which also releases
        // the held keys.
        CatalogueChange change(m_catalogue, {entry.key(), copied.key()});
        if (!stillRegistered(entry))
            return false;
        // A row the target folder already has is kept as it is; only its file is replaced.
        targetHadRow = m_catalogue.contains(copied.key());
        if (!copyTo(entry, *target))
            return false;
        fileCopied = true;
        if (!targetHadRow) {
            // Only a new row gets the current date and time, read from m_clock.
            const CatalogueStamp stamp = CatalogueStamp::of(m_clock());
            copied.createDate = stamp.date;
            copied.createTime = stamp.time;
            m_catalogue.insert(copied);
        }
        change.commit();
    } catch (const DatabaseError &e) {
        ErrorLog::append(e.message());
        if (fileCopied)
            dropCopy(*target, targetHadRow);
        m_ui.error(kInsertFailed);
        return false;
    }
    return true;
}

bool CatalogueFiles::move(const CatalogueEntry &entry, const QString &folder)
{
    const std::optional<QString> target = targetIn(entry, folder);
    if (!target)
        return false;
    const QString newPath = folderPath(folder);
    // The key the row will have after moveEntry: the same file in the new folder.
    CatalogueKey targetKey = entry.key();
    targetKey.path = newPath;
    bool targetHadRow = true;
    bool fileCopied = false;
    std::optional<PendingRemoval> source;
    try {
        CatalogueChange change(m_catalogue, {entry.key(), targetKey});
        if (!stillRegistered(entry))
            return false;
        // Read before copying, so dropCopy knows whether the target already belonged to a row.
        targetHadRow = m_catalogue.contains(targetKey);
        if (!copyTo(entry, *target))
            return false;
        fileCopied = true;
        m_catalogue.moveEntry(entry.key(), newPath);
        if (m_catalogue.isShared()) {
            // The source goes before the row's change is committed, while nobody else may save a file
            // of its name, and comes back if the commit fails.
            source = PendingRemoval::begin(entry.fileName());
            // The row's change is rolled back before the copy is dropped, so both return to how
            // they were; a target that had its own row keeps the copied contents.
            if (!source->ok()) {
                change.rollback();
                dropCopy(*target, targetHadRow);
                m_ui.error(
                    QStringLiteral("Удалить файл %1 не удалось:\n%2").arg(entry.fileName(), source->error()));
                return false;
            }
        }
        change.commit();
    } catch (const DatabaseError &e) {
        // The row still names the source, so the source stays: nothing registered is lost.
        ErrorLog::append(e.message());
        // Puts the source back from its hidden name; a non-empty text tells where it stays
        // instead.
        const QString left = source ? source->undo() : QString();
        if (fileCopied)
            dropCopy(*target, targetHadRow);
        m_ui.error(left.isEmpty() ? kUpdateFailed : kUpdateFailed + u'\n' + left);
        return false;
    }
    // The move counts as done even when the hidden copy cannot be deleted; the user is told where
    // it is.
    if (source) {
        if (const QString left = source->finish(); !left.isEmpty())
            m_ui.error(left);
        return true;
    }
    // On a local catalogue the source is deleted only after the commit; if that fails, the row
    // already names the new folder, the source stays as an extra file and false is returned.
    QFile file(entry.fileName());
    if (!file.remove()) {
        ErrorLog::append(QStringLiteral("Удаление %1: %2").arg(entry.fileName(), file.errorString()));
        m_ui.error(
            QStringLiteral("Удалить файл %1 не удалось:\n%2").arg(entry.fileName(), file.errorString()));
        return false;
    }
    return true;
}

bool CatalogueFiles::remove(const CatalogueEntry &entry)
{
    std::optional<PendingRemoval> file;
    try {
        CatalogueChange change(m_catalogue, {entry.key()});
        // On a local catalogue a count of zero is not checked and the file is still deleted.
        const int removed = m_catalogue.remove(entry.key());
        if (m_catalogue.isShared()) {
            // Zero rows removed means another user removed the row first; nothing is deleted.
            if (removed == 0) {
                change.rollback();
                m_ui.error(deletedByAnotherUser(entry));
                return false;
            }
            // The file goes before the row's removal is committed and comes back if the commit fails.
            file = PendingRemoval::begin(entry.fileName());
            if (!file->ok()) {
                change.rollback();
                m_ui.error(
                    QStringLiteral("Удалить файл %1 не удалось:\n%2").arg(entry.fileName(), file->error()));
                return false;
            }
        }
        change.commit();
    } catch (const DatabaseError &e) {
        // The file stays with its row, so that the catalogue still tells where it is.
        ErrorLog::append(e.message());
        const QString left = file ? file->undo() : QString();
        m_ui.error(left.isEmpty() ? kDeleteFailed : kDeleteFailed + u'\n' + left);
        return false;
    }
    if (file) {
        if (const QString left = file->finish(); !left.isEmpty())
            m_ui.error(left);
        return true;
    }
    QFile gone(entry.fileName());
    // A file already gone counts as deleted.
    if (!gone.remove() && gone.exists()) {
        ErrorLog::append(QStringLiteral("Удаление %1: %2").arg(entry.fileName(), gone.errorString()));
        m_ui.error(
            QStringLiteral("Удалить файл %1 не удалось:\n%2").arg(entry.fileName(), gone.errorString()));
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------- removal

CatalogueFiles::PendingRemoval CatalogueFiles::PendingRemoval::begin(const QString &file)
{
    PendingRemoval removal;
    // Kept even when nothing is taken aside; an empty m_aside makes finish and undo do nothing.
    removal.m_file = file;
    // A path this computer cannot place (a shared folder it does not know) names no file here.
    if (!QFileInfo(file).isAbsolute() || !QFileInfo::exists(file))
        return removal; // gone already: nothing to take back
    const QFileInfo info(file);
    // Stays in the same folder so the rename remains within one file system; for example
    // "/d/list.txt" in process 4120 becomes "/d/.list.txt.4120.deleting".
    removal.m_aside = info.absolutePath() + QStringLiteral("/.") + info.fileName() +
                      QStringLiteral(".%1.deleting").arg(QCoreApplication::applicationPid());
    // A leftover file of that hidden name is removed first, because QFile::rename does not
    // overwrite an existing file.
    QFile::remove(removal.m_aside);
    QFile f(file);
    if (!f.rename(removal.m_aside)) {
        // The error makes ok() false, and the cleared m_aside keeps finish and undo from touching
        // anything.
        removal.m_error = f.errorString();
        removal.m_aside.clear();
    }
    return removal;
}

QString CatalogueFiles::PendingRemoval::finish()
{
    QString left;
    QFile aside(m_aside);
    if (!m_aside.isEmpty() && !aside.remove()) {
        ErrorLog::append(QStringLiteral("Удаление %1: %2").arg(m_aside, aside.errorString()));
        left = QStringLiteral("Скрытую копию %2 файла %1 удалить не удалось:\n%3")
                   .arg(m_file, m_aside, aside.errorString());
    }
    // Cleared so that a second call, or an undo after finish, does nothing.
    m_aside.clear();
    return left;
}

QString CatalogueFiles::PendingRemoval::undo()
{
    QString left;
    QFile aside(m_aside);
    // On failure the file stays under its hidden name, and the message gives both names.
    if (!m_aside.isEmpty() && !aside.rename(m_file)) {
        ErrorLog::append(QStringLiteral("Возврат %1: %2").arg(m_file, aside.errorString()));
        left = QStringLiteral("Файл %1 не удалось вернуть на место, он сохранен под именем %2:\n%3")
                   .arg(m_file, m_aside, aside.errorString());
    }
    m_aside.clear();
    return left;
}

} // namespace vorn
