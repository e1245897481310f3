#pragma once

#include "app/instancechannel.h"

#include <QList>
#include <QStringList>

#include <optional>

namespace vorn {

// The command-line requests answered without a window: the help, the version and the check of an
// installed classifier. They run before any application object that needs a display, so that they work on
// a terminal, over ssh and in scripts. Returns the exit status when the command line was one of them;
// nothing when the program should start as usual.
std::optional<int> runCommandLine(int argc, char *argv[]);

class SettingsStore;

// What a start that opens the window was asked for: the classifier to start on, the list file to open
// after start-up, or, when its arguments cannot be used, the exit status (the reason is on stderr).
struct StartArguments
{
    QString classifier;
    QList<StartRequest> requests; // for the running program when there is one; always at least "show"
    std::optional<int> exitStatus;
};
// `arguments` without the program's name and Qt's own options.
StartArguments readStartArguments(const QStringList &arguments, SettingsStore &store);

} // namespace vorn
