#pragma once

#include <QString>
#include <QStringList>

namespace vorn::bench {

// A level-1 branch of the generated classifier: its code and how many codes it holds, its own included.
struct Branch
{
    const char *code;
    int size;
};
inline constexpr Branch kBranch50000{"001 0000000", 50000};
inline constexpr Branch kBranch25000{"002 0000000", 25000};
inline constexpr Branch kBranch12500{"003 0000000", 12500};

// Writes a classifier of `count` codes in six levels. Codes have eleven characters, three digits, a blank,
// seven digits ("NNN NNNNNNN"); a code of level n shares with its descendants its first 4 characters at
// level 1 and its first n + 4 characters at levels 2 to 4, as the subtree searches expect. The first three
// level-1 branches hold exactly the codes of kBranch50000, kBranch25000 and kBranch12500 (when the count
// allows). Names are Russian words, a third of the codes have a note.
// With `nested` false the same tree is written with every code replaced by unnestedCode() of its place
// in the writing order: no code begins with its parent's, and a branch's codes lie scattered over the
// code order, as the deep codes of some classifiers do.
void generateClassifier(const QString &path, const QString &table, int count, bool nested = true);
QString unnestedCode(int index);
// The code of a timed branch in the classifier written with or without nesting.
QString branchCode(const Branch &branch, bool nested);

// A small classifier of one level-1 code with `children` children on level 2, every second of them with
// one child on level 3, then a few other level-1 codes. The code form above allows at most 99 children
// per node, so the children's codes here are simply numbered ("001 0000001" ...) and do not follow the
// prefix rule; only the parent link is used by what reads this classifier.
void generateWideClassifier(const QString &path, const QString &table, int children);
inline constexpr const char *kWideParent = "001 0000000";

// The codes of the generated classifier of a level, in code order.
QStringList generatedCodes(const QString &path, const QString &table, int level);
// Every code, in code order.
QStringList generatedCodes(const QString &path, const QString &table);

} // namespace vorn::bench
