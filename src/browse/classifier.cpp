#include "browse/classifier.h"

#include "data/databaseerror.h"

#include <QHash>

#include <memory>

namespace vorn {

const QString Classifier::kBrokenHierarchy =
    QStringLiteral("Операция не выполнена: в классификаторе нарушена иерархия кодов");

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

namespace {

// Works out RowData::codeHashes one row after the other, and gives up at the first code that is not a
// text or not past the code before it.
class OrderedCodeHashes
{
public:
    void add(const QVector<QVariant> &row)
    {
        if (!m_ordered)
            return;
        const QString *code = Classifier::codeTextOf(row);
        if (!code || (!m_hashes.empty() && !codeOrderLess(m_previous, *code))) {
            m_ordered = false;
            m_hashes = {};
            return;
        }
        m_hashes.push_back(CodeSet::hashOf(*code));
        m_previous = *code; // the row that holds the text outlives this pass
    }
    void giveTo(RowData &rows)
    {
        if (m_ordered && m_hashes.size() == rows.rows.size())
            rows.codeHashes = std::move(m_hashes);
    }

private:
    std::vector<quint32> m_hashes;
    QStringView m_previous;
    bool m_ordered = true;
};

} // namespace

RowSet Classifier::codeRows(const QString &sql, const QVariantList &params) const
{
    // Each code is hashed as its row is read, while the text is still in the nearest caches: a pass
    // after the reading would wait for memory twice a row.
    OrderedCodeHashes hashes;
    std::shared_ptr<RowData> rows =
        m_db.queryRows(sql, params, [&hashes](const QVector<QVariant> &row) { hashes.add(row); });
    hashes.giveTo(*rows);
    return RowSet(std::move(rows));
}

RowSet Classifier::topLevel() const
{
    return codeRows(QStringLiteral("SELECT * FROM ") + m_sqlTable +
                    QStringLiteral(" WHERE NUM_UR = 1\n ORDER BY K_O_D"));
}

// "IS" rather than "=": it matches a null REL_KOD too and still uses the index.
RowSet Classifier::children(const QVariant &parent) const
{
    return codeRows(QStringLiteral("SELECT * FROM ") + m_sqlTable +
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
    return codeRows(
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
    return codeRows(QStringLiteral("SELECT * FROM ") + m_sqlTable + QStringLiteral(" WHERE\n ") +
                        inCodeSet(QStringLiteral("K_O_D")) + QStringLiteral("\n ORDER BY K_O_D"),
                    {Database::jsonArray(codes)});
}

void Classifier::hashOrderedCodes(RowData &rows)
{
    OrderedCodeHashes hashes;
    const size_t n = rows.rows.size();
    for (size_t r = 0; r < n; ++r) {
        // The rows lie all over memory: the ones further on are fetched meanwhile.
        if (r + 8 < n)
            __builtin_prefetch(rows.rows[r + 8].constData() + kCodeColumn);
        if (r + 4 < n)
            if (const QString *code = codeTextOf(rows.rows[r + 4]))
                __builtin_prefetch(code->constData());
        hashes.add(rows.rows[r]);
    }
    hashes.giveTo(rows);
}

RowSet Classifier::rowsInOrder(const QStringList &codes) const
{
    const RowSet found = m_db.query(QStringLiteral("SELECT * FROM ") + m_sqlTable +
                                        QStringLiteral(" WHERE ") + inCodeSet(QStringLiteral("K_O_D")),
                                    {Database::jsonArray(codes)});
    const RowData &rows = *found.data();
    QHash<QString, qsizetype> at;
    at.reserve(qsizetype(rows.rows.size()));
    for (size_t r = 0; r < rows.rows.size(); ++r)
        at.insert(rows.rows[r].at(kCodeColumn).toString(), qsizetype(r));
    auto data = std::make_shared<RowData>();
    data->columns = rows.columns;
    data->rows.reserve(size_t(codes.size()));
    for (const QString &code : codes) {
        const auto it = at.constFind(code);
        if (it == at.cend())
            throw DatabaseError(QStringLiteral("Кода %1 нет в классификаторе %2").arg(code, m_table));
        data->rows.push_back(rows.rows[size_t(*it)]);
    }
    hashOrderedCodes(*data);
    return RowSet(std::move(data));
}

QString Classifier::subtreeSql(const QString &where) const
{
    // A step down finds the children of the codes of the step before through the REL_KOD index. A sound
    // hierarchy ends within maxLevel - 1 steps from any code; the walk stops after maxLevel, so that a
    // cycle of parent links ends too, and the rows that deep tell of it. They are read whatever `where`
    // says, so that a search finds the damage even when nothing matches.
    QString sql = QStringLiteral("WITH RECURSIVE walk(walk_code, walk_depth) AS (\n SELECT K_O_D, 0 FROM ") +
                  m_sqlTable +
                  QStringLiteral(" WHERE K_O_D = ?\n UNION ALL\n SELECT c.K_O_D, w.walk_depth + 1 FROM walk w"
                                 " JOIN ") +
                  m_sqlTable +
                  QStringLiteral(" c ON c.REL_KOD = w.walk_code\n WHERE w.walk_depth < ?)\n"
                                 "SELECT t.*, w.walk_depth FROM walk w JOIN ") +
                  m_sqlTable + QStringLiteral(" t ON t.K_O_D = w.walk_code");
    if (!where.isEmpty())
        sql += QStringLiteral("\n WHERE w.walk_depth >= ? OR (") + where + QLatin1Char(')');
    return sql + QStringLiteral("\n ORDER BY w.walk_depth > 0, t.K_O_D");
}

Result<RowSet> Classifier::subtree(const QString &code, int maxLevel, const QString &where,
                                   const QVariantList &params) const
{
    QVariantList values{code, maxLevel};
    if (!where.isEmpty())
        values << maxLevel << params;
    const RowSet walked = m_db.query(subtreeSql(where), values);

    // The rows without the depth, which only the check below reads.
    const RowData &in = *walked.data();
    const qsizetype depthColumn = in.columns.size() - 1;
    auto out = std::make_shared<RowData>();
    out->columns = in.columns.mid(0, depthColumn);
    out->rows.reserve(in.rows.size());
    for (const QVector<QVariant> &row : in.rows) {
        if (row.at(depthColumn).toInt() >= maxLevel)
            return Result<RowSet>::failure(kBrokenHierarchy);
        out->rows.emplace_back(row.constBegin(), row.constEnd() - 1);
    }
    hashOrderedCodes(*out);
    return Result<RowSet>::success(RowSet(std::move(out)));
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
