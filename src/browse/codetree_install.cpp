#include "app/subsystems.h"

namespace vorn {

void installCodeTree(TVornForm &)
{
}

} // namespace vorn
