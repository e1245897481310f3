/*
 * Drives the main window through a test harness to check the report view. Showing an RTF report
 * file switches the window from its working layout to a read-only report layout, and the return
 * action or a right click restores the working one. Each test builds a fresh Started bundle
 * through start(), whose ReportController services are replaced by lambdas that record opened
 * files and close requests into this class's fields; init() resets those fields before every test.
 * Layouts are compared as strings built by layout() against kWorking and kReport. Other tests
 * cover failure messages, list commands switched off while a report is shown, saving with
 * catalogue registration, and the names panel's clipboard and print buttons.
 */
#include "app/groupnamesview.h"
#include "app/textview.h"
#include "guitestmain.h"
#include "mainwindowharness.h"
#include "reports/ui/reportcontroller.h"
#include "tst_catalog_harness.h"

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QMenu>
#include <QPrinter>
#include <QStatusBar>
#include <QTextBrowser>
#include <QTextEdit>
#include <QToolBar>

using namespace vorn;
using namespace vorn::test;

namespace {
// A report document: a heading in Cyrillic (Windows-1251 escapes, as editors write it) and a line.
const QByteArray kPlan = "{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 "
                         "{\\b \\'cf\\'eb\\'e0\\'ed \\'e7\\'e0\\'ea\\'f3\\'ef\\'ee\\'ea}\\par "
                         "01.11 Wheat\\par}";
} // namespace

// The report view of a registered report document, and the names panel's clipboard and print buttons.
class TestReportView : public QObject
{
    Q_OBJECT

    QStringList opened;
    // Every caption the controller asked to close, in call order. Tests compare the whole list, so
    // it shows both which captions were tried and that trying stopped after the first one that
    // succeeded.
    QStringList closeAsked;
    // closeWindow succeeds only for a caption equal to this one; init() clears it before each
    // test.
    QString windowThere; // the caption of an editor window that exists
    // Factory behind services.defaultPrinter. When it is unset, the service yields nullptr, which
    // printerFailure uses as its "no printer" case.
    std::function<std::unique_ptr<QPrinter>()> printer;

    // Holds one test's environment and harness. env is declared before h, so it is constructed
    // first and destroyed last, outliving the harness that is given a reference to it.
    struct Started
    {
        Environment env;
        MainWindowHarness h{env};
        // Looked up by object name after the harness has started.
        ReportController *c = nullptr;
        // Absolute path of the sample report, written under the environment's reports folder.
        QString plan;
    };

    // Returns null when the harness fails to start, which is why every test does QVERIFY(s) first.
    // The service lambdas capture this, so their records land in the test object's fields rather
    // than in Started.
    std::unique_ptr<Started> start()
    {
        auto s = std::make_unique<Started>();
        if (!s->h.start())
            return nullptr;
        s->c = s->h.form->findChild<ReportController *>(QStringLiteral("ReportController"));
        // Records the path instead of opening anything and reports success; wordOpensTheDocument
        // checks the record.
        s->c->services.openFile = [this](const QString &f) {
            opened << f;
            return Status::success();
        };
        // Records each caption and answers true only for windowThere. For example, with
        // windowThere set to the second caption tried, closeAsked ends with two entries and the
        // third caption is never asked.
        s->c->services.closeWindow = [this](const QString &caption) {
            closeAsked << caption;
            return caption == windowThere;
        };
        // The member is read on each call rather than captured once, so a test can set printer
        // after start() and still have it used.
        s->c->services.defaultPrinter = [this]() { return printer ? printer() : nullptr; };
        // The reports folder is created before the sample file is written into it.
        QDir().mkpath(s->env.path("reports"));
        s->plan = s->env.path("reports/plan.rtf");
        writeFile(s->plan, kPlan);
        return s;
    }

    static QWidget *widget(MainWindowHarness &h, const char *name)
    {
        return h.form->findChild<QWidget *>(QString::fromLatin1(name));
    }
    static QTextBrowser *view(MainWindowHarness &h)
    {
        // The report view is the QTextBrowser named OleContainer1; every text check reads its
        // plain text.
        return h.form->findChild<QTextBrowser *>("OleContainer1");
    }
    static GroupNamesView *names(MainWindowHarness &h)
    {
        // The names panel is the GroupNamesView named RichEdit1.
        return h.form->findChild<GroupNamesView *>("RichEdit1");
    }
    // The names panel shows these entries ("code|name").
    static void showNames(MainWindowHarness &h, const QStringList &entries)
    {
        // Each entry is split at its first '|': the part before it becomes the code, and the rest,
        // including any later '|', becomes the name. For example, "A.01|Класс А.01" gives the row
        // {"A.01", "Класс А.01"}.
        auto data = std::make_shared<RowData>();
        data->columns = QStringList{"K_O_D", "INTERPRET"};
        for (const QString &entry : entries)
            data->rows.push_back(QVector<QVariant>{entry.section('|', 0, 0), entry.section('|', 1)});
        names(h)->showRows(RowSet(data), 0, int(entries.size()));
    }

