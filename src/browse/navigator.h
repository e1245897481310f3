#pragma once

#include <QString>

namespace vorn {

class Workspace;

// Level navigation of the working list: the top level, a code's children, the level of its parent.
// Marked codes travel with the list; unmarked ones of the old list are dropped.
class Navigator
{
public:
    explicit Navigator(Workspace &ws) : m_ws(ws) {}

    void showTopLevel();
    void goLevelDown();
    void goLevelUp();
    // Back to the top level with the marks dropped.
    void goTop();
    // The level of `code` (its parent's children) with the marked codes, `code` current, as a level change
    // shows it. False when nothing was shown (not ready, or the database refused; the user has been told).
    [[nodiscard]] bool showLevelOf(const QString &code);

    // False until start-up is over and while a level change runs, so that a second call from inside the
    // first (message boxes serve the event loop) does nothing.
    bool ready = false;

private:
    Workspace &m_ws;
};

} // namespace vorn
