/*
 * Provides installWorklistCommands for the main form; its body adds nothing to the form.
 */
#include "app/subsystems.h"

namespace vorn {

void installWorklistCommands(TVornForm &)
{
}

} // namespace vorn
