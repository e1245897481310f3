#pragma once

#include "platform/result.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace vorn {

// What the bytes of a text file are: UTF-8 when every multi-byte sequence is valid UTF-8; a damaged
// UTF-8 file when nearly all of them are valid and a few are not; Windows-1251 when invalid sequences
// are common (Cyrillic Windows-1251 text forms valid UTF-8 pairs only by chance, as in "ДЁГОТЬ").
struct EncodingGuess
{
    enum class Kind { Utf8, Ansi, DamagedUtf8 };
    Kind kind = Kind::Utf8;
    // Where the first invalid sequence starts, both from 1: its line and its byte in the line (0 when the
    // bytes are valid UTF-8).
    qint64 line = 0;
    qint64 byte = 0;
};
EncodingGuess guessEncoding(QByteArrayView bytes);

// Files kept in the ANSI code page of the users' systems (work state, list files) are written in
// Windows-1251 when their text fits, and read by the guess above (a UTF-8 BOM is dropped). A damaged
// UTF-8 file is refused with the line and byte of its first invalid sequence.
Result<QString> decodeText(QByteArrayView bytes);
// The same guess for readers that take what they can: a damaged UTF-8 file is read as UTF-8, its
// invalid sequences replaced.
QString decodeAnsiOrUtf8(const QByteArray &bytes);
QByteArray encodeAnsi(const QString &text);
// True when every character of `text` has a place in Windows-1251.
bool fitsAnsi(const QString &text);

} // namespace vorn
