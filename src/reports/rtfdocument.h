#pragma once

#include "platform/result.h"

#include <QString>

namespace vorn {

// Turns a report document into HTML for the report view. The document must be RTF: it begins with
// "{\rtf" and its groups are balanced. The conversion runs the `unrtf` program with an argument list
// (never through a shell), with pictures left out. Returns the HTML, or fails with a message for the
// user.
Result<QString> rtfToHtml(const QString &path);

// True when `bytes` look like a whole RTF document: the "{\rtf" header and balanced braces.
bool looksLikeCompleteRtf(const QByteArray &bytes);

} // namespace vorn
