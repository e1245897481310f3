// The rule the commands on the codes below a code followed before they walked the parent link: a prefix
// of the code, cut by its level, on the upper levels, and the children alone on level 5 (the expansion)
// or on the level above the last (the search of some classifiers). It holds where codes nest by prefix;
// tests compare the walk with it on such a classifier.
#pragma once

#include "browse/classifier.h"

#include <QString>
#include <QStringList>

namespace vorn::test::prefixrule {

// The part of a code of the form "NNN NNNNNNN" that the codes below it share: the first 4 characters
// for level 1, the first n + 4 for a level n from 2 to 6, the whole code from level 7 on. Only characters
// 5 to 11 are ever cut.
inline QString levelCodePrefix(const QString &code, int level)
{
    if (level >= 7)
        return code;
    const int keep = level >= 2 ? level + 4 : 4;
    constexpr int kCutEnd = 11;
    if (code.size() <= keep)
        return code;
    QString prefix = code;
    prefix.remove(keep, kCutEnd - keep);
    return prefix;
}

inline QStringList codesOf(const RowSet &rows)
{
    QStringList codes;
    for (int r = 0; r < rows.recordCount(); ++r)
        codes << rows.valueAt(r, Classifier::kCodeColumn).toString();
    return codes;
}

// The rows the descendant expansion read: on level 5 the code and its children, on any other level the
// codes that begin with the prefix; in code order.
inline QStringList expansionCodes(const Classifier &c, const QString &code, int level)
{
    const QString select = QStringLiteral("SELECT K_O_D FROM ") + c.sqlTable();
    if (level == 5)
        return codesOf(c.database().query(
            select + QStringLiteral(" WHERE REL_KOD = ? OR K_O_D = ? ORDER BY K_O_D"), {code, code}));
    const QString prefix = level < 5 ? levelCodePrefix(code, level) : code;
    return codesOf(c.database().query(
        select + QStringLiteral(" WHERE substr(K_O_D, 1, length(?1)) = ?1 ORDER BY K_O_D"), {prefix}));
}

// The codes the search below a code looked among: its children on the level above the last for the
// classifiers searched that way, otherwise the codes that begin with the prefix and lie on its level or
// below; in code order.
inline QStringList searchCodes(const Classifier &c, const QString &code, int level, bool childrenAboveLast,
                               int maxLevel)
{
    const QString select = QStringLiteral("SELECT K_O_D FROM ") + c.sqlTable();
    if (childrenAboveLast && level == maxLevel - 1)
        return codesOf(
            c.database().query(select + QStringLiteral(" WHERE REL_KOD = ? ORDER BY K_O_D"), {code}));
    return codesOf(c.database().query(
        select + QStringLiteral(" WHERE substr(K_O_D, 1, length(?1)) = ?1 AND NUM_UR >= ?2 ORDER BY K_O_D"),
        {levelCodePrefix(code, level), level}));
}

} // namespace vorn::test::prefixrule
