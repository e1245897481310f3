#include "worklist/operation.h"

#include "worklist/workinglist.h"
#include "workspace/workspace.h"

namespace vorn {

TOperation::TOperation(const WorkingList &list) : m_list(list) {}

void TOperation::setOtherUnselected(const CodeSet &codes)
{
    m_otherUnselected = codes.codes();
    m_next = 0;
}

void TOperation::setOtherSelected(const CodeSet &codes)
{
    m_otherSelected = codes;
}

bool TOperation::takeFirstCode(QString &code)
{
    if (m_next >= m_otherUnselected.size()) {
        code.clear();
        return false;
    }
    code = m_otherUnselected.at(m_next++);
    return m_next < m_otherUnselected.size();
}

bool TOperation::replace()
{
    CodeSet unselected;
    for (qsizetype i = m_next; i < m_otherUnselected.size(); ++i)
        unselected.append(m_otherUnselected.at(i));
    m_unselected = std::move(unselected);
    m_selected = m_otherSelected;
    return true;
}

bool TOperation::unite()
{
    m_unselected = m_list.unselectedCodes();
    m_selected = m_list.selectedCodes();
    for (qsizetype i = m_next; i < m_otherUnselected.size(); ++i)
        m_unselected.append(m_otherUnselected.at(i));
    m_otherSelected.forEach([this](const QString &c) { m_selected.append(c); });
    return true;
}

CodeSet TOperation::intersection(const CodeSet &codes)
{
    // The other list holds each code once, so a code found in `codes` is taken once.
    CodeSet result;
    result.reserve(int(std::min<qsizetype>(codes.size(), m_otherUnselected.size() - m_next)));
    QString code;
    bool more = true;
    while (more) {
        more = takeFirstCode(code);
        if (codes.contains(code))
            result.append(code);
    }
    return result;
}

CodeSet TOperation::exclusion(const CodeSet &codes)
{
    CodeSet rest = codes;
    QString code;
    bool more = true;
    while (more) {
        more = takeFirstCode(code);
        rest.remove(code);
    }
    return rest;
}

bool TOperation::combine(CodeSet (TOperation::*step)(const CodeSet &))
{
    CodeSet unselected = m_list.unselectedCodes();
    CodeSet selected = m_list.selectedCodes();
    if (!unselected.isEmpty()) {
        // The unmarked pass must leave the other list whole for the marked one.
        const qsizetype start = m_next;
        unselected = (this->*step)(unselected);
        m_next = start;
    }
    if (!selected.isEmpty())
        selected = (this->*step)(selected);
    if (unselected.isEmpty() && selected.isEmpty())
        return false;
    m_unselected = std::move(unselected);
    m_selected = std::move(selected);
    return true;
}

bool TOperation::intersect()
{
    return combine(&TOperation::intersection);
}

bool TOperation::exclude()
{
    return combine(&TOperation::exclusion);
}

bool executeCombine(Workspace &ws, TOperation &op, TOperation::Combine combine)
{
    BusyScope busy(ws.feedback);
    ws.saveUndo();
    if (!(op.*combine)())
        return false;
    if (!ws.rebuildKeepingHeldRows(op.selected(), op.unselected()))
        return false;
    ws.listReplaced();
    return true;
}

} // namespace vorn
