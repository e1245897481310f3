#pragma once

#include "lists/listfile.h"

namespace vorn {

class TOperation;
class Workspace;

// How a saved list is combined with the working list.
enum class CombineMode { Replace = 1, Unite = 2, Intersect = 3, Exclude = 4 };

enum class OpenResult {
    Opened,      // the working list was combined and shown
    EmptyResult, // intersect or exclude would leave nothing: the working list is unchanged
    Stopped,     // the undo snapshot could not be taken or the database refused the list (already told)
};

// Combines a list read from a file with the working list: the undo snapshot, the combination (replace and
// unite bring the list's marks along; intersect and exclude use all its codes and keep the working list's
// marks), the rebuild with the marks, and the panels.
[[nodiscard]] OpenResult openListIntoWorkingList(Workspace &ws, TOperation &operation, CombineMode mode,
                                                 const ListFileContent &list);

} // namespace vorn
