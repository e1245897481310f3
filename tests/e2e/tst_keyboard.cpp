// Every dialog does its job for a user who has only the keyboard: the windows are opened from the menus
// and every key goes to the widget that has the focus. Tab must reach each control a step names, Enter,
// Space and Esc must act as they do for a sighted user with a mouse.
#include "data/database.h"
#include "fakedesktop.h"
#include "guitestmain.h"
#include "lists/catalogue.h"
#include "realdialogs.h"
#include "workspace/workspace.h"

#include <QDialog>
#include <QDir>
#include <QKeySequence>
#include <QListWidget>
#include <QPointer>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTableWidget>
#include <QTextBrowser>
#include <QWindow>

#include <optional>

using namespace vorn;
using namespace vorn::test;

namespace {

// The user's keys, in the order typed, for whichever window is open at the time:
//   "Tab>Name"  Tab until the control with that object name has the focus (fails after 40 presses);
//   "=text"     the text typed;
//   "Alt"       Alt alone, pressed and let go;
//   "~"         a pause, as a user takes to see what a window shows;
//   otherwise   one key or combination, as QKeySequence writes it ("Return", "Space", "Down", "Alt+Down").
class Keyboard
{
public:
    explicit Keyboard(QStringList steps) : m_steps(std::move(steps)) {}

    // Opens the window of the main window's menu item `action` and types the steps into the windows that
    // open. True when every step was taken and no window was left open.
    bool run(RealDialogsWindow &w, const QString &action)
    {
        QObject watch;
        m_watch = &watch;
        arm(nullptr);
        if (!w.trigger(action))
            return false;
        // A window shown modally without holding up its command (the catalogue) is still open here.
        // What is left open or untaken is told below.
        (void)QTest::qWaitFor([this]() { return m_steps.isEmpty() && !QApplication::activeModalWidget(); });
        if (QWidget *left = QApplication::activeModalWidget()) {
            m_failures << QStringLiteral("left open: ") + left->objectName();
            escapeModals(&watch);
            (void)QTest::qWaitFor([]() { return !QApplication::activeModalWidget(); }); // already failed
        }
        if (!m_steps.isEmpty())
            m_failures << QStringLiteral("not taken: ") + m_steps.join(QLatin1Char(' '));
        m_watch = nullptr;
        return m_failures.isEmpty();
    }

    const QStringList &failures() const { return m_failures; }

private:
    void arm(QWidget *current)
    {
        m_armed = true;
        onNextModal(
            m_watch, [this](QWidget *modal) { typeInto(modal); }, current);
    }

