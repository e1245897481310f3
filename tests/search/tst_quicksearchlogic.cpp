/*
 * Tests of QuickSearch over a SearchWorkspace built from rows in the fixture's
 * "code|text|parent|level|note" form. Each test builds the workspace, a Navigator and a
 * QuickSearch, then calls classifierOpened() so that the index becomes ready. It then sets a text
 * and waits on isCurrent() before it reads the model, the count and the status text. The results
 * arrive after setText returns, which is why every check waits first.
 */
#include "browse/navigator.h"
#include "data/stemtokenizer.h"
#include "search/fulltextcache.h"
#include "search/quicksearch.h"
#include "searchworkspace.h"

#include <QSignalSpy>

using namespace vorn;
using namespace vorn::test;

namespace {

// One level-1 section A and 2000 level-2 children with zero-padded numbers. For example, i = 12
// gives code "A.0012" and text "Шина номер 0012". That makes 2001 rows in all, the total the
// single letter matches in countIsWholeAndTheBestAreShown.
QStringList rows()
{
    QStringList out{QStringLiteral("A|Шины и камеры||1|")};
    for (int i = 0; i < 2000; ++i)
        out << QStringLiteral("A.%1|Шина номер %1|A|2|").arg(i, 4, 10, QLatin1Char('0'));
    return out;
}

// The codes of the model's rows in model order, joined by spaces, so that a whole result list
// compares as one string.
QString shown(QuickSearch &s)
{
    QStringList out;
    for (int r = 0; r < s.model()->rowCount(); ++r)
        out << s.model()->codeAt(r);
    return out.join(u' ');
}

} // namespace

class TestQuickSearchLogic : public QObject
{
    Q_OBJECT

    QTemporaryDir m_cache;

private slots:
    // Runs before each test function and points the XDG cache folder at this object's temporary
    // folder, so that no test uses a cache outside it.
    void init() { qputenv("XDG_CACHE_HOME", m_cache.path().toUtf8()); }

    // Typing faster than the queries run: only the last text's results are shown, once.
    void newerTextSupersedesOlderQueries()
    {
        SearchWorkspace sw(rows());
        Navigator navigator(sw.ws);
        QuickSearch search(sw.ws, navigator);
        search.classifierOpened();
        // Waits for the build to end either way; the next line then demands success, so that a
        // failed build fails here and not in a later check.
        QVERIFY(QTest::qWaitFor([&]() { return search.indexState() != QuickSearch::IndexState::Building; },
                                20000));
        QCOMPARE(search.indexState(), QuickSearch::IndexState::Indexed);
        QSignalSpy changed(&search, &QuickSearch::resultsChanged);
        const QString typed = QStringLiteral("шина номер 0012");
        // Sets all 15 prefixes of the text one after another without yielding to the event loop.
        for (int i = 1; i <= typed.size(); ++i)
            search.setText(typed.left(i));
        // Right after the last setText the results are not yet current, which shows that the
        // queries run asynchronously.
        QVERIFY(!search.isCurrent());
        QVERIFY(QTest::qWaitFor([&]() { return search.isCurrent(); }, 10000));
        QTest::qWait(200); // the older answers, had any been kept, would have come by now
        // One signal for the last text only; a result for an earlier prefix would add to the
        // count.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(shown(search), QStringLiteral("A.0012"));
        QCOMPARE(search.total(), qint64(1));
        QCOMPARE(search.statusText(), QStringLiteral("Найдено: 1"));
    }

    // A classifier whose own index was written by the version before, without the spans below codes, is
    // searched through it at once, below a code by the walk: no index is built into the cache.
    void ownIndexOfTheVersionBeforeIsSearched_data()
    {
        // true keeps the span table that fullTextIndexSql creates; false drops it below.
        QTest::addColumn<bool>("spans");
        QTest::newRow("this version") << true;
        QTest::newRow("the version before") << false;
    }
    void ownIndexOfTheVersionBeforeIsSearched()
    {
        QFETCH(bool, spans);
        SearchWorkspace sw({QStringLiteral("A|Шины и камеры||1|"), QStringLiteral("77|Шина малая|A|2|"),
                            QStringLiteral("B|Станки||1|"), QStringLiteral("B.1|Шина монтажная|B|2|")});
        {
            // The scope closes this connection before the Navigator and QuickSearch open the
            // classifier.
            Database d;
            d.open(sw.ws.classifierDb.path(), Database::Mode::ReadWrite);
            for (const QString &sql : fullTextIndexSql(QStringLiteral("REVO_VI")))
                d.exec(sql);
            if (!spans)
                d.exec(QStringLiteral("DROP TABLE ") +
                       Database::quoteIdentifier(fullTextSpanTable(QStringLiteral("REVO_VI"))));
        }
        Navigator navigator(sw.ws);
        QuickSearch search(sw.ws, navigator);
        search.classifierOpened();
        // Indexed at once, with no wait: the index already in the classifier database is used.
        QCOMPARE(search.indexState(), QuickSearch::IndexState::Indexed);
        sw.moveTo(QStringLiteral("A"));
        search.setBelowCurrent(true);
        // Below A, "шины" shows 77 only: A itself is excluded, and B.1 lies under B.
        search.setText(QStringLiteral("шины"));
        QVERIFY(QTest::qWaitFor([&]() { return search.isCurrent(); }, 10000));
        QCOMPARE(shown(search), QStringLiteral("77"));
        // Neither case writes a cache file for this classifier.
        QVERIFY(!QFileInfo::exists(FullTextCache::fileFor(sw.ws.classifierDb.path())));
    }

    void countIsWholeAndTheBestAreShown()
    {
        SearchWorkspace sw(rows());
        Navigator navigator(sw.ws);
        QuickSearch search(sw.ws, navigator);
        search.classifierOpened();
        QVERIFY(QTest::qWaitFor([&]() { return search.indexState() == QuickSearch::IndexState::Indexed; },
                                20000));
        // One letter matches every row, so the total (2001) exceeds the shown limit kShown.
        search.setText(QStringLiteral("ш"));
        QVERIFY(QTest::qWaitFor([&]() { return search.isCurrent(); }, 10000));
        QCOMPARE(search.total(), qint64(2001));
        QCOMPARE(search.model()->rowCount(), QuickSearch::kShown);
        QCOMPARE(search.statusText(), QStringLiteral("Найдено: 2001, показаны лучшие 50"));
        // The wait text and the progress bar of the build are given back.
        QCOMPARE(sw.feedback.text, QString());
        QCOMPARE(sw.feedback.depth, 0);
    }
};

// Runs the tests without creating a GUI application.
QTEST_GUILESS_MAIN(TestQuickSearchLogic)
#include "tst_quicksearchlogic.moc"
