/*
 * Drives the search-as-you-type panel: the engine lives on its own thread and is reached only by
 * posting lambdas to m_context, which belongs to that thread. On opening a classifier it picks the
 * index: the database's own full-text tables, a fresh cache file, or none, in which case it builds
 * the cache on a low-priority thread and, once built, opens the engine on the cache file and
 * searches again. Each change of text or option raises a shared generation counter, and only the
 * answer for the latest generation is shown. m_build does the same for builds: progress or an end
 * from an older build is ignored. The commands then go to a found code, mark it, or combine all
 * found codes with the working list.
 */
#include "search/quicksearch.h"

#include "browse/navigator.h"
#include "data/errorlog.h"
#include "data/stemtokenizer.h"
#include "search/fulltextcache.h"
#include "workspace/workspace.h"

#include <algorithm>
#include <limits>

namespace vorn {

namespace {
const QString kSearchFailed = QStringLiteral("Поиск не выполнен: ошибка базы данных");
const QString kEmptyResult = QStringLiteral("Результирующий список пуст.\nБудет восстановлен текущий");
const QString kAllFailed = QStringLiteral(
    "Найденные коды не прочитаны: ошибка базы данных.\nСписок не изменен, подробности записаны "
    "в журнал ошибок.");
} // namespace

const QString QuickSearch::kBuilding = QStringLiteral("Индекс строится…");

QuickSearch::QuickSearch(Workspace &ws, Navigator &navigator, QObject *parent)
    : QObject(parent), m_ws(ws), m_navigator(navigator), m_engine(std::make_shared<QuickSearchEngine>()),
      m_generation(std::make_shared<std::atomic<quint64>>(0))
{
    m_thread.setObjectName(QStringLiteral("QuickSearch"));
    // It has no parent so that it can move to m_thread; every lambda invoked on it then runs
    // there, where the engine opens, searches and closes.
    m_context = new QObject;
    m_context->moveToThread(&m_thread);
    // Deleted on the search thread once its event loop ends, which the destructor's quit() brings
    // about.
    connect(&m_thread, &QThread::finished, m_context, &QObject::deleteLater);
    m_thread.start();
}

QuickSearch::~QuickSearch()
{
    // Raising m_build makes the progress reports still queued by a running build fail their check
    // and do nothing.
    ++m_build;
    for (const QPointer<QThread> &builder : std::as_const(m_builders))
        if (builder) {
            // The destructor blocks until each running build has ended.
            builder->wait();
            // Its end is not seen any more: this object no longer takes it.
            delete builder.data();
        }
    // The connection is closed on the thread that opened it.
    std::shared_ptr<QuickSearchEngine> engine = std::move(m_engine);
    // Blocking, so the close has finished on the search thread before that thread is told to quit;
    // the captured copy keeps the engine alive after m_engine is moved out.
    QMetaObject::invokeMethod(
        m_context, [engine]() { engine->close(); }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
    // The window that showed the build's progress is being taken down: it is not touched.
}

// ------------------------------------------------------------------------------------------ the index

void QuickSearch::classifierOpened()
{
    // Any build started for the previous classifier no longer matches m_build, so its end is
    // ignored in buildFinished.
    ++m_build;
    endBuildFeedback();
    m_model.clear();
    m_total = 0;
    if (!m_ws.classifier || !m_ws.classifierDb.isOpen()) {
        setIndexState(IndexState::Substring);
        return;
    }
    QuickSearchEngine::Source source;
    source.database = m_ws.classifierDb.path();
    source.table = m_ws.classifier->table();
    source.maxLevel = m_ws.maxLevel;
    source.cacheFile = FullTextCache::fileFor(source.database);
    bool own = false;
    // own stays false unless every table fullTextSearchTables names exists; a database error while
    // checking is logged and leaves it false, so the cache or a build is tried instead.
    try {
        const QStringList tables = fullTextSearchTables(source.table);
        own = std::all_of(tables.begin(), tables.end(),
                          [this](const QString &t) { return m_ws.classifierDb.tableExists(t); });
    } catch (const DatabaseError &e) {
        ErrorLog::append(e.message());
    }
    if (own) {
        source.index = QuickSearchEngine::Source::Index::InDatabase;
        setIndexState(IndexState::Indexed);
    } else if (FullTextCache::isFresh(source.cacheFile, source.database, source.table)) {
        source.index = QuickSearchEngine::Source::Index::CacheFile;
        setIndexState(IndexState::Indexed);
    } else {
        source.index = QuickSearchEngine::Source::Index::None;
        setIndexState(IndexState::Substring);
        // A database whose build failed is not built again while this object lives; its search
        // stays on plain substrings.
        if (!m_buildFailed.contains(source.database))
            startBuild(source);
    }
    // The engine is opened whichever index was chosen, and the current text is searched again at
    // once.
    openEngine(source);
    requery();
}

void QuickSearch::openEngine(const QuickSearchEngine::Source &source)
{
    std::shared_ptr<QuickSearchEngine> engine = m_engine;
    QPointer<QuickSearch> self(this);
    // Runs on the search thread; a failure closes the engine there and is reported back on this
    // object's thread through self, which is null once this object is gone.
    QMetaObject::invokeMethod(m_context, [engine, source, self]() {
        try {
            engine->open(source);
        } catch (const DatabaseError &e) {
            engine->close();
            const QString message = e.message();
            QMetaObject::invokeMethod(self, [self, message]() {
                if (!self)
                    return;
                ErrorLog::append(message);
                self->m_ws.ui.error(QStringLiteral("Быстрый поиск недоступен: классификатор не открылся для "
                                                   "поиска.\nПодробности записаны в журнал ошибок."));
            });
        }
    });
}

void QuickSearch::startBuild(const QuickSearchEngine::Source &source)
{
    // The captured number identifies this build; a later classifierOpened or build raises m_build
    // and makes it stale.
    const quint64 build = ++m_build;
    setIndexState(IndexState::Building);
    if (m_ws.feedback) {
        m_ws.feedback->setBackgroundProgress(kBuilding, 0);
        m_buildFeedback = true;
    }
    QPointer<QuickSearch> self(this);
    // Shared by the builder thread, which writes it, and the finished handler, which reads it only
    // after the thread has ended.
    auto status = std::make_shared<Status>(Status::success());
    QThread *builder = QThread::create([source, status, self, build]() {
        *status = FullTextCache::build(source.database, source.table, source.cacheFile, [self, build](int p) {
            // Each percentage is posted to this object's thread and shown only while this build is
            // still the latest and its progress is on display.
            QMetaObject::invokeMethod(self, [self, build, p]() {
                if (self && self->m_build == build && self->m_buildFeedback && self->m_ws.feedback)
                    self->m_ws.feedback->setBackgroundProgress(kBuilding, p);
            });
        });
    });
    builder->setObjectName(QStringLiteral("QuickSearchIndex"));
    // With this as context, the handler runs on this object's thread after the builder's run has
    // returned.
    connect(builder, &QThread::finished, this, [this, builder, build, source, status]() {
        builder->deleteLater();
        buildFinished(build, source, *status);
    });
    // Builders already deleted have null pointers here and are dropped, so the list holds only
    // live threads.
    m_builders.removeAll(nullptr);
    m_builders << builder;
    builder->start(QThread::LowPriority);
}

void QuickSearch::buildFinished(quint64 build, const QuickSearchEngine::Source &source, const Status &status)
{
    if (build != m_build)
        return; // another classifier was opened meanwhile
    endBuildFeedback();
    if (!status.ok()) {
        // Recorded by database path, which classifierOpened checks before starting another build.
        m_buildFailed.insert(source.database);
        setIndexState(IndexState::Substring);
        ErrorLog::append(status.error());
        m_ws.ui.error(status.error() +
                      QStringLiteral("\nБыстрый поиск ищет текст в наименованиях как есть, без "
                                     "других форм слов."));
        return;
    }
    QuickSearchEngine::Source indexed = source;
    // The build succeeded, so the engine is opened again on the cache file just written.
    indexed.index = QuickSearchEngine::Source::Index::CacheFile;
    openEngine(indexed);
    setIndexState(IndexState::Indexed);
    requery();
}

void QuickSearch::endBuildFeedback()
{
    if (!m_buildFeedback)
        return;
    m_buildFeedback = false;
    if (m_ws.feedback)
        m_ws.feedback->endBackgroundProgress();
}

void QuickSearch::setIndexState(IndexState state)
{
    // The signal goes out only on a real change.
    if (m_indexState == state)
        return;
    m_indexState = state;
    emit indexStateChanged();
}

// ------------------------------------------------------------------------------------------ queries

void QuickSearch::setText(const QString &text)
{
    // An unchanged value starts no query.
    if (text == m_text)
        return;
    m_text = text;
    requery();
}

void QuickSearch::setInNotes(bool on)
{
    if (on == m_inNotes)
        return;
    m_inNotes = on;
    requery();
}

void QuickSearch::setBelowCurrent(bool on)
{
    if (on == m_belowCurrent)
        return;
    m_belowCurrent = on;
    requery();
}

void QuickSearch::refresh()
{
    requery();
}

InstantSearch::Query QuickSearch::query() const
{
    InstantSearch::Query q;
    q.text = m_text;
    q.inNotes = m_inNotes;
    q.limit = kShown;
    if (m_belowCurrent)
        q.below = m_ws.list.currentCode();
    return q;
}

void QuickSearch::requery()
{
    // Each query gets a larger number than any before it; the search thread and the answer both
    // compare theirs with the latest.
    const quint64 generation = ++*m_generation;
    const InstantSearch::Query q = query();
    // Blank text, or a scope below no code, clears the results without touching the engine;
    // m_shownGeneration still marks them as the answer for this generation.
    if (m_text.trimmed().isEmpty() || (q.below && q.below->isEmpty())) {
        m_shownGeneration = generation;
        m_total = 0;
        m_model.clear();
        emit resultsChanged();
        return;
    }
    std::shared_ptr<QuickSearchEngine> engine = m_engine;
    // The query still running for an older keystroke is stopped: this one need not wait for it.
    engine->interruptOlderThan(generation);
    std::shared_ptr<std::atomic<quint64>> latest = m_generation;
    QPointer<QuickSearch> self(this);
    QMetaObject::invokeMethod(m_context, [engine, latest, generation, q, self]() {
        // A newer keystroke is queued behind this one: its query alone is run.
        if (latest->load() != generation)
            return;
        QuickSearchEngine::Answer answer;
        QString failure;
        try {
            answer = engine->run(q, generation);
        } catch (const DatabaseError &e) {
            failure = e.message();
        }
        if (answer.superseded)
            return;
        // Shown only if no newer keystroke came while it ran or waited in the queue.
        QMetaObject::invokeMethod(self, [self, generation, answer, failure, q]() {
            if (!self || self->m_generation->load() != generation)
                return;
            self->m_shownGeneration = generation;
            if (!failure.isEmpty())
                ErrorLog::append(failure);
            self->m_total = answer.total;
            self->m_model.setResults(answer.rows, q.text, self->m_ws.levelNames());
            // Set after the model is filled, so a failure shows an empty list and statusText
            // reports kSearchFailed for the negative total.
            if (!failure.isEmpty())
                self->m_total = -1;
            emit self->resultsChanged();
        });
    });
}

QString QuickSearch::statusText() const
{
    QString out;
    if (m_total < 0)
        out = kSearchFailed;
    else if (!m_text.trimmed().isEmpty() && isCurrent())
        out = m_total > m_model.rowCount()
                  ? QStringLiteral("Найдено: %1, показаны лучшие %2").arg(m_total).arg(m_model.rowCount())
                  : QStringLiteral("Найдено: %1").arg(m_total);
    if (m_indexState == IndexState::Building)
        out = out.isEmpty() ? kBuilding : out + QStringLiteral(" · ") + kBuilding;
    return out;
}

// ------------------------------------------------------------------------------------------ commands

bool QuickSearch::goTo(int row)
{
    const QString code = m_model.codeAt(row);
    // A row with no code, or a list command that is refused, ends with false and changes nothing.
    if (code.isEmpty() || m_ws.listCommandRefused())
        return false;
    return m_navigator.showLevelOf(code);
}

bool QuickSearch::addMarked(int row)
{
    const QString code = m_model.codeAt(row);
    if (code.isEmpty() || m_ws.listCommandRefused())
        return false;
    WorkingList &list = m_ws.list;
    if (list.selectedCodes().contains(code)) {
        // Listed and marked already: nothing changes, and the undo keeps the list before the last change.
        if (list.locate(code, false))
            m_ws.currentMoved();
        return true;
    }
    // The code sets are captured and the undo saved before the rebuild, so undo returns to the
    // list before this code was marked.
    m_ws.captureCodeSets();
    m_ws.saveUndo();
    BusyScope busy(m_ws.feedback);
    CodeSet selected = list.selectedCodes();
    CodeSet unselected = list.unselectedCodes();
    // A code listed unmarked becomes marked in its place; one not listed joins the marked codes.
    (void)unselected.remove(code);
    selected.append(code);
    if (!m_ws.rebuildWorkingList(selected, unselected))
        return false;
    (void)list.locate(code, false);
    m_ws.listReplaced();
    return true;
}

void QuickSearch::combineAll(TOperation::Combine combine)
{
    if (m_text.trimmed().isEmpty() || m_ws.listCommandRefused())
        return;
    const InstantSearch::Query q = [this]() {
        InstantSearch::Query all = query();
        // No limit, so every matching code is read, not only the shown ones.
        all.limit = std::numeric_limits<int>::max();
        return all;
    }();
    QStringList codes;
    QString failure;
    {
        BusyScope busy(m_ws.feedback);
        std::shared_ptr<QuickSearchEngine> engine = m_engine;
        // The searching thread's connection reads the index; the user waits for this command.
        QMetaObject::invokeMethod(
            m_context,
            [engine, q, &codes, &failure]() {
                try {
                    // codes and failure are captured by reference, which holds because this thread
                    // waits until the lambda has returned.
                    codes = engine->allCodes(q);
                } catch (const DatabaseError &e) {
                    failure = e.message();
                }
            },
            Qt::BlockingQueuedConnection);
    }
    if (!failure.isEmpty()) {
        ErrorLog::append(failure);
        m_ws.ui.error(kAllFailed);
        return;
    }
    CodeSet found;
    for (const QString &code : std::as_const(codes))
        found.append(code);
    const Workspace::LongCommand held(m_ws);
    m_ws.captureCodeSets();
    TOperation op(m_ws.list);
    // The found codes form the other side of the operation as unmarked codes, with no marked ones.
    op.setOtherUnselected(found);
    op.setOtherSelected(CodeSet());
    BusyScope busy(m_ws.feedback);
    m_ws.saveUndo();
    // The sets are read and hold still: the worker combines while the window paints.
    m_ws.readListSets();
    bool combined = false;
    // The chosen combination runs in the background, sized by the codes on both sides.
    m_ws.inBackground(m_ws.list.count() + found.size(), [&]() { combined = (op.*combine)(); });
    if (!combined) {
        // Nothing would remain: the list stays as it is.
        m_ws.ui.information(kEmptyResult);
        return;
    }
    // A refused rebuild has been told and rolled back.
    if (showCombination(m_ws, op))
        m_ws.listReplaced();
}

} // namespace vorn
