#include "app/subsystems.h"

namespace vorn {

void installSubsystems(TVornForm &form)
{
    // The undo journal and the panels first: the commands of the others call them.
    installWorklistCommands(form);
    installPanels(form);
    installCodeTree(form);
    installExpansion(form);
    installSearch(form);
    installLists(form);
    installReports(form);
}

} // namespace vorn
