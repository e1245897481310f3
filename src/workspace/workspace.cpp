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
    // Exit.db goes first and carries the digest of the work-state text written after it. A crash between
    // the two leaves a digest that does not match, and the next start keeps to the earlier work state
    // rather than show the new rows with the old marks. A refused work-state write puts Exit.db back.
    const QString stateFile = config.workStateFile;
    const QString exitFile = config.exitFile();
    const QByteArray state =
        config.workStateText(list.unselectedCodes().toText(), list.selectedCodes().toText());
    std::optional<QByteArray> previous;
    if (QFileInfo(exitFile).isFile()) {
        QFile file(exitFile);
        if (!file.open(QIODevice::ReadOnly))
            return Status::failure(QStringLiteral("Не удалось прочитать файл %1: %2\n%3")
                                       .arg(exitFile, file.errorString(), kept));
        previous = file.readAll();
    }
    try {
        BusyScope busy(feedback);
        list.rows().saveToFile(exitFile, Configuration::workStateLink(state));
    } catch (const DatabaseError &e) {
        return Status::failure(e.message() + QLatin1Char('\n') + kept);
    }
    if (const Status written = writeFileAtomically(stateFile, state); !written.ok()) {
        const QString failed =
            QStringLiteral("Не удалось записать файл %1: %2").arg(stateFile, written.error());
        Status restored = Status::success();
        if (previous)
            restored = writeFileAtomically(exitFile, *previous);
        else if (!QFile::remove(exitFile))
            restored = Status::failure(QStringLiteral("файл не удаляется"));
        if (!restored.ok())
            return Status::failure(
                QStringLiteral("%1\nНе удалось восстановить файл %2: %3\n"
                               "При следующем запуске список будет восстановлен по файлу %4.")
                    .arg(failed, exitFile, restored.error(), stateFile));
        return Status::failure(failed + QLatin1Char('\n') + kept);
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