    // The window's state, one word per part, to compare the two views.
    static QString layout(MainWindowHarness &h)
    {
        // Only the names of visible parts are collected, in a fixed order: three actions, five
        // menus, the toolbar, the status bar and three widgets. Joining them with single spaces
        // means a comparison checks both which parts are shown and that no others are.
        QStringList parts;
        const auto add = [&](const QString &name, bool visible) {
            if (visible)
                parts << name;
        };
        for (const char *a : {"MReturn", "MWord", "MRSave"})
            add(QString::fromLatin1(a), h.action(QString::fromLatin1(a))->isVisible());
        // A menu's visibility in the menu bar is read through its menuAction.
        for (const char *m : {"MAction", "MReport", "MList", "MView", "MHelp"})
            add(QString::fromLatin1(m), h.menu(QString::fromLatin1(m))->menuAction()->isVisible());
        add("ToolBar1", h.form->findChild<QToolBar *>("ToolBar1")->isVisible());
        add("StatusBar1", h.form->statusBar()->isVisible());
        for (const char *w : {"Panel1", "Panel2", "OleContainer1"})
            add(QString::fromLatin1(w), widget(h, w)->isVisible());
        return parts.join(' ');
    }

    // Working layout: the list menus, toolbar, status bar and both panels, with none of the report
    // actions and no view.
    static inline const QString kWorking =
        "MAction MReport MList MView MHelp ToolBar1 StatusBar1 Panel1 Panel2";
    // Report layout: only the view's three actions, the report and help menus, and the view
    // itself.
    static inline const QString kReport = "MReturn MWord MRSave MReport MHelp OleContainer1";

private slots:
    // Qt Test runs this before every test function, so one test's recorded calls and printer never
    // reach the next test's comparisons.
    void init()
    {
        opened.clear();
        closeAsked.clear();
        windowThere.clear();
        printer = nullptr;
    }
    void cleanup() { VORN_VERIFY_ERROR_LOG(); }

    // Enters the report the way the catalogue does, through the workspace hook, then leaves by
    // MReturn. On leaving, the view's text is emptied and none of the three captions matches
    // windowThere, so all three are tried in order.
    void documentIsShownAndLeftByReturn()
    {
        auto s = start();
        QVERIFY(s);
        MainWindowHarness &h = s->h;
        QCOMPARE(layout(h), kWorking);
        // The catalogue hands a report over through the hook.
        h.form->workspace().hooks.showReportFile(s->plan);
        QCOMPARE(layout(h), kReport);
        QVERIFY2(view(h)->toPlainText().contains("План закупок"), qPrintable(view(h)->toPlainText()));
        QVERIFY(view(h)->toPlainText().contains("01.11 Wheat"));
        QVERIFY(view(h)->isReadOnly());
        QCOMPARE(s->c->currentReportFile(), s->plan);
        // No message was shown to the user while the report opened.
        QVERIFY(h.ui.shown.isEmpty());

        QVERIFY(h.trigger("MReturn"));
        QCOMPARE(layout(h), kWorking);
        QVERIFY(view(h)->toPlainText().isEmpty());
        // The focus check is relaxed when the window is not active, because then no widget of it
        // need hold focus.
        QVERIFY(QApplication::focusWidget() == h.grid() || !h.form->isActiveWindow());
        // No editor window: the three captions were looked for, nothing else happened.
        QCOMPARE(closeAsked, (QStringList{"plan - Microsoft Word", "Microsoft Word - plan",
                                          "plan.rtf - LibreOffice Writer"}));
        QVERIFY(h.ui.shown.isEmpty());
    }

    // windowThere matches the second caption, so the attempts stop there and the third caption is
    // never asked.
    void editorWindowIsClosedOnReturn()
    {
        auto s = start();
        QVERIFY(s);
        windowThere = "Microsoft Word - plan";
        QVERIFY(s->c->showReportFile(s->plan));
        QVERIFY(s->h.trigger("MReturn"));
        QCOMPARE(closeAsked, (QStringList{"plan - Microsoft Word", "Microsoft Word - plan"}));
    }

