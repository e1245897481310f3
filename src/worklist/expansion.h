#pragma once

#include "data/rowset.h"

#include <QString>

namespace vorn {

class Classifier;
class Workspace;

// What the commands on the codes below the current one do with them.
enum class ExpansionMode {
    Mark,   // the current code and all below it join the list, marked
    Unmark, // their marks are taken off; those not in the list stay out
    List    // the list becomes the current code and all below it, nothing marked
};

// The commands that act on every code below the current code of the working list. The codes below are
// read in one statement: by the code's prefix on the upper levels, by the parent link on level 5.
class DescendantExpansion
{
public:
    enum class Result {
        Done,
        NoCurrentRow, // empty list: nothing to act on
        LastLevel,    // "Ниже уровней нет", nothing else happened
        NothingBelow, // "Ниже уровней нет" after the snapshot
        Refused,      // the rebuilt list was refused and rolled back
        Failed        // the subtree could not be read (logged)
    };

    explicit DescendantExpansion(Workspace &ws) : m_ws(ws) {}

    [[nodiscard]] Result run(ExpansionMode mode);

    // The start that every code below `code` shares: cut by the level on levels 1 to 4, whole below.
    static QString subtreePrefix(const QString &code, int level);
    // The code and every code below it, in code order. On level 5 the children by the parent link.
    static RowSet subtree(const Classifier &classifier, const QString &code, int level);

private:
    Workspace &m_ws;
};

} // namespace vorn
