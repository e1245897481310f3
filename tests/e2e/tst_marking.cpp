/*
 * End-to-end tests of how rows of the main window's code list are marked and deleted: toggling
 * with Insert and Ctrl clicks, Shift + right-click ranges, mark all, invert and clear, the checks
 * that refuse a deletion, and where the focus must be for Delete to act. Each test builds a fresh
 * Environment (the default list A, B, C, or twelve top-level codes), starts a MainWindowHarness,
 * drives it with keys, clicks and menu triggers, then reads back the codes, the marks, the status
 * bar and the messages. verifyMarksFollowTheSet is called after most marking steps to check that
 * the marks drawn in the grid, the model's selected set and the count in status field 1 all agree.
 */
#include "guitestmain.h"
#include "mainwindowharness.h"

#include "worklist/workinglistmodel.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QFile>
#include <QHeaderView>
#include <QTableWidget>

using namespace vorn;
using namespace vorn::test;

namespace {
// Twelve codes on the top level: K01 ... K12.
QStringList twelveCodes()
{
    // Codes run from K01 to K12. QString::arg fills every %1 with the same two-digit padded value,
    // so i = 3 gives "K03|Раздел 03||1|".
    QStringList rows;
    for (int i = 1; i <= 12; ++i)
        rows << QStringLiteral("K%1|Раздел %1||1|").arg(i, 2, 10, QLatin1Char('0'));
    return rows;
}
// Builds the code of row i in the same padded form as twelveCodes: k(7) is "K07". Tests use it to
// turn their integer row numbers into codes.
QString k(int i)
{
    return QStringLiteral("K%1").arg(i, 2, 10, QLatin1Char('0'));
}
} // namespace

class TestMarking : public QObject
{
    Q_OBJECT

    // The marks shown and the marked set must always say the same.
    static void verifyMarksFollowTheSet(MainWindowHarness &h)
    {
        // Sorting this copy makes the comparison independent of the set's own order; markedCodes
        // must then come back in sorted order, which holds for both fixtures used here (A, B, C
        // and K01 to K12).
        QStringList set = h.list().selectedCodes().codes();
        set.sort();
        QCOMPARE(h.markedCodes(), set);
        // Status field 1 must show the count of marked rows. For example, two marks give
        // "Выделено: 2".
        QCOMPARE(h.status(1), QStringLiteral("Выделено: %1").arg(h.markedCodes().size()));
    }

private slots:
    void cleanup() { VORN_VERIFY_ERROR_LOG(); }

    void insertTogglesAndMovesDown()
    {
        Environment env;
        MainWindowHarness h(env);
        QVERIFY(h.start());
        h.clickCode(QStringLiteral("A"));
        // Insert on A marks A and moves the cursor one row down to B.
        QVERIFY(h.key(Qt::Key_Insert));
        QCOMPARE(h.markedCodes(), QStringList{"A"});
        QCOMPARE(h.list().currentCode(), QStringLiteral("B"));
        // On the last row the mark turns over and the cursor stays.
        h.clickCode(QStringLiteral("C"));
        QVERIFY(h.key(Qt::Key_Insert));
        QCOMPARE(h.markedCodes(), (QStringList{"A", "C"}));
        QCOMPARE(h.list().currentCode(), QStringLiteral("C"));
        // The second Insert on the last row toggles C off again, because the cursor never left C.
        QVERIFY(h.key(Qt::Key_Insert));
        QCOMPARE(h.markedCodes(), QStringList{"A"});
        QCOMPARE(h.list().currentCode(), QStringLiteral("C"));
        verifyMarksFollowTheSet(h);
        // Ctrl with either button toggles the row clicked without moving on.
        h.clickCode(QStringLiteral("B"), Qt::LeftButton, Qt::ControlModifier);
        // A Ctrl + right click on A removes the mark that the first Insert put there. That leaves
        // only B, which was just marked with Ctrl + left click.
        h.clickCode(QStringLiteral("A"), Qt::RightButton, Qt::ControlModifier);
        QCOMPARE(h.markedCodes(), QStringList{"B"});
        QCOMPARE(h.list().currentCode(), QStringLiteral("A"));
        // A plain click leaves the marks as they are.
        h.clickCode(QStringLiteral("C"));
        QCOMPARE(h.markedCodes(), QStringList{"B"});
        verifyMarksFollowTheSet(h);
        // None of these actions may show a message or a beep.
        QVERIFY(h.ui.shown.isEmpty());
    }

