#include "browse/navigator.h"

#include "data/errorlog.h"
#include "workspace/workspace.h"

#include <QScopeGuard>

namespace vorn {

namespace {
const QString kNoLevelBelow = QStringLiteral("Ниже уровней нет");
const QString kNoLevelAbove = QStringLiteral("Выше уровней нет");
const QString kTooManyMarked =
    QStringLiteral("Операции с таким большим числом отмеченных кодов невозможны...");
const QString kLevelNotRead =
    QStringLiteral("Уровень кода не прочитан: ошибка базы данных.\nСписок не изменен, подробности записаны в "
                   "журнал ошибок.");
} // namespace

void Navigator::showTopLevel()
{
    m_ws.list.replaceRows(m_ws.classifier->topLevel());
}

void Navigator::goLevelDown()
{
    if (!ready || m_ws.listCommandRefused())
        return;
    ready = false;
    const auto readyAgain = qScopeGuard([this] { ready = true; });
    WorkingList &list = m_ws.list;
    if (list.isEmpty())
        return;
    if (list.levelAt(list.currentRow()) == m_ws.maxLevel) {
        m_ws.ui.beep();
        m_ws.ui.information(kNoLevelBelow);
        return;
    }
    const QString code = list.currentCode();
    const RowSet children = m_ws.classifier->children(code);
    if (children.isEmpty()) {
        m_ws.ui.beep();
        m_ws.ui.information(kNoLevelBelow);
        return;
    }
    const QString firstChild = children.valueAt(0, Classifier::kCodeColumn).toString();
    BusyScope busy(m_ws.feedback);
    m_ws.saveUndoPoint();
    // The marked codes go along, marked.
    const CodeSet marked = list.selectedCodes();
    try {
        list.replaceRows(m_ws.classifier->childrenWith(code, marked), marked);
    } catch (const DatabaseError &e) {
        ErrorLog::append(e.message());
        m_ws.refuse(kTooManyMarked);
        return;
    }
    // The code is among the rows just read; were it not, the first row would simply stay current.
    (void)list.locate(firstChild);
    m_ws.listReplaced();
}

void Navigator::goLevelUp()
{
    if (!ready || m_ws.listCommandRefused())
        return;
    ready = false;
    const auto readyAgain = qScopeGuard([this] { ready = true; });
    WorkingList &list = m_ws.list;
    if (list.isEmpty())
        return;
    if (list.levelAt(list.currentRow()) == 1) {
        m_ws.ui.beep();
        m_ws.ui.information(kNoLevelAbove);
        return;
    }
    BusyScope busy(m_ws.feedback);
    const QString parent = list.valueAt(list.currentRow(), Classifier::kParentColumn).toString();
    const QVariant grandparent = m_ws.classifier->parentOf(parent);
    m_ws.saveUndoPoint();
    // The marked codes go along, marked.
    const CodeSet marked = list.selectedCodes();
    try {
        list.replaceRows(m_ws.classifier->childrenWith(grandparent, marked), marked);
    } catch (const DatabaseError &e) {
        ErrorLog::append(e.message());
        m_ws.refuse(kTooManyMarked);
        return;
    }
    // The code is among the rows just read; were it not, the first row would simply stay current.
    (void)list.locate(parent);
    m_ws.listReplaced();
}

bool Navigator::showLevelOf(const QString &code)
{
    if (!ready || !m_ws.classifier)
        return false;
    ready = false;
    const auto readyAgain = qScopeGuard([this] { ready = true; });
    WorkingList &list = m_ws.list;
    BusyScope busy(m_ws.feedback);
    QVariant parent;
    try {
        parent = m_ws.classifier->parentOf(code);
    } catch (const DatabaseError &e) {
        ErrorLog::append(e.message());
        m_ws.ui.error(kLevelNotRead);
        return false;
    }
    m_ws.saveUndoPoint();
    // The marked codes go along, marked.
    const CodeSet marked = list.selectedCodes();
    try {
        list.replaceRows(m_ws.classifier->childrenWith(parent, marked), marked);
    } catch (const DatabaseError &e) {
        ErrorLog::append(e.message());
        m_ws.refuse(kTooManyMarked);
        return false;
    }
    // The code is among the rows just read; were it not, the first row would simply stay current.
    (void)list.locate(code);
    m_ws.listReplaced();
    return true;
}

void Navigator::goTop()
{
    if (m_ws.listCommandRefused())
        return;
    BusyScope busy(m_ws.feedback);
    m_ws.saveUndo();
    showTopLevel();
    m_ws.listReplaced();
}

} // namespace vorn
