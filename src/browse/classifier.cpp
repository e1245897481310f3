#include "browse/classifier.h"

namespace vorn {

Classifier::Classifier(Database &db, const QString &table)
    : m_db(db), m_table(table), m_sqlTable(Database::quoteIdentifier(table))
{
}

Status Classifier::checkColumns() const
{
    static const QStringList expected{QStringLiteral("K_O_D"), QStringLiteral("INTERPRET"),
                                      QStringLiteral("REL_KOD"), QStringLiteral("NUM_UR"),
                                      QStringLiteral("PRIM")};
    const RowSet info =
        m_db.query(QStringLiteral("SELECT name FROM pragma_table_info(?) ORDER BY cid"), {m_table});
    QStringList columns;
    for (int r = 0; r < info.recordCount(); ++r)
        columns << info.valueAt(r, 0).toString().toUpper();
    for (qsizetype i = 0; i < expected.size(); ++i) {
        const qsizetype at = columns.indexOf(expected.at(i));
        if (at < 0)
            return Status::failure(
                QStringLiteral("В таблице %1 нет столбца %2").arg(m_table, expected.at(i)));
        // The readers take the code, the parent and the note by their place.
        if (at != i)
            return Status::failure(QStringLiteral("В таблице %1 столбец %2 стоит %3-м, а должен стоять %4-м")
                                       .arg(m_table, expected.at(i))
                                       .arg(at + 1)
                                       .arg(i + 1));
    }
    return Status::success();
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

const Classifier::Longest &Classifier::longest() const
{
    if (!m_longest) {
        const RowSet row = m_db.query(QStringLiteral("SELECT max(length(K_O_D)), max(length(INTERPRET)), "
                                                     "max(length(PRIM)) FROM ") +
                                      m_sqlTable);
        m_longest = Longest{row.valueAt(0, 0).toLongLong(), row.valueAt(0, 1).toLongLong(),
                            row.valueAt(0, 2).toLongLong()};
    }
    return *m_longest;
}

qsizetype Classifier::characterCount(const QString &text)
{
    qsizetype count = 0;
    for (const QChar c : text)
        count += c.isLowSurrogate() ? 0 : 1;
    return count;
}

} // namespace vorn
