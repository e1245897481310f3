#include "lists/registration.h"

#include "data/errorlog.h"
#include "lists/listfile.h"
#include "workspace/workspace.h"

#include <QDir>
#include <QFileInfo>

#include <optional>

namespace vorn {

namespace {
const QString kInsertFailed = QStringLiteral("Добавить запись в каталог не удалось :(");
const QString kUpdateFailed = QStringLiteral("Изменить запись в каталоге не удалось :(");

// The classifier's folder, where its lists have always been kept; the user's lists folder when that one
// takes no files (an installed classifier's system folder).
QString classifierFolder(const Configuration &config)
{
    if (!config.classifierDatabasePath.isEmpty()) {
        const QFileInfo folder(QFileInfo(config.classifierDatabasePath).absolutePath());
        if (folder.isDir() && folder.isWritable())
            return folder.absoluteFilePath();
    }
    // Made when first needed; where it cannot be, the dialog starts in the classifier's folder.
    if (!config.listsFolder.isEmpty() && QDir().mkpath(config.listsFolder))
        return config.listsFolder;
    return config.classifierDatabasePath.isEmpty() ? QString()
                                                   : QFileInfo(config.classifierDatabasePath).absolutePath();
}
} // namespace

// ---------------------------------------------------------------------------------------------- LSave

LSave::Settings LSave::listSettings(const Configuration &config)
{
    return {QStringLiteral("Запись списка на диск"), QStringLiteral("lst"), QStringLiteral("*.lst"),
            classifierFolder(config), QString()};
}

LSave::Settings LSave::reportSettings(const Configuration &config, const QString &fileName)
{
    return {QStringLiteral("Запись отчета на диск"), QStringLiteral("rtf"), QStringLiteral("*.rtf"),
            classifierFolder(config), fileName};
}

QString LSave::execute(Interaction &ui) const
{
    QString start = m_settings.folder;
    if (!m_settings.fileName.isEmpty())
        start = start.isEmpty() ? m_settings.fileName : start + QLatin1Char('/') + m_settings.fileName;
    QString chosen = ui.saveFileName(m_settings.title, start, m_settings.filter);
    if (chosen.isEmpty())
        return {};
    if (!m_settings.defaultExt.isEmpty() && !QFileInfo(chosen).fileName().contains(QLatin1Char('.'))) {
        // The dialog asked about the name as typed; the name with the extension may be another file.
        chosen += QLatin1Char('.') + m_settings.defaultExt;
        if (QFileInfo::exists(chosen) &&
            !ui.askYesNo(QStringLiteral("Файл %1 уже существует.\nЗаменить его?").arg(chosen)))
            return {};
    }
    return chosen;
}

// ---------------------------------------------------------------------------------------------- TComment

TComment::TComment(Workspace &ws, const QString &fileName, const QString &type)
    : m_ws(ws), m_fileName(fileName), m_type(type), m_parts(splitFileName(fileName))
{
}

bool TComment::exec()
{
    const std::optional<QString> comment =
        m_ws.ui.askText(QStringLiteral("Комментарий"), QStringLiteral("Комментарий:"), QString());
    if (!comment)
        return false;
    return appendReestr(*comment);
}

bool TComment::appendReestr(const QString &comment)
{
    const CatalogueStamp stamp = CatalogueStamp::of(clock());
    const QString keyword = m_ws.config.classifierTable;
    const CatalogueKey key{keyword, m_parts.path, m_parts.name, m_parts.ext};
    // On a shared catalogue the file is held against other users from before it is written until its
    // row is committed, so that nobody deletes or replaces it between the two.
    std::optional<CatalogueChange> change;
    if (m_ws.catalogueOpen()) {
        try {
            change.emplace(m_ws.catalogue(), std::vector<CatalogueKey>{key});
        } catch (const DatabaseError &e) {
            // The list is still written: the user's work is kept, and the message says it is not
            // registered.
            ErrorLog::append(e.message());
        }
    }
    if (m_type == Catalogue::kList) {
        const Status written =
            ListFile::write(m_fileName, {keyword, stamp.date, comment, unselect.toText(), select.toText()});
        if (!written.ok()) {
            ErrorLog::append(QStringLiteral("Запись %1: %2").arg(m_fileName, written.error()));
            m_ws.ui.error(
                QStringLiteral("Записать файл %1 не удалось:\n%2").arg(m_fileName, written.error()));
            return false;
        }
    }
    if (!m_ws.catalogueOpen()) {
        m_ws.ui.error(QStringLiteral("Файл %1 записан, но каталог недоступен: запись в каталог не добавлена.")
                          .arg(m_fileName));
        return false;
    }
    if (!change) {
        m_ws.ui.error(kInsertFailed);
        return false;
    }
    const CatalogueStore &catalogue = m_ws.catalogue();
    bool registered = false;
    try {
        registered = catalogue.contains(key);
    } catch (const DatabaseError &e) {
        ErrorLog::append(e.message());
        m_ws.ui.error(kInsertFailed);
        return false;
    }
    try {
        if (registered) {
            catalogue.updateRegistration(key, stamp, comment.trimmed());
        } else {
            catalogue.insert({keyword, m_parts.name, m_parts.ext, m_parts.path, stamp.date, stamp.time,
                              comment.trimmed(), codeNum, selCodeNum, m_type});
        }
        change->commit();
    } catch (const DatabaseError &e) {
        ErrorLog::append(e.message());
        m_ws.ui.error(registered ? kUpdateFailed : kInsertFailed);
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------- saving

bool saveListToFile(Workspace &ws, LSave &dialog, const CodeSet &unselected, const CodeSet &selected,
                    int codeCount, int markedCount)
{
    dialog.setUp(LSave::listSettings(ws.config));
    const QString file = dialog.execute(ws.ui);
    if (file.isEmpty())
        return false;
    // Nothing is put on disk before the comment is given: a cancelled save leaves no empty file behind.
    TComment comment(ws, file, Catalogue::kList);
    comment.unselect = unselected;
    comment.select = selected;
    comment.codeNum = codeCount;
    comment.selCodeNum = markedCount;
    return comment.exec();
}

} // namespace vorn
