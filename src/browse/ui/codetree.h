#pragma once

#include <QObject>

class QTreeWidget;
class QTreeWidgetItem;

namespace vorn {

class TVornForm;
class Workspace;

// The code tree beside the names panel: the classifier as a tree of codes that loads each level when it
// is first opened. Selecting a node puts that code alone into the working list. The nodes come from
// CodeTreeData; the tree view only shows them.
class TCodeTree : public QObject
{
    Q_OBJECT
public:
    explicit TCodeTree(TVornForm &form);
    static TCodeTree *of(const TVornForm &form);

    // The level-1 codes, all closed; the next expansion takes an undo point again.
    void buildCodeTree();
    // Stops the reaction to selection changes, then removes every node (the tree is being hidden).
    void clearCodeTree();
    // Shows the tree built anew, or hides and empties it, and checks the menu item to match. Used by
    // the menu item when no other part switches the panels.
    void setTreeShown(bool shown);

    // While set, selection changes in the tree leave the working list alone: set while nodes are built
    // or removed and while the tree is hidden.
    bool treeBusy() const { return m_busy; }
    // Set by the first expansion after a build, which saved an undo point.
    bool treeUndoSaved() const { return m_undoSaved; }
    QTreeWidget *view() const { return m_view; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fitWidth();
    void expanded(QTreeWidgetItem *item);
    void collapsed(QTreeWidgetItem *item);
    void currentChanged(QTreeWidgetItem *current);

    TVornForm &m_form;
    Workspace &m_ws;
    QTreeWidget *m_view;
    bool m_busy = false;
    bool m_undoSaved = false;
};

} // namespace vorn
