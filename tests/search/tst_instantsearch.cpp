#include "data/stemtokenizer.h"
#include "fixture.h"
#include "search/instantsearch.h"

#include <QTemporaryDir>
#include <QTest>

#include <map>
#include <memory>

using namespace vorn;
using namespace vorn::test;

namespace {

// Rows out of code order in places, so that code order cannot come from the order of the file.
QStringList searchRows()
{
    return {
        QStringLiteral("A|Tyres and tractors||1|"),
        QStringLiteral("A.01|Йод|A|2|"),
        QStringLiteral("A.02|Иод технический|A|2|"),
        QStringLiteral("A.03|Near and or not|A|2|"),
        QStringLiteral("C|Продукция обрабатывающих производств||1|"),
        QStringLiteral("C.22|Изделия резиновые|C|2|"),
        QStringLiteral("C.22.11|Шины, покрышки и камеры резиновые новые|C.22|3|"),
        QStringLiteral("C.22.11.1|Шины для тракторов|C.22.11|4|"),
        QStringLiteral("C.22.12|Камеры и шины|C.22|3|"),
        QStringLiteral("C.22.19|Ёлки искусственные|C.22|3|"),
        QStringLiteral("C.28|Машины и оборудование|C|2|"),
        QStringLiteral("C.28.30|Тракторы сельскохозяйственные|C.28|3|Кроме запчастей"),
        QStringLiteral("C.28.42|Станки прочие|C.28|3|"),
        QStringLiteral("C.28.41.1|Станки токарные|C.28.41|4|"),
        QStringLiteral("C.28.41|Станки металлообрабатывающие|C.28|3|Кроме шин"),
    };
}

// A classifier database with its full-text index, open for searching.
struct Indexed
{
    QTemporaryDir dir;
    Database db;
    std::unique_ptr<Classifier> classifier;
    std::unique_ptr<InstantSearch> search;

    // `before` runs ahead of the index, on the classifier as made from `rows`. Without spans the index is
    // as the version before made it.
    explicit Indexed(const QStringList &rows, const QStringList &before = {},
                     InstantSearch::Spans spans = InstantSearch::Spans::Kept)
    {
        const QString path = dir.filePath(QStringLiteral("c.sqlite"));
        createClassifier(path, QStringLiteral("REVO_VI"), rows);
        db.open(path, Database::Mode::ReadWrite);
        for (const QString &sql : before)
            db.exec(sql);
        for (const QString &sql : fullTextIndexSql(QStringLiteral("REVO_VI")))
            db.exec(sql);
        if (spans == InstantSearch::Spans::Missing)
            db.exec(QStringLiteral("DROP TABLE ") +
                    Database::quoteIdentifier(fullTextSpanTable(QStringLiteral("REVO_VI"))));
        classifier = std::make_unique<Classifier>(db, QStringLiteral("REVO_VI"));
        search = std::make_unique<InstantSearch>(
            *classifier, Database::quoteIdentifier(fullTextTable(QStringLiteral("REVO_VI"))),
            classifier->readMaxLevel(), spans);
    }

    // The codes whose descendants the index keeps as a span of rows.
    QStringList spanned() const
    {
        const RowSet rows = db.query(QStringLiteral("SELECT c.K_O_D FROM ") +
                                     Database::quoteIdentifier(fullTextSpanTable(QStringLiteral("REVO_VI"))) +
                                     QStringLiteral(" s JOIN ") +
                                     Database::quoteIdentifier(fullTextCodeTable(QStringLiteral("REVO_VI"))) +
                                     QStringLiteral(" c ON c.ID = s.ID ORDER BY c.K_O_D"));
        QStringList out;
        for (int i = 0; i < rows.recordCount(); ++i)
            out << rows.valueAt(i, 0).toString();
        return out;
    }

