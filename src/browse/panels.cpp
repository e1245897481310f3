#include "app/subsystems.h"

namespace vorn {

void installPanels(TVornForm &)
{
}

} // namespace vorn
