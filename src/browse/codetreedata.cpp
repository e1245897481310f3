/*
 * Reads the code tree one level at a time. topLevel and childrenOf each give nodes a condition on
 * the parent row p with one bound value, and nodes runs a single statement that returns each
 * matching code in code order, with a flag telling whether it has children. codeRow reads one
 * whole classifier row on its own.
 */
#include "browse/codetreedata.h"

#include "browse/classifier.h"

namespace vorn {

QVector<CodeTreeNode> CodeTreeData::nodes(const QString &where, const QVariant &value) const
{
    // The where text must hold exactly one placeholder, after the CASE: m_maxLevel binds the
    // CASE's ?, and value binds the condition's.
    const QString &t = m_classifier.sqlTable();
    // CASE looks no further on the last level; EXISTS stops at the first child through the REL_KOD index.
    const RowSet rows = m_classifier.database().query(
        QStringLiteral("SELECT p.K_O_D, CASE WHEN p.NUM_UR >= ? THEN 0\n"
                       " ELSE EXISTS (SELECT 1 FROM ") +
            t + QStringLiteral(" c WHERE c.REL_KOD = p.K_O_D) END\n FROM ") + t +
            QStringLiteral(" p WHERE ") + where + QStringLiteral("\n ORDER BY p.K_O_D"),
        {m_maxLevel, value});
    QVector<CodeTreeNode> result;
    const int n = rows.recordCount();
    result.reserve(n);
    for (int r = 0; r < n; ++r)
        result.append({rows.valueAt(r, 0).toString(), rows.valueAt(r, 1).toInt() != 0});
    return result;
}

QVector<CodeTreeNode> CodeTreeData::topLevel() const
{
    return nodes(QStringLiteral("p.NUM_UR = ?"), 1);
}

QVector<CodeTreeNode> CodeTreeData::childrenOf(const QString &code) const
{
    return nodes(QStringLiteral("p.REL_KOD = ?"), code);
}

RowSet CodeTreeData::codeRow(const QString &code) const
{
    return m_classifier.database().query(QStringLiteral("SELECT * FROM ") + m_classifier.sqlTable() +
                                             QStringLiteral(" WHERE K_O_D = ?"),
                                         {code});
}

} // namespace vorn
