#pragma once

#include <QString>

class QWidget;

namespace vorn {

// Opens a help file at a context number. Our own HTML help is shown in a help window at the anchor
// "ctx<N>" (context 0 is the contents); a file of any other kind goes to the desktop's default
// application. Returns false when the file is missing or nothing could open it.
[[nodiscard]] bool openHelp(const QString &file, int context, QWidget *parent);

} // namespace vorn
