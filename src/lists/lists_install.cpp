#include "app/subsystems.h"

namespace vorn {

void installLists(TVornForm &)
{
}

} // namespace vorn
