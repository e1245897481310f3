#pragma once

#include "platform/result.h"

#include <QString>

namespace vorn {

// How long an opener that has not ended is given before the application is taken as started: some
// desktops' openers run the application in their stead and end only with it.
inline constexpr int kOpenerSettleMs = 5000;

// Opens a file with the desktop's default application for its type, as the file manager would, through
// the desktop's opener (xdg-open, run with an argument list, never through a shell). Its exit status says
// whether an application took the file: no opener, no application for the type, or an application that
// failed at once is a failure, with the reason for the error log. An opener still running after
// `settleMs` is running the application: it is left to run, and that counts as opened.
[[nodiscard]] Status openWithDesktop(const QString &path, int settleMs = kOpenerSettleMs);

} // namespace vorn
