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

// A table beside the index, named by the index's quoted name and a suffix: `s."T_FTS"` gives `s."T_FTS_X"`.
QString besideIndex(const QString &index, const QString &suffix)
{
    if (index.endsWith(u'"'))
        return index.chopped(1) + suffix + u'"';
    return index + suffix;
}

// Placeholders written as the SQL text grows, so that the values stay in the order of their marks.
struct Sql
{
    QString text;
    QVariantList params;

    Sql &operator<<(const QString &part)
    {
        text += part;
        return *this;
    }
    Sql &bind(const QVariant &value)
    {
        text += u'?';
        params << value;
        return *this;
    }
};

} // namespace

InstantSearch::InstantSearch(const Classifier &classifier, QString indexTable, int maxLevel, Spans spans)
    : m_classifier(classifier), m_index(std::move(indexTable)), m_maxLevel(maxLevel), m_spans(spans)
{
}

QString InstantSearch::wordsExpression(const QString &text)
{
    // Each word goes to the full-text query as it was typed, for the index's tokenizer to reduce there:
    // a stem reduced once more may lose letters ("резинов" gives "резин") and miss the index's form.
    thread_local WordStemmer stemmer;
    const QByteArray utf8 = text.toUtf8();
    QStringList words;
    (void)stemmer.tokenize(utf8.constData(), int(utf8.size()), [&](const char *, int, int start, int end) {
        words << QString::fromUtf8(utf8.constData() + start, end - start);
        return words.size() > kMaxWords ? 1 : 0;
    }); // Stopped on purpose once there are more words than are taken.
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
    const int limit = std::max(query.limit, 1);
    const QString keys = besideIndex(m_index, QStringLiteral("_KEYS"));

    // Codes by their keys, through the key table's B-tree: every key that begins with the typed one.
    const QString keyEnd = key + QString::fromUcs4(U"\U0010FFFF");
    QString inScope;
    const auto keyRange = [&](Sql &sql) {
        sql << QStringLiteral("KEY >= ");
        sql.bind(key) << QStringLiteral(" AND KEY < ");
        sql.bind(keyEnd) << inScope;
    };
    // Rows found by words: each word in the name, or with notes each word in the name or in the note.
    QString match;
    if (!words.isEmpty()) {
        if (query.inNotes) {
            QStringList each;
            for (const QString &term : words.split(QStringLiteral(" AND ")))
                each << QStringLiteral("{INTERPRET PRIM} : ") + term;
            match = each.join(QStringLiteral(" AND "));
        } else {
            match = QStringLiteral("INTERPRET : (") + words + u')';
        }
    }
    QString wordScope;
    const auto wordRows = [&](Sql &sql) {
        sql << m_index << QStringLiteral(" WHERE ") << m_index << QStringLiteral(" MATCH ");
        sql.bind(match) << wordScope;
    };

    // Below a code whose descendants are the span of rows the index keeps for it, the search reads that
    // span and walks nothing; below a code without descendants there is nothing to search.
    std::optional<std::pair<qint64, qint64>> kept;
    if (query.below && m_spans == Spans::Kept) {
        const Scope scope = keptScope(*query.below);
        if (scope.empty)
            return {};
        kept = scope.rows;
    }

    Sql sql;
    sql << QStringLiteral("WITH RECURSIVE ");
    if (kept) {
        sql << QStringLiteral("span(lo, hi) AS MATERIALIZED (SELECT ");
        sql.bind(kept->first) << QStringLiteral(", ");
        sql.bind(kept->second) << QStringLiteral("),\n");
        inScope = QStringLiteral(" AND ID BETWEEN (SELECT lo FROM span) AND (SELECT hi FROM span)");
        wordScope = QStringLiteral(" AND rowid BETWEEN (SELECT lo FROM span) AND (SELECT hi FROM span)");
    } else if (query.below) {
        // The walk by parent links, as the classifier walks below a code: codes need not begin with their
        // parent's code, and a cycle ends at the deepest level. It walks the index's row numbers, so that
        // the codes it finds need no looking up. Their span lets the full-text search skip what lies
        // outside, and when the span holds nothing else, no row is looked up in the scope either.
        sql << QStringLiteral("walk(id, depth) AS (SELECT ID, 0 FROM ")
            << besideIndex(m_index, QStringLiteral("_CODES")) << QStringLiteral(" WHERE K_O_D = ");
        sql.bind(*query.below) << QStringLiteral(" UNION ALL SELECT c.ID, w.depth + 1 FROM walk w JOIN ")
                               << besideIndex(m_index, QStringLiteral("_TREE"))
                               << QStringLiteral(" c ON c.PARENT = w.id WHERE w.depth < ");
        sql.bind(m_maxLevel)
            << QStringLiteral(
                   "),\nscope(id, depth) AS MATERIALIZED (SELECT id, depth FROM walk WHERE depth > 0),\n"
                   "reach(lo, hi, n, rows, deepest) AS MATERIALIZED (SELECT min(id), max(id), count(*), "
                   "max(id) / %1 - min(id) / %1 + 1, max(depth) FROM scope),\n")
                   .arg(kFullTextWordMask + 1);
        // The walk reaches a row twice only through a row with two parent links (the children of a code
        // listed twice have them too) or round a cycle, which runs to the deepest level: without them its
        // rows are all different, and they need not be counted apart.
        sql << QStringLiteral("span(lo, hi, whole) AS MATERIALIZED (SELECT lo, hi, CASE WHEN n < rows THEN 0 "
                              "WHEN n = rows AND deepest < ");
        sql.bind(m_maxLevel) << QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM ")
                             << besideIndex(m_index, QStringLiteral("_SHARED"))
                             << QStringLiteral(
                                    " WHERE ID BETWEEN lo AND hi) THEN 1 ELSE (SELECT count(DISTINCT "
                                    "id) FROM scope) = rows END FROM reach),\n");
        inScope = QStringLiteral(" AND ID IN (SELECT id FROM scope)");
        wordScope = QStringLiteral(" AND rowid BETWEEN (SELECT lo FROM span) AND (SELECT hi FROM span) AND "
                                   "((SELECT whole FROM span) OR +rowid IN (SELECT id FROM scope))");
    }
    // How many codes and rows by words there are, and the best of each; rows by words are ranked only
    // while the codes leave room for them, and never a row already found by its code.
    if (!key.isEmpty()) {
        sql << QStringLiteral("pc(n) AS MATERIALIZED (SELECT count(*) FROM ") << keys
            << QStringLiteral(" WHERE ");
        keyRange(sql);
        // The exact code, then the first codes that begin with the key; a code has one key of them at most.
        sql << QStringLiteral("),\np(id, rank) AS MATERIALIZED (SELECT ID, 0 FROM ") << keys
            << QStringLiteral(" WHERE KEY = ");
        sql.bind(key) << inScope
                      << QStringLiteral(" UNION ALL SELECT * FROM (SELECT ID, %1 FROM ").arg(kKindStep)
                      << keys << QStringLiteral(" WHERE KEY > ");
        sql.bind(key) << QStringLiteral(" AND KEY < ");
        sql.bind(keyEnd) << inScope << QStringLiteral(" ORDER BY ID LIMIT ");
        sql.bind(limit) << QStringLiteral(")),\n");
    } else {
        sql << QStringLiteral("pc(n) AS (SELECT 0),\np(id, rank) AS (SELECT NULL, NULL WHERE 0),\n");
    }
    if (!match.isEmpty()) {
        sql << QStringLiteral("wc(n) AS MATERIALIZED (SELECT count(*) FROM ");
        wordRows(sql);
        sql << QStringLiteral(
                   "),\nw(id, rank) AS MATERIALIZED (SELECT rowid, ifnull(%1 + vorn_name_rank(%2, %3), "
                   "%4) FROM ")
                   .arg(2 * kKindStep)
                   .arg(m_index)
                   .arg(kFullTextNameColumn)
                   .arg(3 * kKindStep);
        wordRows(sql);
        sql << QStringLiteral(" AND (SELECT n FROM pc) < ");
        sql.bind(limit) << QStringLiteral(" AND rowid NOT IN (SELECT id FROM p) ORDER BY 2, 1 LIMIT ");
        sql.bind(limit) << QStringLiteral("),\n");
    } else {
        sql << QStringLiteral("wc(n) AS (SELECT 0),\nw(id, rank) AS (SELECT NULL, NULL WHERE 0),\n");
    }
    if (!key.isEmpty() && !match.isEmpty()) {
        // Rows found both ways are counted once: the smaller side is looked up in the larger.
        sql << QStringLiteral("both(n) AS (SELECT CASE WHEN (SELECT n FROM pc) = 0 OR (SELECT n FROM wc) = 0 "
                              "THEN 0 WHEN (SELECT n FROM pc) <= (SELECT n FROM wc) THEN (SELECT count(*) "
                              "FROM ");
        wordRows(sql);
        sql << QStringLiteral(" AND +rowid IN (SELECT ID FROM ") << keys << QStringLiteral(" WHERE ");
        keyRange(sql);
        sql << QStringLiteral(")) ELSE (SELECT count(*) FROM ") << keys << QStringLiteral(" WHERE ");
        keyRange(sql);
        sql << QStringLiteral(" AND ID IN (SELECT rowid FROM ");
        wordRows(sql);
        sql << QStringLiteral(")) END),\n");
    } else {
        sql << QStringLiteral("both(n) AS (SELECT 0),\n");
    }
    // The index numbers its rows in code order: rows are ranked and told apart by that number, without
    // reading a code, and only the best are looked up.
    sql << QStringLiteral(
        "best(id, rank) AS (SELECT * FROM p UNION ALL SELECT * FROM w ORDER BY 2, 1 LIMIT ");
    sql.bind(limit) << QStringLiteral(")\nSELECT f.K_O_D, b.rank, (SELECT n FROM pc) + (SELECT n FROM wc) - "
                                      "(SELECT n FROM both), t.INTERPRET, t.NUM_UR FROM best b JOIN ")
                    << m_index << QStringLiteral(" f ON f.rowid = b.id JOIN ") << m_classifier.sqlTable()
                    << QStringLiteral(" t ON t.K_O_D = f.K_O_D ORDER BY b.rank, b.id");
    return {sql.text, sql.params};
}

