#pragma once

#include <QString>
#include <QStringList>

namespace vorn {

// The captions an editor gives the window that shows `file`, in the order they are looked for:
// "name - Microsoft Word", "Microsoft Word - name" and "name.ext - LibreOffice Writer".
QStringList editorWindowCaptions(const QString &file);

// Asks the top-level window captioned exactly `caption` to close, as its close button would (the editor
// then asks about unsaved changes itself). Works where the desktop runs on X11; elsewhere it finds
// nothing. Returns true when such a window was found and asked.
[[nodiscard]] bool closeWindowByCaption(const QString &caption);

} // namespace vorn
