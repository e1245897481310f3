#include "worklist/marking.h"

#include "workspace/workspace.h"

#include <algorithm>

namespace vorn {

const QString Marking::kCannotDeleteAll = QStringLiteral("Все коды из списка удалить нельзя");
const QString Marking::kNothingToDelete = QStringLiteral("Нет кодов для удаления");

namespace {
// The deletions start with the undo snapshot.
const QString kSavingList = QStringLiteral("Сохранение списка. Ждите...");
} // namespace

Marking::Marking(Workspace &ws, int &rangeAnchor, QObject *parent)
    : QObject(parent), m_ws(ws), m_rangeAnchor(rangeAnchor)
{
    // A range is counted in rows of one list; in a new list its first row would be another code.
    connect(&m_ws.list, &WorkingList::rowsReplaced, this, [this]() { m_rangeAnchor = -1; });
}

void Marking::toggleMark(bool advance)
{
    WorkingList &list = m_ws.list;
    const int row = list.currentRow();
    if (row < 0)
        return;
    list.setMarked(row, !list.isMarked(row));
    if (advance) {
        if (row + 1 < list.count())
            list.setCurrentRow(row + 1);
        m_ws.currentMoved();
    }
}

void Marking::toggleMarkRange()
{
    WorkingList &list = m_ws.list;
    const int current = list.currentRow() + 1;
    if (current < 1)
        return;
    if (current == m_rangeAnchor) {
        m_rangeAnchor = -1;
        toggleMark(false);
        return;
    }
    if (m_rangeAnchor == -1 || m_rangeAnchor > list.count()) {
        toggleMark(false);
        m_rangeAnchor = current;
        return;
    }
    BusyScope busy(m_ws.feedback);
    const int anchor = m_rangeAnchor;
    m_rangeAnchor = -1;
    toggleMark(false);
    // The rows strictly between the two clicked ones, in order; the cursor ends on the later of them.
    const int from = std::min(anchor, current);
    const int to = std::max(anchor, current) - 2;
    list.toggleMarks(from, to);
    list.setCurrentRow(std::max(anchor, current) - 1);
}

void Marking::markAll()
{
    m_ws.list.markAll();
    m_rangeAnchor = -1;
}

void Marking::unmarkAll()
{
    m_ws.list.clearMarks();
    m_rangeAnchor = -1;
}

void Marking::invertMarks()
{
    m_ws.list.invertMarks();
    m_rangeAnchor = -1;
}

void Marking::deleteCurrentCode()
{
    WorkingList &list = m_ws.list;
    if (list.count() < 2) {
        m_ws.ui.information(kCannotDeleteAll);
        return;
    }
    const int row = list.currentRow();
    const bool wasLast = row == list.count() - 1;
    const QString code = list.codeAt(row);
    // One long command from the snapshot to the panels: no other starts between its steps.
    const Workspace::LongCommand held(m_ws);
    BusyScope busy(m_ws.feedback, kSavingList);
    m_ws.captureCodeSets();
    m_ws.saveUndo();
    CodeSet selected = list.selectedCodes();
    CodeSet unselected = list.unselectedCodes();
    if (!selected.remove(code))
        unselected.remove(code);
    if (!m_ws.rebuildWorkingList(selected, unselected))
        return;
    // With the list in code order, the row that took the deleted one's place holds the following code.
    if (wasLast)
        list.setCurrentRow(list.count() - 1);
    else if (row < list.count())
        list.setCurrentRow(row);
    if (m_ws.hooks.showHierarchy && m_ws.hooks.removeGroupNames) {
        // The names panel loses two lines instead of being filled again.
        m_ws.refreshPanels([this, &code]() {
            m_ws.hooks.showHierarchy();
            m_ws.hooks.removeGroupNames(code);
        });
    } else {
        m_ws.listReplaced();
    }
}

void Marking::deleteMarkedCodes()
{
    const WorkingList &list = m_ws.list;
    if (list.markedCount() == 0) {
        m_ws.ui.information(kNothingToDelete);
        return;
    }
    if (list.markedCount() == list.count()) {
        m_ws.ui.information(kCannotDeleteAll);
        return;
    }
    deleteByMarks(true);
}

void Marking::deleteUnmarkedCodes()
{
    const WorkingList &list = m_ws.list;
    if (list.markedCount() == list.count()) {
        m_ws.ui.information(kNothingToDelete);
        return;
    }
    if (list.markedCount() == 0) {
        m_ws.ui.information(kCannotDeleteAll);
        return;
    }
    deleteByMarks(false);
}

void Marking::deleteByMarks(bool marked)
{
    WorkingList &list = m_ws.list;
    const Workspace::LongCommand held(m_ws);
    BusyScope busy(m_ws.feedback, kSavingList);
    // The snapshot reads the list's sets on its way; the copies taken after it cost nothing.
    m_ws.saveUndo();
    m_ws.captureCodeSets();
    // The rows that stay are all in memory: the list keeps them rather than read them again.
    list.keepRows(!marked);
    m_ws.listReplaced();
}

} // namespace vorn
