/*
 * Runs one combination of a saved list with the working list. It holds the workspace for a long
 * command, takes an undo snapshot, and loads the other side of the TOperation as the mode asks. It
 * then runs the chosen combine member in the background, shows the result and updates the panels.
 */
#include "lists/listopen.h"

#include "worklist/operation.h"
#include "workspace/workspace.h"

namespace vorn {

OpenResult openListIntoWorkingList(Workspace &ws, TOperation &operation, CombineMode mode,
                                   const ListFileContent &list)
{
    const Workspace::LongCommand held(ws);
    ws.saveUndo();
    BusyScope busy(ws.feedback);
    // A pointer to a TOperation member, called later as (operation.*combine)().
    TOperation::Combine combine = &TOperation::replace;
    switch (mode) {
    case CombineMode::Replace:
    case CombineMode::Unite:
        operation.setOtherUnselected(list.unselected);
        operation.setOtherSelected(list.selected);
        combine = mode == CombineMode::Replace ? &TOperation::replace : &TOperation::unite;
        break;
    case CombineMode::Intersect:
    case CombineMode::Exclude:
        operation.setOtherUnselected(mergeListCodeSets(list.unselected, list.selected));
        operation.setOtherSelected(CodeSet());
        combine = mode == CombineMode::Intersect ? &TOperation::intersect : &TOperation::exclude;
        break;
    }
    // The sets are read and hold still: the worker combines while the window paints.
    ws.readListSets();
    bool combined = false;
    // Sized by the working list plus both file sets, for example 100 + 20 + 5 = 125.
    ws.inBackground(ws.list.count() + list.unselected.size() + list.selected.size(),
                    [&]() { combined = (operation.*combine)(); });
    // A false combine returns before anything is shown, leaving the working list unchanged.
    if (!combined)
        return OpenResult::EmptyResult;
    if (!showCombination(ws, operation))
        return OpenResult::Stopped;
    ws.listReplaced();
    return OpenResult::Opened;
}

} // namespace vorn
