#include "workspace/workspace.h"

#include "data/errorlog.h"
#include "platform/atomicfile.h"

#include <QFile>
#include <QFileInfo>

#include <optional>

namespace vorn {

bool Workspace::rebuildWorkingList(const CodeSet &selected, const CodeSet &unselected)
{
    try {
        list.replaceRows(classifier->rowsOf(selected, unselected), selected);
        return true;
    } catch (const DatabaseError &e) {
        ErrorLog::append(e.message());
        refuse(QStringLiteral("Операции с таким большим списком невозможны..."));
        return false;
    }
}

void Workspace::refreshPanels(const std::function<void()> &refresh)
{
    if (!refresh)
        return;
    try {
        refresh();
    } catch (const DatabaseError &e) {
        ErrorLog::append(e.message());
    }
}

Status Workspace::saveWorkState()
{
    const QString kept = QStringLiteral("Список, сохраненный ранее, не изменен.");
    // The small work-state file goes first, so that it can be put back when Exit.db cannot follow it:
    // either way the pair saved at the last exit stays whole.
    const QString stateFile = config.workStateFile;
    std::optional<QByteArray> previous;
    if (QFileInfo::exists(stateFile)) {
        QFile file(stateFile);
        if (!file.open(QIODevice::ReadOnly))
            return Status::failure(QStringLiteral("Не удалось прочитать файл %1: %2\n%3")
                                       .arg(stateFile, file.errorString(), kept));
        previous = file.readAll();
    }
    if (const Status written =
            config.writeWorkState(list.unselectedCodes().toText(), list.selectedCodes().toText());
        !written.ok())
        return Status::failure(
            QStringLiteral("Не удалось записать файл %1: %2\n%3").arg(stateFile, written.error(), kept));
    try {
        BusyScope busy(feedback);
        list.rows().saveToFile(config.exitFile());
    } catch (const DatabaseError &e) {
        Status restored = Status::success();
        if (previous)
            restored = writeFileAtomically(stateFile, *previous);
        else if (!QFile::remove(stateFile))
            restored = Status::failure(QStringLiteral("файл не удаляется"));
        if (!restored.ok())
            return Status::failure(QStringLiteral("%1\nНе удалось восстановить файл %2: %3")
                                       .arg(e.message(), stateFile, restored.error()));
        return Status::failure(e.message() + QLatin1Char('\n') + kept);
    }
    return Status::success();
}

void Workspace::refuse(const QString &message)
{
    ui.error(message);
    if (hooks.rollback)
        hooks.rollback();
}

} // namespace vorn