InstantSearch::Scope InstantSearch::keptScope(const QString &below) const
{
    const QString codes = besideIndex(m_index, QStringLiteral("_CODES"));
    // The span of a code listed twice is not kept: the rows of either have the children of both. A span
    // reaching the deepest level or beyond is left to the walk, which stops there.
    const RowSet rows = m_classifier.database().query(
        QStringLiteral("SELECT s.LO, s.HI FROM ") + codes + QStringLiteral(" c JOIN ") +
            besideIndex(m_index, QStringLiteral("_SPANS")) +
            QStringLiteral(" s ON s.ID = c.ID WHERE c.K_O_D = ? AND s.DEEPEST < ? AND NOT EXISTS (SELECT 1 "
                           "FROM ") +
            codes +
            QStringLiteral(
                " d WHERE d.K_O_D = c.K_O_D AND d.ID <> c.ID) UNION ALL SELECT NULL, NULL WHERE NOT "
                "EXISTS (SELECT 1 FROM ") +
            codes + QStringLiteral(" c JOIN ") + besideIndex(m_index, QStringLiteral("_TREE")) +
            QStringLiteral(" t ON t.PARENT = c.ID WHERE c.K_O_D = ?)"),
        {below, m_maxLevel, below});
    Scope scope;
    if (rows.recordCount() == 0)
        return scope;
    if (rows.valueAt(0, 0).isNull()) {
        scope.empty = true;
        return scope;
    }
    scope.rows = std::make_pair(rows.valueAt(0, 0).toLongLong(), rows.valueAt(0, 1).toLongLong());
    return scope;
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
