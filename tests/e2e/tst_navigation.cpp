/*
 * End-to-end tests of moving through the classifier's levels in the main window. Each test builds
 * a fresh Environment, either the small classifier or one with extra rows, and starts the window
 * through MainWindowHarness. It then presses keys, clicks codes or triggers menu actions by object
 * name, and checks the code list, the current code, the status fields and the messages recorded in
 * h.ui. Enter or a double click replaces the list with the current code's children. Backspace or a
 * right click goes back up with the current row on the code that was entered.
 */
#include "guitestmain.h"
#include "mainwindowharness.h"

#include "browse/ui/panels.h"

#include <QAction>

using namespace vorn;
using namespace vorn::test;

class TestNavigation : public QObject
{
    Q_OBJECT

private slots:
    // Qt calls cleanup after each test function and each data row, so the error log is checked
    // once per case.
    void cleanup() { VORN_VERIFY_ERROR_LOG(); }

    void firstStartShowsTopLevel()
    {
        Environment env;
        MainWindowHarness h(env);
        QVERIFY(h.start());
        // Status field 0 counts the codes in the list and field 1 counts the selected ones.
        QCOMPARE(h.codes(), (QStringList{"A", "B", "C"}));
        QCOMPARE(h.status(1), QStringLiteral("Выделено: 0"));
        QCOMPARE(h.status(0), QStringLiteral("Кодов: 3"));
        QCOMPARE(h.form->windowTitle(),
                 QStringLiteral("ОБЩЕРОССИЙСКИЙ КЛАССИФИКАТОР ВИДОВ ЭКОНОМИЧЕСКОЙ ДЕЯТЕЛЬНОСТИ"));
        // No message box or prompt was shown during start-up.
        QVERIFY(h.ui.shown.isEmpty());
    }

    void enterAndBackspaceWalkTheTree()
    {
        Environment env;
        MainWindowHarness h(env);
        QVERIFY(h.start());
        QVERIFY(h.key(Qt::Key_Return)); // on A
        QCOMPARE(h.codes(), (QStringList{"A.01", "A.02"}));
        QCOMPARE(h.list().currentCode(), QStringLiteral("A.01"));
        QVERIFY(h.key(Qt::Key_Return));
        QCOMPARE(h.codes(), (QStringList{"A.01.1", "A.01.2"}));
        QVERIFY(h.key(Qt::Key_Backspace));
        QCOMPARE(h.codes(), (QStringList{"A.01", "A.02"}));
        QCOMPARE(h.list().currentCode(), QStringLiteral("A.01"));
        QVERIFY(h.key(Qt::Key_Backspace)); // level 2: every row sharing the REL_KOD of A
        QCOMPARE(h.codes(), (QStringList{"A", "B", "C"}));
        QCOMPARE(h.list().currentCode(), QStringLiteral("A"));
        // At the top level Backspace only beeps and reports that there is no level above; the list
        // stays as it was.
        QVERIFY(h.key(Qt::Key_Backspace));
        QCOMPARE(h.ui.take(), (QStringList{"beep", "info: Выше уровней нет"}));
        QCOMPARE(h.codes(), (QStringList{"A", "B", "C"}));
    }

