#include "app/subsystems.h"

namespace vorn {

void installSearch(TVornForm &)
{
}

} // namespace vorn
