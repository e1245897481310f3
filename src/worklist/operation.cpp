#include "worklist/operation.h"

#include "worklist/workinglist.h"
#include "workspace/workspace.h"

#include <algorithm>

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
    m_unselected.appendAll(m_otherUnselected.constData() + m_next, size_t(m_otherUnselected.size() - m_next));
    const QStringList otherSelected = m_otherSelected.codes();
    m_selected.appendAll(otherSelected.constData(), size_t(otherSelected.size()));
    return true;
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
    const CodeSet &listUnselected = m_list.unselectedCodes();
    const CodeSet &listSelected = m_list.selectedCodes();
    if (listUnselected.isEmpty() && listSelected.isEmpty())
        return false;
    // One pass over the other list, each code looked up in the list's larger set first. The other list
    // holds each code once, so a code is taken once, in the other list's order.
    const bool selectedFirst = listSelected.size() > listUnselected.size();
    const CodeSet &first = selectedFirst ? listSelected : listUnselected;
    const CodeSet &second = selectedFirst ? listUnselected : listSelected;
    const qsizetype start = m_next;
    const auto others = size_t(m_otherUnselected.size() - m_next);
    // An exhausted other list is looked up as its empty code, which takeFirstCode gives then.
    const QString none;
    const QString *codes = others ? m_otherUnselected.constData() + m_next : &none;
    const size_t count = std::max<size_t>(others, 1);
    std::vector<char> found(count, 0);
    first.lookUp(codes, count, found, 1);
    second.lookUp(codes, count, found, 2);
    std::vector<QString> inFirstCodes, inSecondCodes;
    inFirstCodes.reserve(std::min(size_t(first.size()), count));
    inSecondCodes.reserve(std::min(size_t(second.size()), count));
    for (size_t i = 0; i < count; ++i) {
        if (found[i] == 1)
            inFirstCodes.push_back(codes[i]);
        else if (found[i] == 2)
            inSecondCodes.push_back(codes[i]);
    }
    m_next = m_otherUnselected.size();
    CodeSet inFirst, inSecond;
    inFirst.appendAll(inFirstCodes.data(), inFirstCodes.size());
    inSecond.appendAll(inSecondCodes.data(), inSecondCodes.size());
    // Let go with the texts fetched ahead: each release counts down a reference in the text's memory.
    for (std::vector<QString> *taken : {&inFirstCodes, &inSecondCodes})
        for (size_t i = 0; i < taken->size(); ++i) {
            if (i + 8 < taken->size())
                __builtin_prefetch((*taken)[i + 8].constData() - 4);
            (*taken)[i] = QString();
        }
    // The other list is left whole when the list has no marked codes to look for, as it always was.
    if (listSelected.isEmpty())
        m_next = start;
    if (inFirst.isEmpty() && inSecond.isEmpty())
        return false;
    m_unselected = std::move(selectedFirst ? inSecond : inFirst);
    m_selected = std::move(selectedFirst ? inFirst : inSecond);
    return true;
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