    // Each row starts on `from`, presses `key` with `modifiers` and expects `to`; the last two
    // rows check that the key does nothing harmful when the row is already at that end.
    void homeAndEndGoToTheEnds_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        // clang-format off
        QTest::newRow("Home")      << int(Qt::Key_Home) << Qt::KeyboardModifiers{}      << "C" << "A";
        QTest::newRow("End")       << int(Qt::Key_End)  << Qt::KeyboardModifiers{}      << "A" << "C";
        QTest::newRow("Ctrl+Home") << int(Qt::Key_Home) << Qt::KeyboardModifiers{Qt::ControlModifier} << "C" << "A";
        QTest::newRow("Ctrl+End")  << int(Qt::Key_End)  << Qt::KeyboardModifiers{Qt::ControlModifier} << "A" << "C";
        QTest::newRow("Home on the first row") << int(Qt::Key_Home) << Qt::KeyboardModifiers{} << "A" << "A";
        QTest::newRow("End on the last row")   << int(Qt::Key_End)  << Qt::KeyboardModifiers{} << "C" << "C";
        // clang-format on
    }
    void homeAndEndGoToTheEnds()
    {
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(QString, from);
        QFETCH(QString, to);
        Environment env;
        MainWindowHarness h(env);
        QVERIFY(h.start());
        h.clickCode(from);
        QCOMPARE(h.list().currentCode(), from);
        QVERIFY(h.key(key, modifiers));
        QCOMPARE(h.list().currentCode(), to);
        // The grid's own current row must agree with the list's current code, so Home/End move the
        // view as well as the model.
        QCOMPARE(h.grid()->currentRow(), h.codes().indexOf(to));
        // The panels follow the new row.
        QCOMPARE(TPanels::of(*h.form)->hierarchyCell(0, 1), to);
        QCOMPARE(h.codes(), (QStringList{"A", "B", "C"}));
    }

    void mouseWalksTheTree()
    {
        Environment env;
        MainWindowHarness h(env);
        QVERIFY(h.start());
        h.doubleClickCode(QStringLiteral("B"));
        QCOMPARE(h.codes(), (QStringList{"B.05", "B.06"}));
        // A right click on a child goes back up, and the current row returns to the parent B.
        h.clickCode(QStringLiteral("B.06"), Qt::RightButton);
        QCOMPARE(h.codes(), (QStringList{"A", "B", "C"}));
        QCOMPARE(h.list().currentCode(), QStringLiteral("B"));
    }

    void noLevelBelow_data()
    {
        QTest::addColumn<QString>("path"); // codes to go down through, the last one is where Enter is pressed
        QTest::addColumn<int>("statements");
        // clang-format off
        // At the last level no statement about children runs at all.
        QTest::newRow("last level") << QStringLiteral("A,A.01,A.01.1") << 0;
        // Below the last level, the children query runs and comes back empty.
        QTest::newRow("no children") << QStringLiteral("C") << 1;
        // clang-format on
    }
    void noLevelBelow()
    {
        QFETCH(QString, path);
        QFETCH(int, statements);
        Environment env;
        MainWindowHarness h(env);
        QVERIFY(h.start());
        // Each code of the path is clicked, and Enter is pressed on every one but the last. For
        // "A,A.01,A.01.1" this clicks A, Enter, A.01, Enter, then A.01.1, which is left current
        // without entering it.
        const QStringList steps = path.split(QLatin1Char(','));
        for (int i = 0; i < steps.size(); ++i) {
            h.clickCode(steps.at(i));
            if (i + 1 < steps.size())
                QVERIFY(h.key(Qt::Key_Return));
        }
        const QStringList before = h.codes();
        // Snapshot taken just before the final Enter, so the difference counts only the statements
        // that Enter runs.
        const int counted = h.form->workspace().classifierDb.statementCount();
        QVERIFY(h.key(Qt::Key_Return));
        QCOMPARE(h.form->workspace().classifierDb.statementCount() - counted, statements);
        QCOMPARE(h.ui.take(), (QStringList{"beep", "info: Ниже уровней нет"}));
        QCOMPARE(h.codes(), before);
    }

    void markedCodesTravelDown()
    {
        Environment env;
        MainWindowHarness h(env);
        QVERIFY(h.start());
        // Two marked codes of another branch, taken up to the top level.
        h.clickCode(QStringLiteral("B"));
        QVERIFY(h.key(Qt::Key_Return));
        // Each Insert marks the current code and moves on, so two presses mark B.05 and B.06.
        QVERIFY(h.key(Qt::Key_Insert));
        QVERIFY(h.key(Qt::Key_Insert));
        QVERIFY(h.key(Qt::Key_Backspace));
        // Marked codes stay in the list after going up, sorted in among the top-level codes.
        QCOMPARE(h.codes(), (QStringList{"A", "B", "B.05", "B.06", "C"}));
        QCOMPARE(h.markedCodes(), (QStringList{"B.05", "B.06"}));
        h.clickCode(QStringLiteral("A"));
        QVERIFY(h.key(Qt::Key_Return));
        // Entering A keeps the marked codes of the other branch beside A's children, and the
        // current row is A's first child.
        QCOMPARE(h.codes(), (QStringList{"A.01", "A.02", "B.05", "B.06"}));
        QCOMPARE(h.markedCodes(), (QStringList{"B.05", "B.06"}));
        QCOMPARE(h.list().currentCode(), QStringLiteral("A.01"));
        QCOMPARE(h.status(1), QStringLiteral("Выделено: 2"));
        // Up again from A.01: the top level with the two marked codes kept.
        QVERIFY(h.key(Qt::Key_Backspace));
        QCOMPARE(h.codes(), (QStringList{"A", "B", "B.05", "B.06", "C"}));
        QCOMPARE(h.list().currentCode(), QStringLiteral("A"));
        QCOMPARE(h.status(1), QStringLiteral("Выделено: 2"));
        // Ctrl+Up: the top level, marks dropped.
        h.clickCode(QStringLiteral("B.05"));
        // Ctrl+Up returns to the top level even from a marked code, and it drops the marks, unlike
        // Backspace.
        QVERIFY(h.key(Qt::Key_Up, Qt::ControlModifier));
        QCOMPARE(h.codes(), (QStringList{"A", "B", "C"}));
        QCOMPARE(h.status(1), QStringLiteral("Выделено: 0"));
        QVERIFY(h.list().selectedCodes().isEmpty());
    }

    void levelCommandsOfTheMenu()
    {
        Environment env;
        MainWindowHarness h(env);
        QVERIFY(h.start());
        h.clickCode(QStringLiteral("B"));
        // The menu actions repeat the key commands: MGDown acts like Enter, MGUp like Backspace,
        // and TBTop jumps to the top level from any depth.
        QVERIFY(h.trigger(QStringLiteral("MGDown")));
        QCOMPARE(h.codes(), (QStringList{"B.05", "B.06"}));
        QVERIFY(h.trigger(QStringLiteral("MGDown")));
        QCOMPARE(h.codes(), (QStringList{"B.05.1"}));
        QVERIFY(h.trigger(QStringLiteral("MGUp")));
        QCOMPARE(h.codes(), (QStringList{"B.05", "B.06"}));
        QVERIFY(h.trigger(QStringLiteral("TBTop")));
        QCOMPARE(h.codes(), (QStringList{"A", "B", "C"}));
    }

    void codeWithQuote()
    {
        // Rows are code|name|parent|level|note; the added codes contain a single quote and must
        // walk down and back up like any other code.
        QStringList rows = smallClassifierRows();
        rows << QStringLiteral("D|Раздел с кавычкой||1|") << QStringLiteral("D'1|Код с кавычкой|D|2|")
             << QStringLiteral("D'1.1|Вложенный|D'1|3|");
        Environment env(rows);
        MainWindowHarness h(env);
        QVERIFY(h.start());
        h.clickCode(QStringLiteral("D"));
        QVERIFY(h.key(Qt::Key_Return));
        QCOMPARE(h.codes(), (QStringList{"D'1"}));
        QVERIFY(h.key(Qt::Key_Return));
        QCOMPARE(h.codes(), (QStringList{"D'1.1"}));
        QVERIFY(h.key(Qt::Key_Backspace));
        QCOMPARE(h.codes(), (QStringList{"D'1"}));
    }
};

VORN_GUI_TEST_MAIN(TestNavigation)
#include "tst_navigation.moc"
