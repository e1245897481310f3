/*
 * End-to-end GUI tests of the context search window (TContextFinding), driven through the main
 * window. Each test builds a fresh Environment over searchClassifierRows() and a MainWindowHarness
 * on it, then opens the window with a main-window command. It drives the window with typed text,
 * keys and menu actions, and checks the found codes, the count label, the history in the text box,
 * the messages recorded in h.ui and the main list afterwards. Because the window is modal,
 * inWindow queues its steps on a zero-delay timer before triggering the command. cleanup closes
 * the form, then drops the harness before the environment it refers to, and then checks the error
 * log.
 */
#include "../search/searchfixture.h"
#include "guitestmain.h"
#include "mainwindowharness.h"
#include "search/ui/tcontextfinding.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>

using namespace vorn;
using namespace vorn::test;

namespace {
// The three codes the main list shows at its top level; tests compare against it when a window
// action must leave the list at that level or bring it back there.
const QStringList kTop{"010 0000000", "020 0000000", "030 0000000"};
// Message recorded when a search finds no code; tests compare h.ui.take() against it.
const QString kNothingFound = QStringLiteral("info: Нет кодов, соответствующих заданным условиям поиска");
// Message recorded when an intersection or an exclusion from the main list would leave nothing; in
// these cases the window stays open.
const QString kEmptyResult = QStringLiteral("info: Результирующий список пуст.\nБудет восстановлен текущий");
} // namespace

// Each private slot is one test; cleanup runs after each of them.
class TestSearchWindow : public QObject
{
    Q_OBJECT

    std::unique_ptr<Environment> m_env;
    // The harness is built on *m_env, so cleanup resets it before the environment.
    std::unique_ptr<MainWindowHarness> m_h;

    MainWindowHarness &start()
    {
        // Called once at the start of each test, so no state carries over between tests except
        // through the window's own persistence within one test.
        m_env = std::make_unique<Environment>(searchClassifierRows(), "REVO_VI");
        m_h = std::make_unique<MainWindowHarness>(*m_env);
        // qFatal aborts the whole run, not just this test, since nothing else can work without the
        // main window.
        if (!m_h->start())
            qFatal("the main window did not start");
        return *m_h;
    }
    // Finds the window by object name among the form's children; it already exists before the
    // first opening, as openingState checks, so its history and method persist between openings.
    TContextFinding *window() const { return m_h->form->findChild<TContextFinding *>("TContextFinding"); }

    // Opens the window with a command of the main window and runs `steps` in it; closes it afterwards if
    // the steps left it open. True when the steps ran.
    template <typename F> bool inWindow(const char *command, F steps)
    {
        // Set only when the window was really shown and the steps ran.
        bool ran = false;
        // The modal window blocks trigger until it closes, so the steps are queued before the
        // command and run from the window's event loop; the form as context object drops the call
        // if the form is gone.
        QTimer::singleShot(0, m_h->form.get(), [&]() {
            TContextFinding *w = window();
            // The command did not open the window: the steps are skipped and inWindow returns
            // false.
            if (!w->isVisible())
                return;
            ran = true;
            steps(w);
            // Steps such as MFAdd, MFExit or Escape close the window themselves; reject only
            // otherwise, so that trigger can return.
            if (w->isVisible())
                w->reject();
        });
        if (!m_h->trigger(QString::fromLatin1(command)))
            return false;
        // A failing QVERIFY inside the lambda returns only from the lambda, so the failure is
        // picked up here through currentTestFailed.
        return ran && !QTest::currentTestFailed(); // a step that failed ends the test here
    }

