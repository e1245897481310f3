#pragma once

#include <QString>

namespace vorn {

class Workspace;

// What the commands on the codes below the current one do with them.
enum class ExpansionMode {
    Mark,   // the current code and all below it join the list, marked
    Unmark, // their marks are taken off; those not in the list stay out
    List    // the list becomes the current code and all below it, nothing marked
};

// The commands that act on every code below the current code of the working list, at every lower level:
// the codes reached from it by the parent link, read in one statement.
class DescendantExpansion
{
public:
    enum class Result {
        Done,
        NoCurrentRow,    // empty list: nothing to act on
        LastLevel,       // "Ниже уровней нет", nothing else happened
        NothingBelow,    // "Ниже уровней нет" after the snapshot
        Refused,         // the rebuilt list was refused and rolled back
        BrokenHierarchy, // the parent links form a cycle: said so, the list as it was
        Failed           // the subtree could not be read: said so and logged, the list as it was
    };

    explicit DescendantExpansion(Workspace &ws) : m_ws(ws) {}

    [[nodiscard]] Result run(ExpansionMode mode);

private:
    Workspace &m_ws;
};

} // namespace vorn