    // The first and second columns are the rows given two Shift + right clicks, as 1-based row
    // numbers passed to k(). markedBefore lists rows that were Ctrl-marked first.
    void range_data()
    {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("second");
        QTest::addColumn<QList<int>>("markedBefore");
        QTest::addColumn<QList<int>>("markedAfter");
        // clang-format off
        QTest::newRow("3 to 7") << 3 << 7 << QList<int>{} << QList<int>{3, 4, 5, 6, 7};
        QTest::newRow("7 to 3") << 7 << 3 << QList<int>{} << QList<int>{3, 4, 5, 6, 7};
        // Worked case: with 1, 5 and 7 already marked, the click on 3 marks 3, and the range up to
        // 7 turns 4 and 6 on and 5 and 7 off. Row 1 lies outside the range and stays marked,
        // giving 1, 3, 4 and 6.
        QTest::newRow("marks inside the range turn over")
            << 3 << 7 << QList<int>{1, 5, 7} << QList<int>{1, 3, 4, 6};
        QTest::newRow("neighbours") << 8 << 9 << QList<int>{} << QList<int>{8, 9};
        // clang-format on
    }
    void range()
    {
        QFETCH(int, first);
        QFETCH(int, second);
        QFETCH(QList<int>, markedBefore);
        QFETCH(QList<int>, markedAfter);
        Environment env(twelveCodes());
        MainWindowHarness h(env);
        QVERIFY(h.start());
        QCOMPARE(h.list().count(), 12);
        for (int i : markedBefore)
            h.clickCode(k(i), Qt::LeftButton, Qt::ControlModifier);
        // The first Shift + right click opens a range, and rangeAnchor holds the clicked row's
        // number. The second click closes it and resets the anchor to -1.
        h.clickCode(k(first), Qt::RightButton, Qt::ShiftModifier);
        QCOMPARE(h.form->rangeAnchor, first);
        h.clickCode(k(second), Qt::RightButton, Qt::ShiftModifier);
        QCOMPARE(h.form->rangeAnchor, -1);
        QStringList expected;
        for (int i : markedAfter)
            expected << k(i);
        QCOMPARE(h.markedCodes(), expected);
        // Whichever direction the range was drawn in, the cursor ends on the higher of the two
        // rows.
        QCOMPARE(h.list().currentCode(), k(std::max(first, second)));
        QCOMPARE(h.codes().size(), 12); // a Shift + right click never goes up a level
        verifyMarksFollowTheSet(h);
    }

    void secondClickOnTheAnchorCloses()
    {
        Environment env(twelveCodes());
        MainWindowHarness h(env);
        QVERIFY(h.start());
        // Opening a range on K03 marks K03 on its own.
        h.clickCode(k(3), Qt::RightButton, Qt::ShiftModifier);
        QCOMPARE(h.markedCodes(), QStringList{k(3)});
        // Clicking the anchor row a second time turns its mark off and closes the range. Nothing
        // is left marked.
        h.clickCode(k(3), Qt::RightButton, Qt::ShiftModifier);
        QCOMPARE(h.markedCodes(), QStringList());
        QCOMPARE(h.form->rangeAnchor, -1);
        // The next Shift + right click opens a new range.
        h.clickCode(k(5), Qt::RightButton, Qt::ShiftModifier);
        h.clickCode(k(6), Qt::RightButton, Qt::ShiftModifier);
        QCOMPARE(h.markedCodes(), (QStringList{k(5), k(6)}));
        verifyMarksFollowTheSet(h);
    }