    // Typing goes where the keyboard goes: the widget that has the focus.
    [[nodiscard]] static bool type(const QString &text,
                                   std::source_location where = std::source_location::current())
    {
        // The caller's source location is passed on, so a failure points at the test line, not at
        // this helper.
        return sendText(text, where);
    }
    // Enter goes where the keyboard sends it: the widget that has the focus.
    static void enter(TContextFinding *, int key = Qt::Key_Return) { QVERIFY(sendKey(key)); }
    // Types the text over whatever stands in the box and presses Enter.
    [[nodiscard]] static bool search(TContextFinding *w, const QString &text,
                                     std::source_location where = std::source_location::current())
    {
        // Clearing first makes the typed text replace the box contents; the history items in the
        // combo box are kept.
        w->contextString()->clearEditText();
        if (!type(text, where))
            return false;
        // A failed key press inside enter only returns from enter, so search still returns true;
        // inWindow's currentTestFailed check catches it.
        enter(w);
        return true;
    }
    [[nodiscard]] static bool menu(TContextFinding *w, const char *name,
                                   std::source_location where = std::source_location::current())
    {
        // Triggers the window's action found by its object name.
        return triggerAction(w, QString::fromLatin1(name), where);
    }
    static bool checked(TContextFinding *w, const char *name)
    {
        // Assumes an action with that name exists in the window.
        return w->action(QString::fromLatin1(name))->isChecked();
    }
    // MFExec is the "Выполнить" action; it is enabled only while there is a result to act on.
    static bool executeEnabled(TContextFinding *w) { return w->action("MFExec")->isEnabled(); }

private slots:
    void cleanup()
    {
        // The form may already be gone if start failed halfway; the closing question, if any, is
        // answered No.
        if (m_h && m_h->form)
            m_h->close(Interaction::Answer::No);
        m_h.reset();
        m_env.reset();
        // Runs after teardown so that errors logged while closing are caught too.
        VORN_VERIFY_ERROR_LOG();
    }

    void openingState()
    {
        MainWindowHarness &h = start();
        QVERIFY(window());
        // The window exists but is not shown until a command opens it.
        QVERIFY(!window()->isVisible());
        // Text left in the box: at opening the button needs three characters.
        window()->contextString()->setEditText("ab");
        // Set while hidden, two characters enable the button, but opening applies the
        // three-character rule, so it is disabled inside.
        QVERIFY(window()->searchButton()->isEnabled());
        QVERIFY(inWindow("TBCSearch", [&](TContextFinding *w) {
            QVERIFY(w->isModal());
            QCOMPARE(w->windowTitle(), QStringLiteral("Контекстный поиск"));
            QVERIFY(!w->searchButton()->isEnabled());
            QVERIFY(!executeEnabled(w));
            QCOMPARE(w->action("MSRDescription")->text(), QStringLiteral("Примечание"));
            QVERIFY(w->action("MSRDescription")->isVisible());
            // The action name is the failure message, so the report says which action was visible.
            for (const char *hidden : {"MSRIncl", "MSRPost", "MSRExcl"})
                QVERIFY2(!w->action(QString::fromLatin1(hidden))->isVisible(), hidden);
            // Defaults: the group region checked, the note unchecked, and the MFOb method chosen.
            QVERIFY(checked(w, "MSRGroup"));
            QVERIFY(!checked(w, "MSRDescription"));
            QVERIFY(checked(w, "MFOb"));
            QCOMPARE(w->countLabel()->text(), QStringLiteral("0"));
        }));
        // MSearchC opens the same window with its other title; the "ab" left before the first
        // opening is gone.
        QVERIFY(inWindow("MSearchC", [&](TContextFinding *w) {
            QCOMPARE(w->windowTitle(), QStringLiteral("Поиск в найденном"));
            QVERIFY(w->contextString()->currentText().isEmpty()); // emptied when the window closed
        }));
        // Neither opening showed a message.
        QVERIFY(h.ui.shown.isEmpty());
    }

