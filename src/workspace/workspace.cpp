#include "workspace/workspace.h"

#include "data/errorlog.h"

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

void Workspace::refuse(const QString &message)
{
    ui.error(message);
    if (hooks.rollback)
        hooks.rollback();
}

} // namespace vorn
