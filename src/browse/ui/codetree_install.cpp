#include "app/mainwindow.h"
#include "app/subsystems.h"
#include "browse/ui/codetree.h"
#include "browse/ui/panels.h"

#include <QAction>

namespace vorn {

void installCodeTree(TVornForm &form)
{
    auto *tree = new TCodeTree(form);
    form.parts().codeTree = tree;
    // The panels switch the tree with the other panels of the "Вид" menu and the options; the tree
    // builds and empties itself when they do. Without them the tree answers its menu item itself.
    if (TPanels *panels = form.parts().panels) {
        panels->buildTree = [tree]() { tree->buildCodeTree(); };
        panels->clearTree = [tree]() { tree->clearCodeTree(); };
        return;
    }
    QAction *item = form.actions().MTreeView;
    QObject::connect(item, &QAction::triggered, tree, &TCodeTree::setTreeShown);
    item->setEnabled(true);
}

} // namespace vorn