    // A range opened in one list does not reach into the next one.
    void newListClosesTheRange()
    {
        Environment env;
        MainWindowHarness h(env);
        QVERIFY(h.start());
        h.clickCode(QStringLiteral("C"), Qt::RightButton, Qt::ShiftModifier);
        // rangeAnchor is the 1-based row number: C, the third row, gives 3.
        QCOMPARE(h.form->rangeAnchor, 3);
        h.clickCode(QStringLiteral("A"));
        // Return on A goes down a level. Opening a new list like this must reset the anchor.
        QVERIFY(h.key(Qt::Key_Return));
        QCOMPARE(h.codes(), (QStringList{"A.01", "A.02", "C"}));
        QCOMPARE(h.form->rangeAnchor, -1);
        h.clickCode(QStringLiteral("A.02"), Qt::RightButton, Qt::ShiftModifier);
        // C keeps the mark it got from the earlier click. A.02 is the only row marked now, so this
        // click opened a new range instead of closing one that started in the old list.
        QCOMPARE(h.markedCodes(), (QStringList{"A.02", "C"}));
    }

    void markAllAndInvert_data()
    {
        QTest::addColumn<bool>("byKeys");
        // clang-format off
        QTest::newRow("keypad") << true;
        QTest::newRow("menu") << false;
        // clang-format on
    }
    void markAllAndInvert()
    {
        QFETCH(bool, byKeys);
        Environment env(twelveCodes());
        MainWindowHarness h(env);
        QVERIFY(h.start());
        // The same test runs twice, once through the keypad keys and once through the menu
        // actions. Each step goes through this lambda so that both paths are checked the same way.
        const auto run = [&](Qt::Key key, const char *item) {
            return byKeys ? h.key(key, Qt::KeypadModifier) : h.trigger(QString::fromLatin1(item));
        };
        h.clickCode(k(4));
        // The Shift + right click on K02 leaves a range open and moves the cursor to K02. Mark all
        // must close that range and keep the cursor where it is.
        h.clickCode(k(2), Qt::RightButton, Qt::ShiftModifier); // an open range
        QVERIFY(run(Qt::Key_Plus, "MASel"));
        QCOMPARE(h.status(1), QStringLiteral("Выделено: 12"));
        QCOMPARE(h.list().selectedCodes().size(), 12);
        QCOMPARE(h.list().currentCode(), k(2));
        QCOMPARE(h.form->rangeAnchor, -1);
        QVERIFY(run(Qt::Key_Asterisk, "MISel"));
        QCOMPARE(h.status(1), QStringLiteral("Выделено: 0"));
        QVERIFY(h.list().selectedCodes().isEmpty());
        // Inverting twice gives back all twelve marks: 12, then 0, then 12.
        QVERIFY(run(Qt::Key_Asterisk, "MISel"));
        QCOMPARE(h.status(1), QStringLiteral("Выделено: 12"));
        verifyMarksFollowTheSet(h);
        h.clickCode(k(5), Qt::LeftButton, Qt::ControlModifier);
        h.clickCode(k(7), Qt::LeftButton, Qt::ControlModifier);
        // K05 and K07 were unmarked out of all twelve, so inverting leaves exactly those two
        // marked.
        QVERIFY(run(Qt::Key_Asterisk, "MISel"));
        QCOMPARE(h.markedCodes(), (QStringList{k(5), k(7)}));
        verifyMarksFollowTheSet(h);
        QVERIFY(run(Qt::Key_Minus, "MNSel"));
        QCOMPARE(h.status(1), QStringLiteral("Выделено: 0"));
        QVERIFY(h.list().selectedCodes().isEmpty());
        // Clearing the marks must not change the list; all twelve codes stay.
        QCOMPARE(h.codes().size(), 12);
        // The plain keys of the main keyboard do not mark.
        QVERIFY(h.key(Qt::Key_Plus));
        QCOMPARE(h.status(1), QStringLiteral("Выделено: 0"));
    }

