#include "app/subsystems.h"

namespace vorn {

void installExpansion(TVornForm &)
{
}

} // namespace vorn
