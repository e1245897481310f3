#include "browse/groupnames.h"

#include <QTest>

using namespace vorn;

namespace {
// A panel of these codes, each named "name of" its code, from the rows of a list.
GroupNamesText textOf(const QStringList &codes)
{
    auto data = std::make_shared<RowData>();
    data->columns = QStringList{"K_O_D", "INTERPRET"};
    for (const QString &c : codes)
        data->rows.push_back(QVector<QVariant>{c, QString("name of " + c)});
    GroupNamesText text;
    text.show(RowSet(data), 0, int(codes.size()));
    return text;
}
} // namespace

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
        // Without a hint, with the current row's entry, and with a wrong one: the same cut.
        const int n = int(codes.split(' ').size());
        for (const int hint : {-1, 0, 1, 2, n - 1, n}) {
            GroupNamesText text = textOf(codes.split(' '));
            const GroupNamesText::Cut cut = text.remove(removed, current, hint);
            QCOMPARE(cut.firstLine, firstLine);
            QCOMPARE(cut.lineCount, lineCount);
            QCOMPARE(text.codes().join(' '), left);
            // The index follows the cut.
            const QStringList after = left.split(' ');
            for (int i = 0; i < after.size(); ++i) {
                QCOMPARE(text.lineOf(after.at(i)), 2 * i);
                QCOMPARE(text.nameAt(i), "name of " + after.at(i));
            }
            if (lineCount > 0)
                QCOMPARE(text.lineOf(removed), -1);
        }
    }

    // Cuts one after another split the rows shown into runs; every entry still reads its own row.
    void cutsInARow()
    {
        GroupNamesText text = textOf({"a", "b", "c", "d", "e", "f"});
        QCOMPARE(text.remove("b", "c", 1).firstLine, 2);
        QCOMPARE(text.remove("e", "f", 3).firstLine, 6);
        QCOMPARE(text.remove("f", "d", 2).firstLine, 6);
        QCOMPARE(text.codes(), (QStringList{"a", "c", "d"}));
        QCOMPARE(text.plainText(),
                 QString("  •  a\n   name of a\n  •  c\n   name of c\n  •  d\n   name of d"));
        QCOMPARE(text.lineOf("d", 2), 4);
        QCOMPARE(text.remove("a", "c", 0).firstLine, 0);
        QCOMPARE(text.remove("c", "d", 0).firstLine, 0);
        QCOMPARE(text.remove("d", "", 0).lineCount, 2);
        QCOMPARE(text.count(), 0);
        QCOMPARE(text.plainText(), QString());
    }

    // A window on the list: the rows from `first`, cut to those there are.
    void showAWindow_data()
    {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("shown");
        // clang-format off
        QTest::newRow("all") << 0 << 4 << "a b c d";
        QTest::newRow("middle") << 1 << 2 << "b c";
        QTest::newRow("past the end") << 2 << 9 << "c d";
        QTest::newRow("none") << 1 << 0 << "";
        QTest::newRow("first past the end") << 7 << 2 << "";
        // clang-format on
    }
    void showAWindow()
    {
        QFETCH(int, first);
        QFETCH(int, count);
        QFETCH(QString, shown);
        GroupNamesText text = textOf({"a", "b", "c", "d"});
        auto data = std::make_shared<RowData>();
        data->columns = QStringList{"K_O_D", "INTERPRET"};
        for (const char *c : {"a", "b", "c", "d"})
            data->rows.push_back(QVector<QVariant>{QString(c), QString(QString("name of ") + c)});
        text.show(RowSet(data), first, count);
        QCOMPARE(text.codes().join(' '), shown);
        QCOMPARE(text.lineCount(), 2 * text.count());
        QCOMPARE(text.lineText(-1), QString());
        QCOMPARE(text.lineText(text.lineCount()), QString());
        if (text.count() > 0)
            QCOMPARE(text.lineText(1), "   name of " + shown.left(1));
    }

    void lineOfFindsTheFirstEntry()
    {
        const GroupNamesText text = textOf({"a", "b", "a"});
        QCOMPARE(text.lineOf("a"), 0);
        QCOMPARE(text.lineOf("b"), 2);
        QCOMPARE(text.lineOf("A"), -1); // case matters
        QCOMPARE(text.lineOf(""), -1);
    }
};

QTEST_GUILESS_MAIN(TestGroupNames)
#include "tst_groupnames.moc"