    InstantSearch::Results run(const QString &text, bool inNotes = false, const QString &below = {}) const
    {
        InstantSearch::Query q;
        q.text = text;
        q.inNotes = inNotes;
        if (!below.isEmpty())
            q.below = below;
        return search->run(q);
    }
};

QStringList codes(const InstantSearch::Results &r)
{
    QStringList out;
    for (const InstantSearch::Hit &h : r.best)
        out << h.code;
    return out;
}

// Each hit as "code:kind", kind e = exact code, p = code prefix, n = name, o = note.
QStringList ranked(const InstantSearch::Results &r)
{
    QStringList out;
    for (const InstantSearch::Hit &h : r.best)
        out << h.code + u':' + u"epno"[int(h.match)];
    return out;
}

} // namespace

class TestInstantSearch : public QObject
{
    Q_OBJECT

    std::unique_ptr<Indexed> m_index;
    // The fixtures of the tables below, made at a table's first row and kept for its others. They close
    // with the test object, while the application is there: a connection left to the end of the process
    // would outlive Qt's own and be closed after it, or not at all.
    std::map<QString, std::unique_ptr<Indexed>> m_kept;

    template <typename... Args> const Indexed &kept(const QString &name, const Args &...args)
    {
        std::unique_ptr<Indexed> &slot = m_kept[name];
        if (!slot)
            slot = std::make_unique<Indexed>(args...);
        return *slot;
    }

private slots:
    void initTestCase() { m_index = std::make_unique<Indexed>(searchRows()); }