    void typeInto(QWidget *modal)
    {
        m_armed = false;
        // The window typed into now is back on top once a window it opened has closed.
        if (m_typing.contains(modal)) {
            arm(nullptr);
            return;
        }
        m_typing << modal;
        const auto done = qScopeGuard([this, modal]() { m_typing.removeOne(modal); });
        QPointer<QWidget> window = modal;
        // Steps go on while this window is the one on top; a window it opens takes the keys meanwhile.
        while (!m_steps.isEmpty() && window && window->isVisible() &&
               QApplication::activeModalWidget() == window) {
            // Without a window manager nothing hands the activation back to the window when one it opened
            // has closed; a window manager would.
            const bool menuOpen = QApplication::activePopupWidget();
            if (!menuOpen && QApplication::activeWindow() != window)
                window->activateWindow();
            if (!menuOpen && !QTest::qWaitFor([modal]() {
                    const QWidget *f = QApplication::focusWidget();
                    return f && f->window() == modal;
                })) {
                m_failures << QStringLiteral("no focus in %1 (focus: %2, next: %3)")
                                  .arg(modal->objectName(), detail::describe(QApplication::focusWidget()),
                                       m_steps.value(0));
                m_steps.clear();
                escapeModals(m_watch);
                return;
            }
            if (!m_armed)
                arm(window);
            const QString step = m_steps.takeFirst();
            if (!take(step)) {
                m_failures << QStringLiteral("%1 in %2").arg(step, modal->objectName());
                m_steps.clear();
                escapeModals(m_watch);
                return;
            }
        }
    }

public:
    static bool take(const QString &step)
    {
        if (step.startsWith(QLatin1String("Tab>"))) {
            const QString name = step.mid(4);
            for (int i = 0; i < 40; ++i) {
                if (const QWidget *f = QApplication::focusWidget(); f && f->objectName() == name)
                    return true;
                if (!sendKey(Qt::Key_Tab))
                    return false;
            }
            return false;
        }
        if (step.startsWith(QLatin1Char('=')))
            return sendText(step.mid(1));
        if (step == QLatin1String("~")) {
            QTest::qWait(300);
            return true;
        }
        if (step == QLatin1String("Alt")) {
            // Alt alone, pressed and let go: the window's menu bar takes the keys.
            QWidget *w = QApplication::focusWidget();
            if (!w)
                return false;
            QTest::keyPress(w, Qt::Key_Alt, Qt::AltModifier);
            QTest::keyRelease(QApplication::focusWidget() ? QApplication::focusWidget() : w, Qt::Key_Alt);
            return true;
        }
        const QKeySequence keys = QKeySequence::fromString(step);
        if (keys.isEmpty())
            return false;
        const QKeyCombination key = keys[0];
        // An open menu has the keyboard to itself.
        if (QWidget *menu = QApplication::activePopupWidget()) {
            QTest::keyClick(menu, key.key(), key.keyboardModifiers());
            return true;
        }
        return sendKey(key.key(), key.keyboardModifiers());
    }

private:
    QStringList m_steps;
    QStringList m_failures;
    QObject *m_watch = nullptr;
    bool m_armed = false;
    QList<QWidget *> m_typing; // the windows typed into, each under the one that opened it
};

CatalogueEntry addCatalogueRow(Environment &env, const QString &name, const QByteArray &content)
{
    Database db;
    db.open(env.catalogueFile(), Database::Mode::ReadWrite);
    const CatalogueEntry e{"OKVED", name, "lst", env.path(""), "01.02.24", "10:11:12", "комментарий " + name,
                           3,       0,    "List"};
    Catalogue(db).insert(e);
    writeFile(e.fileName(), content);
    return e;
}

// A help file long enough to scroll, with the anchors of every page the dialogs open.
void writeHelp(Environment &env)
{
    QByteArray html = "<html><body>";
    for (int context = 1; context <= 9; ++context)
        html += "<a name=\"ctx" + QByteArray::number(context) + "\"></a>";
    for (int line = 0; line < 400; ++line)
        html += "<p>Строка справки " + QByteArray::number(line) + "</p>";
    html += "</body></html>";
    QDir().mkpath(env.path("help"));
    writeFile(env.path("help/index.html"), html);
}

// A key as the window system delivers it to the window that has it: a window blocked by a modal one
// gets nothing.
void pressIn(QWidget *window, Qt::Key key)
{
    QTest::keyClick(window->windowHandle(), key);
}

} // namespace

