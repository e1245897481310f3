/*
 * End-to-end tests that drive the catalogue window through the main window, each test running once
 * against the fixture's catalogue file and once against a catalogue on the test server. Every test
 * builds an Environment and a CatalogHarness on it, starts the main window, puts rows into the
 * catalogue through the harness's own connection, and opens the window with MLLoad or
 * MReportCatalog. It then acts by window actions, keys and mouse clicks, and checks the grid's
 * names, the two status panels, the messages collected in h.ui, the files on disk and the main
 * list's codes. Answers to dialogs (h.ui.texts, h.ui.yesNo) are queued before the command that
 * asks for them, and expected log lines are declared with expectLog before the step that writes
 * them.
 */
#include "guitestmain.h"
#include "tst_catalog_harness.h"

#include "app/textview.h"
#include "lists/ui/copyfileform.h"

#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTextBrowser>

using namespace vorn;
using namespace vorn::test;

// The catalogue window: rows, find, information, stale rows and the file commands of its "Сервис" menu.
class TestCatalog : public QObject
{
    Q_OBJECT

private:
    // The catalogue of the global data row: the fixture's file or a database on the test server.
    static bool onServer()
    {
        // Reads the "server" column of the current global row from initTestCase_data, so every
        // test function learns which of its two runs it is in.
        QFETCH_GLOBAL(bool, server);
        return server;
    }

    // Runs a copy or move from the window's menu into `folder` through the copy dialog.
    static void copyTo(CatalogHarness &h, const QString &command, const QString &folder,
                       const QString &caption)
    {
        // QVERIFY and QCOMPARE failures here return only from copyTo; the calling test is marked
        // failed but goes on to its next check.
        QVERIFY(h.catalogTrigger(command));
        // QPointer becomes null once the dialog is destroyed, which lets the QTRY_VERIFY at the
        // end wait for the dialog to close after OK.
        QPointer<TCopyFileForm> form = h.catalog()->findChild<TCopyFileForm *>();
        QVERIFY(form);
        QVERIFY(form->isVisible());
        QCOMPARE(form->windowTitle(), caption);
        // FC_Label2 must show the file of the catalogue's current row, and FC_Label4 must show the
        // folder set below, before OK is pressed.
        QCOMPARE(form->findChild<QLabel *>("FC_Label2")->text(), h.catalog()->catalogueEntryFileName());
        form->setFolder(folder);
        QCOMPARE(form->findChild<QLabel *>("FC_Label4")->text(), folder);
        QTest::mouseClick(form->findChild<QPushButton *>("FC_OK"), Qt::LeftButton);
        QTRY_VERIFY(!form);
    }

private slots:
    // Every test runs on a catalogue file and on a catalogue on the server.
    void initTestCase_data()
    {
        // Global data: every test function runs for both rows, "file" (false) and "server" (true),
        // and reads its row through onServer().
        QTest::addColumn<bool>("server");
        QTest::newRow("file") << false;
        QTest::newRow("server") << true;
    }
    // Runs after every test function and every data row, so a test that provokes a logged error
    // must declare it earlier with expectLog.
    void cleanup() { VORN_VERIFY_ERROR_LOG(); }

    void emptyCatalogueDoesNothing()
    {
        Environment env;
        CatalogHarness h(env, onServer());
        QVERIFY(h.start());
        QVERIFY(h.trigger("MLLoad"));
        QVERIFY(h.catalog()->isVisible());
        // Panel 1 holds the row count and panel 0 the combine mode, which starts as "Заменить"
        // each time the window opens.
        QCOMPARE(h.catalogStatus(1), QString("Количество списков: 0"));
        QCOMPARE(h.catalogStatus(0), QString("Режим: Заменить"));
        QVERIFY(h.catalogKey(Qt::Key_Return));
        // With no rows, Return and each of these commands must do nothing: no message is shown,
        // the window stays open and the main list keeps the fixture's codes A, B, C.
        for (const char *command : {"MInfo", "MSView", "MSCopy", "MSMove", "MSDel"})
            QVERIFY(h.catalogTrigger(command));
        QVERIFY(h.catalog()->isVisible());
        QVERIFY(h.ui.shown.isEmpty());
        QCOMPARE(h.codes(), (QStringList{"A", "B", "C"}));
        QVERIFY(h.catalogTrigger("MExit"));
        QVERIFY(!h.catalog()->isVisible());
        QVERIFY(h.ui.shown.isEmpty());
    }

