/*
 * Tests saving the working list to list files and opening saved lists back into it, through the
 * real main window and list catalogue driven by CatalogHarness. The harness answers file and text
 * prompts from the queues `ui.fileNames` and `ui.texts`, records what the windows show as strings
 * such as "error: …" read back with `take()`, and reports the working list's codes, marks and
 * status bar. Each test builds a fresh Environment and starts the harness before setting a working
 * list. It then triggers save or open, picks a mode in the catalogue and checks the list, the
 * marks, the messages and the bytes written.
 */
#include "guitestmain.h"
#include "tst_catalog_harness.h"

#include "lists/listfile.h"
#include "platform/textcodec.h"

#include <QDir>
#include <QFile>
#include <QMenu>

using namespace vorn;
using namespace vorn::test;

namespace {
// Decodes the file with decodeAnsiOrUtf8, or yields an empty string when it cannot be opened, so a
// missing file makes the following contains/endsWith checks fail instead of aborting.
QString readAnsi(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? decodeAnsiOrUtf8(f.readAll()) : QString();
}
} // namespace

// Saving the working list and opening saved lists into it through the real windows.
class TestLists : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this after every test function, so any unexpected error logged during a test
    // fails it.
    void cleanup() { VORN_VERIFY_ERROR_LOG(); }

    // Each row gives the catalogue's mode action and the codes and marks expected after opening.
    // Unite: saved {A, A.01, B} plus working {A.01, A.02, C} gives all five, marked A.02 and B.
    // Intersect keeps only the common A.01, whose mark comes from neither side. Exclude takes the
    // saved codes out of the working list, leaving A.02 (still marked) and C.
    void savedListOpensBackInEachMode_data()
    {
        QTest::addColumn<QString>("mode"); // the mode's menu item
        QTest::addColumn<QStringList>("codes");
        QTest::addColumn<QStringList>("marked");
        // clang-format off
        // Saved: A and A.01 unmarked, B marked. Working list when opening: A.01 and C unmarked, A.02 marked.
        QTest::newRow("replace") << "MMr" << QStringList{"A", "A.01", "B"} << QStringList{"B"};
        QTest::newRow("unite") << "MMi" << QStringList{"A", "A.01", "A.02", "B", "C"}
                               << QStringList{"A.02", "B"};
        QTest::newRow("intersect") << "MMc" << QStringList{"A.01"} << QStringList{};
        QTest::newRow("exclude") << "MMe" << QStringList{"A.02", "C"} << QStringList{"A.02"};
        // clang-format on
    }
    // Saves one list, changes the working list, then opens the saved list in the row's mode and
    // compares the result with the worked sets in the data.
    void savedListOpensBackInEachMode()
    {
        QFETCH(QString, mode);
        QFETCH(QStringList, codes);
        QFETCH(QStringList, marked);
        Environment env;
        CatalogHarness h(env);
        QVERIFY(h.start());
        h.setWorkingList({"A", "A.01"}, {"B"});
        const QString file = env.path("saved.lst");
        h.ui.fileNames.enqueue(file);
        h.ui.texts.enqueue(QString(" Мой список "));
        QVERIFY(h.trigger("TBSave"));
        // The file prompt comes before the comment prompt, and the comment is asked only once the
        // file name is given.
        QCOMPARE(h.ui.take(), (QStringList{"save: Запись списка на диск", "input: Комментарий:"}));
        // The comment is written with its blanks kept, lines end in CRLF, unmarked codes go to
        // Unselect and marked ones to Select.
        QVERIFY(readAnsi(file).contains("Comment= Мой список \r\nUnselect=('A','A.01')\r\nSelect=('B')\r\n"));

        h.setWorkingList({"A.01", "C"}, {"A.02"});
        QVERIFY(h.trigger("TBOpen"));
        QVERIFY(h.catalog()->isVisible());
        QCOMPARE(h.catalog()->windowTitle(), QString("Каталог списков"));
        QCOMPARE(h.catalogNames(), QStringList{"saved"});
        QCOMPARE(h.catalogStatus(1), QString("Количество списков: 1"));
        // The catalogue shows the comment trimmed, and column 5 the number of codes in the file:
        // A, A.01 and B make 3.
        QCOMPARE(h.catalog()->grid()->model()->index(0, 4).data().toString(), QString("Мой список"));
        QCOMPARE(h.catalog()->grid()->model()->index(0, 5).data().toInt(), 3);
        // Choosing a mode checks its action; Return then opens the current row and closes the
        // catalogue.
        QVERIFY(h.catalogTrigger(mode));
        QVERIFY(h.catalogAction(mode)->isChecked());
        QVERIFY(h.catalogKey(Qt::Key_Return));
        QVERIFY(!h.catalog()->isVisible());
        QCOMPARE(h.codes(), codes);
        QCOMPARE(h.markedCodes(), marked);
        QCOMPARE(h.status(1), QString("Выделено: %1").arg(marked.size()));
        // A successful open shows no message at all.
        QVERIFY(h.ui.shown.isEmpty());
    }

    // However the marked set was built, a mark taken off stays off: the set holds the code once, so the
    // next level change does not bring the mark back.
    void markTakenOffStaysOff_data()
    {
        QTest::addColumn<QString>("source");
        // clang-format off
        QTest::newRow("unite with a saved list that marks it too") << "unite";
        QTest::newRow("list file naming it twice")                 << "file";
        QTest::newRow("work state naming it twice")                << "state";
        // clang-format on
    }
    // Each source yields a marked set naming B twice; the test then takes B's mark off and changes
    // level to prove no second copy survives.
    void markTakenOffStaysOff()
    {
        QFETCH(QString, source);
        Environment env;
        if (source == "state") {
            MainWindowHarness first(env);
            QVERIFY(first.start());
            QVERIFY(first.close(Interaction::Answer::Yes)); // Exit.db keeps A, B and C
            writeFile(env.stateFile(), "[Work]\r\nBase=OKVED\r\nList=('A','C')\r\nSelect=('B','B')\r\n");
        }
        CatalogHarness h(env);
        if (source == "state") // edited since the exit: the list comes from the work state's sets
            h.expectLog(QRegularExpression("Exit.db и .* сохранены не вместе"));
        QVERIFY(h.start());
        if (source == "unite") {
            // Insert toggles the mark on the current code, so B is marked here and saved marked;
            // uniting the list with itself marks B from both sides.
            h.clickCode("B");
            QVERIFY(h.key(Qt::Key_Insert));
            h.ui.fileNames.enqueue(env.path("saved.lst"));
            h.ui.texts.enqueue(QString());
            QVERIFY(h.trigger("MLSave"));
            QVERIFY(h.trigger("MLLoad"));
            QVERIFY(h.catalogTrigger("MMi"));
            QVERIFY(h.catalogKey(Qt::Key_Return));
        } else if (source == "file") {
            // Select names B twice and the catalogue opens it by replacing the working list.
            h.addRow(env.path(""), "twice", "List",
                     "[List]\r\nBase=OKVED\r\nUnselect=('A','C')\r\nSelect=('B','B')\r\n");
            QVERIFY(h.trigger("MLLoad"));
            QVERIFY(h.catalogTrigger("MMr"));
            QVERIFY(h.catalogKey(Qt::Key_Return));
        }
        QCOMPARE(h.codes(), (QStringList{"A", "B", "C"}));
        QCOMPARE(h.markedCodes(), QStringList{"B"});
        // The window manager gives the main window back the input once the catalogue has closed.
        h.form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(h.form.get()));
        // One Insert must take the mark off; had B been held twice, one copy would remain marked.
        h.clickCode("B");
        QVERIFY(h.key(Qt::Key_Insert));
        QVERIFY(h.markedCodes().isEmpty());
        // Return on A goes down a level to A's children, A.01 and A.02; the level change must not
        // bring B's mark back.
        h.clickCode("A");
        QVERIFY(h.key(Qt::Key_Return));
        QCOMPARE(h.codes(), (QStringList{"A.01", "A.02"}));
        QVERIFY(h.markedCodes().isEmpty());
        QCOMPARE(h.status(1), QString("Выделено: 0"));
    }

    // The saved {A, B} and the working {C, B.06} share no code, so the result would be empty; the
    // message says so and the working list is kept whole.
    void intersectWithNoCommonCodeKeepsTheList()
    {
        Environment env;
        CatalogHarness h(env);
        QVERIFY(h.start());
        h.addRow(env.path(""), "other", "List", "[List]\r\nBase=OKVED\r\nUnselect=('A')\r\nSelect=('B')\r\n");
        h.setWorkingList({"C"}, {"B.06"});
        QVERIFY(h.trigger("MLLoad"));
        QVERIFY(h.catalogTrigger("MMc"));
        QCOMPARE(h.catalogStatus(0), QString("Режим: Пересечь"));
        // The keypad Enter opens the row just as Return does.
        QVERIFY(h.catalogKey(Qt::Key_Enter));
        QVERIFY(!h.catalog()->isVisible());
        QCOMPARE(h.ui.take(), QStringList{"info: Результирующий список пуст.\nБудет восстановлен текущий"});
        QCOMPARE(h.codes(), (QStringList{"B.06", "C"}));
        QCOMPARE(h.markedCodes(), QStringList{"B.06"});
    }

    // A list with no marks is written with an empty Select line and opens back with none marked.
    void listWithoutMarksHasAnEmptySelect()
    {
        Environment env;
        CatalogHarness h(env);
        QVERIFY(h.start());
        // The typed name has no extension, so the file is written as nomarks.lst.
        const QString file = env.path("nomarks"); // typed without the extension
        h.ui.fileNames.enqueue(file);
        h.ui.texts.enqueue(QString());
        QVERIFY(h.trigger("MLSave"));
        QVERIFY(readAnsi(file + ".lst").endsWith("Unselect=('A','B','C')\r\nSelect=\r\n"));
        h.setWorkingList({"C"}, {});
        // No mode is chosen here, and the opened list takes the place of the working one.
        QVERIFY(h.trigger("MLLoad"));
        QVERIFY(h.catalogKey(Qt::Key_Return));
        QCOMPARE(h.codes(), (QStringList{"A", "B", "C"}));
        QVERIFY(h.markedCodes().isEmpty());
    }

    // A list of 3000 codes opens without losing any.
    void longListOpensWhole()
    {
        QStringList rows;
        QStringList all;
        for (int i = 0; i < 3000; ++i) {
            // Codes are padded to six digits, so 7 becomes "000007" and their text order matches
            // their numeric order.
            const QString code = QString("%1").arg(i, 6, 10, QChar('0'));
            rows << code + "|Код " + code + "||1|";
            all << code;
        }
        Environment env(rows);
        CatalogHarness h(env);
        QVERIFY(h.start());
        CodeSet codes;
        for (const QString &c : all)
            codes.append(c);
        h.addRow(env.path(""), "big", "List",
                 encodeAnsi("[List]\r\nBase=OKVED\r\nUnselect=" + codes.toText() + "\r\nSelect=\r\n"));
        h.setWorkingList({"000001"}, {});
        QVERIFY(h.trigger("MLLoad"));
        QVERIFY(h.catalogKey(Qt::Key_Return));
        QCOMPARE(h.codes(), all);
    }

    // A file written by hand, with keys and a section the program does not write itself, opens and
    // keeps those extras when saved over.
    void handMadeFileOpensAndKeepsItsKeysWhenSavedOver()
    {
        Environment env;
        CatalogHarness h(env);
        QVERIFY(h.start());
        const QString text =
            "[List]\r\nBase=OKVED\r\nDate=01.01.2001\r\nComment=Сделан вручную\r\nAuthor=Петров\r\n"
            "Unselect=('B.05')\r\nSelect=('B.06')\r\n[Notes]\r\nN1=оставить\r\n";
        const CatalogueEntry row = h.addRow(env.path(""), "hand", "List", encodeAnsi(text));
        QVERIFY(h.trigger("MLLoad"));
        QVERIFY(h.catalogKey(Qt::Key_Return));
        QCOMPARE(h.codes(), (QStringList{"B.05", "B.06"}));
        QCOMPARE(h.markedCodes(), QStringList{"B.06"});

        h.ui.fileNames.enqueue(row.fileName());
        h.ui.texts.enqueue(QString("Новый"));
        QVERIFY(h.trigger("MLSave"));
        const QString saved = readAnsi(row.fileName());
        // Date is rewritten on save, so only its key is checked; the comment is replaced, while
        // Author and the [Notes] section stay in place.
        QVERIFY2(saved.startsWith("[List]\r\nBase=OKVED\r\nDate="), qPrintable(saved));
        QVERIFY2(
            saved.endsWith("\r\nComment=Новый\r\nAuthor=Петров\r\nUnselect=('B.05')\r\nSelect=('B.06')\r\n"
                           "[Notes]\r\nN1=оставить\r\n"),
            qPrintable(saved));
    }

    // Code sets written by hand, blanks between the items, open as written.
    void handWrittenCodeSetsOpen_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("codes");
        QTest::addColumn<QStringList>("marked");
        // clang-format off
        QTest::newRow("blank after comma")
            << QByteArray("[List]\r\nBase=OKVED\r\nUnselect=('B', 'B.05')\r\nSelect=('A.01', 'C')\r\n")
            << QStringList{"A.01", "B", "B.05", "C"} << QStringList{"A.01", "C"};
        QTest::newRow("blank before comma")
            << QByteArray("[List]\r\nBase=OKVED\r\nUnselect=('A' ,'B')\r\nSelect=\r\n")
            << QStringList{"A", "B"} << QStringList{};
        QTest::newRow("blanks inside parentheses")
            << QByteArray("[List]\r\nBase=OKVED\r\nUnselect=( 'B.06' )\r\nSelect=( 'A.02' , 'A.01' )\r\n")
            << QStringList{"A.01", "A.02", "B.06"} << QStringList{"A.01", "A.02"};
        // clang-format on
    }
    // Blanks around commas and inside the parentheses are skipped; the codes come back in code
    // order, not file order (A.02 before A.01 in the file, A.01 first on screen).
    void handWrittenCodeSetsOpen()
    {
        QFETCH(QByteArray, content);
        QFETCH(QStringList, codes);
        QFETCH(QStringList, marked);
        Environment env;
        CatalogHarness h(env);
        QVERIFY(h.start());
        h.addRow(env.path(""), "hand", "List", content);
        QVERIFY(h.trigger("MLLoad"));
        QVERIFY(h.catalogKey(Qt::Key_Return));
        QVERIFY(!h.catalog()->isVisible());
        // A readable file opens with no message.
        QCOMPARE(h.ui.take(), QStringList{});
        QCOMPARE(h.codes(), codes);
        QCOMPARE(h.markedCodes(), marked);
    }

    // A file that cannot be used is refused on screen, naming it, in every mode; the working list stays
    // and the catalogue stays open for another choice.
    void listOfAnotherClassifierOrDamagedIsRefused_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("reason"); // "%1" for the file
        const QByteArray other("[List]\r\nBase=OKP\r\nUnselect=('A')\r\n");
        const QByteArray damaged("[List]\r\nBase=OKVED\r\nUnselect=('A','B");
        const QString otherReason("Файл %1 сохранен для классификатора \"OKP\", а не \"OKVED\"");
        const QString damagedReason("В файле %1 поврежден список кодов (Unselect)");
        // clang-format off
        QTest::newRow("other, replace") << other << "MMr" << otherReason;
        QTest::newRow("other, unite") << other << "MMi" << otherReason;
        QTest::newRow("other, exclude") << other << "MMe" << otherReason;
        QTest::newRow("other, intersect") << other << "MMc" << otherReason;
        QTest::newRow("damaged, unite") << damaged << "MMi" << damagedReason;
        QTest::newRow("damaged, replace") << damaged << "MMr" << damagedReason;
        QTest::newRow("no comma between codes")
            << QByteArray("[List]\r\nBase=OKVED\r\nUnselect=('A' 'B')\r\n") << "MMr" << damagedReason;
        QTest::newRow("not a list, replace")
            << QByteArray("\x01\x02garbage") << "MMr" << QString("В файле %1 нет раздела [List]");
        // clang-format on
    }
    // Whatever the mode, the error names the file's full path and says the working list was not
    // changed, while the catalogue stays open.
    void listOfAnotherClassifierOrDamagedIsRefused()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, mode);
        QFETCH(QString, reason);
        Environment env;
        CatalogHarness h(env);
        QVERIFY(h.start());
        h.addRow(env.path(""), "x", "List", content);
        h.setWorkingList({"C"}, {"B.06"});
        QVERIFY(h.trigger("MLLoad"));
        QVERIFY(h.catalogTrigger(mode));
        QVERIFY(h.catalogKey(Qt::Key_Return));
        QCOMPARE(h.ui.take(),
                 QStringList{"error: " + reason.arg(env.path("x.lst")) + "\nРабочий список не изменен."});
        QVERIFY(h.catalog()->isVisible());
        QCOMPARE(h.codes(), (QStringList{"B.06", "C"}));
        QCOMPARE(h.markedCodes(), QStringList{"B.06"});
        // Closed without a choice, the catalogue does not speak of an empty result.
        QVERIFY(h.catalogKey(Qt::Key_Escape));
        QVERIFY(!h.catalog()->isVisible());
        QCOMPARE(h.ui.take(), QStringList{});
        QCOMPARE(h.codes(), (QStringList{"B.06", "C"}));
    }

    // Viewing a damaged file shows the same parse error, and the catalogue stays on its grid with
    // MReturn still hidden.
    void refusedFileIsNotViewed()
    {
        Environment env;
        CatalogHarness h(env);
        QVERIFY(h.start());
        h.addRow(env.path(""), "x", "List", "[List]\r\nBase=OKVED\r\nUnselect=('A',,'B')\r\n");
        QVERIFY(h.trigger("MLLoad"));
        QVERIFY(h.catalogTrigger("MSView"));
        QCOMPARE(h.ui.take(),
                 QStringList{"error: В файле " + env.path("x.lst") + " поврежден список кодов (Unselect)"});
        QVERIFY(h.catalog()->grid()->isVisible());
        QVERIFY(!h.catalogAction("MReturn")->isVisible());
    }

    // With the catalogue database removed before start, the start shows the error and logs the
    // missing file, and the List menu is hidden. Saving still writes the list file, showing three
    // messages, the last saying the catalogue is unavailable. Opening shows the start error again
    // instead of the catalogue.
    void catalogueMissingAtStartStillSavesTheFile()
    {
        Environment env;
        QFile::remove(env.catalogueFile());
        CatalogHarness h(env);
        QVERIFY(h.start());
        QCOMPARE(h.ui.take(), QStringList{"error: База данных Catalog.mdb не найдена"});
        h.expectLog("Файл базы данных не найден: " + env.catalogueFile());
        QVERIFY(!h.menu("MList")->menuAction()->isVisible());
        const QString file = env.path("offline.lst");
        h.ui.fileNames.enqueue(file);
        h.ui.texts.enqueue(QString("x"));
        QVERIFY(h.trigger("TBSave"));
        const QStringList shown = h.ui.take();
        QCOMPARE(shown.size(), 3);
        QVERIFY2(shown.last().contains("каталог недоступен"), qPrintable(shown.last()));
        // ListFile::read checks the written file against the classifier OKVED and yields the
        // default working list A, B, C as unmarked codes.
        QCOMPARE(ListFile::read(file, "OKVED").unselected.codes(), (QStringList{"A", "B", "C"}));
        QVERIFY(h.trigger("TBOpen"));
        QVERIFY(!h.catalog()->isVisible());
        QCOMPARE(h.ui.take(), QStringList{"error: База данных Catalog.mdb не найдена"});
    }
};

VORN_GUI_TEST_MAIN(TestLists)
#include "tst_lists.moc"
