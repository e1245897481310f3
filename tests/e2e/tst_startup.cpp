#include "app/textview.h"
#include "data/errorlog.h"
#include "guitestmain.h"
#include "mainwindowharness.h"
#include "platform/atomicfile.h"
#include "platform/textcodec.h"

#include <QAction>
#include <QApplication>
#include <QDataStream>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTableWidget>
#include <QTextBrowser>
#include <QTimer>

using namespace vorn;
using namespace vorn::test;

namespace {
QByteArray readBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString notSavedTogether(const Environment &env)
{
    return "Файлы " + env.workDir() + "/Exit.db и " + env.stateFile() +
           " сохранены не вместе: сохранение списка было прервано или файл " + env.stateFile() + " изменен.";
}

int lineCount(const QString &path)
{
    const QString text = readFile(path);
    return text.isEmpty() ? 0 : int(text.count('\n'));
}
} // namespace

class TestStartup : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { VORN_VERIFY_ERROR_LOG(); }

    void exitWithYesKeepsTheListForTheNextStart()
    {
        Environment env;
        {
            MainWindowHarness h(env);
            QVERIFY(h.start());
            h.clickCode("A");
            QVERIFY(h.key(Qt::Key_Return));
            h.form->workspace().list.setMarked(1, true); // A.02
            h.form->workspace().list.captureCodeSets();
            QVERIFY(h.close(Interaction::Answer::Yes));
            QCOMPARE(h.ui.shown, QStringList{"ask: Сохранить текущий список?"});
        }
        QVERIFY(QFile::exists(env.workDir() + "/Exit.db"));
        QFile state(env.stateFile());
        QVERIFY(state.open(QIODevice::ReadOnly));
        QCOMPARE(state.readAll(), QByteArray("[Work]\r\nBase=OKVED\r\nList=('A.01')\r\nSelect=('A.02')\r\n"));

        MainWindowHarness again(env);
        QVERIFY(again.start());
        QCOMPARE(again.codes(), (QStringList{"A.01", "A.02"}));
        QCOMPARE(again.markedCodes(), QStringList{"A.02"});
        QCOMPARE(again.status(1), QString("Выделено: 1"));
        // The rows read back carry their codes' hashes, as rows read from the classifier do.
        const RowData &restored = *again.form->workspace().list.rows().data();
        QCOMPARE(restored.codeHashes.size(), restored.rows.size());
    }

    // Codes with characters outside Windows-1251 keep their marks from one run to the next: the work
    // state is then written in UTF-8, and a file that fits stays in Windows-1251.
    void workStateKeepsCodesOutsideTheAnsiCodePage_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("utf8");
        // clang-format off
        QTest::newRow("Cyrillic")    << "A.Ж1"  << false;
        QTest::newRow("Greek")       << "A.Ω1"  << true;
        QTest::newRow("check mark")  << "A.✓"   << true;
        QTest::newRow("beyond BMP")  << "A.𝟙"  << true;
        // clang-format on
    }
    void workStateKeepsCodesOutsideTheAnsiCodePage()
    {
        QFETCH(QString, code);
        QFETCH(bool, utf8);
        QStringList rows = smallClassifierRows();
        rows << code + "|Класс " + code + "|A|2|";
        Environment env(rows);
        {
            MainWindowHarness h(env);
            QVERIFY(h.start());
            h.clickCode("A");
            QVERIFY(h.key(Qt::Key_Return));
            h.clickCode(code, Qt::LeftButton, Qt::ControlModifier);
            QCOMPARE(h.markedCodes(), QStringList{code});
            QVERIFY(h.close(Interaction::Answer::Yes));
        }
        const QString expected =
            "[Work]\r\nBase=OKVED\r\nList=('A.01','A.02')\r\nSelect=('" + code + "')\r\n";
        QCOMPARE(readBytes(env.stateFile()), utf8 ? expected.toUtf8() : encodeAnsi(expected));
        MainWindowHarness h(env);
        QVERIFY(h.start());
        QCOMPARE(h.codes(), (QStringList{"A.01", "A.02", code}));
        QCOMPARE(h.markedCodes(), QStringList{code});
        // The sets were read: the mark stays after the list is built again from them.
        QVERIFY(h.key(Qt::Key_Backspace));
        h.clickCode("A");
        QVERIFY(h.key(Qt::Key_Return));
        QCOMPARE(h.markedCodes(), QStringList{code});
    }

    // The work-state file edited by hand after an exit with Yes: blanks between the codes keep the marks;
    // a set that is really damaged is refused on screen.
    void handWrittenWorkState_data()
    {
        QTest::addColumn<QString>("select");
        QTest::addColumn<QStringList>("marked");
        QTest::addColumn<QString>("shown");
        // clang-format off
        QTest::newRow("blank after comma") << "('A.01', 'A.02')" << QStringList{"A.01", "A.02"} << "";
        QTest::newRow("blank before comma") << "('A.02' ,'A.01')" << QStringList{"A.01", "A.02"} << "";
        QTest::newRow("blanks inside parentheses") << "( 'A.02' )" << QStringList{"A.02"} << "";
        QTest::newRow("no comma") << "('A.01' 'A.02')" << QStringList{}
            << "error: В файле %1 поврежден список кодов (Select)\nКоды из него не восстановлены.";
        // clang-format on
    }
    void handWrittenWorkState()
    {
        QFETCH(QString, select);
        QFETCH(QStringList, marked);
        QFETCH(QString, shown);
        Environment env;
        {
            MainWindowHarness h(env);
            QVERIFY(h.start());
            h.clickCode("A");
            QVERIFY(h.key(Qt::Key_Return));
            QVERIFY(h.close(Interaction::Answer::Yes));
        }
        writeFile(env.stateFile(),
                  encodeAnsi("[Work]\r\nBase=OKVED\r\nList=('A.01' , 'A.02')\r\nSelect=" + select + "\r\n"));
        MainWindowHarness h(env);
        // Exit.db was saved with another text: the list is built from the file's two sets.
        const QString notTogether =
            notSavedTogether(env) + "\nСписок восстановлен по файлу " + env.stateFile() + ".";
        h.expectLog(notSavedTogether(env)); // the log has the message on one line
        QVERIFY(h.start());
        QStringList told;
        if (!shown.isEmpty())
            told << shown.arg(env.stateFile());
        told << "error: " + notTogether;
        QCOMPARE(h.ui.take(), told);
        QCOMPARE(h.codes(), (QStringList{"A.01", "A.02"}));
        QCOMPARE(h.markedCodes(), marked);
        QCOMPARE(h.status(1), QString("Выделено: %1").arg(marked.size()));
        // Up a level and down again: the list is rebuilt from the sets, so both must have been read.
        QVERIFY(h.key(Qt::Key_Backspace));
        h.clickCode("A");
        QVERIFY(h.key(Qt::Key_Return));
        QCOMPARE(h.codes(), (QStringList{"A.01", "A.02"}));
        QCOMPARE(h.markedCodes(), marked);
    }

    // A work-state file that is rejected and deleted takes its code sets with it: none of its codes
    // comes back, marked or not, at the next level change.
    void rejectedWorkStateLeavesNoMarks_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("settings"); // added to the fixture's settings
        // clang-format off
        QTest::newRow("other classifier") << "OKP" << "";
        QTest::newRow("unknown classifier") << "NOPE" << "";
        QTest::newRow("empty base") << "" << "";
        QTest::newRow("installed without a path") << "OKP" << "[SOFTWARE\\VORN\\REVO_VI\\OKP]\nHelp=x\n";
        // clang-format on
    }
    void rejectedWorkStateLeavesNoMarks()
    {
        QFETCH(QString, base);
        QFETCH(QString, settings);
        Environment env;
        env.writeSettings(env.defaultSettings() + settings);
        writeFile(env.stateFile(),
                  encodeAnsi("[Work]\r\nBase=" + base + "\r\nList=('B.05')\r\nSelect=('A.02','C')\r\n"));
        MainWindowHarness h(env);
        QVERIFY(h.start());
        QVERIFY(!QFile::exists(env.stateFile()));
        QCOMPARE(h.codes(), (QStringList{"A", "B", "C"}));
        QCOMPARE(h.status(1), QString("Выделено: 0"));
        h.clickCode("A");
        QVERIFY(h.key(Qt::Key_Return));
        QCOMPARE(h.codes(), (QStringList{"A.01", "A.02"}));
        QCOMPARE(h.markedCodes(), QStringList{});
        QCOMPARE(h.status(1), QString("Выделено: 0"));
        QVERIFY(h.close(Interaction::Answer::Yes));
        // Nor does it reach the next run's work state, which holds the rows shown and no mark.
        QCOMPARE(readFile(env.stateFile()),
                 QString("[Work]\r\nBase=OKVED\r\nList=('A.01','A.02')\r\nSelect=\r\n"));
    }

    void exitWithNoKeepsTheListOfTheLastYes()
    {
        Environment env;
        {
            MainWindowHarness h(env);
            QVERIFY(h.start());
            h.clickCode("B");
            QVERIFY(h.key(Qt::Key_Return));
            QVERIFY(h.close(Interaction::Answer::Yes));
        }
        writeFile(env.workDir() + "/Undo.db", "snapshot");
        {
            MainWindowHarness h(env);
            QVERIFY(h.start());
            QCOMPARE(h.codes(), (QStringList{"B.05", "B.06"}));
            QVERIFY(h.key(Qt::Key_Return));
            QCOMPARE(h.codes(), QStringList{"B.05.1"});
            QVERIFY(h.close(Interaction::Answer::No));
        }
        QVERIFY(!QFile::exists(env.workDir() + "/Undo.db"));
        MainWindowHarness h(env);
        QVERIFY(h.start());
        QCOMPARE(h.codes(), (QStringList{"B.05", "B.06"}));
    }

    void exitWithCancelChangesNothing()
    {
        Environment env;
        writeFile(env.workDir() + "/Undo.db", "snapshot");
        MainWindowHarness h(env);
        QVERIFY(h.start());
        QVERIFY(!h.close(Interaction::Answer::Cancel));
        QVERIFY(h.form->isVisible());
        QVERIFY(!QFile::exists(env.workDir() + "/Exit.db"));
        QVERIFY(!QFile::exists(env.stateFile()));
        QVERIFY(QFile::exists(env.workDir() + "/Undo.db"));
        QVERIFY(h.key(Qt::Key_Return)); // still working
        QCOMPARE(h.codes(), (QStringList{"A.01", "A.02"}));
    }

    // Staying at exit ("Отмена", or "Да" whose save failed and "Нет" to ending unsaved) leaves the note
    // window as it was; it is out of the way of the questions, which it would cover from on top.
    void stayingKeepsTheNoteWindow_data()
    {
        QTest::addColumn<bool>("noteOpen");
        QTest::addColumn<bool>("failedSave"); // "Да", the save fails, "Нет" to ending; else "Отмена"
        // clang-format off
        QTest::newRow("open, Отмена")             << true  << false;
        QTest::newRow("closed, Отмена")           << false << false;
        QTest::newRow("open, failed save, stay")  << true  << true;
        QTest::newRow("closed, failed save, stay") << false << true;
        // clang-format on
    }
    void stayingKeepsTheNoteWindow()
    {
        QFETCH(bool, noteOpen);
        QFETCH(bool, failedSave);
        Environment env;
        MainWindowHarness h(env);
        QVERIFY(h.start());
        TextView *note = h.form->noteTextView();
        if (noteOpen) {
            QVERIFY(h.trigger("MVE"));
            auto *noteGrid = h.form->findChild<QTableWidget *>("StringGrid2");
            QTest::mouseClick(noteGrid->viewport(), Qt::LeftButton, {},
                              noteGrid->visualItemRect(noteGrid->item(0, 1)).center());
        }
        QCOMPARE(note->isVisible(), noteOpen);
        if (failedSave) {
            // Exit.db cannot replace a folder of that name.
            QVERIFY(QDir().mkpath(env.workDir() + "/Exit.db/inside"));
            h.ui.yesNo.enqueue(false);
        }
        QStringList behind;
        h.ui.onShown = [&](const QString &) { behind << (note->isVisible() ? "note" : "-"); };
        QVERIFY(!h.close(failedSave ? Interaction::Answer::Yes : Interaction::Answer::Cancel));
        h.ui.onShown = nullptr;
        QCOMPARE(behind, QStringList(failedSave ? 2 : 1, "-"));
        QVERIFY(h.form->isVisible());
        QCOMPARE(note->isVisible(), noteOpen);
        QCOMPARE(note->shown, noteOpen);
    }

    // "Да" at exit with a folder that cannot be written: the user is told what was not written and
    // chooses to end without saving or to stay; the pair saved at the last exit stays whole either way.
    void failedSaveAsksToEndOrStay_data()
    {
        QTest::addColumn<QString>("blocked"); // the folder that cannot be written
        QTest::addColumn<bool>("endAnyway");
        // clang-format off
        QTest::newRow("work folder, stay") << "work" << false;
        QTest::newRow("work folder, end") << "work" << true;
        QTest::newRow("work-state folder, stay") << "config" << false;
        QTest::newRow("work-state folder, end") << "config" << true;
        // clang-format on
    }
    void failedSaveAsksToEndOrStay()
    {
        QFETCH(QString, blocked);
        QFETCH(bool, endAnyway);
        Environment env;
        {
            MainWindowHarness h(env);
            QVERIFY(h.start());
            h.clickCode("A");
            QVERIFY(h.key(Qt::Key_Return));
            h.clickCode("A.02", Qt::LeftButton, Qt::ControlModifier);
            QVERIFY(h.close(Interaction::Answer::Yes));
        }
        const QString exitFile = env.workDir() + "/Exit.db";
        const QByteArray savedExit = readBytes(exitFile);
        const QByteArray savedState = readBytes(env.stateFile());
        QVERIFY(!savedExit.isEmpty());

        // A file stands where the folder should be: root may write anywhere, so no permission would stop it.
        const QString blocker = env.path("blocker");
        QString failedFile;
        if (blocked == "work") {
            writeFile(blocker, "x");
            QString settings = env.defaultSettings();
            settings.replace(env.workDir(), blocker + "/work");
            env.writeSettings(settings);
            failedFile = blocker + "/work/Exit.db: Не удалось создать папку " + blocker + "/work";
        }
        auto h = std::make_unique<MainWindowHarness>(env);
        QVERIFY(h->start());
        QVERIFY(h->trigger("MGTop"));
        h->clickCode("B");
        QVERIFY(h->key(Qt::Key_Return));
        QCOMPARE(h->codes(), (QStringList{"B.05", "B.06"}));
        h->ui.take();
        if (blocked == "config") {
            // The work-state folder goes after start-up, when the program has read it.
            QVERIFY(QDir().rename(env.configDir(), env.path("config.kept")));
            writeFile(env.configDir(), "x");
            failedFile = env.stateFile() + ": Не удалось создать папку " + env.configDir();
        }
        h->ui.yesNo.enqueue(endAnyway);
        QCOMPARE(h->close(Interaction::Answer::Yes), endAnyway);
        QCOMPARE(h->ui.take(), (QStringList{"ask: Сохранить текущий список?",
                                            "ask: Не удалось записать файл " + failedFile +
                                                "\nСписок, сохраненный ранее, не изменен.\n"
                                                "Завершить работу без сохранения?"}));
        QCOMPARE(QApplication::overrideCursor(), nullptr);
        if (!endAnyway) {
            QVERIFY(h->form->isVisible());
            QVERIFY(h->key(Qt::Key_Backspace)); // still working
            QCOMPARE(h->codes(), (QStringList{"A", "B", "C"}));
        }
        h.reset();

        if (blocked == "config") {
            QVERIFY(QFile::remove(env.configDir()));
            QVERIFY(QDir().rename(env.path("config.kept"), env.configDir()));
        } else {
            env.writeSettings(env.defaultSettings());
        }
        QCOMPARE(readBytes(exitFile), savedExit);
        QCOMPARE(readBytes(env.stateFile()), savedState);
        MainWindowHarness again(env);
        QVERIFY(again.start());
        QCOMPARE(again.codes(), (QStringList{"A.01", "A.02"}));
        QCOMPARE(again.markedCodes(), QStringList{"A.02"});
    }

    // Exit.db cannot be written: the work-state file is left as it was, so that it never describes
    // another list than Exit.db.
    void failedExitFileLeavesTheEarlierWorkState()
    {
        Environment env;
        {
            MainWindowHarness h(env);
            QVERIFY(h.start());
            h.clickCode("A");
            QVERIFY(h.key(Qt::Key_Return));
            h.clickCode("A.02", Qt::LeftButton, Qt::ControlModifier);
            QVERIFY(h.close(Interaction::Answer::Yes));
        }
        const QString savedState = readFile(env.stateFile());
        MainWindowHarness h(env);
        QVERIFY(h.start());
        QVERIFY(h.key(Qt::Key_Backspace));
        // Exit.db cannot replace a folder of that name.
        QVERIFY(QFile::remove(env.workDir() + "/Exit.db"));
        QVERIFY(QDir().mkpath(env.workDir() + "/Exit.db/inside"));
        h.ui.yesNo.enqueue(false);
        QVERIFY(!h.close(Interaction::Answer::Yes));
        const QStringList shown = h.ui.take();
        QCOMPARE(shown.size(), 2);
        QVERIFY2(shown.at(1).startsWith("ask: Не удалось записать файл " + env.workDir() + "/Exit.db: "),
                 qPrintable(shown.at(1)));
        QVERIFY(shown.at(1).endsWith(
            "\nСписок, сохраненный ранее, не изменен.\nЗавершить работу без сохранения?"));
        QCOMPARE(readFile(env.stateFile()), savedState);
        h.ui.yesNo.enqueue(true);
        QVERIFY(h.close(Interaction::Answer::Yes));
        QCOMPARE(readFile(env.stateFile()), savedState);
    }

    // A crash between the two files of a save, as a write refused after the first `allowed` ones (the
    // put-back of the earlier file too, as a kill would never reach it). The next start shows rows and
    // marks of one save: the new one when both files were written, else the earlier one.
    void crashDuringTheSaveShowsOneWholeSave_data()
    {
        QTest::addColumn<int>("allowed");
        QTest::addColumn<QStringList>("codes");
        QTest::addColumn<QStringList>("marked");
        QTest::addColumn<bool>("told"); // the start says the files were not saved together
        // clang-format off
        QTest::newRow("before the first file") << 0 << QStringList{"A.01", "A.02"} << QStringList{"A.02"} << false;
        QTest::newRow("between the two files") << 1 << QStringList{"A.01", "A.02"} << QStringList{"A.02"} << true;
        QTest::newRow("after both files")      << 2 << QStringList{"B.05", "B.06"} << QStringList{"B.06"} << false;
        // clang-format on
    }
    void crashDuringTheSaveShowsOneWholeSave()
    {
        QFETCH(int, allowed);
        QFETCH(QStringList, codes);
        QFETCH(QStringList, marked);
        QFETCH(bool, told);
        Environment env;
        {
            MainWindowHarness h(env);
            QVERIFY(h.start());
            h.clickCode("A");
            QVERIFY(h.key(Qt::Key_Return));
            h.clickCode("A.02", Qt::LeftButton, Qt::ControlModifier);
            QVERIFY(h.close(Interaction::Answer::Yes));
        }
        {
            MainWindowHarness h(env);
            QVERIFY(h.start());
            QVERIFY(h.trigger("MGTop"));
            h.clickCode("B");
            QVERIFY(h.key(Qt::Key_Return));
            h.clickCode("B.06", Qt::LeftButton, Qt::ControlModifier);
            QCOMPARE(h.markedCodes(), QStringList{"B.06"});
            h.ui.yesNo.enqueue(true); // end without saving, when the save failed
            setWriteRefusal(allowed);
            const bool closed = h.close(Interaction::Answer::Yes);
            setWriteRefusal(-1);
            QVERIFY(closed);
        }
        MainWindowHarness h(env);
        const QString notTogether =
            notSavedTogether(env) + "\nСписок восстановлен по файлу " + env.stateFile() + ".";
        if (told)
            h.expectLog(notSavedTogether(env));
        QVERIFY(h.start());
        QCOMPARE(h.codes(), codes);
        QCOMPARE(h.markedCodes(), marked);
        QCOMPARE(h.status(1), QString("Выделено: 1"));
        QCOMPARE(h.ui.take(), told ? QStringList{"error: " + notTogether} : QStringList{});
    }

    // A pair saved by an earlier version: by the one before the link, taken as a pair, as always, also
    // with marks edited; by the one with the link and no marks in Exit.db, its marks read from the text.
    void pairOfAnEarlierVersionIsRestoredAsSaved_data()
    {
        QTest::addColumn<bool>("linked");
        QTest::newRow("version 1, no link") << false;
        QTest::newRow("version 2, linked") << true;
    }
    void pairOfAnEarlierVersionIsRestoredAsSaved()
    {
        QFETCH(bool, linked);
        Environment env;
        {
            MainWindowHarness h(env);
            QVERIFY(h.start());
            h.clickCode("A");
            QVERIFY(h.key(Qt::Key_Return));
            QVERIFY(h.close(Interaction::Answer::Yes));
        }
        const QString exitFile = env.workDir() + "/Exit.db";
        const QByteArray state = encodeAnsi("[Work]\r\nBase=OKVED\r\nList=('A.02')\r\nSelect=('A.01')\r\n");
        writeFile(exitFile, earlierRowSetFile(RowSet::fromBytes(readBytes(exitFile), "Exit.db").rows,
                                              linked ? std::optional(Configuration::workStateLink(state))
                                                     : std::nullopt));
        writeFile(env.stateFile(), state);
        MainWindowHarness h(env);
        QVERIFY(h.start());
        QCOMPARE(h.ui.take(), QStringList{});
        QCOMPARE(h.codes(), (QStringList{"A.01", "A.02"}));
        QCOMPARE(h.markedCodes(), QStringList{"A.01"});
    }

    void uncaughtErrorsGoToTheLog()
    {
        Environment env;
        writeFile(env.errorLog(), "earlier\nline\n");
        MainWindowHarness h(env);
        h.expectLog(QRegularExpression("^line$")); // the earlier run's entry, written above
        h.expectLog("Отказ базы данных (проверка)");
        QVERIFY(h.start());
        h.form->workspace().classifierDb.setFailureInjection(0);
        QVERIFY(h.key(Qt::Key_Return));
        QVERIFY(h.key(Qt::Key_Return));
        QCOMPARE(lineCount(env.errorLog()), 6); // never truncated: two old lines and two per error
        QVERIFY(h.ui.shown.isEmpty());          // nothing shown
        const QStringList lines = readFile(env.errorLog()).split('\n');
        QVERIFY(lines.at(3).contains("проверка"));
        h.form->workspace().classifierDb.setFailureInjection(-1);
        QVERIFY(h.key(Qt::Key_Return)); // the program keeps working
        QCOMPARE(h.codes(), (QStringList{"A.01", "A.02"}));
    }

    void damagedExitFileShowsTheTopLevel_data()
    {
        QTest::addColumn<QByteArray>("exitFile");
        QTest::addColumn<QString>("reason");
        QTest::newRow("cut short") << QByteArray("VORN-ROWSET\ncut short") << "неизвестная версия формата";
        QTest::newRow("list nested 50,000 deep, checksum valid")
            << nestedListRowSetFile(50000) << "неверная строка";
    }
    void damagedExitFileShowsTheTopLevel()
    {
        QFETCH(QByteArray, exitFile);
        QFETCH(QString, reason);
        Environment env;
        writeFile(env.stateFile(), "[Work]\r\nBase=OKVED\r\nList=('A')\r\nSelect=('B.05')\r\n");
        writeFile(env.workDir() + "/Exit.db", exitFile);
        MainWindowHarness h(env);
        const QString damaged = "Файл " + env.workDir() + "/Exit.db поврежден: " + reason;
        h.expectLog(damaged);
        QVERIFY(h.start());
        // The user is told, not only the log.
        QCOMPARE(h.ui.shown,
                 QStringList{"error: " + damaged +
                             "\nСписок не восстановлен, показан верхний уровень классификатора."});
        QCOMPARE(h.codes(), (QStringList{"A", "B", "C"}));
        QCOMPARE(lineCount(env.errorLog()), 2);
        // The sets describe the rows shown: the marked code of the file, which could not be shown, does
        // not come with the next level change.
        QCOMPARE(h.list().unselectedCodes().toText(), QString("('A','B','C')"));
        h.clickCode("A");
        QVERIFY(h.key(Qt::Key_Return));
        QCOMPARE(h.codes(), (QStringList{"A.01", "A.02"}));
    }

    void classifierThatCannotBeOpened_data()
    {
        QTest::addColumn<QString>("problem");
        QTest::addColumn<QString>("logged"); // the error log's entry, "%1" for the classifier file
        QTest::addColumn<QString>("reason"); // shown under the message, when there is one to give
        // clang-format off
        QTest::newRow("missing file") << "missing" << "Файл базы данных не найден: %1" << "";
        QTest::newRow("not a database") << "text" << "file is not a database" << "";
        QTest::newRow("no such table") << "table" << "Нет таблицы OKVED в %1" << "";
        QTest::newRow("no level column") << "ALTER TABLE OKVED RENAME COLUMN NUM_UR TO LEVEL"
            << "В таблице OKVED нет столбца NUM_UR (%1)" << "В таблице OKVED нет столбца NUM_UR";
        QTest::newRow("no note column") << "ALTER TABLE OKVED DROP COLUMN PRIM"
            << "В таблице OKVED нет столбца PRIM (%1)" << "В таблице OKVED нет столбца PRIM";
        QTest::newRow("columns out of order")
            << "CREATE TABLE T AS SELECT K_O_D, REL_KOD, INTERPRET, NUM_UR, PRIM FROM OKVED; DROP TABLE OKVED; "
               "ALTER TABLE T RENAME TO OKVED"
            << "В таблице OKVED столбец INTERPRET стоит 3-м, а должен стоять 2-м (%1)"
            << "В таблице OKVED столбец INTERPRET стоит 3-м, а должен стоять 2-м";
        // clang-format on
    }
    void classifierThatCannotBeOpened()
    {
        QFETCH(QString, problem);
        QFETCH(QString, logged);
        QFETCH(QString, reason);
        Environment env;
        if (problem == "missing") {
            QFile::remove(env.classifierFile());
        } else if (problem == "text") {
            writeFile(env.classifierFile(), QByteArray("garbage, not a database\n").repeated(200));
        } else if (problem == "table") {
            createClassifier(env.classifierFile(), "OTHER", smallClassifierRows());
        } else {
            Database db;
            db.open(env.classifierFile(), Database::Mode::ReadWrite);
            for (const QString &statement : problem.split("; "))
                db.exec(statement);
        }
        MainWindowHarness h(env);
        h.expectLog(logged.contains("%1") ? logged.arg(env.classifierFile()) : logged);
        QVERIFY(!h.start());
        QCOMPARE(h.ui.shown,
                 QStringList{"info: Завершение работы.\nКлассификатор отсутствует или поврежден!\n"
                             "Целесообразно восстановить БД с дистрибутивного диска." +
                             (reason.isEmpty() ? QString() : "\n" + reason)});
        QCOMPARE(lineCount(env.errorLog()), 2);
    }

    void missingCatalogueHidesListsAndReports()
    {
        Environment env;
        QFile::remove(env.catalogueFile());
        MainWindowHarness h(env);
        h.expectLog("Файл базы данных не найден: " + env.catalogueFile());
        QVERIFY(h.start());
        QCOMPARE(h.ui.take(), QStringList{"error: База данных Catalog.mdb не найдена"});
        QVERIFY(!h.menu("MList")->menuAction()->isVisible());
        QVERIFY(!h.menu("MReport")->menuAction()->isVisible());
        QVERIFY(!QFile::exists(env.catalogueFile())); // never created
        QVERIFY(h.key(Qt::Key_Return));
        QCOMPARE(h.codes(), (QStringList{"A.01", "A.02"}));
    }

    void helpOpensAtItsContext()
    {
        Environment env;
        QDir().mkpath(env.path("help"));
        writeFile(env.path("help/index.html"),
                  "<html><body><h1 id=\"toc\">Содержание</h1><h2 id=\"ctx1\">Клавиши</h2></body></html>");
        MainWindowHarness h(env);
        QVERIFY(h.start());
        QVERIFY(h.trigger("MKeyboard"));
        auto *browser = h.form->findChild<QTextBrowser *>("HelpBrowser");
        QVERIFY(browser);
        QCOMPARE(browser->source().fragment(), QString("ctx1"));
        QVERIFY(browser->toPlainText().contains("Клавиши"));
        QVERIFY(h.trigger("MContent"));
        QCOMPARE(browser->source().fragment(), QString());
        // The classifier's documentation is not registered: a clear message, nothing else.
        QVERIFY(h.trigger("MDoc"));
        QCOMPARE(h.ui.take().size(), 1);
    }

    void aboutBoxShowsAndCloses()
    {
        Environment env;
        MainWindowHarness h(env);
        QVERIFY(h.start());
        QString title;
        QTimer::singleShot(0, [&title]() {
            if (auto *box = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
                title = box->windowTitle();
                box->accept();
            }
        });
        QVERIFY(h.trigger("MAbout"));
        QCOMPARE(title, QString("О программе"));
    }
};

VORN_GUI_TEST_MAIN(TestStartup)
#include "tst_startup.moc"