    // While typing, two characters enable "Искать"; Enter searches even one.
    void searchButtonAndEnter()
    {
        MainWindowHarness &h = start();
        QVERIFY(inWindow("MSearch", [&](TContextFinding *w) {
            QVERIFY(type("с"));
            QVERIFY(!w->searchButton()->isEnabled());
            QVERIFY(type("а"));
            QVERIFY(w->searchButton()->isEnabled());
            // Back to one character, the button is disabled again.
            QVERIFY(sendKey(Qt::Key_Backspace));
            QVERIFY(!w->searchButton()->isEnabled());
            // A click on the disabled button starts no search, so the count stays 0.
            QTest::mouseClick(w->searchButton(), Qt::LeftButton); // disabled: nothing
            QCOMPARE(w->countLabel()->text(), QStringLiteral("0"));
            // Enter searches even the single character "с".
            enter(w);
            // Names holding "с" in either case; "МАШИНЫ ДЛЯ ПОЧВЫ" and "Мотоблок" do not.
            QCOMPARE(w->foundCodes(),
                     (QStringList{"010 0000000", "010 1100000", "010 1110000", "010 1111000", "010 1120000",
                                  "020 0000000", "020 1100000", "030 0000000", "030 1100000"}));
            QCOMPARE(w->countLabel()->text(), QStringLiteral("9"));
            QCOMPARE(w->foundList()->model()->rowCount(), 9);
            QVERIFY(executeEnabled(w));
            // After the search the focus stays in the text box, so further typing and Enter go
            // there.
            QCOMPARE(w->focusWidget(), w->contextString());
            // A blank text is refused.
            QVERIFY(search(w, "   "));
            QCOMPARE(h.ui.take(), QStringList{"info: Строка поиска пуста..."});
            QCOMPARE(w->countLabel()->text(), QStringLiteral("9"));
        }));
    }

