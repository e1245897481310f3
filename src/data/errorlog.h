#pragma once

#include <QString>

namespace vorn {

// The application's log of errors that no operation caught: two lines per error, the date and time in
// the user's short date and long time format, then the message. The file is only ever appended to.
class ErrorLog
{
public:
    // "Error.log" in the current folder unless the caller gives another file (tests).
    static void setFile(const QString &path);
    static QString file();
    static void append(const QString &message);
};

} // namespace vorn
