#include "browse/classifier.h"

namespace vorn {

Classifier::Classifier(Database &db, const QString &table)
    : m_db(db), m_table(table), m_sqlTable(Database::quoteIdentifier(table))
{
}

int Classifier::readMaxLevel() const
{
    return m_db.scalar(QStringLiteral("SELECT max(NUM_UR) FROM ") + m_sqlTable).toInt();
}

RowSet Classifier::topLevel() const
{
    return m_db.query(QStringLiteral("SELECT * FROM ") + m_sqlTable +
                      QStringLiteral(" WHERE NUM_UR = 1\n ORDER BY K_O_D"));
}

// "IS" rather than "=": it matches a null REL_KOD too and still uses the index.
RowSet Classifier::children(const QVariant &parent) const
{
    return m_db.query(QStringLiteral("SELECT * FROM ") + m_sqlTable +
                          QStringLiteral(" WHERE REL_KOD IS ?\n ORDER BY K_O_D"),
                      {parent});
}

QVariant Classifier::parentOf(const QString &code) const
{
    return m_db.scalar(
        QStringLiteral("SELECT REL_KOD FROM ") + m_sqlTable + QStringLiteral(" WHERE K_O_D = ?"), {code});
}

RowSet Classifier::childrenWith(const QVariant &parent, const CodeSet &extra) const
{
    if (extra.isEmpty())
        return children(parent);
    // Two indexed lookups joined, instead of an OR that could scan the table.
    return m_db.query(
        QStringLiteral("SELECT * FROM ") + m_sqlTable +
            QStringLiteral(" WHERE K_O_D IN (\n SELECT K_O_D FROM ") + m_sqlTable +
            QStringLiteral(" WHERE REL_KOD IS ?\n UNION SELECT value FROM json_each(?))\n ORDER BY K_O_D"),
        {parent, Database::jsonArray(extra.codes())});
}

RowSet Classifier::rowsOf(const CodeSet &selected, const CodeSet &unselected) const
{
    if (selected.isEmpty() && unselected.isEmpty())
        return topLevel();
    QStringList codes = selected.codes();
    codes += unselected.codes();
    return m_db.query(QStringLiteral("SELECT * FROM ") + m_sqlTable + QStringLiteral(" WHERE\n ") +
                          inCodeSet(QStringLiteral("K_O_D")) + QStringLiteral("\n ORDER BY K_O_D"),
                      {Database::jsonArray(codes)});
}

} // namespace vorn
