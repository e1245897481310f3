#pragma once

#include "browse/classifier.h"
#include "search/instantsearch.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>

struct sqlite3;

namespace vorn {

// The searching side of the search field: one connection of its own, read-only, that lives on the thread
// that searches. It reads the classifier's own full-text index, the index of the cache file with the
// classifier attached, or, with no index yet, the names by substring as the older searches do.
class QuickSearchEngine
{
public:
    struct Source
    {
        QString database; // the classifier's SQLite file
        QString table;
        // Where the index is: the database itself, a cache file, or nowhere yet.
        enum class Index { InDatabase, CacheFile, None } index = Index::None;
        QString cacheFile;
        int maxLevel = 0;
    };

    struct Row
    {
        QString code;
        QString name;
        int level = 0;
        // The parents' codes from the top level down to the code's own parent.
        QStringList path;
    };

    struct Answer
    {
        QList<Row> rows;
        qint64 total = 0;
        // Stopped for a newer query: nothing to show, and nothing failed.
        bool superseded = false;
    };

    QuickSearchEngine();
    ~QuickSearchEngine();

    // Opens the connection for `source`; throws DatabaseError.
    void open(const Source &source);
    void close();
    bool isOpen() const { return m_classifier != nullptr; }
    bool usesIndex() const { return m_search != nullptr; }

    // The best `query.limit` matches with their paths, and how many there are. Throws DatabaseError.
    // `generation` numbers the query among the keystrokes: interruptOlderThan() stops it once a newer one
    // has come.
    Answer run(const InstantSearch::Query &query, quint64 generation = 0);
    // From any thread: stops the running query when it is older than `generation`, so that the newest
    // one does not wait for it. Does nothing between queries, and never touches a closed connection.
    void interruptOlderThan(quint64 generation);
    // The connection, for tests that watch a query run.
    const Database &database() const { return m_db; }
    // Every match, best first. Throws DatabaseError.
    QStringList allCodes(const InstantSearch::Query &query);

private:
    Answer runQuery(const InstantSearch::Query &query);
    // Without an index: the names (and notes) that contain the typed text, in code order.
    QStringList substringMatches(const InstantSearch::Query &query, QList<Row> *best, int limit);
    QStringList pathOf(const QString &code) const;

    Database m_db;
    std::unique_ptr<Classifier> m_classifier;
    std::unique_ptr<InstantSearch> m_search;
    int m_maxLevel = 0;

    // The connection and the generation of the query running on it, set only while run() runs.
    std::mutex m_runningMutex;
    sqlite3 *m_running = nullptr;
    quint64 m_runningGeneration = 0;
    bool m_interrupted = false;
};

} // namespace vorn
