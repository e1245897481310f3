/*
 * Drives the main window's report command from start to finish and checks the workbook, the
 * messages shown to the user and the window's state afterwards. Each test starts the real form
 * through MainWindowHarness, and reports() swaps the ReportController's file opener and window
 * closer for recorders. runDialog() then opens the dialog from the menu and presses its buttons.
 * The written file is read back with readXlsx. init() resets the recorded paths and the opener
 * flag before each test and each data row, so no test sees another's calls.
 */
#include "../reports/xlsxreader.h"
#include "guitestmain.h"
#include "mainwindowharness.h"
#include "reportdialogrun.h"
#include "reports/ui/reportclass.h"
#include "reports/ui/reportcontroller.h"

#include <QAction>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTextBrowser>
#include <QTimer>

#include <functional>

using namespace vorn;
using namespace vorn::test;

// "Отчет" → "Формировать отчет" on the real main window: the dialog, the workbook, the application.
class TestReportForm : public QObject
{
    Q_OBJECT

    QStringList opened;
    // When false, the replaced opener still records the path but returns failure, which drives the
    // controller's refusal path.
    bool openerWorks = true;

    ReportController *reports(MainWindowHarness &h)
    {
        // The controller is looked up by object name and used without a null check, so the form
        // must own one with exactly this name.
        auto *c = h.form->findChild<ReportController *>(QStringLiteral("ReportController"));
        // No real application is launched: each open attempt appends its path, so opened.size()
        // counts how many times the controller tried to open a workbook.
        c->services.openFile = [this](const QString &f) {
            opened << f;
            return openerWorks ? Status::success() : Status::failure("no application");
        };
        // Reports that no window was closed, whatever the path.
        c->services.closeWindow = [](const QString &) { return false; };
        return c;
    }

    // Runs `steps` in the report dialog opened by the menu. Returns whether the dialog was still open
    // after the steps.
    bool runDialog(MainWindowHarness &h, const std::function<void(TReportClass *)> &steps)
    {
        // runReportDialog triggers the menu command and runs the steps while the modal dialog is
        // up.
        const ReportDialogRun run = runReportDialog(h, steps);
        if (!run.triggered)
            return true; // the test has failed, saying why
        if (!run.shown)
            qWarning("the report dialog was not shown");
        // A dialog that never appeared counts as still open, so a test that expects it to close
        // fails.
        return run.shown ? run.stillOpen : true;
    }

    static void click(TReportClass *dlg, const char *name)
    {
        // A real mouse click, so the button's clicked signal fires as it would for the user; the
        // button is looked up by object name.
        QTest::mouseClick(dlg->findChild<QPushButton *>(QString::fromLatin1(name)), Qt::LeftButton);
    }

private slots:
    void init()
    {
        opened.clear();
        openerWorks = true;
    }
    void cleanup() { VORN_VERIFY_ERROR_LOG(); }