    // Return and keypad Enter, pressed where the focus is, search the text as the user typed it: an
    // earlier search that began the same way is offered in the drop-down, never completed into the box.
    void enterSearchesTheTextAsTyped_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        // clang-format off
        QTest::newRow("Return")       << int(Qt::Key_Return) << Qt::KeyboardModifiers(Qt::NoModifier);
        // Keypad Enter arrives as Key_Enter with KeypadModifier, not as Key_Return.
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter)  << Qt::KeyboardModifiers(Qt::KeypadModifier);
        // clang-format on
    }
    void enterSearchesTheTextAsTyped()
    {
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        start();
        QVERIFY(inWindow("MSearch", [&](TContextFinding *w) {
            QVERIFY(type("трактор"));
            // The keys go to the focus widget, so the test first makes sure the focus is in the
            // box.
            QCOMPARE(QApplication::focusWidget(), w->contextString());
            QVERIFY(sendKey(key, modifiers));
            // The count label always shows the size of the found list.
            QCOMPARE(w->countLabel()->text(), QString::number(w->foundCodes().size()));
            QVERIFY(!w->foundCodes().isEmpty());
            w->contextString()->clearEditText();
            // "трак" begins like the earlier "трактор"; an auto-completing box would fill in the
            // rest.
            QVERIFY(type("трак"));
            QCOMPARE(w->contextString()->currentText(), QStringLiteral("трак"));
            QVERIFY(sendKey(key, modifiers));
            QCOMPARE(w->contextString()->currentText(), QStringLiteral("трак"));
            QComboBox *box = w->contextString();
            // The newest search is the last history item; the earlier "трактор" is still there.
            QCOMPARE(box->itemText(box->count() - 1), QStringLiteral("трак"));
            QVERIFY(w->contextString()->findText(QStringLiteral("трактор")) >= 0);
        }));
    }

    void unionAndIntersection()
    {
        MainWindowHarness &h = start();
        QVERIFY(inWindow("MSearch", [&](TContextFinding *w) {
            // The note region is added to the group region, which widens the 9 codes found.
            QVERIFY(menu(w, "MSRDescription"));
            QVERIFY(checked(w, "MSRDescription"));
            QVERIFY(search(w, "трактор"));
            QCOMPARE(w->foundCodes(),
                     (QStringList{"010 0000000", "010 1100000", "010 1110000", "010 1111000", "010 1112000",
                                  "010 1120000", "020 0000000", "020 1100000", "020 1200000"}));
            // MFPer and MFOb are exclusive: choosing one unchecks the other.
            QVERIFY(menu(w, "MFPer"));
            QVERIFY(!checked(w, "MFOb"));
            // Repeating the same text under MFPer leaves only one code.
            enter(w);
            QCOMPARE(w->foundCodes(), QStringList{"010 1100000"});
            QCOMPARE(w->countLabel()->text(), QStringLiteral("1"));
            // Every search is kept in the history, repeats included.
            QCOMPARE(w->contextString()->count(), 2);
            QCOMPARE(w->contextString()->itemText(1), QStringLiteral("трактор"));
        }));
        QVERIFY(h.ui.shown.isEmpty());
        // The method and the history survive the closing; the regions do not.
        QVERIFY(inWindow("MSearch", [&](TContextFinding *w) {
            QVERIFY(checked(w, "MFPer"));
            QVERIFY(!checked(w, "MSRDescription"));
            QCOMPARE(w->contextString()->count(), 2);
        }));
    }

    void regionRules()
    {
        MainWindowHarness &h = start();
        QVERIFY(inWindow("MSearch", [&](TContextFinding *w) {
            // Unchecking the only checked region is refused.
            QVERIFY(menu(w, "MSRGroup")); // the last checked region stays checked
            QVERIFY(checked(w, "MSRGroup"));
            QVERIFY(menu(w, "MSRDescription"));
            // With the note checked, the group region can be turned off.
            QVERIFY(menu(w, "MSRGroup"));
            QVERIFY(!checked(w, "MSRGroup"));
            QVERIFY(search(w, "трактор")); // the note only
            QCOMPARE(w->foundCodes(), (QStringList{"010 1100000", "010 1112000", "020 1100000"}));
            // The note is now the only checked region, so the toggle leaves it checked.
            QVERIFY(menu(w, "MSRDescription"));
            QVERIFY(checked(w, "MSRDescription"));
            // All fields, then both visible ones off: only hidden regions are left.
            QVERIFY(menu(w, "MSRAll"));
            QVERIFY(checked(w, "MSRGroup") && checked(w, "MSRExcl"));
            QVERIFY(menu(w, "MSRGroup"));
            QVERIFY(menu(w, "MSRDescription"));
            QVERIFY(!checked(w, "MSRGroup") && !checked(w, "MSRDescription"));
            // Only hidden regions are searched: nothing is found, and no database error is logged.
            enter(w);
            QCOMPARE(h.ui.take(), QStringList{kNothingFound});
            QCOMPARE(w->countLabel()->text(), QStringLiteral("0"));
            QVERIFY(w->foundCodes().isEmpty());
        }));
        QVERIFY(!QFile::exists(m_env->errorLog()));
    }

    void uniteClosesTheWindow()
    {
        MainWindowHarness &h = start();
        // Marks row 2, "030 0000000".
        h.list().setMarked(2, true);
        QVERIFY(inWindow("MSearch", [&](TContextFinding *w) {
            QVERIFY(search(w, "трелев"));
            QCOMPARE(w->foundCodes(), (QStringList{"020 0000000", "020 1200000"}));
            // MFAdd unites the found codes with the main list and closes the window; the mark on
            // "030 0000000" survives.
            QVERIFY(menu(w, "MFAdd"));
            QVERIFY(!w->isVisible());
        }));
        QCOMPARE(h.codes(), (QStringList{"010 0000000", "020 0000000", "020 1200000", "030 0000000"}));
        QCOMPARE(h.markedCodes(), QStringList{"030 0000000"});
        // Status field 0 shows the new number of codes.
        QCOMPARE(h.status(0), QStringLiteral("Кодов: 4"));
        QVERIFY(h.ui.shown.isEmpty());
    }

    void intersectionWithNothingInCommon()
    {
        MainWindowHarness &h = start();
        QVERIFY(inWindow("MSearch", [&](TContextFinding *w) {
            QVERIFY(search(w, "мотоблок"));
            QCOMPARE(w->foundCodes(), QStringList{"010 1112000"});
            // "010 1112000" is not in the main list, so the intersection is empty: a message, the
            // window stays, the found list is emptied and "Выполнить" is disabled.
            QVERIFY(menu(w, "MFCross"));
            QCOMPARE(h.ui.take(),
                     QStringList{"info: Результирующий список пуст.\nБудет восстановлен текущий"});
            QVERIFY(w->isVisible());
            QVERIFY(w->foundCodes().isEmpty());
            QCOMPARE(w->countLabel()->text(), QStringLiteral("0"));
            QVERIFY(!executeEnabled(w));
            // Then an intersection that keeps something closes it.
            QVERIFY(search(w, "трелев"));
            // "020 0000000" is both found and listed, so the main list becomes just that code and
            // the window closes.
            QVERIFY(menu(w, "MFCross"));
            QVERIFY(!w->isVisible());
        }));
        QCOMPARE(h.codes(), QStringList{"020 0000000"});
    }

    // A message about the result stands over that result: the list and "Кодов:" are shown first.
    void messageStandsOverTheNewResult_data()
    {
        QTest::addColumn<QStringList>("texts"); // searched one after another
        QTest::addColumn<QString>("command");   // then run from "Выполнить", if any
        QTest::addColumn<QString>("message");
        // clang-format off
        QTest::newRow("nothing found after codes were found") << QStringList{"трелев", "комбайн"} << ""
                                                              << kNothingFound;
        QTest::newRow("intersection leaves nothing")          << QStringList{"мотоблок"}          << "MFCross"
                                                              << kEmptyResult;
        QTest::newRow("exclusion leaves nothing")             << QStringList{"с"}                 << "MFExcl"
                                                              << kEmptyResult;
        // clang-format on
    }
    // The onShown hook records the window's state at the moment the message appears, proving the
    // list was updated before the message.
    void messageStandsOverTheNewResult()
    {
        QFETCH(QStringList, texts);
        QFETCH(QString, command);
        QFETCH(QString, message);
        MainWindowHarness &h = start();
        QVERIFY(inWindow("MSearch", [&](TContextFinding *w) {
            // The sentinel shows whether the hook ever ran.
            QStringList codesBehind{"not shown"};
            QString countBehind;
            int rowsBehind = -1;
            h.ui.onShown = [&](const QString &) {
                codesBehind = w->foundCodes();
                countBehind = w->countLabel()->text();
                rowsBehind = w->foundList()->model()->rowCount();
            };
            // Clears the hook when the lambda ends, so it cannot later touch w or the captured
            // locals.
            const auto forget = qScopeGuard([&]() { h.ui.onShown = nullptr; });
            for (const QString &text : texts)
                QVERIFY(search(w, text));
            if (!command.isEmpty())
                QVERIFY(menu(w, qPrintable(command)));
            QCOMPARE(h.ui.take(), QStringList{message});
            QCOMPARE(codesBehind, QStringList());
            QCOMPARE(countBehind, QStringLiteral("0"));
            QCOMPARE(rowsBehind, 0);
            QVERIFY(w->isVisible());
        }));
        // No row changes the main list.
        QCOMPARE(h.codes(), kTop);
    }

    void replaceWithEmptyResultsGivesTheTopLevel()
    {
        MainWindowHarness &h = start();
        // Double-clicking goes down into the children of "010 0000000".
        h.doubleClickCode("010 0000000");
        QCOMPARE(h.codes(), (QStringList{"010 1100000", "010 1200000"}));
        QVERIFY(inWindow("MSearch", [&](TContextFinding *w) {
            QVERIFY(search(w, "трелев"));
            // The second search finds nothing and empties the found list.
            QVERIFY(search(w, "комбайн"));
            QCOMPARE(h.ui.take(), QStringList{kNothingFound});
            QVERIFY(w->foundCodes().isEmpty());
            QVERIFY(executeEnabled(w)); // a search that finds nothing leaves "Выполнить" as it was
            // Replacing with an empty result brings back the top level, with no code selected.
            QVERIFY(menu(w, "MFRepl"));
            QVERIFY(!w->isVisible());
        }));
        QCOMPARE(h.codes(), kTop);
        QVERIFY(h.list().selectedCodes().isEmpty());
        QCOMPARE(h.list().unselectedCodes().codes(), kTop);
    }

    void saveClosesAfterCancelledDialog()
    {
        MainWindowHarness &h = start();
        QVERIFY(inWindow("MSearch", [&](TContextFinding *w) {
            QVERIFY(search(w, "трелев"));
            // No way to save lists yet: said so, the window stays.
            h.form->workspace().hooks.saveListToFile = nullptr;
            QVERIFY(menu(w, "MFSave"));
            QCOMPARE(h.ui.take().size(), 1);
            QVERIFY(w->isVisible());
            QCOMPARE(w->foundCodes().size(), 2);
            CodeSet offered;
            // The hook gets two code sets; the first is recorded as what was offered, and false
            // means the dialog was cancelled.
            h.form->workspace().hooks.saveListToFile = [&](const CodeSet &u, const CodeSet &s) {
                offered = u;
                return s.isEmpty() && false; // the user cancels the save dialog
            };
            QVERIFY(menu(w, "MFSave"));
            QCOMPARE(offered.codes(), (QStringList{"020 0000000", "020 1200000"}));
            // Even after the cancelled save the window closes, and the main list is unchanged.
            QVERIFY(!w->isVisible());
        }));
        QCOMPARE(h.codes(), kTop);
    }

    void searchInTheListSkipsMarkedCodes()
    {
        MainWindowHarness &h = start();
        // Marks "010 0000000"; MSearchC searches the main list and skips marked codes.
        h.list().setMarked(0, true);
        QVERIFY(inWindow("MSearchC", [&](TContextFinding *w) {
            QVERIFY(search(w, "трактор"));
            QCOMPARE(w->foundCodes(), QStringList{"020 0000000"});
            // MFExcl removes the found "020 0000000" from the main list; the mark stays.
            QVERIFY(menu(w, "MFExcl"));
            QVERIFY(!w->isVisible());
        }));
        QCOMPARE(h.codes(), (QStringList{"010 0000000", "030 0000000"}));
        QCOMPARE(h.markedCodes(), QStringList{"010 0000000"});
        // Every code marked: nothing to search in, and no database error.
        h.list().setMarked(1, true);
        QVERIFY(inWindow("MSearchC", [&](TContextFinding *w) {
            QVERIFY(search(w, "услуги"));
            QCOMPARE(h.ui.take(), QStringList{kNothingFound});
            QCOMPARE(w->countLabel()->text(), QStringLiteral("0"));
        }));
        QVERIFY(!QFile::exists(m_env->errorLog()));
    }

    void exitEmptiesTheText()
    {
        start();
        QVERIFY(inWindow("MSearch", [&](TContextFinding *w) {
            QVERIFY(type("трактор"));
            // MFExit closes the window and empties the typed text.
            QVERIFY(menu(w, "MFExit"));
            QVERIFY(!w->isVisible());
        }));
        QVERIFY(window()->contextString()->currentText().isEmpty());
        QVERIFY(inWindow("MSearch", [&](TContextFinding *w) {
            QVERIFY(type("трактор"));
            // Escape closes the window in the same way and also empties the text.
            QVERIFY(sendKey(Qt::Key_Escape));
            QVERIFY(!w->isVisible());
        }));
        QVERIFY(window()->contextString()->currentText().isEmpty());
        QCOMPARE(m_h->codes(), kTop);
    }
};

// Supplies main() for this GUI test class.
VORN_GUI_TEST_MAIN(TestSearchWindow)
#include "tst_searchwindow.moc"
