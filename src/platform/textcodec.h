#pragma once

#include <QByteArray>
#include <QString>

namespace vorn {

// Files kept in the ANSI code page of the users' systems (work state, list files) are written in
// Windows-1251 and read as UTF-8 when the bytes are valid UTF-8, else as Windows-1251.
QString decodeAnsiOrUtf8(const QByteArray &bytes);
QByteArray encodeAnsi(const QString &text);
// True when every character of `text` has a place in Windows-1251.
bool fitsAnsi(const QString &text);

} // namespace vorn
