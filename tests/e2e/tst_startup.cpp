#include "data/errorlog.h"
#include "guitestmain.h"
#include "mainwindowharness.h"
#include "platform/textcodec.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QMenu>
#include <QTextBrowser>
#include <QTimer>

using namespace vorn;
using namespace vorn::test;

namespace {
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

    void failedSaveKeepsTheWindowOpen()
    {
        Environment env;
        // The work folder cannot be made: a file stands where its parent should be.
        writeFile(env.path("blocker"), "x");
        QString settings = env.defaultSettings();
        settings.replace(env.workDir(), env.path("blocker") + "/work");
        env.writeSettings(settings);
        MainWindowHarness h(env);
        h.expectLog("Не удалось записать " + env.path("blocker/work/Exit.db"));
        QVERIFY(h.start());
        QVERIFY(!h.close(Interaction::Answer::Yes));
        QVERIFY(!QFile::exists(env.stateFile()));
        QCOMPARE(lineCount(env.errorLog()), 2);
        QVERIFY(QApplication::overrideCursor() == nullptr);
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

    void damagedExitFileShowsTheTopLevel()
    {
        Environment env;
        writeFile(env.stateFile(), "[Work]\r\nBase=OKVED\r\nList=('A')\r\nSelect=('B.05')\r\n");
        writeFile(env.workDir() + "/Exit.db", "VORN-ROWSET\ncut short");
        MainWindowHarness h(env);
        h.expectLog("Файл " + env.workDir() + "/Exit.db поврежден");
        QVERIFY(h.start());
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
        // clang-format off
        QTest::newRow("missing file") << "missing" << "Файл базы данных не найден: %1";
        QTest::newRow("not a database") << "text" << "file is not a database";
        QTest::newRow("no such table") << "table" << "Нет таблицы OKVED в %1";
        // clang-format on
    }
    void classifierThatCannotBeOpened()
    {
        QFETCH(QString, problem);
        QFETCH(QString, logged);
        Environment env;
        if (problem == "missing")
            QFile::remove(env.classifierFile());
        else if (problem == "text")
            writeFile(env.classifierFile(), QByteArray("garbage, not a database\n").repeated(200));
        else
            createClassifier(env.classifierFile(), "OTHER", smallClassifierRows());
        MainWindowHarness h(env);
        h.expectLog(logged.contains("%1") ? logged.arg(env.classifierFile()) : logged);
        QVERIFY(!h.start());
        QCOMPARE(h.ui.shown,
                 QStringList{"info: Завершение работы.\nКлассификатор отсутствует или поврежден!\n"
                             "Целесообразно восстановить БД с дистрибутивного диска."});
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
