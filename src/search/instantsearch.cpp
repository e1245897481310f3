#include "search/instantsearch.h"

#include "data/stemtokenizer.h"

namespace vorn {

namespace {

QString quoted(const QString &token)
{
    QString q = token;
    q.replace(u'"', QStringLiteral("\"\""));
    return u'"' + q + u'"';
}

// Rank keys: the kind of match times this, plus the name's own rank.
constexpr qint64 kKindStep = 1000000000;

} // namespace

InstantSearch::InstantSearch(const Classifier &classifier, QString indexTable, int maxLevel)
    : m_classifier(classifier), m_index(std::move(indexTable)), m_maxLevel(maxLevel)
{
}

QString InstantSearch::wordsExpression(const QString &text)
{
    thread_local WordStemmer stemmer;
    QStringList words = stemmer.tokens(text);
    if (words.isEmpty())
        return {};
    // The last word is still being typed: it matches as the start of a word.
    const bool cut = words.size() > kMaxWords;
    if (cut)
        words = words.mid(0, kMaxWords);
    QStringList terms;
    for (const QString &w : std::as_const(words))
        terms << quoted(w);
    if (!cut)
        terms.last() += u'*';
    return terms.join(QStringLiteral(" AND "));
}

InstantSearch::Statement InstantSearch::statement(const Query &query) const
{
    const QString words = wordsExpression(query.text);
    const QString key = codeKey(query.text);
    if (words.isEmpty() && key.isEmpty())
        return {};

    QVariantList params;
    QString scope;
    QString sql;
    if (query.below) {
        // The walk by parent links: codes need not begin with their parent's code.
        sql = QStringLiteral("WITH scope(code) AS MATERIALIZED (SELECT K_O_D FROM (") +
              m_classifier.subtreeSql() + QStringLiteral(") WHERE walk_depth > 0),\n");
        params << *query.below << m_maxLevel;
        scope = QStringLiteral(" AND K_O_D IN scope");
    } else {
        sql = QStringLiteral("WITH ");
    }
    QStringList branches;
    if (!key.isEmpty()) {
        branches << QStringLiteral("SELECT rowid, CASE WHEN instr(' ' || CODE_KEY || ' ', ?) > 0 THEN 0 ELSE "
                                   "%1 END FROM ")
                            .arg(kKindStep) +
                        m_index + QStringLiteral(" WHERE ") + m_index + QStringLiteral(" MATCH ?") + scope;
        params << QStringLiteral(" %1 ").arg(key)
               << QString(QStringLiteral("CODE_KEY : ") + quoted(key) + u'*');
    }
    if (!words.isEmpty()) {
        branches << QStringLiteral("SELECT rowid, %1 + vorn_name_rank(%2, %3) FROM ")
                            .arg(2 * kKindStep)
                            .arg(m_index)
                            .arg(kFullTextNameColumn) +
                        m_index + QStringLiteral(" WHERE ") + m_index + QStringLiteral(" MATCH ?") + scope;
        params << QString(QStringLiteral("INTERPRET : (") + words + u')');
        if (query.inNotes) {
            // Each word in the name or in the note.
            QStringList each;
            for (const QString &term : words.split(QStringLiteral(" AND ")))
                each << QStringLiteral("{INTERPRET PRIM} : ") + term;
            branches << QStringLiteral("SELECT rowid, %1 FROM ").arg(3 * kKindStep) + m_index +
                            QStringLiteral(" WHERE ") + m_index + QStringLiteral(" MATCH ?") + scope;
            params << each.join(QStringLiteral(" AND "));
        }
    }
    // The index numbers its rows in code order: rows are ranked and told apart by that number, without
    // reading a code, and only the best are looked up.
    sql +=
        QStringLiteral("hits(id, rank) AS (\n ") + branches.join(QStringLiteral("\n UNION ALL\n ")) +
        QStringLiteral("\n),\nranked AS (SELECT id, min(rank) AS rank, count(*) OVER () AS total FROM hits "
                       "GROUP BY id ORDER BY 2, 1 LIMIT ?)\n"
                       "SELECT f.K_O_D, r.rank, r.total, t.INTERPRET, t.NUM_UR FROM ranked r JOIN ") +
        m_index + QStringLiteral(" f ON f.rowid = r.id JOIN ") + m_classifier.sqlTable() +
        QStringLiteral(" t ON t.K_O_D = f.K_O_D ORDER BY r.rank, r.id");
    params << std::max(query.limit, 1);
    return {sql, params};
}

InstantSearch::Results InstantSearch::run(const Query &query) const
{
    Results results;
    const Statement st = statement(query);
    if (st.sql.isEmpty())
        return results;
    const RowSet rows = m_classifier.database().query(st.sql, st.params);
    for (int i = 0; i < rows.recordCount(); ++i) {
        const qint64 rank = rows.valueAt(i, 1).toLongLong();
        Hit hit;
        hit.code = rows.valueAt(i, 0).toString();
        hit.name = rows.valueAt(i, 3).toString();
        hit.level = rows.valueAt(i, 4).toInt();
        hit.match = rank == 0              ? Match::ExactCode
                    : rank < 2 * kKindStep ? Match::CodePrefix
                    : rank < 3 * kKindStep ? Match::Name
                                           : Match::Note;
        results.best << hit;
        results.total = rows.valueAt(i, 2).toLongLong();
    }
    if (query.limit <= 0)
        results.best.clear();
    return results;
}

} // namespace vorn
