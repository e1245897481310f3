#include "search/levelcodeprefix.h"

namespace vorn {

QString levelCodePrefix(const QString &code, int level)
{
    // Level 1 (and anything below 1) keeps 4 characters: cut positions 5 to 11 (1-based).
    int keep = 4;
    if (level >= 7)
        return code;
    if (level >= 2)
        keep = level + 4;
    constexpr int kCutEnd = 11; // the last position ever cut
    if (code.size() <= keep)
        return code;
    QString prefix = code;
    prefix.remove(keep, kCutEnd - keep);
    return prefix;
}

} // namespace vorn