    // A catalogue that cannot be opened hides the list menus; a server adds its reason in one line.
    void catalogueThatCannotBeOpenedSaysWhy()
    {
        Environment env;
        QString expected = "error: База данных Catalog.mdb не найдена";
        QString logged = "Файл базы данных не найден: " + env.catalogueFile();
        // The server run points Path at a database that does not exist; the file run deletes the
        // catalogue file. The expected message gains a second line only on the server.
        if (onServer()) {
            QString settings = env.defaultSettings();
            settings.replace("Path=" + env.catalogueFile() + "\n",
                             "Path=" + ServerDatabase::missingDatabaseAddress() + "\n");
            env.writeSettings(settings);
            expected += "\nFATAL: database \"vorn_no_such_database\" does not exist";
            logged = "vorn_no_such_database";
        } else {
            QFile::remove(env.catalogueFile());
        }
        // Built without the server flag because the settings written above already say where Path
        // points; the flag would create a server database and rewrite Path again.
        CatalogHarness h(env);
        // Declared before start because the catalogue is opened, and the failure logged, while the
        // main window starts.
        h.expectLog(logged);
        QVERIFY(h.start());
        const QStringList shown = h.ui.take();
        QCOMPARE(shown.size(), 1);
        // The server's reason follows as libpq words it, on one line.
        const QStringList lines = shown.front().split('\n');
        // One line for the file case and two for the server case: the count of '\n' in the
        // expected text plus one.
        QCOMPARE(lines.size(), expected.count('\n') + 1);
        QCOMPARE(lines.front(), expected.section('\n', 0, 0));
        if (lines.size() > 1)
            QVERIFY2(lines.back().endsWith(expected.section('\n', 1)), qPrintable(lines.back()));
        // With no catalogue the MList menu is hidden as a whole.
        QVERIFY(!h.menu("MList")->menuAction()->isVisible());
    }

