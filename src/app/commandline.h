#pragma once

#include <optional>

namespace vorn {

// The command-line requests answered without a window: the help, the version and the check of an
// installed classifier. They run before any application object that needs a display, so that they work on
// a terminal, over ssh and in scripts. Returns the exit status when the command line was one of them;
// nothing when the program should start as usual.
std::optional<int> runCommandLine(int argc, char *argv[]);

} // namespace vorn
