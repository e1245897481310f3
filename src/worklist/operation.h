#pragma once

#include "worklist/codeset.h"
#include "worklist/workinglist.h"

#include <QStringList>

#include <optional>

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
    const CodeSet &unselected() const
    {
        settle();
        return m_unselected;
    }
    const CodeSet &selected() const
    {
        settle();
        return m_selected;
    }
    // The same result told by the rows of the list it read, when the combination found it so (unite and
    // intersect on a list of distinct codes in code order); null otherwise. The sets above are then worked
    // out only when asked for.
    const RowPick *pick() const { return m_pick ? &*m_pick : nullptr; }
    // Lets the result go: the sets are then empty.
    void forgetResult();

    // Takes the first code of the other unmarked list out of it; true while more codes follow. An
    // exhausted list gives an empty code and false. Intersect and exclude consume the list this way.
    [[nodiscard]] bool takeFirstCode(QString &code);

    using Combine = bool (TOperation::*)();

private:
    // What a result found by its rows needs to work out its sets: the list as it was read and the other
    // list's codes the combination took.
    struct Unsettled
    {
        Combine combination;
        std::shared_ptr<const RowData> rows;
        std::vector<char> marks;
        QStringList other; // from `start` on
        qsizetype start;
        CodeSet otherSelected;
    };

    [[nodiscard]] bool combine(CodeSet (TOperation::*step)(const CodeSet &));
    CodeSet exclusion(const CodeSet &codes);
    // The list's rows, when a result may be found by them: a row for every mark.
    std::shared_ptr<const RowData> listRows() const;
    void keepResult(RowPick pick, Combine combination, qsizetype start);
    void settle() const;
    // The results by sets, from the list's sets and the other list's codes.
    static void uniteSets(const CodeSet &listSelected, const CodeSet &listUnselected, const QString *other,
                          size_t count, const CodeSet &otherSelected, CodeSet &selected, CodeSet &unselected);
    static bool intersectSets(const CodeSet &listSelected, const CodeSet &listUnselected,
                              const QString *other, size_t count, CodeSet &selected, CodeSet &unselected);

    const WorkingList &m_list;
    QStringList m_otherUnselected; // codes not yet taken start at m_next
    CodeSet m_other;               // the same codes, each at its place in m_otherUnselected
    qsizetype m_next = 0;
    CodeSet m_otherSelected;
    std::optional<RowPick> m_pick;
    mutable std::optional<Unsettled> m_unsettled;
    mutable CodeSet m_unselected;
    mutable CodeSet m_selected;
};

// Shows the result of the last combination that returned true: the rows it picked when it has (reading
// only the codes it adds), the rows its sets name otherwise, keeping the rows held; then lets the result
// go, so that the rows the list had before do not stay in memory. False when the database refused: told
// and rolled back.
[[nodiscard]] bool showCombination(Workspace &ws, TOperation &op);

// A combination as the commands run it: the undo snapshot, the combination, the rebuild of the list from
// its result, the panels. The caller has taken the undo copies and given the other list. False when
// the result would be empty (the list is then unchanged), or when the database refused the rebuilt list
// (which has been rolled back).
[[nodiscard]] bool executeCombine(Workspace &ws, TOperation &op, TOperation::Combine combine);

} // namespace vorn