    // The checks of the deletions: a message, and nothing changes (not even the undo journal).
    void deletionRefused_data()
    {
        // A comma-separated path of codes. Return is pressed on each in turn, so "B,B.05" ends in
        // a list with only one code.
        QTest::addColumn<QString>("path");  // codes to go down through
        QTest::addColumn<QString>("marks"); // "none", "all"
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("message");
        const QString all = QStringLiteral("Все коды из списка удалить нельзя");
        const QString nothing = QStringLiteral("Нет кодов для удаления");
        // clang-format off
        QTest::newRow("current on a one-code list") << "B,B.05"
                                                    << "none"
                                                    << "MDel" << all;
        // MSDel deletes the marked codes and MUDel deletes the unmarked ones. With no marks, MSDel
        // has nothing to delete, while MUDel would delete every code. With all codes marked, the
        // two commands swap results.
        QTest::newRow("marked without marks") << ""
                                              << "none"
                                              << "MSDel" << nothing;
        QTest::newRow("marked with every code marked") << ""
                                                       << "all"
                                                       << "MSDel" << all;
        QTest::newRow("unmarked with every code marked") << ""
                                                         << "all"
                                                         << "MUDel" << nothing;
        QTest::newRow("unmarked without marks") << ""
                                                << "none"
                                                << "MUDel" << all;
        QTest::newRow("toolbar: marked without marks") << ""
                                                       << "none"
                                                       << "TBSelDel" << nothing;
        // clang-format on
    }
    void deletionRefused()
    {
        QFETCH(QString, path);
        QFETCH(QString, marks);
        QFETCH(QString, command);
        QFETCH(QString, message);
        Environment env;
        MainWindowHarness h(env);
        QVERIFY(h.start());
        for (const QString &code : path.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            h.clickCode(code);
            QVERIFY(h.key(Qt::Key_Return));
        }
        if (marks == QLatin1String("all"))
            QVERIFY(h.trigger(QStringLiteral("MASel")));
        const QStringList codes = h.codes();
        const QStringList marked = h.markedCodes();
        // The undo file is removed first. If it is still missing after the refused command, that
        // proves nothing was written to the undo journal.
        QFile::remove(h.form->workspace().config.undoFile());
        const bool undoBefore = h.action(QStringLiteral("MUndo"))->isEnabled();
        h.ui.take();
        QVERIFY(h.trigger(command));
        // The refusal must show exactly one info message and no other interaction.
        QCOMPARE(h.ui.take(), QStringList{"info: " + message});
        QCOMPARE(h.codes(), codes);
        QCOMPARE(h.markedCodes(), marked);
        QVERIFY(!QFile::exists(h.form->workspace().config.undoFile()));
        QCOMPARE(h.action(QStringLiteral("MUndo"))->isEnabled(), undoBefore);
    }

    void deleteCurrent_data()
    {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QStringList>("marked");
        QTest::addColumn<QStringList>("codesAfter");
        QTest::addColumn<QString>("currentAfter");
        QTest::addColumn<QStringList>("markedAfter");
        // clang-format off
        QTest::newRow("marked, in the middle")
            << "B" << QStringList{"A", "B"} << QStringList{"A", "C"} << "C" << QStringList{"A"};
        // Deleting the last row sends the cursor up to the row before it. C's mark goes with C.
        QTest::newRow("marked, the last")
            << "C" << QStringList{"C"} << QStringList{"A", "B"} << "B" << QStringList{};
        QTest::newRow("unmarked, the first")
            << "A" << QStringList{"C"} << QStringList{"B", "C"} << "B" << QStringList{"C"};
        // clang-format on
    }
    void deleteCurrent()
    {
        QFETCH(QString, current);
        QFETCH(QStringList, marked);
        QFETCH(QStringList, codesAfter);
        QFETCH(QString, currentAfter);
        QFETCH(QStringList, markedAfter);
        Environment env;
        MainWindowHarness h(env);
        QVERIFY(h.start());
        // The marks are set with Ctrl clicks first, because the plain click on the current row
        // that follows leaves them as they are.
        for (const QString &code : marked)
            h.clickCode(code, Qt::LeftButton, Qt::ControlModifier);
        h.clickCode(current);
        QCOMPARE(h.status(1), QStringLiteral("Выделено: %1").arg(marked.size()));
        QVERIFY(h.key(Qt::Key_Delete));
        QCOMPARE(h.codes(), codesAfter);
        QCOMPARE(h.list().currentCode(), currentAfter);
        QCOMPARE(h.markedCodes(), markedAfter);
        QCOMPARE(h.status(1), QStringLiteral("Выделено: %1").arg(markedAfter.size()));
        QCOMPARE(h.status(0), QStringLiteral("Кодов: %1").arg(codesAfter.size()));
        verifyMarksFollowTheSet(h);
        QVERIFY(h.ui.shown.isEmpty());
    }

