/*
 * Tests the quick search engine, its cached full-text index and the word marking of the search
 * model against a seven-row classifier written into a temporary SQLite database. Most tests build
 * the cache with FullTextCache::build, then open a QuickSearchEngine on a Source that names the
 * cache file, the database's own index or no index. They run queries and compare the found codes,
 * joined by spaces, in the order the engine returns them. Freshness checks follow the table name,
 * the database file time and the presence of the span table. The interruption test runs the engine
 * on its own thread and holds its first query inside SQLite until a newer query number is
 * announced.
 */
#include "data/stemtokenizer.h"
#include "fixture.h"
#include "search/fulltextcache.h"
#include "search/quicksearchengine.h"
#include "search/quicksearchmodel.h"
#include "verifyok.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

#include <atomic>
#include <thread>

using namespace vorn;
using namespace vorn::test;

namespace {

// Table name shared by the classifier, every freshness check and every Source.
const QString kTable = QStringLiteral("OKPD");

// Deep codes that do not begin with their parent's code.
QStringList rows()
{
    // Fields are separated by '|' in the column order of the INSERT further down: code, name,
    // parent code, level and a trailing text. 77 and 78 hang under A.01 only by their parent
    // field, so scoping must follow parent links, not code prefixes. A.02 mentions шин only in its
    // trailing text, so name searches do not find it.
    return {
        QStringLiteral("A|Тракторы и шины||1|"),
        QStringLiteral("A.01|Шины для тракторов|A|2|"),
        QStringLiteral("A.02|Ёлки искусственные|A|2|Кроме шин"),
        QStringLiteral("77|Камеры резиновые|A.01|3|"),
        QStringLiteral("78|Шины шипованные|A.01|3|"),
        QStringLiteral("B|Станки||1|"),
        QStringLiteral("B.02|Шина монтажная|B|2|"),
    };
}

// Keeps the engine's order, so each comparison checks ranking as well as membership; an answer
// with no rows gives an empty string.
QString codes(const QuickSearchEngine::Answer &a)
{
    QStringList out;
    for (const QuickSearchEngine::Row &r : a.rows)
        out << r.code;
    return out.join(u' ');
}

// An empty below leaves the query's scope at its default, which searches the whole table, instead
// of scoping to an empty code.
InstantSearch::Query query(const QString &text, const QString &below = {}, bool inNotes = false)
{
    InstantSearch::Query q;
    q.text = text;
    q.inNotes = inNotes;
    if (!below.isEmpty())
        q.below = below;
    return q;
}

} // namespace

// All test functions share one temporary directory; init rebuilds its contents before each
// function and each data row.
class TestQuickSearchEngine : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString db() const { return m_dir.filePath(QStringLiteral("c.sqlite")); }
    // The cache sits in a subfolder that the build must create, and tests list that folder to see
    // which files the build left.
    QString cache() const { return m_dir.filePath(QStringLiteral("cache/index.sqlite")); }

    // maxLevel 3 matches the deepest level used in the rows.
    QuickSearchEngine::Source source(QuickSearchEngine::Source::Index index) const
    {
        QuickSearchEngine::Source s;
        s.database = db();
        s.table = kTable;
        s.index = index;
        s.cacheFile = cache();
        s.maxLevel = 3;
        return s;
    }

