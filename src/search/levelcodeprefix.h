#pragma once

#include <QString>

namespace vorn {

// The part of a code that all codes below it share, for codes of the form "NNN NNNNNNN": the first 4
// characters for level 1, the first n + 4 for a level n from 2 to 6, the whole code from level 7 on.
// Only characters 5 to 11 are ever cut, so anything after the 11th character stays. The context search
// below the current code and the descendant expansion both take the subtree by this prefix.
QString levelCodePrefix(const QString &code, int level);

} // namespace vorn
