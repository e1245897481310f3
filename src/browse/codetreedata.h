#pragma once

#include "data/rowset.h"

#include <QString>
#include <QVector>

namespace vorn {

class Classifier;

// One node of the code tree: a code, and whether codes lie below it (the tree then offers to expand it).
struct CodeTreeNode
{
    QString code;
    bool hasChildren = false;
};

// What the code tree shows, read from the classifier one level at a time: the level-1 codes, or the
// children of one code, each in code order and each with the answer to "are there codes below?". The
// answers come from the same statement as the codes (one grouped statement, not one per node); codes on
// the last level are answered "no" without a look.
class CodeTreeData
{
public:
    CodeTreeData(const Classifier &classifier, int maxLevel) : m_classifier(classifier), m_maxLevel(maxLevel)
    {
    }

    QVector<CodeTreeNode> topLevel() const;
    QVector<CodeTreeNode> childrenOf(const QString &code) const;
    // The classifier row of one code, as the working list shows it.
    RowSet codeRow(const QString &code) const;

private:
    QVector<CodeTreeNode> nodes(const QString &where, const QVariant &value) const;

    const Classifier &m_classifier;
    int m_maxLevel;
};

} // namespace vorn