private slots:
    // Removing both the database and the cache folder keeps an index or a change made by one test
    // from reaching the next.
    void init()
    {
        QFile::remove(db());
        QDir(m_dir.filePath(QStringLiteral("cache"))).removeRecursively();
        createClassifier(db(), kTable, rows());
    }

    void cachedIndexIsBuiltReusedAndRebuiltAfterAChange()
    {
        QVERIFY(!FullTextCache::isFresh(cache(), db(), kTable));
        VORN_VERIFY_OK(FullTextCache::build(db(), kTable, cache()));
        QVERIFY(FullTextCache::isFresh(cache(), db(), kTable));
        // Freshness is tied to the table name, so the same cache counts as stale for any other
        // table.
        QVERIFY(!FullTextCache::isFresh(cache(), db(), QStringLiteral("OTHER")));
        // Only the index is in the cache file, and no temporary file is left beside it.
        QCOMPARE(QDir(m_dir.filePath(QStringLiteral("cache"))).entryList(QDir::Files),
                 QStringList{QStringLiteral("index.sqlite")});
        {
            QuickSearchEngine engine;
            engine.open(source(QuickSearchEngine::Source::Index::CacheFile));
            QVERIFY(engine.usesIndex());
            // The index matches word forms: шина finds both Шины and Шина names, in the engine's
            // ranking rather than table order.
            QCOMPARE(codes(engine.run(query(QStringLiteral("шина")))), QStringLiteral("78 B.02 A.01 A"));
            // Only 77 is found, its name holding резиновые, another form of the typed adjective.
            QCOMPARE(codes(engine.run(query(QStringLiteral("резиновая")))), QStringLiteral("77"));
        }
        // The database changes: a code is added, and its time moves on.
        {
            Database d;
            d.open(db(), Database::Mode::ReadWrite);
            d.exec(QStringLiteral("INSERT INTO OKPD VALUES ('B.03', 'Резина сырая', 'B', 2, '')"));
        }
        QFile f(db());
        QVERIFY(f.open(QIODevice::ReadWrite));
        // The file time is pushed a minute ahead, so the database counts as newer than the cache
        // even if the insert lands in the same clock tick as the build.
        QVERIFY(f.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime));
        f.close();
        QVERIFY(!FullTextCache::isFresh(cache(), db(), kTable));
        VORN_VERIFY_OK(FullTextCache::build(db(), kTable, cache()));
        QVERIFY(FullTextCache::isFresh(cache(), db(), kTable));
        QuickSearchEngine engine;
        engine.open(source(QuickSearchEngine::Source::Index::CacheFile));
        // The new name first: it begins with the word.
        QCOMPARE(codes(engine.run(query(QStringLiteral("резина")))), QStringLiteral("B.03 77"));
    }

    // A cached index of the version before, without the spans below codes, is built anew; an index of that
    // version in the database itself is searched as it is, below a code by the walk.
    void indexOfTheVersionBefore()
    {
        // Dropping this table is what turns a current index into one of the version before.
        const QString spans = Database::quoteIdentifier(fullTextSpanTable(kTable));
        VORN_VERIFY_OK(FullTextCache::build(db(), kTable, cache()));
        {
            Database c;
            c.open(cache(), Database::Mode::ReadWrite);
            c.exec(QStringLiteral("DROP TABLE ") + spans);
        }
        // The database has not changed, yet a cache without the span table is stale.
        QVERIFY(!FullTextCache::isFresh(cache(), db(), kTable));
        VORN_VERIFY_OK(FullTextCache::build(db(), kTable, cache()));
        QVERIFY(FullTextCache::isFresh(cache(), db(), kTable));
        {
            QuickSearchEngine engine;
            engine.open(source(QuickSearchEngine::Source::Index::CacheFile));
            QCOMPARE(codes(engine.run(query(QStringLiteral("шины"), QStringLiteral("A")))),
                     QStringLiteral("78 A.01"));
        }

        {
            Database d;
            d.open(db(), Database::Mode::ReadWrite);
            // The index is built inside the database itself, then its span table is dropped in the
            // same way as in the cache.
            for (const QString &sql : fullTextIndexSql(kTable))
                d.exec(sql);
            d.exec(QStringLiteral("DROP TABLE ") + spans);
        }
        QuickSearchEngine engine;
        engine.open(source(QuickSearchEngine::Source::Index::InDatabase));
        QVERIFY(engine.usesIndex());
        QCOMPARE(codes(engine.run(query(QStringLiteral("шины"), QStringLiteral("A")))),
                 QStringLiteral("78 A.01"));
        // Scope reaches every depth: below A it takes in 78 through A.01, below A.01 only 78.
        QCOMPARE(codes(engine.run(query(QStringLiteral("шины"), QStringLiteral("A.01")))),
                 QStringLiteral("78"));
        // 78 has no children, and a code is never inside its own scope, so nothing is found.
        QCOMPARE(codes(engine.run(query(QStringLiteral("шины"), QStringLiteral("78")))), QString());
    }

    // Only the file time moves, the size stays the same, so the time alone must mark the cache
    // stale.
    void sameSizeButNewerDatabaseIsStale()
    {
        VORN_VERIFY_OK(FullTextCache::build(db(), kTable, cache()));
        QFile f(db());
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(QDateTime::currentDateTime().addSecs(120), QFileDevice::FileModificationTime));
        f.close();
        QVERIFY(!FullTextCache::isFresh(cache(), db(), kTable));
    }

    void buildFailureIsTold()
    {
        // A folder that cannot be made: a file stands where it would be.
        writeFile(m_dir.filePath(QStringLiteral("blocked")), "file");
        // The build must create the folder blocked/c, which fails because blocked is a file.
        const Status s =
            FullTextCache::build(db(), kTable, m_dir.filePath(QStringLiteral("blocked/c/i.sqlite")));
        QVERIFY(!s.ok());
        QVERIFY2(s.error().startsWith(QStringLiteral("Не удалось создать папку")), qPrintable(s.error()));
        // A table that is not there: the index is not built, and nothing is left behind.
        const Status missing = FullTextCache::build(db(), QStringLiteral("NONE"), cache());
        QVERIFY(!missing.ok());
        QVERIFY2(missing.error().startsWith(QStringLiteral("Индекс поиска не построен")),
                 qPrintable(missing.error()));
        QCOMPARE(QDir(m_dir.filePath(QStringLiteral("cache"))).entryList(QDir::Files), QStringList());
    }

    // Each row gives the index kind as an int, the typed text, the scope code and the expected
    // codes in order. The substring rows find Шин regardless of case and order the codes
    // differently from the index rows.
    void scopeBelowACodeAndPaths_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("below");
        QTest::addColumn<QString>("found");
        const int fts = int(QuickSearchEngine::Source::Index::CacheFile);
        const int none = int(QuickSearchEngine::Source::Index::None);
        // clang-format off
        QTest::newRow("index, whole")         << fts  << "шины" << ""     << "78 B.02 A.01 A";
        QTest::newRow("index, below A")       << fts  << "шины" << "A"    << "78 A.01";
        QTest::newRow("index, below A.01")    << fts  << "шины" << "A.01" << "78";
        QTest::newRow("index, below B")       << fts  << "шины" << "B"    << "B.02";
        QTest::newRow("substring, whole")     << none << "Шин"  << ""     << "78 A A.01 B.02";
        QTest::newRow("substring, below A")   << none << "шин"  << "A"    << "78 A.01";
        // A's own name holds Тракторы, yet below A only its descendant A.01 is found.
        QTest::newRow("substring, not itself")<< none << "трактор" << "A" << "A.01";
        // clang-format on
    }
    void scopeBelowACodeAndPaths()
    {
        QFETCH(int, index);
        QFETCH(QString, text);
        QFETCH(QString, below);
        QFETCH(QString, found);
        VORN_VERIFY_OK(FullTextCache::build(db(), kTable, cache()));
        QuickSearchEngine engine;
        // The int from the data table is cast back to the enum it was taken from.
        engine.open(source(QuickSearchEngine::Source::Index(index)));
        const QuickSearchEngine::Answer a = engine.run(query(text, below));
        QCOMPARE(codes(a), found);
        // These answers are small enough that total equals the number of rows returned.
        QCOMPARE(a.total, qint64(a.rows.size()));
        // allCodes must give the same codes, in the same order, as run.
        QCOMPARE(engine.allCodes(query(text, below)).join(u' '), found);
        for (const QuickSearchEngine::Row &r : a.rows) {
            // The path by parent links, from the top down.
            if (r.code == QStringLiteral("78"))
                QCOMPARE(r.path, (QStringList{"A", "A.01"}));
            if (r.code == QStringLiteral("A"))
                QCOMPARE(r.path, QStringList());
        }
    }

    // Query 1 is stopped when newest is 2 and runs on when newest is 1, so only query numbers
    // below newest are stopped.
    void supersededQueryStopsAndTheNextOneRuns_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<quint64>("newest");
        QTest::addColumn<bool>("stopped");
        const int fts = int(QuickSearchEngine::Source::Index::CacheFile);
        const int none = int(QuickSearchEngine::Source::Index::None);
        QTest::newRow("index, newer") << fts << quint64(2) << true;
        QTest::newRow("substring, newer") << none << quint64(2) << true;
        QTest::newRow("index, the same") << fts << quint64(1) << false;
    }
    void supersededQueryStopsAndTheNextOneRuns()
    {
        QFETCH(int, index);
        QFETCH(quint64, newest);
        QFETCH(bool, stopped);
        VORN_VERIFY_OK(FullTextCache::build(db(), kTable, cache()));
        QuickSearchEngine engine;
        // The first query is held inside the database until the newer one has come.
        struct Hold
        {
            // Set by the progress handler once the held query is inside SQLite; the main thread
            // waits for it before interrupting.
            std::atomic<bool> running{false};
            std::atomic<bool> released{false};
        } hold;
        // Returning 0 lets SQLite go on; the loop is capped at about ten seconds so a broken test
        // cannot hang forever.
        const auto wait = [](void *p) {
            auto *h = static_cast<Hold *>(p);
            h->running = true;
            for (int i = 0; i < 10000 && !h->released; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return 0;
        };
        QuickSearchEngine::Answer first;
        QuickSearchEngine::Answer next;
        QString failure;
        // The connection lives on the searching thread, as in the program.
        std::thread searching([&]() {
            try {
                engine.open(source(QuickSearchEngine::Source::Index(index)));
                // The schema is read once, by the first statement: the one held is a search's own.
                (void)engine.run(query(QStringLiteral("станок")));
                sqlite3 *handle = engine.database().handle();
                // With a period of 1 the handler runs on the first virtual machine step of the
                // query, before any rows come back.
                sqlite3_progress_handler(handle, 1, wait, &hold);
                first = engine.run(query(QStringLiteral("шин")), 1);
                // Removed so that the next query is not held.
                sqlite3_progress_handler(handle, 0, nullptr, nullptr);
                // A stop between queries reaches none.
                engine.interruptOlderThan(9);
                // 3 is below the 9 just given, yet it runs, because the earlier stop applied to no
                // query then running.
                next = engine.run(query(QStringLiteral("шин")), 3);
            } catch (const DatabaseError &e) {
                failure = e.message();
            }
            engine.close();
        });
        // The interrupt is sent only after the first query is held, so it always lands while that
        // query is inside SQLite.
        for (int i = 0; i < 10000 && !hold.running; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        engine.interruptOlderThan(newest);
        hold.released = true;
        searching.join();
        // A superseded query is reported through its superseded flag, not by throwing
        // DatabaseError.
        QCOMPARE(failure, QString());
        QVERIFY(hold.running);
        QCOMPARE(first.superseded, stopped);
        QCOMPARE(first.rows.isEmpty(), stopped);
        QVERIFY(!next.superseded);
        QVERIFY(!next.rows.isEmpty());
        // The index and substring searches rank the same four codes differently.
        QCOMPARE(codes(next), index == int(QuickSearchEngine::Source::Index::None)
                                  ? QStringLiteral("78 A A.01 B.02")
                                  : QStringLiteral("78 B.02 A.01 A"));
    }

    void hugeAndOperatorTextsFindNothingWithoutError_data()
    {
        QTest::addColumn<int>("index");
        QTest::newRow("index") << int(QuickSearchEngine::Source::Index::CacheFile);
        QTest::newRow("substring") << int(QuickSearchEngine::Source::Index::None);
    }
    // Each text is tried with and without a scope and with the trailing text searched; none may
    // throw or find anything.
    void hugeAndOperatorTextsFindNothingWithoutError()
    {
        QFETCH(int, index);
        VORN_VERIFY_OK(FullTextCache::build(db(), kTable, cache()));
        QuickSearchEngine engine;
        engine.open(source(QuickSearchEngine::Source::Index(index)));
        QString page;
        // The text is repeated until it reaches one mebichar, with quotes, NEAR, stars, colons and
        // carets mixed in. The page also holds шина and трактор, which match rows, yet it must
        // find nothing.
        while (page.size() < 1024 * 1024)
            page += QStringLiteral("шина \"трактор\" NEAR(a b) * - : ^ 28.41 ");
        for (const QString &text : {page, QStringLiteral("\"\"\""), QStringLiteral("NEAR("),
                                    QStringLiteral("* AND -"), QStringLiteral("INTERPRET : ^")}) {
            for (const QString &below : {QString(), QStringLiteral("A")}) {
                const QuickSearchEngine::Answer a = engine.run(query(text, below, true));
                QCOMPARE(a.total, qint64(0));
                QVERIFY(engine.allCodes(query(text, below, true)).isEmpty());
            }
        }
    }

    // Each row gives a name, the typed text and the words expected to be marked, joined by '|'. A
    // typed word marks its forms, and the last typed word also works as a prefix. Ё matches Е but
    // Й does not match И, and offsets stay right after non-ASCII letters.
    void matchedWordsAreThoseOfTheTypedStems_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("marked");
        // clang-format off
        QTest::newRow("forms")          << "Шины для тракторов"      << "трактор шина" << "Шины|тракторов";
        QTest::newRow("last is a start")<< "Шины для тракторов"      << "трак"         << "тракторов";
        QTest::newRow("ё and е")        << "Ёлки искусственные"      << "елка"         << "Ёлки";
        QTest::newRow("only the last")  << "Станки для станков"      << "ст"           << "Станки|станков";
        QTest::newRow("й is not и")     << "Йод и иод"               << "иод"          << "иод";
        QTest::newRow("after non-ASCII")<< "Ёж, ёлка — шина"         << "шина"         << "шина";
        QTest::newRow("nothing typed")  << "Шины"                    << "\" * :"       << "";
        // clang-format on
    }
    void matchedWordsAreThoseOfTheTypedStems()
    {
        QFETCH(QString, name);
        QFETCH(QString, typed);
        QFETCH(QString, marked);
        QStringList words;
        // matchedWords gives start and length pairs into name, so mid turns each one back into the
        // marked word.
        for (const auto &[start, length] : QuickSearchModel::matchedWords(name, typed))
            words << name.mid(start, length);
        QCOMPARE(words.join(u'|'), marked);
    }
};

QTEST_GUILESS_MAIN(TestQuickSearchEngine)
#include "tst_quicksearchengine.moc"
