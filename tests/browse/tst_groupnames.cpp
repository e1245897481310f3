#include "browse/groupnames.h"

#include <QTest>

using namespace vorn;

class TestGroupNames : public QObject
{
    Q_OBJECT

private slots:
    void lines()
    {
        QCOMPARE(GroupNamesText::codeLine("01.11"), QString("  •  01.11"));
        QCOMPARE(GroupNamesText::nameLine("Зерновые"), QString("   Зерновые"));
    }

    void entriesThatFit_data()
    {
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("font");
        QTest::addColumn<int>("entries");
        // clang-format off
        QTest::newRow("221 px, 12 px font") << 221 << 12 << 9;   // 18.4 lines -> 18
        QTest::newRow("half to even, down") << 222 << 12 << 9;   // 18.5 -> 18
        QTest::newRow("half to even, up") << 234 << 12 << 10;    // 19.5 -> 20
        QTest::newRow("odd lines") << 228 << 12 << 9;            // 19 lines -> 9 entries
        QTest::newRow("rounds up") << 226 << 12 << 9;            // 18.8 -> 19 -> 9
        QTest::newRow("less than one entry") << 17 << 12 << 0;   // 1.4 -> 1
        QTest::newRow("no height") << 0 << 12 << 0;
        QTest::newRow("no font height") << 221 << 0 << 0;
        // clang-format on
    }
    void entriesThatFit()
    {
        QFETCH(int, height);
        QFETCH(int, font);
        QFETCH(int, entries);
        QCOMPARE(GroupNamesText::entriesThatFit(height, font), entries);
    }

    void quickCount_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("fit");
        QTest::addColumn<int>("count");
        // clang-format off
        QTest::newRow("row 40 of 45") << 45 << 39 << 9 << 6;
        QTest::newRow("first of a short list") << 5 << 0 << 9 << 5;
        QTest::newRow("first of a long list") << 45 << 0 << 9 << 9;
        QTest::newRow("last row") << 45 << 44 << 9 << 1;
        QTest::newRow("empty list") << 0 << -1 << 9 << 0;
        QTest::newRow("nothing fits") << 45 << 3 << 0 << 0;
        // clang-format on
    }
    void quickCount()
    {
        QFETCH(int, rows);
        QFETCH(int, current);
        QFETCH(int, fit);
        QFETCH(int, count);
        QCOMPARE(GroupNamesText::quickCount(rows, current, fit), count);
    }

    void remove_data()
    {
        QTest::addColumn<QString>("codes");
        QTest::addColumn<QString>("removed");
        QTest::addColumn<QString>("current");
        QTest::addColumn<int>("firstLine");
        QTest::addColumn<int>("lineCount");
        QTest::addColumn<QString>("left");
        // clang-format off
        // The next code took the removed one's place: exactly its two lines go.
        QTest::newRow("middle code") << "a b c d" << "b" << "c" << 2 << 2 << "a c d";
        // The last code went and the previous one is current: from its line to the end.
        QTest::newRow("last code") << "a b c d" << "d" << "c" << 6 << 2 << "a b c";
        QTest::newRow("first code") << "a b c d" << "a" << "b" << 0 << 2 << "b c d";
        // Quick mode: the current code is below the panel's last entry.
        QTest::newRow("current not shown") << "a b c" << "b" << "z" << 2 << 4 << "a";
        QTest::newRow("removed not shown") << "a b c" << "z" << "b" << -1 << 0 << "a b c";
        QTest::newRow("current is the removed code") << "a b c" << "b" << "b" << -1 << 0 << "a b c";
        // Codes that begin like others are told apart whole.
        QTest::newRow("prefix code") << "01 01.1 01.11" << "01.1" << "01.11" << 2 << 2 << "01 01.11";
        // clang-format on
    }
    void remove()
    {
        QFETCH(QString, codes);
        QFETCH(QString, removed);
        QFETCH(QString, current);
        QFETCH(int, firstLine);
        QFETCH(int, lineCount);
        QFETCH(QString, left);
        GroupNamesText text;
        text.clear();
        for (const QString &c : codes.split(' '))
            text.append(c);
        const GroupNamesText::Cut cut = text.remove(removed, current);
        QCOMPARE(cut.firstLine, firstLine);
        QCOMPARE(cut.lineCount, lineCount);
        QCOMPARE(text.codes().join(' '), left);
        // The index follows the cut.
        const QStringList after = left.split(' ');
        for (int i = 0; i < after.size(); ++i)
            QCOMPARE(text.lineOf(after.at(i)), 2 * i);
        if (lineCount > 0)
            QCOMPARE(text.lineOf(removed), -1);
    }

    void lineOfFindsTheFirstEntry()
    {
        GroupNamesText text;
        for (const char *c : {"a", "b", "a"})
            text.append(c);
        QCOMPARE(text.lineOf("a"), 0);
        QCOMPARE(text.lineOf("b"), 2);
        QCOMPARE(text.lineOf("A"), -1); // case matters
        QCOMPARE(text.lineOf(""), -1);
    }
};

QTEST_GUILESS_MAIN(TestGroupNames)
#include "tst_groupnames.moc"