    // Every cell must come back as text, and the progress bar, status text and cursor must be
    // restored.
    void reportOfTheWorkingListOpensAsWorkbook()
    {
        Environment env;
        MainWindowHarness h(env);
        QVERIFY(h.start());
        reports(h);
        QVERIFY(h.action("MReportForm")->isEnabled());
        QVERIFY(h.key(Qt::Key_Return)); // A: A.01, A.02
        QCOMPARE(h.codes(), (QStringList{"A.01", "A.02"}));
        const bool open = runDialog(h, [](TReportClass *dlg) {
            // Three report parameters are offered; BRightAll moves all of them into the chosen
            // columns.
            QCOMPARE(dlg->findChild<QListWidget *>("Parameters")->count(), 3);
            click(dlg, "BRightAll");
            auto *names = dlg->findChild<QListWidget *>("ColumnsName");
            // Selects the second chosen column by clicking the centre of its row in the viewport.
            QTest::mouseClick(names->viewport(), Qt::LeftButton, {},
                              names->visualItemRect(names->item(1)).center());
            dlg->findChild<QLineEdit *>("frComboEdit1")->setText("Наименование");
            // The caption is entered while that column is selected and applied through the edit's
            // button action.
            QVERIFY(triggerAction(dlg, "frComboEdit1Button"));
            click(dlg, "FormButton");
        });
        QVERIFY(!open);
        // take() returns and clears the messages shown; empty means the report went through
        // silently.
        QVERIFY(h.ui.take().isEmpty());
        QCOMPARE(opened.size(), 1);
        // The workbook is written under the work directory's reports folder.
        QCOMPARE(QFileInfo(opened.at(0)).absolutePath(),
                 QFileInfo(env.workDir() + "/Отчеты").absoluteFilePath());

        const XlsxSheet sheet = readXlsx(opened.at(0));
        QVERIFY2(sheet.error.isEmpty(), qPrintable(sheet.error));
        // One header row plus one row per code of the working list, A.01 and A.02.
        QCOMPARE(sheet.rows, 3);
        QCOMPARE(sheet.columns, 3);
        const QList<QStringList> expected{{"Код", "Наименование", "Примечание"},
                                          {"A.01", "Класс А.01", "Примечание к A.01"},
                                          {"A.02", "Класс А.02", ""}};
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) {
                QCOMPARE(sheet.cells.at(r).at(c).value, expected.at(r).at(c));
                // "@" is the spreadsheet text format, so codes such as A.01 are kept as written
                // instead of being read as numbers.
                QCOMPARE(sheet.cells.at(r).at(c).format, QString("@"));
            }
        // Wait text, progress and cursor given back.
        QCOMPARE(h.form->findChild<QProgressBar *>("ProgressBar1")->value(), 0);
        QVERIFY(!h.status(2).contains("Ждите"));
        QVERIFY(!QApplication::overrideCursor());
    }

    // Marks set only in the grid must reach the report, and afterwards they must be the list's
    // selection.
    void markedCodesOfTheGridAreReported()
    {
        Environment env;
        MainWindowHarness h(env);
        QVERIFY(h.start());
        reports(h);
        // Row 1 of the grid is code B.
        h.list().setMarked(1, true); // B, marked in the grid only: the command gathers the marks
        const bool open = runDialog(h, [](TReportClass *dlg) {
            dlg->findChild<QRadioButton *>("RGCodes1")->click();
            dlg->findChild<QListWidget *>("Levels")->item(3)->setCheckState(Qt::Unchecked);
            // BRight moves only the current parameter, so the code column comes first.
            click(dlg, "BRight");
            click(dlg, "FormButton");
        });
        QVERIFY(!open);
        QCOMPARE(opened.size(), 1);
        const XlsxSheet sheet = readXlsx(opened.at(0));
        // The header plus the single marked code.
        QCOMPARE(sheet.rows, 2);
        QCOMPARE(sheet.cells.at(1).at(0).value, QString("B"));
        // The command copied the grid's marks into the list's selected codes.
        QCOMPARE(h.list().selectedCodes().codes(), QStringList{"B"});
    }

    void refusalsKeepTheDialogOpen_data()
    {
        // codes picks the radio button RGCodes0 or RGCodes1; with RGCodes1 and nothing marked, the
        // report is empty.
        QTest::addColumn<int>("codes");
        // opener sets whether the replaced opener succeeds.
        QTest::addColumn<bool>("opener");
        QTest::addColumn<QString>("message");
        // clang-format off
        QTest::newRow("no marked codes") << 1 << true << "info: Отчет пустой... Проверьте Ваши установки.";
        QTest::newRow("no application") << 0 << false << "error: Невозможно запустить MS Excel\n";
        // clang-format on
    }
    void refusalsKeepTheDialogOpen()
    {
        QFETCH(int, codes);
        QFETCH(bool, opener);
        QFETCH(QString, message);
        Environment env;
        MainWindowHarness h(env);
        QVERIFY(h.start());
        reports(h);
        openerWorks = opener;
        if (!opener)
            h.expectLog("Нет программы, которая открыла бы " + env.workDir());
        QStringList columnsAfter;
        const bool open = runDialog(h, [&](TReportClass *dlg) {
            dlg->findChild<QRadioButton *>(QStringLiteral("RGCodes%1").arg(codes))->click();
            click(dlg, "BRightAll");
            click(dlg, "FormButton");
            // The choices stay for another try.
            auto *p = dlg->findChild<QListWidget *>("ReportParameters");
            for (int i = 0; i < p->count(); ++i)
                columnsAfter << p->item(i)->text();
        });
        QVERIFY(open);
        // A workbook that nothing opened is named in full, so that the report is not lost.
        QCOMPARE(h.ui.take(), QStringList{opener ? message : message + opened.value(0)});
        // All three chosen columns are still there after the refusal.
        QCOMPARE(columnsAfter.size(), 3);
        QCOMPARE(h.form->findChild<QProgressBar *>("ProgressBar1")->value(), 0);
    }

    // A note longer than a cell holds is cut on a character boundary and ends in "…"; the user is told
    // after the report how many cells were cut.
    void longNotesAreCutAndCounted_data()
    {
        QTest::addColumn<QString>("noteA");
        QTest::addColumn<QString>("noteB");
        QTest::addColumn<QString>("cellA"); // as read back
        QTest::addColumn<QString>("cellB");
        QTest::addColumn<int>("cut");
        // Exactly 32767 characters, the longest text a cell holds, so no cut is expected.
        const QString full(32767, QChar(0x44F)); // "я" up to the limit
        // 32765 characters leave room for two UTF-16 units before the limit. With a two-unit
        // character next, a cut at 32766 would split it, so the cut falls before it: 32765 + "…" =
        // 32766.
        const QString x65 = QString(32765, QLatin1Char('x'));
        const QString smile = QString::fromUtf8("\xF0\x9F\x98\x80"); // one character, two UTF-16 units
        const QString ellipsis = QString::fromUtf8("\xE2\x80\xA6");
        // The base letter and its mark stay together, so the cut also falls before the letter and
        // the cell keeps the x run and "…".
        const QString eWithDiaeresis = QString::fromUtf8("\xD0\xB5\xCC\x88"); // "е" and a combining mark
        // clang-format off
        QTest::newRow("at the limit")    << full                 << "короткое"
                                         << full                 << "короткое"           << 0;
        // 32768 characters: 32766 are kept and "…" is added, giving 32767.
        QTest::newRow("one over")        << full + "ю"           << ""
                                         << full.left(32766) + ellipsis << ""            << 1;
        QTest::newRow("pair at the cut") << x65 + smile + "z"    << ""
                                         << x65 + ellipsis       << ""                   << 1;
        QTest::newRow("mark at the cut") << x65 + eWithDiaeresis + "z" << ""
                                         << x65 + ellipsis       << ""                   << 1;
        QTest::newRow("two notes")       << full + "ю"           << x65 + smile + "z"
                                         << full.left(32766) + ellipsis << x65 + ellipsis << 2;
        // clang-format on
    }
    void longNotesAreCutAndCounted()
    {
        QFETCH(QString, noteA);
        QFETCH(QString, noteB);
        QFETCH(QString, cellA);
        QFETCH(QString, cellB);
        QFETCH(int, cut);
        // Each note goes in the last field of its code's line, so the two notes can be tested at
        // once.
        Environment env({"A|Раздел А||1|" + noteA, "B|Раздел Б||1|" + noteB});
        MainWindowHarness h(env);
        QVERIFY(h.start());
        reports(h);
        const bool open = runDialog(h, [](TReportClass *dlg) {
            click(dlg, "BRightAll");
            click(dlg, "FormButton");
        });
        QVERIFY(!open);
        QCOMPARE(opened.size(), 1);
        const XlsxSheet sheet = readXlsx(opened.at(0));
        QVERIFY2(sheet.error.isEmpty(), qPrintable(sheet.error));
        QCOMPARE(sheet.rows, 3);
        // Rows 1 and 2 hold A and B; column 2 is the note column.
        for (const auto &[row, cell] : {std::pair{1, cellA}, std::pair{2, cellB}}) {
            const QString value = sheet.cells.at(row).at(2).value;
            // The end first: a whole cell of 32767 characters says little when it differs.
            QCOMPARE(value.size(), cell.size());
            QCOMPARE(value.right(3), cell.right(3));
            QCOMPARE(value, cell);
        }
        // No cut means no message; otherwise a single message reports the number of cut cells.
        const QStringList expected =
            cut == 0 ? QStringList()
                     : QStringList{QStringLiteral("info: Текст длиннее 32767 знаков не помещается в ячейку и "
                                                  "обрезан; в конце обрезанного текста стоит «…».\n"
                                                  "Обрезано ячеек: %1")
                                       .arg(cut)};
        QCOMPARE(h.ui.take(), expected);
    }

    void helpOpensAtTheDialogsPage()
    {
        Environment env;
        // A help index whose anchor ctx4 the dialog's help button must open at.
        QDir().mkpath(env.path("help"));
        writeFile(env.path("help/index.html"), "<html><body><a name=\"ctx4\"></a>Отчет</body></html>");
        MainWindowHarness h(env);
        QVERIFY(h.start());
        reports(h);
        QUrl shown;
        runDialog(h, [&](TReportClass *dlg) {
            click(dlg, "BHelp");
            // The help window belongs to the modal dialog, so that it takes input.
            if (auto *browser = dlg->findChild<QTextBrowser *>("HelpBrowser"))
                shown = browser->source();
        });
        // The help page opened at the dialog's own anchor.
        QCOMPARE(shown.fragment(), QString("ctx4"));
        // No error message accompanied the help.
        QVERIFY(h.ui.shown.isEmpty());
    }

    void reportViewIsLeftBeforeTheDialog()
    {
        Environment env;
        MainWindowHarness h(env);
        QVERIFY(h.start());
        ReportController *c = reports(h);
        const QString file = env.path("plan.rtf");
        writeFile(file, "{\\rtf1 plan\\par}");
        // An RTF report view is shown first, so the dialog has a view to leave.
        QVERIFY(c->showReportFile(file));
        QVERIFY(c->reportViewShown());
        bool viewDuringDialog = true;
        // Sampled while the dialog is up, to prove the view was hidden before the dialog opened,
        // not just after it closed.
        runDialog(h, [&](TReportClass *) { viewDuringDialog = c->reportViewShown(); });
        QVERIFY(!viewDuringDialog);
        // After the dialog, the report view stays hidden and the grid is back.
        QVERIFY(!h.form->findChild<QTextBrowser *>("OleContainer1")->isVisible());
        QVERIFY(h.grid()->isVisible());
    }

    // A switch of classifier under the report would refill the hidden list with another classifier while the
    // report of the first stays on screen: the menu goes away with the other list commands.
    void reportViewHidesTheClassifierMenu()
    {
        Environment env;
        MainWindowHarness h(env);
        QVERIFY(h.start());
        ReportController *c = reports(h);
        QAction *classifierMenu = h.form->menus().MClassifier->menuAction();
        QVERIFY(classifierMenu->isVisible());
        const QString file = env.path("plan.rtf");
        writeFile(file, "{\\rtf1 plan\\par}");
        QVERIFY(c->showReportFile(file));
        // Showing a report hides the classifier menu.
        QVERIFY(!classifierMenu->isVisible());
        // Returning to the list brings the menu back.
        c->mReturnClick();
        QVERIFY(classifierMenu->isVisible());
    }
};

VORN_GUI_TEST_MAIN(TestReportForm)
#include "tst_reportform.moc"