    // A left click on the view's viewport keeps the report layout, while a right click returns to
    // the working one.
    void rightClickLeavesLeftClickDoesNot()
    {
        auto s = start();
        QVERIFY(s);
        MainWindowHarness &h = s->h;
        QVERIFY(s->c->showReportFile(s->plan));
        QTest::mouseClick(view(h)->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
        QCOMPARE(layout(h), kReport);
        QTest::mouseClick(view(h)->viewport(), Qt::RightButton, {}, QPoint(20, 20));
        QCOMPARE(layout(h), kWorking);
    }

    // A right click as the window system delivers it (a press, then a context menu request) leaves the
    // view and opens no menu, also where the toolbar comes back.
    void rightClickOpensNoMenu_data()
    {
        // One point lies where the toolbar is drawn in the working layout; the other lies in the
        // middle of the view.
        QTest::addColumn<bool>("onToolBar");
        QTest::newRow("where the toolbar comes back") << true;
        QTest::newRow("in the middle") << false;
    }
    void rightClickOpensNoMenu()
    {
        QFETCH(bool, onToolBar);
        auto s = start();
        QVERIFY(s);
        MainWindowHarness &h = s->h;
        const QWidget *bar = h.form->findChild<QToolBar *>("ToolBar1");
        // The toolbar's centre is taken before the report is shown, while the toolbar is still
        // laid out at the place it returns to.
        const QPoint barCentre = bar->mapTo(h.form.get(), bar->rect().center());
        QVERIFY(s->c->showReportFile(s->plan));
        QWidget *area = view(h)->viewport();
        QCoreApplication::processEvents(); // the window lays the view out, as before a person clicks
        const QPoint at = onToolBar ? barCentre : area->mapTo(h.form.get(), area->rect().center());
        // Either point must fall inside the view's area in the report layout, so the press reaches
        // the view in both rows.
        QVERIFY(area->rect().contains(area->mapFrom(h.form.get(), at)));
        // The click goes to the window handle, not to the viewport, so Qt routes it to whatever
        // widget lies under the point.
        QTest::mouseClick(h.form->windowHandle(), Qt::RightButton, {}, at);
        // Lets the context menu request that follows the press be handled before popups are looked
        // for.
        QCoreApplication::processEvents();
        QWidget *popup = QApplication::activePopupWidget();
        // Closes any popup when the test returns, even after a failed check, so a stray menu does
        // not stay open into the next test.
        const auto closePopup = qScopeGuard([popup]() {
            if (popup)
                popup->close();
        });
        QCOMPARE(layout(h), kWorking);
        QVERIFY2(!popup, qPrintable(popup ? popup->metaObject()->className() : ""));
    }

    // A second showReportFile while a report is shown replaces its text and current file without
    // an intermediate return, so a single MReturn is enough to leave.
    void anotherDocumentReplacesTheShownOne()
    {
        auto s = start();
        QVERIFY(s);
        MainWindowHarness &h = s->h;
        const QString other = s->env.path("reports/other.rtf");
        writeFile(other, "{\\rtf1 second document\\par}");
        QVERIFY(s->c->showReportFile(s->plan));
        QVERIFY(s->c->showReportFile(other));
        QCOMPARE(layout(h), kReport);
        QVERIFY(view(h)->toPlainText().contains("second document"));
        QCOMPARE(s->c->currentReportFile(), other);
        QVERIFY(h.trigger("MReturn"));
        QCOMPARE(layout(h), kWorking);
    }

    void badDocumentGivesMessageAndWorkingView_data()
    {
        // QByteArray() is null, so the file is never written. QByteArray("") is empty but not
        // null, so it writes a zero-length file.
        QTest::addColumn<QByteArray>("bytes"); // null: the file is gone
        QTest::addColumn<bool>("viewShownBefore");
        QTest::addColumn<QString>("message");
        // Every case where the file exists but cannot be read as a document shares this message
        // prefix; the file's path follows it.
        const QString broken = "error: Файл отчета пуст, поврежден или не является документом RTF:\n";
        // clang-format off
        QTest::newRow("gone") << QByteArray() << false << "error: Файл отчета не найден:\n";
        QTest::newRow("empty") << QByteArray("") << false << broken;
        QTest::newRow("not rtf") << QByteArray("Просто текст") << false << broken;
        QTest::newRow("damaged") << QByteArray("{\\rtf1\\ansi {\\b cut sh") << false << broken;
        QTest::newRow("damaged while a report is shown") << QByteArray("{\\rtf1 {") << true << broken;
        // clang-format on
    }
    // Whatever the failure, and even when a report was shown before, exactly one message appears
    // and the window ends in the working layout.
    void badDocumentGivesMessageAndWorkingView()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, viewShownBefore);
        QFETCH(QString, message);
        auto s = start();
        QVERIFY(s);
        MainWindowHarness &h = s->h;
        if (viewShownBefore)
            QVERIFY(s->c->showReportFile(s->plan));
        const QString bad = s->env.path("reports/bad.rtf");
        if (!bytes.isNull())
            writeFile(bad, bytes);
        h.form->workspace().hooks.showReportFile(bad);
        QCOMPARE(h.ui.take(), QStringList{message + bad});
        QCOMPARE(layout(h), kWorking);
        // The list still shows the top-level codes A, B and C, so the failure left it as it was.
        QCOMPARE(h.codes(), (QStringList{"A", "B", "C"}));
    }

    // The hierarchy viewer is visible before the report and is hidden by
    // setTextViewersVisible(false). Leaving the report brings it back, while the note viewer,
    // never shown, stays hidden, so only viewers that were open are restored.
    void textViewersReturnWithTheWorkingView()
    {
        auto s = start();
        QVERIFY(s);
        MainWindowHarness &h = s->h;
        h.form->hierarchyTextView()->showText("Класс  A.01", "Класс А.01");
        QVERIFY(s->c->showReportFile(s->plan));
        // The catalogue hides the open viewers while a report is shown.
        s->c->setTextViewersVisible(false);
        QVERIFY(!h.form->hierarchyTextView()->isVisible());
        QVERIFY(h.trigger("MReturn"));
        QVERIFY(h.form->hierarchyTextView()->isVisible());
        QVERIFY(!h.form->noteTextView()->isVisible()); // never shown: left alone
    }

    // From "Отчет" → "Каталог отчетов": a double click on a registered report shows it in the window.
    void reportOfTheCatalogueIsShown()
    {
        // Uses CatalogHarness with its own environment instead of start(), so the controller's
        // services stay as the harness set them until closeWindow is replaced below.
        Environment env;
        CatalogHarness h(env);
        QVERIFY(h.start());
        h.addRow(env.path(""), "plan", "Report", kPlan);
        h.form->noteTextView()->showText("Примечание", "текст");
        QVERIFY(h.trigger("MReportCatalog"));
        const QTableView *grid = h.catalog()->grid();
        const QPoint cell = grid->visualRect(grid->model()->index(0, 0)).center();
        // The single click selects the row, and the double click then opens it.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, cell);
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, cell);
        QVERIFY(!h.catalog()->isVisible());
        QCOMPARE(layout(h), kReport);
        QVERIFY(view(h)->toPlainText().contains("План закупок"));
        QVERIFY(!h.form->noteTextView()->isVisible());
        QVERIFY(h.ui.shown.isEmpty());
        auto *c = h.form->findChild<ReportController *>(QStringLiteral("ReportController"));
        // Close requests are refused from here on, so leaving the report touches no real window.
        c->services.closeWindow = [](const QString &) { return false; };
        QTest::mouseClick(view(h)->viewport(), Qt::RightButton, {}, QPoint(10, 10));
        QCOMPARE(layout(h), kWorking);
        QVERIFY(h.form->noteTextView()->isVisible());
    }

    // The working list is out of sight in the report view: no key changes it there, and the keys work
    // again once the view is left.
    void keysLeaveTheHiddenListAlone_data()
    {
        // Keys and modifiers are stored as int in the data columns and converted back when sent.
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        // clang-format off
        QTest::newRow("Delete")          << int(Qt::Key_Delete)    << int(Qt::NoModifier);
        QTest::newRow("Alt+Delete")      << int(Qt::Key_Delete)    << int(Qt::AltModifier);
        QTest::newRow("Ctrl+Delete")     << int(Qt::Key_Delete)    << int(Qt::ControlModifier);
        QTest::newRow("Enter")           << int(Qt::Key_Return)    << int(Qt::NoModifier);
        QTest::newRow("Insert")          << int(Qt::Key_Insert)    << int(Qt::NoModifier);
        QTest::newRow("keypad +")        << int(Qt::Key_Plus)      << int(Qt::KeypadModifier);
        QTest::newRow("keypad -")        << int(Qt::Key_Minus)     << int(Qt::KeypadModifier);
        QTest::newRow("keypad *")        << int(Qt::Key_Asterisk)  << int(Qt::KeypadModifier);
        QTest::newRow("Ctrl+Z")          << int(Qt::Key_Z)         << int(Qt::ControlModifier);
        QTest::newRow("F3")              << int(Qt::Key_F3)        << int(Qt::NoModifier);
        // clang-format on
    }
    // Builds a state that each key could change: a descent into A, a mark on A.02, and the cursor
    // moved back to row 0. It then shows the report and sends the key. Codes, marks, current row
    // and messages must all be unchanged, both in the report and after returning from it.
    void keysLeaveTheHiddenListAlone()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        auto s = start();
        QVERIFY(s);
        MainWindowHarness &h = s->h;
        // A: A.01, A.02, with A.02 marked and a search to continue; an undo point of the top level.
        QVERIFY(h.key(Qt::Key_Return));
        QVERIFY(h.key(Qt::Key_Down));
        QVERIFY(h.key(Qt::Key_Insert));
        QVERIFY(h.key(Qt::Key_Up));
        const QStringList codes = h.codes();
        const QStringList marked = h.markedCodes();
        QCOMPARE(codes, (QStringList{"A.01", "A.02"}));
        QCOMPARE(marked, QStringList{"A.02"});

        h.form->workspace().hooks.showReportFile(s->plan);
        QCOMPARE(layout(h), kReport);
        QVERIFY(h.key(key, Qt::KeyboardModifiers(modifiers)));
        QCOMPARE(layout(h), kReport);
        QCOMPARE(h.codes(), codes);
        QCOMPARE(h.markedCodes(), marked);
        // Row 0 is A.01, where Key_Up left the cursor.
        QCOMPARE(h.list().currentRow(), 0);
        // The key produced no message or dialog.
        QCOMPARE(h.ui.take(), QStringList());

        QVERIFY(h.trigger("MReturn"));
        QCOMPARE(h.codes(), codes);
        QCOMPARE(h.markedCodes(), marked);
    }

    // Every command that changes the working list is off while the view is shown, whichever way it is
    // reached, and comes back as it was when the view is left.
    void listCommandsAreOffInTheReportView()
    {
        auto s = start();
        QVERIFY(s);
        MainWindowHarness &h = s->h;
        QVERIFY(h.key(Qt::Key_Return)); // an undo point, and a level to go up from
        const QStringList commands{
            "MFind",     "MContext",  "MGNFind",     "MGNIFind",   "MFCont",        "MSearch",     "MSearchC",
            "MDel",      "MSDel",     "MUDel",       "MASel",      "MNSel",         "MISel",       "MGDown",
            "MGUp",      "MGTop",     "MAllDownSel", "MAllDownUn", "MAllDownCodes", "MUndo",       "MLLoad",
            "TBOpen",    "TBTop",     "TBPrior",     "TBNext",     "TBAllDown",     "TBAllDownUn", "TBFind",
            "TBContext", "TBF3",      "TBCSearch",   "TBSelect",   "TBUnselect",    "TBReverse",   "TBDelete",
            "TBSelDel",  "TBUnSelDel"};
        // Each command's state before the report is stored, so that after the return it is
        // compared with its own earlier state rather than expected to be on.
        QMap<QString, bool> before;
        for (const QString &name : commands)
            before[name] = h.action(name)->isEnabled();
        // MUndo and MDel must be on beforehand; otherwise finding them off in the report would
        // prove nothing.
        QVERIFY(before["MUndo"]);
        QVERIFY(before["MDel"]);

        h.form->workspace().hooks.showReportFile(s->plan);
        const QStringList codes = h.codes();
        for (const QString &name : commands) {
            QAction *a = h.action(name);
            QVERIFY2(!a->isEnabled(), qPrintable(name));
            a->trigger(); // as a shortcut or a stray call would
            QCOMPARE(h.codes(), codes);
            QCOMPARE(h.ui.take(), QStringList());
            // A disabled command opened no modal dialog either.
            QVERIFY2(QApplication::activeModalWidget() == nullptr, qPrintable(name));
        }
        // The view's own items, the report menu and the help stay.
        for (const char *name : {"MReturn", "MWord", "MRSave", "MReportForm", "MReportCatalog", "MContent"})
            QVERIFY2(h.action(QString::fromLatin1(name))->isEnabled(), name);

        QVERIFY(h.trigger("MReturn"));
        for (const QString &name : commands)
            QVERIFY2(h.action(name)->isEnabled() == before[name], qPrintable(name));
        // Undo is still there for the list it was saved for.
        QVERIFY(h.trigger("MUndo"));
        QCOMPARE(h.codes(), (QStringList{"A", "B", "C"}));
    }

    // A report of the catalogue that cannot be shown leaves the text windows as they were before it.
    void failedReportOfTheCatalogueKeepsTheTextWindows_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("reportShownBefore");
        // clang-format off
        QTest::newRow("damaged")                        << QByteArray("{\\rtf1 {\\b cut") << false;
        QTest::newRow("not rtf")                        << QByteArray("Просто текст")    << false;
        QTest::newRow("damaged while a report is shown") << QByteArray("{\\rtf1 {")       << true;
        // clang-format on
    }
    // The catalogue holds the bad file first and the sample second. openFromCatalogue opens the
    // catalogue, checks that order, then clicks and double-clicks the given row.
    void failedReportOfTheCatalogueKeepsTheTextWindows()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, reportShownBefore);
        Environment env;
        CatalogHarness h(env);
        QVERIFY(h.start());
        // Close requests are refused so that no real window is touched.
        h.form->findChild<ReportController *>(QStringLiteral("ReportController"))->services.closeWindow =
            [](const QString &) { return false; };
        h.addRow(env.path(""), "bad", "Report", bytes);
        h.addRow(env.path(""), "plan", "Report", kPlan);
        h.form->noteTextView()->showText("Примечание", "текст");
        const auto openFromCatalogue = [&](int row) {
            QVERIFY(h.trigger("MReportCatalog"));
            QCOMPARE(h.catalogNames(), (QStringList{"bad", "plan"}));
            const QTableView *grid = h.catalog()->grid();
            const QPoint cell = grid->visualRect(grid->model()->index(row, 0)).center();
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, cell);
            QTest::mouseDClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, cell);
        };
        if (reportShownBefore) {
            // In this case the sample report has already hidden the note viewer, and the failing
            // report that follows must still restore it.
            openFromCatalogue(1);
            QCOMPARE(layout(h), kReport);
            QVERIFY(!h.form->noteTextView()->isVisible());
        }
        openFromCatalogue(0);
        // Exactly one message is expected: the damaged-file error followed by the path.
        const QStringList shown = h.ui.take();
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown.at(0).startsWith("error: Файл отчета пуст, поврежден"), qPrintable(shown.at(0)));
        QCOMPARE(layout(h), kWorking);
        QVERIFY(h.form->noteTextView()->isVisible());
        QVERIFY(!h.form->hierarchyTextView()->isVisible()); // never shown: left alone
        // A later report that shows and is left changes nothing more.
        openFromCatalogue(1);
        QCOMPARE(layout(h), kReport);
        QVERIFY(!h.form->noteTextView()->isVisible());
        QVERIFY(h.trigger("MReturn"));
        QVERIFY(h.form->noteTextView()->isVisible());
    }

    // MWord hands the shown file's path to openFile, once.
    void wordOpensTheDocument()
    {
        auto s = start();
        QVERIFY(s);
        QVERIFY(s->c->showReportFile(s->plan));
        QVERIFY(s->h.trigger("MWord"));
        QCOMPARE(opened, QStringList{s->plan});
    }

    void savedUnderNewNameInAnotherFolder_data()
    {
        QTest::addColumn<QString>("typed");    // relative to the environment
        QTest::addColumn<QString>("expected"); // the file written and registered
        // clang-format off
        QTest::newRow("with extension") << "other/копия плана.rtf"
                                        << "other/копия плана.rtf";
        // Without an extension, ".rtf" is appended to the typed name. "over itself" saves to the
        // shown file's own path.
        QTest::newRow("without extension") << "other/копия"
                                           << "other/копия.rtf";
        QTest::newRow("over itself") << "reports/plan.rtf"
                                     << "reports/plan.rtf";
        // clang-format on
    }
    // fileNames answers the save dialog and texts answers the comment prompt; both must be queued
    // before the trigger. The comment is stored trimmed, so "  План на год  " becomes "План на
    // год". Source and target both keep the original bytes, and the current file becomes the
    // target.
    void savedUnderNewNameInAnotherFolder()
    {
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        auto s = start();
        QVERIFY(s);
        MainWindowHarness &h = s->h;
        QDir().mkpath(s->env.path("other"));
        QVERIFY(s->c->showReportFile(s->plan));
        h.ui.fileNames.enqueue(s->env.path(typed));
        h.ui.texts.enqueue(QString("  План на год  "));
        QVERIFY(h.trigger("MRSave"));
        QCOMPARE(h.ui.take(), (QStringList{"save: Запись списка на диск", "input: Комментарий:"}));
        const QString target = s->env.path(expected);
        // kPlan is plain ASCII, so reading it back as text and encoding it as UTF-8 reproduces it
        // byte for byte.
        QCOMPARE(readFile(target).toUtf8(), kPlan);
        QCOMPARE(readFile(s->plan).toUtf8(), kPlan);
        QCOMPARE(s->c->currentReportFile(), target);
        QCOMPARE(layout(h), kReport);
        // The editor's window on the old file was asked to close first.
        QCOMPARE(closeAsked.value(0), QString("plan - Microsoft Word"));

        // Registered in the catalogue as a report of this classifier, in the folder it was saved to.
        const RowSet rows = h.form->workspace().catalogueDb.query(
            "SELECT Keyword, Name, Ext, Path, Comment, CodeNum, SelCodeNum, Type FROM Catalogue");
        // Each row gets a fresh environment, so the catalogue holds only the row this save
        // registered.
        QCOMPARE(rows.recordCount(), 1);
        const QFileInfo info(target);
        QCOMPARE(rows.valueAt(0, 0).toString(), QString("OKVED"));
        // The name is stored without its extension, Ext without the dot, and Path as the target's
        // absolute folder.
        QCOMPARE(rows.valueAt(0, 1).toString(), info.completeBaseName());
        QCOMPARE(rows.valueAt(0, 2).toString(), QString("rtf"));
        QCOMPARE(rows.valueAt(0, 3).toString(), info.absolutePath());
        QCOMPARE(rows.valueAt(0, 4).toString(), QString("План на год"));
        QCOMPARE(rows.valueAt(0, 5).toInt(), 0); // no report made in this run
        QCOMPARE(rows.valueAt(0, 6).toInt(), 0);
        QCOMPARE(rows.valueAt(0, 7).toString(), QString("Report"));
    }

    // registerFile is replaced so the SavedReport can be inspected. Generating a report with one
    // parameter on the top level counts its three codes, none of them marked, and the next save
    // carries codeNum 3 and selCodeNum 0.
    void savedReportCountsTheLastReport()
    {
        auto s = start();
        QVERIFY(s);
        MainWindowHarness &h = s->h;
        QList<SavedReport> saved;
        s->c->services.registerFile = [&saved](Workspace &, const SavedReport &r) { saved << r; };
        ReportSettings settings;
        settings.parameters = settings.titles = QStringList{"Код"};
        QVERIFY(s->c->generator().generate(settings)); // the three codes of the top level
        QVERIFY(s->c->showReportFile(s->plan));
        h.ui.fileNames.enqueue(s->env.path("reports/copy.rtf"));
        QVERIFY(h.trigger("MRSave"));
        QCOMPARE(saved.size(), 1);
        QCOMPARE(saved.at(0).fileName, s->env.path("reports/copy.rtf"));
        QCOMPARE(saved.at(0).codeNum, 3);
        QCOMPARE(saved.at(0).selCodeNum, 0);
    }

    void saveCancelledOrFailed()
    {
        auto s = start();
        QVERIFY(s);
        MainWindowHarness &h = s->h;
        QVERIFY(s->c->showReportFile(s->plan));
        // No file name is queued, so the save dialog is cancelled and only its title is reported.
        QVERIFY(h.trigger("MRSave")); // cancelled
        QCOMPARE(h.ui.take(), QStringList{"save: Запись списка на диск"});
        // A folder that is a file: the copy fails, is told, and nothing is registered.
        writeFile(s->env.path("blocked"), "x");
        h.expectLog("Копирование " + s->plan + " в " + s->env.path("blocked/copy.rtf"));
        h.ui.fileNames.enqueue(s->env.path("blocked/copy.rtf"));
        QVERIFY(h.trigger("MRSave"));
        const QStringList shown = h.ui.take();
        QCOMPARE(shown.size(), 2);
        // The first message is the save dialog and the second is the write error. No file appears,
        // and the current report stays the plan.
        QVERIFY2(shown.at(1).startsWith("error: Не удалось записать файл:"), qPrintable(shown.at(1)));
        QVERIFY(!QFile::exists(s->env.path("blocked/copy.rtf")));
        QCOMPARE(s->c->currentReportFile(), s->plan);
    }

    // Removing the shown file before saving gives the not-found message and a return to the
    // working layout.
    void saveOfADocumentGoneMeanwhile()
    {
        auto s = start();
        QVERIFY(s);
        MainWindowHarness &h = s->h;
        QVERIFY(s->c->showReportFile(s->plan));
        QFile::remove(s->plan);
        QVERIFY(h.trigger("MRSave"));
        QCOMPARE(h.ui.take(), QStringList{"error: Файл отчета не найден:\n" + s->plan});
        QCOMPARE(layout(h), kWorking);
    }

    void namesPanelToClipboard_data()
    {
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QString>("text");
        // clang-format off
        QTest::newRow("names") << QStringList{"A.01|Класс А.01", "A.02|Класс А.02"}
                               << "  •  A.01\n   Класс А.01\n  •  A.02\n   Класс А.02";
        QTest::newRow("empty panel") << QStringList{} << "";
        // clang-format on
    }
    void namesPanelToClipboard()
    {
        QFETCH(QStringList, entries);
        QFETCH(QString, text);
        auto s = start();
        QVERIFY(s);
        MainWindowHarness &h = s->h;
        QVERIFY(h.action("TBClip")->isEnabled());
        showNames(h, entries);
        // The clipboard is filled first, so the empty case proves the button replaced its text
        // rather than leaving it alone.
        QGuiApplication::clipboard()->setText("earlier text");
        QVERIFY(h.trigger("TBClip"));
        QCOMPARE(QGuiApplication::clipboard()->text(), text);
        // The panel's own text equals what was copied.
        QCOMPARE(names(h)->toPlainText(), text);
    }

    void namesPanelPrinted()
    {
        auto s = start();
        QVERIFY(s);
        MainWindowHarness &h = s->h;
        QVERIFY(h.action("TBPrint")->isEnabled());
        showNames(h, {"A.01|Класс А.01", "A.02|Класс А.02"});
        const QString pdf = s->env.path("names.pdf");
        // The lambda captures pdf by reference, which holds because the test keeps pdf alive
        // through the trigger.
        printer = [&]() {
            auto p = std::make_unique<QPrinter>();
            p->setOutputFormat(QPrinter::PdfFormat);
            p->setOutputFileName(pdf);
            return p;
        };
        QVERIFY(h.trigger("TBPrint"));
        QVERIFY(h.ui.shown.isEmpty());
        QFile f(pdf);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        // Printing succeeded only if it showed no message and wrote a file that begins with the
        // PDF header.
        QVERIFY(bytes.startsWith("%PDF"));
        // The job's title is the classifier's caption, stored as the document's title in UTF-16.
        QByteArray title("/Title (\xFE\xFF");
        for (QChar ch : QString("ОКВЭД"))
            title.append(char(ch.unicode() >> 8)).append(char(ch.unicode() & 0xFF));
        title += ')';
        QVERIFY(bytes.contains(title));
        QCOMPARE(names(h)->toPlainText(), QString("  •  A.01\n   Класс А.01\n  •  A.02\n   Класс А.02"));
    }

    void printerFailure_data()
    {
        QTest::addColumn<bool>("printerThere");
        // clang-format off
        QTest::newRow("no printer") << false;
        QTest::newRow("printer fails") << true;
        // clang-format on
    }
    // With no factory the service returns nullptr; with one, the PDF path lies in a folder that
    // does not exist. Both cases must give a single "error: Ошибка принтера" and leave the panel's
    // text unchanged.
    void printerFailure()
    {
        QFETCH(bool, printerThere);
        auto s = start();
        QVERIFY(s);
        MainWindowHarness &h = s->h;
        showNames(h, {"A.01|Класс А.01"});
        if (printerThere) {
            const QString pdf = s->env.path("no such folder/names.pdf");
            // Here pdf is captured by value.
            printer = [pdf]() {
                auto p = std::make_unique<QPrinter>();
                p->setOutputFormat(QPrinter::PdfFormat);
                p->setOutputFileName(pdf);
                return p;
            };
        }
        QVERIFY(h.trigger("TBPrint"));
        QCOMPARE(h.ui.take(), QStringList{"error: Ошибка принтера"});
        QCOMPARE(names(h)->toPlainText(), QString("  •  A.01\n   Класс А.01"));
    }
};

VORN_GUI_TEST_MAIN(TestReportView)
#include "tst_reportview.moc"