class TestKeyboard : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { VORN_VERIFY_ERROR_LOG(); }

    void options_data()
    {
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<bool>("hierarchy");
        QTest::addColumn<bool>("undo");
        // clang-format off
        QTest::newRow("panel switched off") << QStringList{"Tab>CheckBox1", "Space", "Return"}     << false << true;
        QTest::newRow("on another page")    << QStringList{"Tab>qt_tabwidget_tabbar", "Right",
                                                           "Tab>CheckBox5", "Space", "Return"}     << true  << false;
        QTest::newRow("Esc keeps all")      << QStringList{"Tab>CheckBox1", "Space", "Escape"}     << true  << true;
        // clang-format on
    }
    void options()
    {
        QFETCH(QStringList, keys);
        QFETCH(bool, hierarchy);
        QFETCH(bool, undo);
        Environment env;
        RealDialogsWindow w;
        QVERIFY(w.start(env));
        Keyboard keyboard(keys);
        QVERIFY2(keyboard.run(w, "MOptions"), qPrintable(keyboard.failures().join("; ")));
        QCOMPARE(w.form->widgets().StringGrid1->isVisible(), hierarchy);
        QCOMPARE(w.form->workspace().undoEnabled, undo);
    }

    // The columns chosen and the report built: the desktop's spreadsheet program is given the file.
    void reportDialog()
    {
        Environment env;
        const FakeDesktop desktop(FakeDesktop::Application::Opens);
        QVERIFY(desktop.isValid());
        RealDialogsWindow w;
        QVERIFY(w.start(env));
        Keyboard keyboard({"Tab>Parameters", "Down", "Tab>BRight", "Space", "Tab>FormButton", "Space"});
        QVERIFY2(keyboard.run(w, "MReportForm"), qPrintable(keyboard.failures().join("; ")));
        QTRY_COMPARE(desktop.recorded().size(), 1);
        QVERIFY(QFile::exists(desktop.recorded().first()));
    }

    // A column's name and width changed with Enter in their editors, the report built: Enter applies them
    // and builds nothing yet.
    void reportColumnEdited_data()
    {
        QTest::addColumn<QString>("editor");
        // clang-format off
        QTest::newRow("name")  << "frComboEdit1";
        QTest::newRow("width") << "RxSpinEdit1";
        // clang-format on
    }
    void reportColumnEdited()
    {
        QFETCH(QString, editor);
        Environment env;
        const FakeDesktop desktop(FakeDesktop::Application::Opens);
        QVERIFY(desktop.isValid());
        RealDialogsWindow w;
        QVERIFY(w.start(env));
        Keyboard keyboard({"Tab>BRightAll", "Space", "Tab>frComboEdit1", "Ctrl+A", "=Группировка",
                           "Tab>RxSpinEdit1", "Ctrl+A", "=33", "Tab>" + editor, "Return", "~",
                           "Tab>FormButton", "Space"});
        QVERIFY2(keyboard.run(w, "MReportForm"), qPrintable(keyboard.failures().join("; ")));
        QTRY_COMPARE(desktop.recorded().size(), 1);
        auto *names = w.form->findChild<QListWidget *>("ColumnsName");
        auto *widths = w.form->findChild<QListWidget *>("ColumnsWidth");
        QCOMPARE(names->item(0)->text(), QStringLiteral("Группировка"));
        QCOMPARE(widths->item(0)->text(), QStringLiteral("33"));
    }

    // A row picked with the arrows and opened with Enter replaces the working list.
    void catalogue()
    {
        Environment env;
        addCatalogueRow(env, "first", "[List]\r\nBase=OKVED\r\nUnselect=('A')\r\n");
        addCatalogueRow(env, "second", "[List]\r\nBase=OKVED\r\nUnselect=('B','C')\r\n");
        RealDialogsWindow w;
        QVERIFY(w.start(env));
        Keyboard keyboard({"Down", "Return"});
        QVERIFY2(keyboard.run(w, "MLLoad"), qPrintable(keyboard.failures().join("; ")));
        WorkingList &list = w.form->workspace().list;
        QStringList codes;
        for (int r = 0; r < list.count(); ++r)
            codes << list.codeAt(r);
        QCOMPARE(codes, (QStringList{"B", "C"}));
    }

    void searchDialog()
    {
        Environment env;
        RealDialogsWindow w;
        QVERIFY(w.start(env));
        Keyboard keyboard({"=A.01", "Return"});
        QVERIFY2(keyboard.run(w, "MFind"), qPrintable(keyboard.failures().join("; ")));
        QCOMPARE(w.form->workspace().list.currentCode(), QStringLiteral("A.01"));
    }

    // The file named in the save dialog, then the comment: the list is written and catalogued.
    void commentDialog()
    {
        Environment env;
        RealDialogsWindow w;
        QVERIFY(w.start(env));
        Keyboard keyboard({"=" + env.path("kept.lst"), "Return", "=мой список", "Return"});
        QVERIFY2(keyboard.run(w, "MLSave"), qPrintable(keyboard.failures().join("; ")));
        QVERIFY(QFile::exists(env.path("kept.lst")));
        Database db;
        db.open(env.catalogueFile(), Database::Mode::ReadOnly);
        const std::vector<CatalogueEntry> rows = Catalogue(db).entries("OKVED", Catalogue::kList);
        QCOMPARE(rows.size(), size_t(1));
        QCOMPARE(rows.front().comment, QStringLiteral("мой список"));
    }

    // A row picked, the copy chosen from the window's menu, a folder chosen in the copy dialog: the file is
    // copied there.
    void copyDialog()
    {
        Environment env;
        QDir().mkpath(env.path("dst"));
        QDir().mkpath(env.path("src"));
        Database db;
        db.open(env.catalogueFile(), Database::Mode::ReadWrite);
        const CatalogueEntry row{"OKVED",       "c", "lst", env.path("src"), "01.02.24", "10:11:12",
                                 "комментарий", 3,   0,     "List"};
        Catalogue(db).insert(row);
        writeFile(row.fileName(), "[List]\r\nBase=OKVED\r\nUnselect=('A')\r\n");
        // The copy dialog starts at the current folder.
        const QString current = QDir::currentPath();
        const auto back = qScopeGuard([current]() { QDir::setCurrent(current); });
        QVERIFY(QDir::setCurrent(env.path("src")));
        RealDialogsWindow w;
        QVERIFY(w.start(env));
        // Menu: "Сервис" (third) > "Копировать" (second); in the folders, up to the parent and "dst" typed
        // to go to it; Enter is OK. Esc leaves the catalogue.
        Keyboard keyboard({"Alt", "Right", "Right", "Down", "Down", "Return", "~", "Tab>DirectoryListBox1",
                           "Left", "~", "=dst", "Return", "~", "Escape"});
        QVERIFY2(keyboard.run(w, "MLLoad"), qPrintable(keyboard.failures().join("; ")));
        QCOMPARE(readFile(env.path("dst/c.lst")), readFile(row.fileName()));
    }

    // The text searched with Enter, the working list replaced by what was found through the window's menu
    // ("Выполнить", the third, > "Заменить", the first), which closes the window.
    void contextSearchWindow()
    {
        Environment env;
        RealDialogsWindow w;
        QVERIFY(w.start(env));
        Keyboard keyboard({"=Класс", "Return", "Alt", "Right", "Right", "Down", "Return"});
        QVERIFY2(keyboard.run(w, "MSearch"), qPrintable(keyboard.failures().join("; ")));
        WorkingList &list = w.form->workspace().list;
        QStringList codes;
        for (int r = 0; r < list.count(); ++r)
            codes << list.codeAt(r);
        // The four codes whose names hold the word.
        QCOMPARE(codes, (QStringList{"A.01", "A.02", "B.05", "B.06"}));
    }

    // Help opened from a modal dialog takes input while the dialog is open: it scrolls and closes, the
    // dialog stays. A help window already open from the main window comes along. Once the dialog has
    // closed, the help window stays open and usable.
    void helpFromADialog_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<bool>("helpOpenBefore");
        // clang-format off
        QTest::newRow("options")                 << "MOptions"    << QStringList{"Tab>HelpBtn", "Space"} << false;
        QTest::newRow("options, help open")      << "MOptions"    << QStringList{"Tab>HelpBtn", "Space"} << true;
        QTest::newRow("report dialog")           << "MReportForm" << QStringList{"Tab>BHelp", "Space"}   << false;
        QTest::newRow("report dialog, help open")<< "MReportForm" << QStringList{"Tab>BHelp", "Space"}   << true;
        QTest::newRow("catalogue")               << "MLLoad"      << QStringList{"!MHelp"}               << false;
        QTest::newRow("catalogue, help open")    << "MLLoad"      << QStringList{"!MHelp"}               << true;
        // clang-format on
    }
    void helpFromADialog()
    {
        QFETCH(QString, action);
        QFETCH(QStringList, keys);
        QFETCH(bool, helpOpenBefore);
        Environment env;
        writeHelp(env);
        RealDialogsWindow w;
        QVERIFY(w.start(env));
        if (helpOpenBefore)
            QVERIFY(w.trigger("MContent"));

        QObject watch;
        bool checked = false;
        QPointer<QWidget> help;
        onNextModal(&watch, [&](QWidget *dialog) {
            // A failed step must not leave the dialog waiting.
            const auto leave = qScopeGuard([&]() {
                if (auto *d = qobject_cast<QDialog *>(dialog); d && d->isVisible())
                    d->reject();
            });
            QVERIFY(QTest::qWaitFor([dialog]() {
                const QWidget *f = QApplication::focusWidget();
                return f && f->window() == dialog;
            }));
            for (const QString &key : keys)
                QVERIFY(key.startsWith('!') ? triggerAction(dialog, key.mid(1)) : Keyboard::take(key));
            help = w.form->findChild<QWidget *>("HelpWindow");
            QVERIFY(help);
            QVERIFY(help->isVisible());
            auto *browser = help->findChild<QTextBrowser *>("HelpBrowser");
            QScrollBar *bar = browser->verticalScrollBar();
            const int top = bar->value();
            pressIn(help, Qt::Key_PageDown);
            QVERIFY2(bar->value() > top, "the help window takes no keys");
            pressIn(help, Qt::Key_Escape);
            QVERIFY2(!help, "the help window does not close");
            QCOMPARE(QApplication::activeModalWidget(), dialog);
            QVERIFY(dialog->isVisible());
            // Without a window manager nothing hands the activation back to the dialog; a window manager
            // would.
            dialog->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(dialog));
            // Opened again, it stays when the dialog closes.
            for (const QString &key : keys)
                QVERIFY(key.startsWith('!') ? triggerAction(dialog, key.mid(1)) : Keyboard::take(key));
            help = w.form->findChild<QWidget *>("HelpWindow");
            QVERIFY(help);
            checked = true;
            pressIn(dialog, Qt::Key_Escape);
        });
        QVERIFY(w.trigger(action));
        QTRY_VERIFY(checked);
        QTRY_VERIFY(!QApplication::activeModalWidget());
        QVERIFY2(help, "the help window went with the dialog");
        QTRY_VERIFY(help->isVisible());
        QScrollBar *bar = help->findChild<QTextBrowser *>("HelpBrowser")->verticalScrollBar();
        const int at = bar->value();
        pressIn(help, Qt::Key_PageDown);
        QVERIFY(bar->value() > at);
        pressIn(help, Qt::Key_Escape);
        QTRY_VERIFY(!help);
    }

    void aboutBox()
    {
        Environment env;
        RealDialogsWindow w;
        QVERIFY(w.start(env));
        Keyboard keyboard({"Return"});
        QVERIFY2(keyboard.run(w, "MAbout"), qPrintable(keyboard.failures().join("; ")));
    }
};

VORN_GUI_TEST_MAIN(TestKeyboard)
#include "tst_keyboard.moc"
