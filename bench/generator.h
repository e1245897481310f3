#pragma once

#include <QString>
#include <QStringList>

namespace vorn::bench {

// Writes a classifier of `count` codes in six levels. Codes have eleven characters, three digits, a blank,
// seven digits ("NNN NNNNNNN"); a code of level n shares with its descendants its first 4 characters at
// level 1 and its first n + 4 characters at levels 2 to 4, as the subtree searches expect. Names are
// Russian words, a third of the codes have a note.
void generateClassifier(const QString &path, const QString &table, int count);

// The codes of the generated classifier of a level, in code order.
QStringList generatedCodes(const QString &path, const QString &table, int level);

} // namespace vorn::bench
