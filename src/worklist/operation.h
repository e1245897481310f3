#pragma once

#include "worklist/codeset.h"

#include <QStringList>

namespace vorn {

class WorkingList;
class Workspace;

// Combines the working list's two code sets with another list, given as its unmarked and marked codes:
// replace, unite (the other list's codes that are not there yet), intersect and exclude. A combination
// reads the list's sets as they are when it runs and leaves its result in unselected() and selected(),
// for Workspace::rebuildWorkingList to show; the list itself is not touched. The results, their order
// included, are those of the list's text form; each operation runs in time linear in the sizes of the
// sets.
class TOperation
{
public:
    explicit TOperation(const WorkingList &list);

    // The other list. For intersect and exclude the callers put all its codes in the unmarked set.
    void setOtherUnselected(const CodeSet &codes);
    void setOtherSelected(const CodeSet &codes);

    // The result is the other list, marks included. Always true.
    [[nodiscard]] bool replace();
    // The working list's sets with the other list's codes appended, each set holding a code once.
    // Always true.
    [[nodiscard]] bool unite();
    // The working list's codes that the other list holds, in the other list's order, each once, with
    // their marks. False when nothing would remain: the result is then not changed.
    [[nodiscard]] bool intersect();
    // The working list without the other list's codes. False when nothing would remain: the result is
    // then not changed.
    [[nodiscard]] bool exclude();

    // The result of the last combination that returned true.
    const CodeSet &unselected() const { return m_unselected; }
    const CodeSet &selected() const { return m_selected; }

    // Takes the first code of the other unmarked list out of it; true while more codes follow. An
    // exhausted list gives an empty code and false. Intersect and exclude consume the list this way.
    [[nodiscard]] bool takeFirstCode(QString &code);

    using Combine = bool (TOperation::*)();

private:
    [[nodiscard]] bool combine(CodeSet (TOperation::*step)(const CodeSet &));
    CodeSet exclusion(const CodeSet &codes);

    const WorkingList &m_list;
    QStringList m_otherUnselected; // codes not yet taken start at m_next
    qsizetype m_next = 0;
    CodeSet m_otherSelected;
    CodeSet m_unselected;
    CodeSet m_selected;
};

// A combination as the commands run it: the undo snapshot, the combination, the rebuild of the list from
// its result, the panels. The caller has taken the undo copies and given the other list. False when
// the result would be empty (the list is then unchanged), or when the database refused the rebuilt list
// (which has been rolled back).
[[nodiscard]] bool executeCombine(Workspace &ws, TOperation &op, TOperation::Combine combine);

} // namespace vorn
