#include "lists/cataloguefiles.h"

#include "data/errorlog.h"
#include "data/interaction.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace vorn {

namespace {
const QString kInsertFailed = QStringLiteral("Добавить запись в каталог не удалось :(");
const QString kUpdateFailed = QStringLiteral("Изменить запись в каталоге не удалось :(");
const QString kDeleteFailed = QStringLiteral("Удалить запись из каталога не удалось :(");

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
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        return Status::failure(out.errorString());
    char buffer[64 * 1024];
    for (;;) {
        const qint64 n = in.read(buffer, sizeof buffer);
        if (n < 0) {
            out.cancelWriting();
            return Status::failure(in.errorString());
        }
        if (n == 0)
            break;
        if (out.write(buffer, n) != n) {
            const QString reason = out.errorString();
            out.cancelWriting();
            return Status::failure(reason);
        }
    }
    if (!out.commit())
        return Status::failure(out.errorString());
    return Status::success();
}

std::optional<QString> CatalogueFiles::copyInto(const CatalogueEntry &entry, const QString &folder)
{
    const QString source = entry.fileName();
    const QString target = catalogueFileName(folderPath(folder), entry.name, entry.ext);
    const QFileInfo sourceInfo(source);
    const QFileInfo targetInfo(target);
    if (targetInfo.exists() && sourceInfo.canonicalFilePath() == targetInfo.canonicalFilePath()) {
        m_ui.information(QStringLiteral("Файл %1 уже находится в папке %2").arg(source, folderPath(folder)));
        return std::nullopt;
    }
    if (!QFileInfo(folderPath(folder)).isDir()) {
        m_ui.error(QStringLiteral("Папка %1 не найдена").arg(folderPath(folder)));
        return std::nullopt;
    }
    if (const Status copied = copyFile(source, target); !copied.ok()) {
        ErrorLog::append(QStringLiteral("Копирование %1 в %2: %3").arg(source, target, copied.error()));
        m_ui.error(QStringLiteral("Скопировать файл %1 в папку %2 не удалось:\n%3")
                       .arg(source, folderPath(folder), copied.error()));
        return std::nullopt;
    }
    return target;
}

bool CatalogueFiles::copy(const CatalogueEntry &entry, const QString &folder)
{
    if (!copyInto(entry, folder))
        return false;
    CatalogueEntry copied = entry;
    copied.path = folderPath(folder);
    try {
        if (m_catalogue.contains(copied.key()))
            return true;
        const CatalogueStamp stamp = CatalogueStamp::of(m_clock());
        copied.createDate = stamp.date;
        copied.createTime = stamp.time;
        m_catalogue.insert(copied);
    } catch (const DatabaseError &e) {
        ErrorLog::append(e.message());
        m_ui.error(kInsertFailed);
        return false;
    }
    return true;
}

bool CatalogueFiles::move(const CatalogueEntry &entry, const QString &folder)
{
    if (!copyInto(entry, folder))
        return false;
    const QString newPath = folderPath(folder);
    try {
        m_catalogue.moveEntry(entry.key(), newPath);
    } catch (const DatabaseError &e) {
        // The row still names the source, so the source stays: nothing registered is lost.
        ErrorLog::append(e.message());
        m_ui.error(kUpdateFailed);
        return false;
    }
    QFile source(entry.fileName());
    if (!source.remove()) {
        ErrorLog::append(QStringLiteral("Удаление %1: %2").arg(entry.fileName(), source.errorString()));
        m_ui.error(
            QStringLiteral("Удалить файл %1 не удалось:\n%2").arg(entry.fileName(), source.errorString()));
        return false;
    }
    return true;
}

bool CatalogueFiles::remove(const CatalogueEntry &entry)
{
    try {
        m_catalogue.remove(entry.key());
    } catch (const DatabaseError &e) {
        // The file stays with its row, so that the catalogue still tells where it is.
        ErrorLog::append(e.message());
        m_ui.error(kDeleteFailed);
        return false;
    }
    QFile file(entry.fileName());
    if (!file.remove() && file.exists()) {
        ErrorLog::append(QStringLiteral("Удаление %1: %2").arg(entry.fileName(), file.errorString()));
        m_ui.error(
            QStringLiteral("Удалить файл %1 не удалось:\n%2").arg(entry.fileName(), file.errorString()));
        return false;
    }
    return true;
}

} // namespace vorn
