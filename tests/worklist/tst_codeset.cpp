#include "browse/classifier.h"
#include "data/database.h"
#include "fixture.h"
#include "worklist/codeset.h"
#include "worklist/workinglist.h"

#include <QTemporaryDir>
#include <QTest>

using namespace vorn;
using namespace vorn::test;

class TestCodeSet : public QObject
{
    Q_OBJECT

private slots:
    // A set never holds a code twice, so one removal takes the code out wholly.
    // Each step: "+c" adds, "-c" removes (the result of the removal is checked), then the text after it.
    void primitives_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("result");
        QTest::addColumn<bool>("removed");
        // clang-format off
        QTest::newRow("add to empty") << "" << "+a" << "('a')" << false;
        QTest::newRow("add present") << "('a')" << "+a" << "('a')" << false;
        QTest::newRow("add present keeps its place") << "('a','b')" << "+a" << "('a','b')" << false;
        QTest::newRow("add second") << "('a')" << "+b" << "('a','b')" << false;
        QTest::newRow("add to short text") << "()" << "+a" << "('a')" << false;
        QTest::newRow("remove first") << "('a','b')" << "-a" << "('b')" << true;
        QTest::newRow("remove last") << "('a','b')" << "-b" << "('a')" << true;
        QTest::newRow("remove only") << "('a')" << "-a" << "" << true;
        QTest::newRow("remove missing") << "('a','b')" << "-c" << "('a','b')" << false;
        QTest::newRow("no match inside longer code") << "('312','12')" << "-12" << "('312')" << true;
        QTest::newRow("suffix is not the code") << "('312')" << "-12" << "('312')" << false;
        QTest::newRow("text with a code twice") << "('a','b','a')" << "-a" << "('b')" << true;
        QTest::newRow("code with quote") << "" << "+O'B" << "('O''B')" << false;
        // clang-format on
    }
    void primitives()
    {
        QFETCH(QString, start);
        QFETCH(QString, operation);
        QFETCH(QString, result);
        QFETCH(bool, removed);
        std::optional<CodeSet> parsed = CodeSet::fromText(start);
        QVERIFY(parsed);
        CodeSet set = std::move(*parsed);
        const QString code = operation.mid(1);
        if (operation.startsWith('+'))
            set.append(code);
        else
            QCOMPARE(set.remove(code), removed);
        QCOMPARE(set.toText(), result);
        QCOMPARE(CodeSet::fromText(result).value().codes(), set.codes());
    }

    void parseRefusesWhatIsNoCodeSet_data()
    {
        QTest::addColumn<QString>("text");
        // clang-format off
        QTest::newRow("no parentheses") << "'a','b'";
        QTest::newRow("unquoted") << "(a,b)";
        QTest::newRow("open quote") << "('a','b)";
        QTest::newRow("trailing comma") << "('a',)";
        QTest::newRow("garbage between") << "('a'x'b')";
        // clang-format on
    }
    void parseRefusesWhatIsNoCodeSet()
    {
        QFETCH(QString, text);
        QVERIFY(!CodeSet::fromText(text));
    }

    void manyCodesStayLinear()
    {
        // 200,000 adds and removals: quadratic work would not finish in the test's time limit.
        CodeSet set;
        for (int i = 0; i < 200000; ++i)
            set.append(QString::number(i));
        for (int i = 0; i < 200000; i += 2)
            QVERIFY(set.remove(QString::number(i)));
        QCOMPARE(set.size(), 100000);
        QVERIFY(set.contains("1"));
        QVERIFY(!set.contains("0"));
        QCOMPARE(set.codes().first(), QString("1"));
        const QString text = set.toText();
        QCOMPARE(CodeSet::fromText(text).value().size(), 100000);
    }

    void captureAndRebuild_data()
    {
        QTest::addColumn<QList<int>>("marked");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QString>("unselected");
        // clang-format off
        QTest::newRow("none marked") << QList<int>{} << "" << "('A','B','C')";
        QTest::newRow("all marked") << QList<int>{0, 1, 2} << "('A','B','C')" << "";
        QTest::newRow("some") << QList<int>{1} << "('B')" << "('A','C')";
        // clang-format on
    }
    void captureAndRebuild()
    {
        QFETCH(QList<int>, marked);
        QFETCH(QString, selected);
        QFETCH(QString, unselected);
        QTemporaryDir dir;
        const QString path = dir.filePath("c.sqlite");
        createClassifier(path, "OKVED", smallClassifierRows());
        Database db;
        db.open(path, Database::Mode::ReadOnly);
        Classifier classifier(db, "OKVED");
        WorkingList list;
        list.replaceRows(classifier.topLevel());
        for (int r : marked)
            list.setMarked(r, true);
        list.captureCodeSets();
        QCOMPARE(list.selectedCodes().toText(), selected);
        QCOMPARE(list.unselectedCodes().toText(), unselected);
        QCOMPARE(list.undoSelectedCodes.toText(), selected);
        QCOMPARE(list.undoUnselectedCodes.toText(), unselected);
        // Rebuilt from its sets, the list is the same and the marks come back.
        list.replaceRows(classifier.rowsOf(list.selectedCodes(), list.unselectedCodes()),
                         list.selectedCodes());
        QCOMPARE(list.count(), 3);
        QCOMPARE(list.markedCount(), marked.size());
        for (int r : marked)
            QVERIFY(list.isMarked(r));
    }

    void rebuildFromEmptySetsGivesTopLevel()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("c.sqlite");
        createClassifier(path, "OKVED", smallClassifierRows());
        Database db;
        db.open(path, Database::Mode::ReadOnly);
        Classifier classifier(db, "OKVED");
        RowSet rows = classifier.rowsOf(CodeSet(), CodeSet());
        QCOMPARE(rows.recordCount(), 3);
        // A code in both sets still comes once.
        rows = classifier.rowsOf(CodeSet{"A.01", "B"}, CodeSet{"B", "C"});
        QCOMPARE(rows.recordCount(), 3);
        QCOMPARE(rows.valueAt(0, 0).toString(), QString("A.01"));
    }
};

QTEST_GUILESS_MAIN(TestCodeSet)
#include "tst_codeset.moc"
