#pragma once

#include "search/quicksearchengine.h"
#include "search/quicksearchmodel.h"
#include "worklist/operation.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QThread>

#include <atomic>
#include <memory>

namespace vorn {

class Navigator;
class Workspace;

// The logic of the search field above the code list. Each change of the text or the options runs a query
// on a thread of its own, so typing never waits for the database; a newer query supersedes an older one,
// whose results are dropped. The results come back to the model on the thread that owns this object.
// Builds the cached full-text index in the background when the classifier has none, and searches names
// by substring until it is there. Window-free.
class QuickSearch : public QObject
{
    Q_OBJECT
public:
    enum class IndexState { Indexed, Building, Substring };

    QuickSearch(Workspace &ws, Navigator &navigator, QObject *parent = nullptr);
    ~QuickSearch() override;

    QuickSearchModel *model() { return &m_model; }

    // The classifier of the workspace was opened: finds its index, or starts building the cached one.
    void classifierOpened();
    IndexState indexState() const { return m_indexState; }

    void setText(const QString &text);
    void setInNotes(bool on);
    void setBelowCurrent(bool on);
    const QString &text() const { return m_text; }
    bool inNotes() const { return m_inNotes; }
    bool belowCurrent() const { return m_belowCurrent; }
    // Runs the query again, as when the current code changed and the scope is below it.
    void refresh();

    // The results shown belong to the text and options as they are now.
    bool isCurrent() const { return m_shownGeneration == m_generation->load(); }
    qint64 total() const { return m_total; }
    // "Найдено: N", with the share shown and the index being built, or empty before anything was typed.
    QString statusText() const;

    static constexpr int kShown = 50;
    static const QString kBuilding;

    // Enter: the level of the code of result `row` with the marked codes, the code current.
    [[nodiscard]] bool goTo(int row);
    // Insert: the code added to the working list, marked, as "Найти код" adds one (with its undo snapshot).
    [[nodiscard]] bool addMarked(int row);
    // "Все найденные": every match, not only those shown, combined with the working list.
    void combineAll(TOperation::Combine combine);

signals:
    void resultsChanged();
    void indexStateChanged();

private:
    InstantSearch::Query query() const;
    void requery();
    void openEngine(const QuickSearchEngine::Source &source);
    void startBuild(const QuickSearchEngine::Source &source);
    void buildFinished(quint64 build, const QuickSearchEngine::Source &source, const Status &status);
    void setIndexState(IndexState state);
    void endBuildFeedback();

    Workspace &m_ws;
    Navigator &m_navigator;
    QuickSearchModel m_model;
    QString m_text;
    bool m_inNotes = false;
    bool m_belowCurrent = false;
    qint64 m_total = 0;
    IndexState m_indexState = IndexState::Substring;

    // The searching thread, its engine (touched only there) and the number of the newest query.
    QThread m_thread;
    QObject *m_context = nullptr;
    std::shared_ptr<QuickSearchEngine> m_engine;
    std::shared_ptr<std::atomic<quint64>> m_generation;
    quint64 m_shownGeneration = 0;

    // Index builds still running, an older one among them after a classifier switch; waited for at the end.
    QList<QPointer<QThread>> m_builders;
    quint64 m_build = 0;
    bool m_buildFeedback = false;
    // Databases whose index could not be built: the user has been told, and is not told again.
    QSet<QString> m_buildFailed;
};

} // namespace vorn