    void deleteMarkedAndUnmarked_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QStringList>("codesAfter");
        QTest::addColumn<QStringList>("markedAfter");
        // clang-format off
        QTest::newRow("marked") << "MSDel" << QStringList{"B"} << QStringList{};
        QTest::newRow("unmarked") << "MUDel" << QStringList{"A", "C"} << QStringList{"A", "C"};
        QTest::newRow("marked, toolbar") << "TBSelDel" << QStringList{"B"} << QStringList{};
        QTest::newRow("unmarked, toolbar") << "TBUnSelDel" << QStringList{"A", "C"} << QStringList{"A", "C"};
        // clang-format on
    }
    void deleteMarkedAndUnmarked()
    {
        QFETCH(QString, command);
        QFETCH(QStringList, codesAfter);
        QFETCH(QStringList, markedAfter);
        Environment env;
        MainWindowHarness h(env);
        QVERIFY(h.start());
        h.clickCode(QStringLiteral("A"), Qt::LeftButton, Qt::ControlModifier);
        h.clickCode(QStringLiteral("C"), Qt::LeftButton, Qt::ControlModifier);
        QVERIFY(h.trigger(command));
        QCOMPARE(h.codes(), codesAfter);
        QCOMPARE(h.markedCodes(), markedAfter);
        verifyMarksFollowTheSet(h);
        // A deletion that goes through must make the rollback available.
        QVERIFY(h.action(QStringLiteral("MUndo"))->isEnabled());
        QVERIFY(h.ui.shown.isEmpty());
    }

    void delWithTheFocusOutsideTheGrid()
    {
        Environment env;
        MainWindowHarness h(env);
        QVERIFY(h.start());
        auto *hierarchy = h.form->findChild<QTableWidget *>(QStringLiteral("StringGrid1"));
        QVERIFY(hierarchy);
        // The window must be active before setFocus can give the hierarchy table the keyboard
        // focus. QTRY_VERIFY then waits until the focus has really moved.
        QVERIFY(QTest::qWaitForWindowActive(h.form.get()));
        hierarchy->setFocus();
        QTRY_VERIFY(hierarchy->hasFocus());
        QVERIFY(h.key(Qt::Key_Delete));
        // With the focus outside the grid, both the Delete key and the menu item MDel must do
        // nothing at all: no deletion and no message.
        QVERIFY(h.trigger(QStringLiteral("MDel")));
        QCOMPARE(h.codes(), (QStringList{"A", "B", "C"}));
        QVERIFY(h.ui.shown.isEmpty());
        // Back in the grid, the same key deletes.
        h.grid()->setFocus();
        // The cursor is on A, the first row, so Delete removes A once the grid has the focus.
        QVERIFY(h.key(Qt::Key_Delete));
        QCOMPARE(h.codes(), (QStringList{"B", "C"}));
    }

    void delAfterAClickOutsideTheGrid_data()
    {
        QTest::addColumn<QString>("widget");
        QTest::addColumn<int>("column");
        QTest::addColumn<QStringList>("codesAfter");
        // clang-format off
        QTest::newRow("hierarchy, level name") << "StringGrid1" << 0  << QStringList{"A", "B", "C"};
        QTest::newRow("hierarchy, code")       << "StringGrid1" << 1  << QStringList{"A", "B", "C"};
        QTest::newRow("names panel")           << "RichEdit1"   << -1 << QStringList{"A", "B", "C"};
        // A click on a group name opens its text and gives the focus back to the list.
        QTest::newRow("hierarchy, group name") << "StringGrid1" << 2  << QStringList{"B", "C"};
        // clang-format on
    }
    void delAfterAClickOutsideTheGrid()
    {
        QFETCH(QString, widget);
        QFETCH(int, column);
        QFETCH(QStringList, codesAfter);
        Environment env;
        MainWindowHarness h(env);
        QVERIFY(h.start());
        h.clickCode(QStringLiteral("A"));
        auto *target = h.form->findChild<QAbstractScrollArea *>(widget);
        QVERIFY(target);
        // The viewport centre is the click point for any target that is not a QTableWidget. Tables
        // are clicked in the centre of the cell at row 0 of the given column.
        QPoint where = target->viewport()->rect().center();
        if (auto *table = qobject_cast<QTableWidget *>(target))
            where = table->visualItemRect(table->item(0, column)).center();
        QTest::mouseClick(target->viewport(), Qt::LeftButton, {}, where);
        QVERIFY(h.key(Qt::Key_Delete));
        QCOMPARE(h.codes(), codesAfter);
        QVERIFY(h.ui.shown.isEmpty());
        // A click back into the list, and the same key deletes there.
        h.clickCode(QStringLiteral("C"));
        QVERIFY(h.key(Qt::Key_Delete));
        // The expected list follows from either outcome: A, B, C becomes A, B, and B, C becomes B.
        codesAfter.removeOne(QStringLiteral("C"));
        QCOMPARE(h.codes(), codesAfter);
    }

    void currentRowStandsApartFromMarks_data()
    {
        QTest::addColumn<bool>("currentMarked");
        QTest::newRow("current row unmarked") << false;
        QTest::newRow("current row marked") << true;
    }
    void currentRowStandsApartFromMarks()
    {
        QFETCH(bool, currentMarked);
        Environment env;
        MainWindowHarness h(env);
        QVERIFY(h.start());
        // A is always marked. C and B are Ctrl-clicked, and so marked, only in the "marked" case,
        // and plain-clicked otherwise. Either way the cursor ends on B, which is row 1.
        h.clickCode(QStringLiteral("A"), Qt::LeftButton, Qt::ControlModifier);
        h.clickCode(QStringLiteral("C"), Qt::LeftButton,
                    currentMarked ? Qt::ControlModifier : Qt::NoModifier);
        h.clickCode(QStringLiteral("B"), Qt::LeftButton,
                    currentMarked ? Qt::ControlModifier : Qt::NoModifier);
        QCOMPARE(h.list().currentCode(), QStringLiteral("B"));
        QCOMPARE(h.list().isMarked(1), currentMarked);
        QVERIFY(h.grid()->hasFocus());

        // Only the current row has the arrow in the indicator column, not the other marked rows.
        QHeaderView *indicator = h.grid()->verticalHeader();
        const auto isCurrent = [&](int row) {
            // The model reports the current row through CurrentRole in the vertical header data.
            // This check reads the model, while indicatorImage checks what is actually drawn.
            return h.grid()->model()->headerData(row, Qt::Vertical, WorkingListModel::CurrentRole).toBool();
        };
        const auto indicatorImage = [&](int row) {
            // Grabs the pixels of one row's section in the vertical header, so the indicator of
            // different rows can be compared as drawn.
            return indicator
                ->grab(QRect(0, indicator->sectionViewportPosition(row), indicator->width(),
                             indicator->sectionSize(row)))
                .toImage();
        };
        QVERIFY(isCurrent(1));
        QVERIFY(!isCurrent(0) && !isCurrent(2));
        QVERIFY(indicatorImage(1) != indicatorImage(0));
        // Rows 0 and 2 must look the same in the indicator column even when only one of them is
        // marked. This shows the indicator marks the current row and does not show marks.
        QCOMPARE(indicatorImage(0), indicatorImage(2));

        // A mark set or taken off on the current row shows.
        const QRect cell = h.grid()->visualRect(h.grid()->model()->index(1, 0));
        // The first cell of the current row is captured before and after a Ctrl click toggles its
        // mark. The two images must differ, so the current-row highlight does not hide the mark.
        const QImage before = h.grid()->viewport()->grab(cell).toImage();
        h.clickCode(QStringLiteral("B"), Qt::LeftButton, Qt::ControlModifier);
        QCOMPARE(h.list().isMarked(1), !currentMarked);
        QCOMPARE(h.list().currentCode(), QStringLiteral("B"));
        const QImage after = h.grid()->viewport()->grab(cell).toImage();
        QVERIFY(before != after);

        // The arrow follows the current row, keys included.
        QVERIFY(h.key(Qt::Key_Down));
        // The Down key moves both the CurrentRole flag and the drawn arrow from row 1 to row 2.
        QVERIFY(isCurrent(2) && !isCurrent(1));
        QVERIFY(indicatorImage(2) != indicatorImage(1));
    }
};

VORN_GUI_TEST_MAIN(TestMarking)
#include "tst_marking.moc"