    void rowsOfTheClassifierAndKindOnly()
    {
        Environment env;
        CatalogHarness h(env, onServer());
        QVERIFY(h.start());
        // Rows added by addRow carry the classifier OKVED. The OKP row inserted below, which has
        // no file, and the Report row must both be left out of the list catalogue.
        h.addRow(env.path(""), "one");
        h.addRow(env.path(""), "rep", "Report", "{\\rtf1 x}");
        h.insertRow({"OKP", "foreign", "lst", env.path(""), "", "", "", 1, 0, "List"});
        QVERIFY(h.trigger("MLLoad"));
        QCOMPARE(h.catalogNames(), QStringList{"one"});
        QVERIFY(h.catalogAction("MMode")->isVisible());
        // Column 5 is shown in the list catalogue and hidden in the report catalogue, as is the
        // mode action.
        QVERIFY(!h.catalog()->grid()->isColumnHidden(5));
        QVERIFY(h.catalogTrigger("MExit"));

        QString shownReport;
        // Replaces the hook that shows a report file, so the test records the file instead of
        // opening it; returning true reports success.
        h.form->workspace().hooks.showReportFile = [&](const QString &file) {
            shownReport = file;
            return true;
        };
        // Shown first so that the double click can be seen to hide it.
        h.form->hierarchyTextView()->show();
        QVERIFY(h.trigger("MReportCatalog"));
        QCOMPARE(h.catalog()->windowTitle(), QString("Каталог отчетов"));
        QCOMPARE(h.catalogNames(), QStringList{"rep"});
        QCOMPARE(h.catalogStatus(1), QString("Количество отчетов: 1"));
        QCOMPARE(h.catalogStatus(0), QString());
        QVERIFY(!h.catalogAction("MMode")->isVisible());
        QVERIFY(h.catalog()->grid()->isColumnHidden(5));
        QVERIFY(h.catalogTrigger("MInfo"));
        // The text is built from addRow's fields: folder, name with extension, date, time, the
        // code counts 7 and 3, and the comment.
        QCOMPARE(
            h.ui.take(),
            QStringList{"info: " + env.path("") +
                        "   rep.rtf   01.02.24   10:11:12   \n"
                        " Кодов      всего:   7\n       отмеченных:   3\nКомментарий:   комментарий rep"});
        // A double click hands the report to the main window, closes the window and hides the text views.
        const QTableView *grid = h.catalog()->grid();
        const QPoint cell = grid->visualRect(grid->model()->index(0, 0)).center();
        // The single click makes row 0 current before the double click opens it.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, cell);
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, cell);
        QCOMPARE(shownReport, env.path("rep.rtf"));
        QVERIFY(!h.catalog()->isVisible());
        QVERIFY(!h.form->hierarchyTextView()->isVisible());
    }

    // Find compares whole names without regard to case: a prefix ("Трак") and a longer text
    // ("beta2") both fail, while a different case matches in Cyrillic as in Latin.
    void findMatchesWholeNamesInAnyCase_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("found"); // empty: not found
        // clang-format off
        QTest::newRow("other case") << "ТРАКТОРЫ"
                                    << "Тракторы";
        QTest::newRow("latin case") << "BETA"
                                    << "beta";
        QTest::newRow("part of a name") << "Трак"
                                        << "";
        QTest::newRow("longer") << "beta2"
                                << "";
        // clang-format on
    }
    void findMatchesWholeNamesInAnyCase()
    {
        QFETCH(QString, typed);
        QFETCH(QString, found);
        Environment env;
        CatalogHarness h(env, onServer());
        QVERIFY(h.start());
        for (const char *name : {"alpha", "beta", "Тракторы", "zeta"})
            h.addRow(env.path(""), QString::fromUtf8(name));
        QVERIFY(h.trigger("MLLoad"));
        // Row 3 is "zeta"; starting there shows that a failed search leaves the current row where
        // it was.
        h.selectCatalogRow(3);
        // Queued before MSFind, which asks for the name with the prompt "Список:".
        h.ui.texts.enqueue(typed);
        QVERIFY(h.catalogTrigger("MSFind"));
        if (found.isEmpty()) {
            QCOMPARE(h.ui.take(), (QStringList{"input: Список:", "beep", "info: Список не найден"}));
            QCOMPARE(h.currentCatalogName(), QString("zeta"));
        } else {
            QCOMPARE(h.ui.take(), QStringList{"input: Список:"});
            QCOMPARE(h.currentCatalogName(), found);
        }
    }

    void staleRowCanBeRemoved_data()
    {
        // "Enter" means the Return key and anything else is a window action; `remove` is the
        // answer queued for the question.
        QTest::addColumn<QString>("command"); // how the file is reached
        QTest::addColumn<bool>("remove");
        // clang-format off
        QTest::newRow("open, yes") << "Enter" << true;
        QTest::newRow("open, no") << "Enter" << false;
        QTest::newRow("view, yes") << "MSView" << true;
        QTest::newRow("copy, yes") << "MSCopy" << true;
        QTest::newRow("move, no") << "MSMove" << false;
        // clang-format on
    }
    void staleRowCanBeRemoved()
    {
        QFETCH(QString, command);
        QFETCH(bool, remove);
        Environment env;
        CatalogHarness h(env, onServer());
        QVERIFY(h.start());
        // writeIt false: the row is in the catalogue but its file is never written, which makes it
        // stale.
        h.addRow(env.path(""), "gone", "List", {}, false);
        h.addRow(env.path(""), "here");
        QVERIFY(h.trigger("MLLoad"));
        QCOMPARE(h.catalogStatus(1), QString("Количество списков: 2"));
        h.ui.yesNo.enqueue(remove);
        if (command == "Enter")
            QVERIFY(h.catalogKey(Qt::Key_Return));
        else
            QVERIFY(h.catalogTrigger(command));
        // A shared catalogue never offers to delete the row: another computer may reach the file.
        if (h.server) {
            QCOMPARE(h.ui.take(),
                     QStringList{"info: Список недоступен с этого компьютера:\n" + env.path("gone.lst")});
            // On the server no question is asked, so the queued answer is never taken and is
            // dropped here.
            h.ui.yesNo.clear();
        } else {
            QCOMPARE(h.ui.take(),
                     QStringList{"ask: Список был удален с диска вручную.\nУдалить его из каталога?"});
        }
        // The row goes only on a "yes" in the file run; on the server it stays whatever the
        // answer.
        const bool removed = remove && !h.server;
        QVERIFY(h.catalog()->isVisible());
        // No copy dialog is left open for a stale row, even when the command was a copy or a move.
        QVERIFY(!h.catalog()->findChild<TCopyFileForm *>());
        QCOMPARE(h.catalogNames(), removed ? QStringList{"here"} : (QStringList{"gone", "here"}));
        QCOMPARE(h.catalogStatus(1), QString("Количество списков: %1").arg(removed ? 1 : 2));
        // The main list keeps the fixture's codes, so nothing was loaded from the missing file.
        QCOMPARE(h.codes(), (QStringList{"A", "B", "C"}));
    }

    void viewShowsTheCodesAndReturns()
    {
        Environment env;
        CatalogHarness h(env, onServer());
        QVERIFY(h.start());
        // View lists the Unselect codes and then the Select codes in the order written in the
        // file, which gives B.05, A, C, A.01.
        h.addRow(env.path(""), "v", "List",
                 "[List]\r\nBase=OKVED\r\nUnselect=('B.05','A')\r\nSelect=('C','A.01')\r\n");
        QVERIFY(h.trigger("MLLoad"));
        QVERIFY(h.catalogTrigger("MSView"));
        auto *box = h.catalog()->findChild<QListWidget *>("ListBox1");
        QVERIFY(box->isVisible());
        QVERIFY(!h.catalog()->grid()->isVisible());
        QStringList shown;
        for (int i = 0; i < box->count(); ++i)
            shown << box->item(i)->text();
        QCOMPARE(shown, (QStringList{"B.05", "A", "C", "A.01"}));
        QVERIFY(h.catalogAction("MReturn")->isVisible());
        // While the codes are viewed only MReturn is offered, and the grid is hidden behind
        // ListBox1 until MReturn brings it back.
        for (const char *hidden : {"MInfo", "MMode", "MService", "MExit"})
            QVERIFY2(!h.catalogAction(hidden)->isVisible(), hidden);
        QVERIFY(h.catalogTrigger("MReturn"));
        QVERIFY(h.catalog()->grid()->isVisible());
        QVERIFY(!box->isVisible());
        QVERIFY(!h.catalogAction("MReturn")->isVisible());
        QVERIFY(h.catalogAction("MService")->isVisible());
        QCOMPARE(h.codes(), (QStringList{"A", "B", "C"}));
    }

    void copyAddsNoSecondRowWhenTheTargetHasOne()
    {
        Environment env;
        CatalogHarness h(env, onServer());
        QVERIFY(h.start());
        QDir().mkpath(env.path("dst"));
        QDir().mkpath(env.path("src"));
        const CatalogueEntry row = h.addRow(env.path("src"), "c");
        QVERIFY(h.trigger("MLLoad"));
        // The first copy writes dst/c.lst and adds a row for it, so the count goes from 1 to 2.
        copyTo(h, "MSCopy", env.path("dst"), "Копирование файла");
        QCOMPARE(readFile(env.path("dst/c.lst")), readFile(row.fileName()));
        QCOMPARE(h.catalogStatus(1), QString("Количество списков: 2"));
        h.selectCatalogRow(0);
        // The source changes before the second copy, so an equal target below proves the target
        // file was overwritten and not skipped.
        writeFile(row.fileName(), "[List]\r\nBase=OKVED\r\nUnselect=('B')\r\n");
        copyTo(h, "MSCopy", env.path("dst"), "Копирование файла");
        // The target folder already has its row, so the count stays 2.
        QCOMPARE(h.catalogStatus(1), QString("Количество списков: 2"));
        QCOMPARE(readFile(env.path("dst/c.lst")), readFile(row.fileName())); // the older copy is replaced
        QVERIFY(h.ui.shown.isEmpty());
    }

    void moveChangesTheRowsPath()
    {
        Environment env;
        CatalogHarness h(env, onServer());
        QVERIFY(h.start());
        QDir().mkpath(env.path("src"));
        QDir().mkpath(env.path("dst"));
        const CatalogueEntry row = h.addRow(env.path("src"), "m");
        QVERIFY(h.trigger("MLLoad"));
        copyTo(h, "MSMove", env.path("dst"), "Перемещение файла");
        // A move leaves no file behind, keeps the count at 1, and changes the current row's path
        // while keeping its comment.
        QVERIFY(!QFile::exists(row.fileName()));
        QVERIFY(QFile::exists(env.path("dst/m.lst")));
        QCOMPARE(h.catalogStatus(1), QString("Количество списков: 1"));
        QCOMPARE(h.catalog()->currentEntry()->path, env.path("dst"));
        QCOMPARE(h.catalog()->currentEntry()->comment, QString("комментарий m"));
        // Opened from its new place.
        // Without a window manager nothing hands the activation back to the catalogue when the copy
        // dialog closes; a window manager would, and the grid would have the focus again.
        h.catalog()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(h.catalog()));
        QCOMPARE(QApplication::focusWidget(), h.catalog()->grid());
        QVERIFY(h.catalogKey(Qt::Key_Return));
        // Return opens the moved list from its new folder, and the main list shows the one code
        // the file names.
        QCOMPARE(h.codes(), QStringList{"A"});
    }

    void cancelledCopyChangesNothing()
    {
        Environment env;
        CatalogHarness h(env, onServer());
        QVERIFY(h.start());
        QDir().mkpath(env.path("dst"));
        h.addRow(env.path(""), "k");
        QVERIFY(h.trigger("MLLoad"));
        QVERIFY(h.catalogTrigger("MSCopy"));
        QPointer<TCopyFileForm> form = h.catalog()->findChild<TCopyFileForm *>();
        QVERIFY(form);
        form->setFolder(env.path("dst"));
        // FC_C closes the dialog without copying: no target file and no new row.
        QTest::mouseClick(form->findChild<QPushButton *>("FC_C"), Qt::LeftButton);
        QTRY_VERIFY(!form);
        QVERIFY(!QFile::exists(env.path("dst/k.lst")));
        QCOMPARE(h.catalogNames(), QStringList{"k"});
    }

    void deleteAsksThenRemovesRowAndFile_data()
    {
        QTest::addColumn<bool>("confirm");
        // clang-format off
        QTest::newRow("yes") << true;
        QTest::newRow("no") << false;
        // clang-format on
    }
    void deleteAsksThenRemovesRowAndFile()
    {
        QFETCH(bool, confirm);
        Environment env;
        CatalogHarness h(env, onServer());
        QVERIFY(h.start());
        const CatalogueEntry row = h.addRow(env.path(""), "d");
        h.addRow(env.path(""), "keep");
        QVERIFY(h.trigger("MLLoad"));
        // The answer is queued before MSDel, which asks with the full file name.
        h.ui.yesNo.enqueue(confirm);
        QVERIFY(h.catalogTrigger("MSDel"));
        QCOMPARE(h.ui.take(), QStringList{"ask: Удалить файл " + row.fileName() + " ?"});
        // A "yes" deletes both the file and the row; a "no" keeps both, and the count follows.
        QCOMPARE(QFile::exists(row.fileName()), !confirm);
        QCOMPARE(h.catalogNames(), confirm ? QStringList{"keep"} : (QStringList{"d", "keep"}));
        QCOMPARE(h.catalogStatus(1), QString("Количество списков: %1").arg(confirm ? 1 : 2));
    }

    void modeIsKeptWhileTheWindowIsOpenAndResetOnTheNextOpening()
    {
        Environment env;
        CatalogHarness h(env, onServer());
        QVERIFY(h.start());
        h.addRow(env.path(""), "i");
        QVERIFY(h.trigger("MLLoad"));
        // MMe sets the Exclude mode. The MInfo in between must not reset it; only closing and
        // reopening the window brings back Replace with MMr checked.
        QVERIFY(h.catalogTrigger("MMe"));
        QVERIFY(h.catalogTrigger("MInfo"));
        QCOMPARE(h.catalog()->mode(), CombineMode::Exclude);
        QCOMPARE(h.catalogStatus(0), QString("Режим: Исключить"));
        QVERIFY(h.catalogTrigger("MExit"));
        QVERIFY(h.trigger("MLLoad"));
        QCOMPARE(h.catalog()->mode(), CombineMode::Replace);
        QVERIFY(h.catalogAction("MMr")->isChecked());
        QCOMPARE(h.catalogStatus(0), QString("Режим: Заменить"));
    }

    void helpOpensAtItsContextAndTakesInput()
    {
        Environment env;
        QDir().mkpath(env.path("help"));
        // The help page carries the anchor ctx2, and MHelp must open it at that fragment.
        writeFile(env.path("help/index.html"), "<html><body><a name=\"ctx2\"></a>Каталог</body></html>");
        CatalogHarness h(env, onServer());
        QVERIFY(h.start());
        QVERIFY(h.trigger("MLLoad"));
        QVERIFY(h.catalogTrigger("MHelp"));
        // A window of the catalogue window, so that the modal catalogue does not block it.
        QWidget *help = h.catalog()->findChild<QWidget *>("HelpWindow");
        QVERIFY(help);
        QVERIFY(help->isVisible());
        QCOMPARE(help->findChild<QTextBrowser *>("HelpBrowser")->source().fragment(), QString("ctx2"));
    }

    // Rows another user added or removed show after "Обновить" (F5); the current row stays current.
    void refreshShowsOtherUsersRows()
    {
        Environment env;
        CatalogHarness h(env, onServer());
        QVERIFY(h.start());
        h.addRow(env.path(""), "first");
        const CatalogueEntry second = h.addRow(env.path(""), "second");
        QVERIFY(h.trigger("MLLoad"));
        // Row 1 ("second") is made current so the refresh can be seen to keep it.
        h.selectCatalogRow(1);
        // Added through another connection after the window loaded, so the grid shows it only
        // after F5.
        h.addRow(env.path(""), "third");
        QCOMPARE(h.catalogNames(), (QStringList{"first", "second"}));
        QVERIFY(h.catalogKey(Qt::Key_F5));
        QCOMPARE(h.catalogNames(), (QStringList{"first", "second", "third"}));
        QCOMPARE(h.currentCatalogName(), QString("second"));
        QCOMPARE(h.catalogStatus(1), QString("Количество списков: 3"));
        // Removed behind the window's back; MSRefresh must drop it from the grid without any
        // message.
        h.removeRow(second);
        QVERIFY(h.catalogTrigger("MSRefresh"));
        QCOMPARE(h.catalogNames(), (QStringList{"first", "third"}));
        QVERIFY(h.ui.shown.isEmpty());
    }

    // A row another user deleted while this window shows it is told as such, never as a failure.
    void rowDeletedByAnotherUserIsToldAsSuch_data()
    {
        QTest::addColumn<QString>("command");
        // clang-format off
        QTest::newRow("open")   << "Enter";
        QTest::newRow("view")   << "MSView";
        QTest::newRow("copy")   << "MSCopy";
        QTest::newRow("delete") << "MSDel";
        // clang-format on
    }
    void rowDeletedByAnotherUserIsToldAsSuch()
    {
        QFETCH(QString, command);
        // Only the server run has a second user, so the file run is skipped.
        if (!onServer())
            QSKIP("A catalogue file has one user at a time");
        Environment env;
        CatalogHarness h(env, onServer());
        QVERIFY(h.start());
        const CatalogueEntry gone = h.addRow(env.path(""), "gone");
        h.addRow(env.path(""), "here");
        QVERIFY(h.trigger("MLLoad"));
        // The row and its file disappear through another connection while the grid still shows the
        // row.
        h.removeRow(gone);
        QFile::remove(gone.fileName());
        // A "yes" is queued in case the command asks first. Only the last message is checked, so
        // earlier messages are allowed before it.
        h.ui.yesNo.enqueue(true);
        if (command == "Enter")
            QVERIFY(h.catalogKey(Qt::Key_Return));
        else
            QVERIFY(h.catalogTrigger(command));
        const QStringList shown = h.ui.take();
        QVERIFY2(!shown.isEmpty() && shown.last().endsWith("Список удален другим пользователем"),
                 qPrintable(shown.join(" | ")));
        QVERIFY(h.catalog()->isVisible());
        QCOMPARE(h.catalogNames(), QStringList{"here"});
        QCOMPARE(h.codes(), (QStringList{"A", "B", "C"}));
    }

    void removalFailureIsShownAndTheCountStays()
    {
        Environment env;
        CatalogHarness h(env, onServer());
        QVERIFY(h.start());
        // A stale row, so the file run reaches the removal by answering "yes" to the question that
        // Return brings up.
        h.addRow(env.path(""), "gone", "List", {}, false);
        QVERIFY(h.trigger("MLLoad"));
        h.ui.yesNo.enqueue(true);
        // The catalogue connection is reopened read-only, so the removal fails with the logged
        // database error declared just below.
        if (h.server) {
            // A shared catalogue removes a row only by the explicit delete.
            h.form->workspace().catalogueServer->open(h.server->readOnlyAddress());
            h.expectLog("read-only transaction");
            QVERIFY(h.catalogTrigger("MSDel"));
        } else {
            h.form->workspace().catalogueDb.open(env.catalogueFile(), Database::Mode::ReadOnly);
            h.expectLog("attempt to write a readonly database");
            QVERIFY(h.catalogKey(Qt::Key_Return));
        }
        // The failure is the last message shown, and the count stays at 1 because the row was not
        // removed.
        QCOMPARE(h.ui.take().last(), QString("error: Удалить запись из каталога не удалось :("));
        QCOMPARE(h.catalogStatus(1), QString("Количество списков: 1"));
    }
};

VORN_GUI_TEST_MAIN(TestCatalog)
#include "tst_catalog.moc"
