#pragma once

namespace vorn {

class TVornForm;

// Each part of the program wires its commands, panels and windows into the main window here.
void installSubsystems(TVornForm &form);

// One entry per part, defined in its own folder.
void installPanels(TVornForm &form);           // browse: hierarchy, description and names panels, options
void installCodeTree(TVornForm &form);         // browse: the code tree
void installWorklistCommands(TVornForm &form); // worklist: undo, marking, deletion
void installExpansion(TVornForm &form);        // worklist: descendant expansion
void installSearch(TVornForm &form);           // search
void installLists(TVornForm &form);            // lists: saving, catalogue window, file commands
void installReports(TVornForm &form);          // reports

} // namespace vorn
