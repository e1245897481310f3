#include "search/quicksearchengine.h"

#include "data/stemtokenizer.h"
#include "search/likepattern.h"

#include <QFileInfo>

#include <sqlite3.h>

#include <limits>
#include <utility>

namespace vorn {

QuickSearchEngine::QuickSearchEngine() = default;
QuickSearchEngine::~QuickSearchEngine() = default;

void QuickSearchEngine::open(const Source &source)
{
    close();
    m_maxLevel = source.maxLevel;
    const QString indexTable = Database::quoteIdentifier(fullTextTable(source.table));
    if (source.index == Source::Index::CacheFile) {
        // The cache file holds the index only; the classifier's table is read from the database attached
        // to the same read-only connection, which leaves it read-only too.
        m_db.open(source.cacheFile, Database::Mode::ReadOnly);
        m_db.exec(QStringLiteral("ATTACH DATABASE ? AS classifier"),
                  {QFileInfo(source.database).absoluteFilePath()});
    } else {
        m_db.open(source.database, Database::Mode::ReadOnly);
    }
    m_classifier = std::make_unique<Classifier>(m_db, source.table);
    if (source.index != Source::Index::None) {
        // An index the version before wrote into the database has no spans: it is searched with the walk.
        const InstantSearch::Spans spans = m_db.tableExists(fullTextSpanTable(source.table))
                                               ? InstantSearch::Spans::Kept
                                               : InstantSearch::Spans::Missing;
        m_search = std::make_unique<InstantSearch>(*m_classifier, indexTable, m_maxLevel, spans);
    }
}

void QuickSearchEngine::close()
{
    {
        const std::lock_guard lock(m_runningMutex);
        m_running = nullptr;
        m_runningGeneration = 0;
    }
    m_search.reset();
    m_classifier.reset();
    m_db.close();
}

void QuickSearchEngine::interruptOlderThan(quint64 generation)
{
    const std::lock_guard lock(m_runningMutex);
    // Only while run() holds the connection open: a query that has ended is not stopped, and the
    // engine clears any stop that comes between queries when the next statement starts.
    if (m_running && m_runningGeneration != 0 && m_runningGeneration < generation) {
        m_interrupted = true;
        sqlite3_interrupt(m_running);
    }
}

QuickSearchEngine::Answer QuickSearchEngine::run(const InstantSearch::Query &query, quint64 generation)
{
    Answer answer;
    if (!m_classifier)
        return answer;
    {
        const std::lock_guard lock(m_runningMutex);
        m_running = m_db.handle();
        m_runningGeneration = generation;
        m_interrupted = false;
    }
    const auto stopped = [this]() {
        const std::lock_guard lock(m_runningMutex);
        m_running = nullptr;
        m_runningGeneration = 0;
        return std::exchange(m_interrupted, false);
    };
    try {
        answer = runQuery(query);
    } catch (const DatabaseError &) {
        if (!stopped())
            throw;
        answer = {};
        answer.superseded = true;
        return answer;
    }
    // A stop that came after the last statement finished cannot have cut the answer short.
    (void)stopped();
    return answer;
}

QuickSearchEngine::Answer QuickSearchEngine::runQuery(const InstantSearch::Query &query)
{
    Answer answer;
    if (m_search) {
        const InstantSearch::Results found = m_search->run(query);
        answer.total = found.total;
        for (const InstantSearch::Hit &hit : found.best)
            answer.rows << Row{hit.code, hit.name, hit.level, {}};
    } else {
        answer.total = substringMatches(query, &answer.rows, query.limit).size();
    }
    for (Row &row : answer.rows)
        row.path = pathOf(row.code);
    return answer;
}

QStringList QuickSearchEngine::allCodes(const InstantSearch::Query &query)
{
    if (!m_classifier)
        return {};
    if (!m_search)
        return substringMatches(query, nullptr, 0);
    InstantSearch::Query all = query;
    all.limit = std::numeric_limits<int>::max();
    QStringList codes;
    for (const InstantSearch::Hit &hit : m_search->run(all).best)
        codes << hit.code;
    return codes;
}

QStringList QuickSearchEngine::substringMatches(const InstantSearch::Query &query, QList<Row> *best,
                                                int limit)
{
    const QString text = query.text.trimmed();
    if (text.isEmpty())
        return {};
    // A pasted page is longer than every name and note: nothing can contain it.
    const Classifier::Longest &longest = m_classifier->longest();
    const qsizetype length = Classifier::characterCount(text);
    if (length > longest.name && (!query.inNotes || length > longest.note))
        return {};
    QString where = QStringLiteral("(INTERPRET LIKE ?") + likeEscapeClause();
    QVariantList params{likeContains(text)};
    if (query.inNotes) {
        where += QStringLiteral(" OR PRIM LIKE ?") + likeEscapeClause();
        params << likeContains(text);
    }
    where += u')';
    RowSet rows;
    if (query.below) {
        Result<RowSet> below = m_classifier->subtree(*query.below, m_maxLevel, where, params);
        if (!below.ok())
            throw DatabaseError(below.error());
        rows = below.value();
    } else {
        rows = m_classifier->database().query(
            QStringLiteral("SELECT K_O_D, INTERPRET, REL_KOD, NUM_UR FROM ") + m_classifier->sqlTable() +
                QStringLiteral(" WHERE ") + where + QStringLiteral(" ORDER BY K_O_D"),
            params);
    }
    QStringList codes;
    for (int r = 0; r < rows.recordCount(); ++r) {
        const QString code = rows.valueAt(r, Classifier::kCodeColumn).toString();
        // The scope is the codes below, not the code itself.
        if (query.below && code == *query.below)
            continue;
        if (best && best->size() < limit)
            *best << Row{code,
                         rows.valueAt(r, Classifier::kNameColumn).toString(),
                         rows.valueAt(r, Classifier::kLevelColumn).toInt(),
                         {}};
        codes << code;
    }
    return codes;
}

QStringList QuickSearchEngine::pathOf(const QString &code) const
{
    // Up the parent links, as the walk below a code goes down them: codes need not begin with their
    // parent's code. The depth bound stops at a cycle.
    const RowSet rows = m_db.query(
        QStringLiteral("WITH RECURSIVE up(code, depth) AS (SELECT REL_KOD, 1 FROM ") +
            m_classifier->sqlTable() +
            QStringLiteral(" WHERE K_O_D = ? UNION ALL SELECT t.REL_KOD, up.depth + 1 FROM ") +
            m_classifier->sqlTable() +
            QStringLiteral(" t JOIN up ON t.K_O_D = up.code WHERE up.depth < ?) "
                           "SELECT code FROM up WHERE code IS NOT NULL AND code <> '' ORDER BY depth DESC"),
        {code, m_maxLevel});
    QStringList path;
    for (int r = 0; r < rows.recordCount(); ++r)
        path << rows.valueAt(r, 0).toString();
    return path;
}

} // namespace vorn
