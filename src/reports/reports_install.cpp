#include "app/subsystems.h"

namespace vorn {

void installReports(TVornForm &)
{
}

} // namespace vorn