    // Any form of a word finds the names with any other form of it; several words must all match.
    void wordForms_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected");
        const QStringList tyres = {QStringLiteral("C.22.11"), QStringLiteral("C.22.11.1"),
                                   QStringLiteral("C.22.12")};
        const QStringList tractors = {QStringLiteral("C.22.11.1"), QStringLiteral("C.28.30")};
        const QStringList fir = {QStringLiteral("C.22.19")};
        QTest::newRow("шина") << "шина" << tyres;
        QTest::newRow("шины") << "шины" << tyres;
        QTest::newRow("шин") << "шин" << tyres;
        QTest::newRow("ШИНАМИ") << "ШИНАМИ" << tyres;
        QTest::newRow("трактор") << "трактор" << tractors;
        QTest::newRow("тракторы") << "тракторы" << tractors;
        QTest::newRow("тракторов") << "тракторов" << tractors;
        QTest::newRow("трак, typed so far") << "трак" << tractors;
        QTest::newRow("ёлка") << "ёлка" << fir;
        QTest::newRow("елки") << "елки" << fir;
        QTest::newRow("елка") << "елка" << fir;
        QTest::newRow("ЁЛКИ") << "ЁЛКИ" << fir;
        QTest::newRow("йод") << "йод" << QStringList{"A.01"};
        QTest::newRow("иод") << "иод" << QStringList{"A.02"};
        QTest::newRow("tractor") << "tractor" << QStringList{"A"};
        QTest::newRow("TYRE") << "TYRE" << QStringList{"A"};
        QTest::newRow("two words") << "шина трактор" << QStringList{"C.22.11.1"};
        QTest::newRow("two words, second typed so far") << "тракторы ши" << QStringList{"C.22.11.1"};
        QTest::newRow("two words, none together") << "шина станок" << QStringList{};
        // Words whose stem is cut further when stemmed again, not in the last place.
        QTest::newRow("резиновые шины") << "резиновые шины" << QStringList{"C.22.11"};
        QTest::newRow("оборудование машины") << "оборудование машины" << QStringList{"C.28"};
        QTest::newRow("искусственные ёлки") << "искусственные ёлки" << fir;
    }
    void wordForms()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, expected);
        const InstantSearch::Results r = m_index->run(text);
        QStringList got = codes(r);
        got.sort();
        QCOMPARE(got, expected);
        QCOMPARE(r.total, qint64(expected.size()));
        for (const InstantSearch::Hit &h : r.best)
            QCOMPARE(h.match, InstantSearch::Match::Name);
    }

    // A code in any spelling of its separators and case, and a Cyrillic letter drawn as a Latin one.
    void codeSpellings_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("as stored") << "C.28.41";
        QTest::newRow("without the section") << "28.41";
        QTest::newRow("digits only") << "2841";
        QTest::newRow("blank") << "28 41";
        QTest::newRow("small letter") << "c.28.41";
        QTest::newRow("Cyrillic С") << "С.28.41";
        QTest::newRow("Cyrillic с, dashes") << "с-28-41";
        QTest::newRow("blanks around") << "  28.41 ";
    }
    void codeSpellings()
    {
        QFETCH(QString, text);
        const InstantSearch::Results r = m_index->run(text);
        QCOMPARE(ranked(r), (QStringList{"C.28.41:e", "C.28.41.1:p"}));
        QCOMPARE(r.best.at(0).name, QStringLiteral("Станки металлообрабатывающие"));
        QCOMPARE(r.best.at(0).level, 3);
    }

    // Exact code, then codes beginning with the text, then names (words at the start, fewer other words
    // first), then notes; ties in code order.
    void ranking_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("inNotes");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("code prefix lists the subtree")
            << "28.4" << false << QStringList{"C.28.41:p", "C.28.41.1:p", "C.28.42:p"};
        QTest::newRow("exact code before its subtree")
            << "C.22" << false << QStringList{"C.22:e", "C.22.11:p", "C.22.11.1:p", "C.22.12:p", "C.22.19:p"};
        QTest::newRow("start of the name, then fewer words")
            << "шины" << false << QStringList{"C.22.11.1:n", "C.22.11:n", "C.22.12:n"};
        QTest::newRow("notes after names")
            << "шины" << true << QStringList{"C.22.11.1:n", "C.22.11:n", "C.22.12:n", "C.28.41:o"};
        QTest::newRow("name and note words together") << "станки шины" << true << QStringList{"C.28.41:o"};
        QTest::newRow("ties in code order")
            << "станки" << false << QStringList{"C.28.41:n", "C.28.41.1:n", "C.28.42:n"};
        QTest::newRow("a code's letter, then its words")
            << "a" << false << QStringList{"A:e", "A.01:p", "A.02:p", "A.03:p"};
    }
    void ranking()
    {
        QFETCH(QString, text);
        QFETCH(bool, inNotes);
        QFETCH(QStringList, expected);
        const InstantSearch::Results r = m_index->run(text, inNotes);
        QCOMPARE(ranked(r), expected);
        QCOMPARE(r.total, qint64(expected.size()));
    }

    // The best N and the count of all.
    void limitAndTotal()
    {
        InstantSearch::Query q;
        q.text = QStringLiteral("c");
        q.limit = 3;
        const InstantSearch::Results r = m_index->search->run(q);
        QCOMPARE(ranked(r), (QStringList{"C:e", "C.22:p", "C.22.11:p"}));
        QCOMPARE(r.total, qint64(11));
    }

    // A text that is both the start of codes and the start of words: codes first, then the names not
    // found by code; a row found both ways is counted once, whichever side is the smaller, at any limit.
    void codesAndWords_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<int>("total");
        const QStringList b = {"B:e",    "B.01:p", "B.02:p", "BO.1:p", "BO.2:p", "BO.3:p",
                               "BO.4:p", "BO.5:p", "Z.02:n", "Z:n",    "Z.01:n"};
        QTest::newRow("every row") << "b" << 50 << b << 11;
        QTest::newRow("codes fill the limit") << "b" << 3 << b.mid(0, 3) << 11;
        QTest::newRow("codes, then names") << "b" << 9 << b.mid(0, 9) << 11;
        const QStringList bo = {"BO.1:p", "BO.2:p", "BO.3:p", "BO.4:p", "BO.5:p", "B:n", "Z.02:n", "B.01:n"};
        QTest::newRow("more codes than names") << "bo" << 50 << bo << 8;
        QTest::newRow("more codes than names, cut") << "bo" << 6 << bo.mid(0, 6) << 8;
        QTest::newRow("more names than codes")
            << "z" << 50 << QStringList{"Z:e", "Z.01:p", "Z.02:p", "B.02:n", "BO.5:n"} << 5;
        QTest::newRow("names only") << "bolt" << 50 << QStringList{"B:n", "BO.1:n", "Z.02:n", "B.01:n"} << 4;
    }
    void codesAndWords()
    {
        QFETCH(QString, text);
        QFETCH(int, limit);
        QFETCH(QStringList, expected);
        QFETCH(int, total);
        const Indexed &mixed = kept("mixed", QStringList{
                                                 QStringLiteral("B|Bolts||1|"),
                                                 QStringLiteral("B.01|Bolts and bars|B|2|"),
                                                 QStringLiteral("B.02|Zinc nuts|B|2|"),
                                                 QStringLiteral("BO.1|Bolt heads||1|"),
                                                 QStringLiteral("BO.2|Washers||1|"),
                                                 QStringLiteral("BO.3|Rivets||1|"),
                                                 QStringLiteral("BO.4|Screws||1|"),
                                                 QStringLiteral("BO.5|Zinc pins||1|"),
                                                 QStringLiteral("Z|Barrels and bins||1|"),
                                                 QStringLiteral("Z.01|Zinc bins|Z|2|"),
                                                 QStringLiteral("Z.02|Bolts, long|Z|2|"),
                                             });
        InstantSearch::Query q;
        q.text = text;
        q.limit = limit;
        const InstantSearch::Results r = mixed.search->run(q);
        QCOMPARE(ranked(r), expected);
        QCOMPARE(r.total, qint64(total));
    }

    // Below a code whose descendants are not together in code order: a row between them that belongs
    // elsewhere is left out, by words and by code alike.
    void belowScattered_data()
    {
        QTest::addColumn<QString>("below");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("words, a stranger between") << "A"
                                                   << "bolt" << QStringList{"01", "03"};
        QTest::newRow("words, together") << "B"
                                         << "bolt" << QStringList{"02", "02.1"};
        QTest::newRow("codes, a stranger between") << "A"
                                                   << "0" << QStringList{"01", "03"};
        QTest::newRow("a code and its child") << "B"
                                              << "02" << QStringList{"02", "02.1"};
        QTest::newRow("in notes") << "A"
                                  << "heads" << QStringList{"03"};
    }
    void belowScattered()
    {
        QFETCH(QString, below);
        QFETCH(QString, text);
        QFETCH(QStringList, expected);
        const Indexed &scattered = kept("scattered", QStringList{
                                                         QStringLiteral("A|Section A||1|"),
                                                         QStringLiteral("01|Bolts|A|2|"),
                                                         QStringLiteral("03|Nuts and bolts|A|2|Heads too"),
                                                         QStringLiteral("B|Section B||1|"),
                                                         QStringLiteral("02|Bolts long|B|2|"),
                                                         QStringLiteral("02.1|Bolt heads|02|3|"),
                                                     });
        const InstantSearch::Results r = scattered.run(text, true, below);
        QStringList got = codes(r);
        got.sort();
        QCOMPARE(got, expected);
        QCOMPARE(r.total, qint64(expected.size()));
    }

    // Below a code listed twice, under a parent listed twice, or on a cycle of parent links, the walk
    // reaches rows twice: a row between them that belongs elsewhere is still left out.
    void belowSharedAndCycles_data()
    {
        QTest::addColumn<QString>("below");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("a code listed under two parents") << "P" << QStringList{"P.1", "X", "X", "X.1"};
        QTest::newRow("its other parent, a stranger between") << "Q" << QStringList{"X", "X", "X.1"};
        QTest::newRow("the code listed twice") << "X" << QStringList{"X.1"};
        QTest::newRow("scattered") << "R" << QStringList{"C2", "R.1", "X.0"};
        QTest::newRow("a cycle, a stranger between") << "C1" << QStringList{"C1", "C3"};
    }
    void belowSharedAndCycles()
    {
        QFETCH(QString, below);
        QFETCH(QStringList, expected);
        const Indexed &shared =
            kept("shared",
                 QStringList{
                     QStringLiteral("C1|Cycle bolt a|C3|2|"),
                     QStringLiteral("C2|Stranger bolt|R|2|"),
                     QStringLiteral("C3|Cycle bolt c|C1|2|"),
                     QStringLiteral("P|Parts||1|"),
                     QStringLiteral("P.1|Bolt plain|P|2|"),
                     QStringLiteral("Q|Other||1|"),
                     QStringLiteral("R|Ring||1|"),
                     QStringLiteral("R.1|Ring bolt|R|2|"),
                     QStringLiteral("X|Bolt one|P|2|"),
                     QStringLiteral("X.0|Bolt stranger|R|2|"),
                     QStringLiteral("X.1|Bolt child|X|3|"),
                 },
                 // The code X once more, under Q.
                 QStringList{QStringLiteral("DROP INDEX \"REVO_VI_K_O_D\""),
                             QStringLiteral("INSERT INTO REVO_VI VALUES ('X', 'Bolt two', 'Q', 2, '')")});
        const InstantSearch::Results r = shared.run(QStringLiteral("bolt"), false, below);
        QCOMPARE(r.total, qint64(expected.size()));
        // The rows of a code listed twice each meet both its names in the list: the codes are checked.
        QStringList got = codes(r);
        got.removeDuplicates();
        got.sort();
        expected.removeDuplicates();
        QCOMPARE(got, expected);
    }

    // Below a code means its descendants by parent link, on a classifier whose deep codes do not begin
    // with their parent's code; the code itself and its siblings' branches are left out.
    void belowCode_data()
    {
        QTest::addColumn<QString>("below");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("a word, whole classifier") << ""
                                                  << "элитный" << QStringList{"01.11.11.112", "01.2"};
        QTest::newRow("a word below a code") << "01.11.1"
                                             << "элитные" << QStringList{"01.11.11.112"};
        QTest::newRow("the code itself left out")
            << "01.11.11"
            << "пшеница твердая"
            << QStringList{"01.11.11.110", "01.11.11.111", "01.11.11.112", "01.11.11.120"};
        QTest::newRow("children not beginning with the parent's code")
            << "A"
            << "01.11.12.11" << QStringList{"01.11.12.110", "01.11.12.111", "01.11.12.119"};
        QTest::newRow("codes of siblings left out")
            << "01.11.11.110"
            << "01.11.11.1" << QStringList{"01.11.11.111", "01.11.11.112"};
        QTest::newRow("nothing below a leaf") << "05"
                                              << "уголь" << QStringList{};
        QTest::newRow("unknown code") << "нет такого"
                                      << "пшеница" << QStringList{};
    }
    void belowCode()
    {
        QFETCH(QString, below);
        QFETCH(QString, text);
        QFETCH(QStringList, expected);
        const Indexed &deep = kept("deep", deepClassifierRows());
        const InstantSearch::Results r = deep.run(text, false, below);
        QStringList got = codes(r);
        got.sort();
        QCOMPARE(got, expected);
        QCOMPARE(r.total, qint64(expected.size()));
    }

    // Below a code is every descendant by parent link, the classifier's own subtree without the code, with
    // the spans the index keeps and by the walk of an index without them: on codes that do not begin with
    // their parent's code, a code listed twice, a cycle, an orphan, leaves. A span is kept only where the
    // descendants are exactly the rows between, and none of them is reached twice.
    void belowIsTheDescendants_data()
    {
        QTest::addColumn<bool>("spans");
        QTest::addColumn<QString>("below");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected");
        // clang-format off
        struct Case { const char *name; QString below; QString text; QStringList expected; };
        const QList<Case> cases = {
            {"strangers between, a code listed twice", "S", "деталь",
             {"10", "10.5", "20", "77", "D", "D", "D.1"}},
            {"a child far from its parent",            "10", "деталь", {"10.5", "77"}},
            {"a code listed twice below",              "T", "деталь", {"30", "31", "32", "D", "D", "D.1"}},
            {"rows together",                          "30", "деталь", {"31", "32"}},
            {"rows together, by code",                 "30", "3",      {"31", "32"}},
            {"none beginning with the parent's code",  "Z9", "деталь", {"W5", "X7", "X8"}},
            {"the code listed twice",                  "D", "деталь",  {"D.1"}},
            {"a cycle",                                "C1", "деталь", {"C1", "C2", "C2.1", "C2.2"}},
            {"a cycle, the other code",                "C2", "деталь", {"C1", "C2", "C2.1", "C2.2"}},
            {"below a cycle",                          "C2.1", "деталь", {"C2.2"}},
            {"an orphan",                              "O", "деталь",  {"O.1"}},
            {"a leaf",                                 "20", "деталь", {}},
            {"a leaf, by code",                        "31", "3",      {}},
            {"an unknown code",                        "NONE", "деталь", {}},
        };
        // clang-format on
        for (const bool spans : {true, false})
            for (const Case &c : cases)
                QTest::addRow("%s, %s", spans ? "spans" : "walk", c.name)
                    << spans << c.below << c.text << c.expected;
    }
    void belowIsTheDescendants()
    {
        QFETCH(bool, spans);
        QFETCH(QString, below);
        QFETCH(QString, text);
        QFETCH(QStringList, expected);
        const QStringList rows = {
            QStringLiteral("S|Деталь раздел S||1|"),
            QStringLiteral("10|Деталь десять|S|2|"),
            QStringLiteral("10.5|Деталь десять пять|10|3|"),
            QStringLiteral("20|Деталь двадцать|S|2|"),
            QStringLiteral("30|Деталь тридцать|T|2|"),
            QStringLiteral("31|Деталь тридцать один|30|3|"),
            QStringLiteral("32|Деталь тридцать два|30|3|"),
            QStringLiteral("77|Деталь семьдесят семь|10|3|"),
            QStringLiteral("C1|Деталь цикл один|C2|2|"),
            QStringLiteral("C2|Деталь цикл два|C1|2|"),
            QStringLiteral("C2.1|Деталь под циклом|C2|3|"),
            QStringLiteral("C2.2|Деталь ниже цикла|C2.1|3|"),
            QStringLiteral("D|Деталь дважды|T|2|"),
            QStringLiteral("D.1|Деталь под дважды|D|3|"),
            QStringLiteral("O|Деталь сирота|NOPE|2|"),
            QStringLiteral("O.1|Деталь под сиротой|O|3|"),
            QStringLiteral("T|Деталь раздел T||1|"),
            QStringLiteral("W5|Деталь вэ|X8|3|"),
            QStringLiteral("X7|Деталь икс семь|Z9|2|"),
            QStringLiteral("X8|Деталь икс восемь|Z9|2|"),
            QStringLiteral("Z9|Деталь зет||1|"),
        };
        // The code D once more, under S.
        const QStringList twice = {
            QStringLiteral("DROP INDEX \"REVO_VI_K_O_D\""),
            QStringLiteral("INSERT INTO REVO_VI VALUES ('D', 'Деталь дважды снова', 'S', 2, '')")};
        const Indexed &withSpans = kept("withSpans", rows, twice, InstantSearch::Spans::Kept);
        const Indexed &withoutSpans = kept("withoutSpans", rows, twice, InstantSearch::Spans::Missing);
        QCOMPARE(withSpans.spanned(), (QStringList{"30", "O", "X8", "Z9"}));
        const Indexed &index = spans ? withSpans : withoutSpans;

        InstantSearch::Query q;
        q.text = text;
        q.below = below;
        q.limit = 1000;
        const InstantSearch::Results r = index.search->run(q);
        // Each row of the index once in the count; a code listed twice has two.
        QCOMPARE(r.total, qint64(expected.size()));
        QStringList got = codes(r);
        got.removeDuplicates();
        got.sort();
        expected.removeDuplicates();
        QCOMPARE(got, expected);
        // The classifier's own walk below the code agrees, where it does not stop at a cycle.
        const Result<RowSet> subtree = index.classifier->subtree(below, index.classifier->readMaxLevel());
        if (subtree.ok()) {
            QStringList walked;
            for (int i = 0; i < subtree.value().recordCount(); ++i)
                walked << subtree.value().valueAt(i, Classifier::kCodeColumn).toString();
            walked.removeAll(below);
            walked.removeDuplicates();
            walked.sort();
            if (text != QStringLiteral("3"))
                QCOMPARE(walked, got);
        } else {
            QVERIFY(below.startsWith(u'C'));
        }
    }

    // The user's text is searched as words, never read as query syntax, at any length.
    void badInput_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected");
        const QStringList tyres = {"C.22.11", "C.22.11.1", "C.22.12"};
        QTest::newRow("quote") << "\"" << QStringList{};
        QTest::newRow("star") << "*" << QStringList{};
        QTest::newRow("quoted word") << "\"шины\"" << tyres;
        QTest::newRow("open quote") << "\"шины" << tyres;
        QTest::newRow("star after") << "шин*" << tyres;
        QTest::newRow("NEAR") << "NEAR" << QStringList{"A.03"};
        QTest::newRow("NEAR()") << "NEAR(шины трактор, 1)" << QStringList{};
        QTest::newRow("AND") << "AND" << QStringList{"A", "A.03"};
        QTest::newRow("AND alone between") << "near AND not" << QStringList{"A.03"};
        QTest::newRow("OR") << "шины OR станки" << QStringList{};
        QTest::newRow("NOT") << "NOT" << QStringList{"A.03"};
        QTest::newRow("minus") << "-шины" << tyres;
        QTest::newRow("column filter") << "INTERPRET:шины" << QStringList{};
        QTest::newRow("braces") << "{INTERPRET PRIM}: шины" << QStringList{};
        QTest::newRow("caret") << "^шины" << tyres;
        QTest::newRow("plus and parentheses") << "(шины) + (" << tyres;
        QTest::newRow("signs only") << "\"*-:^(){}+" << QStringList{};
        QTest::newRow("blank") << "   " << QStringList{};
        QTest::newRow("empty") << "" << QStringList{};
        QTest::newRow("control characters") << QString::fromUtf8("\x01шины\t\n") << tyres;
        QTest::newRow("1 MB of one word") << QString(1 << 20, u'ш') << QStringList{};
        QTest::newRow("1 MB of words") << QStringLiteral("шины ").repeated((1 << 20) / 5) << tyres;
        QTest::newRow("1 MB of signs and a word")
            << QStringLiteral("\"*NEAR(-:^").repeated((1 << 20) / 10) << QStringList{"A.03"};
    }
    void badInput()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, expected);
        // With notes the words reach the note of C.28.41 ("Кроме шин") too.
        for (const bool inNotes : {false, true}) {
            InstantSearch::Results r;
            try {
                r = m_index->run(text, inNotes);
            } catch (const DatabaseError &e) {
                QFAIL(qPrintable(e.message()));
            }
            QStringList got = codes(r);
            if (inNotes)
                got.removeOne(QStringLiteral("C.28.41"));
            got.sort();
            QCOMPARE(got, expected);
        }
    }
};

QTEST_GUILESS_MAIN(TestInstantSearch)
#include "tst_instantsearch.moc"
