#include "guitestmain.h"
#include "mainwindowharness.h"

#include <QAction>

#include <memory>

using namespace vorn;
using namespace vorn::test;

namespace {

// Codes of 11 characters, "NNN NNNNNNN", six levels. 099 9999991 is a child of the level-5 code by its
// parent link only; 0105 000000 shares three characters with 010 but not four.
QStringList expansionRows()
{
    return {
        "010 0000000|Раздел 1||1|",
        "010 0100000|Группа 1.1|010 0000000|2|",
        "010 0110000|Подгруппа 1.1.1|010 0100000|3|",
        "010 0111000|Вид 1|010 0110000|4|",
        "010 0111100|Подвид 1|010 0111000|5|",
        "010 0111101|Позиция 1|010 0111100|6|",
        "010 0111102|Позиция 2|010 0111100|6|",
        "010 0112000|Вид 2|010 0110000|4|",
        "010 0120000|Подгруппа 1.1.2|010 0100000|3|",
        "010 0200000|Группа 1.2|010 0000000|2|",
        "020 0000000|Раздел 2||1|",
        "0105 000000|Группа с похожим кодом|020 0000000|2|",
        "099 9999991|Позиция вне префикса|010 0111100|6|",
        "030 0000000|Раздел 3 без подразделов||1|",
    };
}

const QStringList kTop{"010 0000000", "020 0000000", "030 0000000"};

struct Window
{
    Window() : env(expansionRows()), h(env) {}
    bool start()
    {
        if (!h.start())
            return false;
        // Counts the snapshots and passes them on to the undo journal.
        Workspace &ws = h.form->workspace();
        auto original = ws.hooks.saveUndo;
        ws.hooks.saveUndo = [this, original]() {
            ++snapshots;
            if (original)
                original();
        };
        return true;
    }
    // Goes down through the codes with Enter; the last one becomes the current row.
    [[nodiscard]] bool walk(const QStringList &path)
    {
        for (int i = 0; i < path.size(); ++i) {
            h.clickCode(path.at(i));
            if (i + 1 < path.size() && !h.key(Qt::Key_Return))
                return false;
        }
        return true;
    }
    void mark(const QString &code) { h.clickCode(code, Qt::LeftButton, Qt::ControlModifier); }
    [[nodiscard]] bool run(const char *command) { return h.trigger(QString::fromLatin1(command)); }

    Environment env;
    MainWindowHarness h;
    int snapshots = 0;
};

} // namespace

class TestExpansionWindow : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { VORN_VERIFY_ERROR_LOG(); }

    void commandsAreThere()
    {
        Window w;
        QVERIFY(w.start());
        for (const char *name : {"MAllDownSel", "MAllDownUn", "MAllDownCodes", "TBAllDown", "TBAllDownUn"})
            QVERIFY2(w.h.action(QString::fromLatin1(name))->isEnabled(), name);
    }

    // Each command on a list, then "Откат списка" brings that list back.
    void commandThenRollback_data()
    {
        QTest::addColumn<QStringList>("path");  // Enter through all but the last; the last is current
        QTest::addColumn<QStringList>("marks"); // marked with Ctrl+click before the command
        QTest::addColumn<QString>("command");
        QTest::addColumn<QStringList>("codes");  // the list after the command
        QTest::addColumn<QStringList>("marked"); // the marks after it
        QTest::addColumn<QString>("current");    // the current code after it
        // clang-format off
        QTest::newRow("level 1 of 11 characters: first 4")
            << QStringList{"010 0000000"} << QStringList{"020 0000000"} << "MAllDownCodes"
            << QStringList{"010 0000000", "010 0100000", "010 0110000", "010 0111000", "010 0111100", "010 0111101",
                           "010 0111102", "010 0112000", "010 0120000", "010 0200000"}
            << QStringList{} << "010 0000000";
        QTest::newRow("level 3: first 7")
            << QStringList{"010 0000000", "010 0100000", "010 0110000"} << QStringList{} << "MAllDownCodes"
            << QStringList{"010 0110000", "010 0111000", "010 0111100", "010 0111101", "010 0111102", "010 0112000"}
            << QStringList{} << "010 0110000";
        QTest::newRow("level 5: itself and its children")
            << QStringList{"010 0000000", "010 0100000", "010 0110000", "010 0111000", "010 0111100"} << QStringList{}
            << "MAllDownCodes" << QStringList{"010 0111100", "010 0111101", "010 0111102", "099 9999991"}
            << QStringList{} << "010 0111100";
        QTest::newRow("mark: the subtree joins, marked")
            << QStringList{"010 0000000", "010 0100000"} << QStringList{"010 0200000"} << "TBAllDown"
            << QStringList{"010 0100000", "010 0110000", "010 0111000", "010 0111100", "010 0111101", "010 0111102",
                           "010 0112000", "010 0120000", "010 0200000"}
            << QStringList{"010 0100000", "010 0110000", "010 0111000", "010 0111100", "010 0111101", "010 0111102",
                           "010 0112000", "010 0120000", "010 0200000"}
            << "010 0100000";
        QTest::newRow("unmark: nothing of the subtree in the list")
            << QStringList{"010 0000000"} << QStringList{"020 0000000"} << "TBAllDownUn" << kTop
            << QStringList{"020 0000000"} << "010 0000000";
        QTest::newRow("unmark from the menu: the code's own mark goes")
            << QStringList{"010 0000000"} << QStringList{"010 0000000", "030 0000000"} << "MAllDownUn" << kTop
            << QStringList{"030 0000000"} << "010 0000000";
        // clang-format on
    }
    void commandThenRollback()
    {
        QFETCH(QStringList, path);
        QFETCH(QStringList, marks);
        QFETCH(QString, command);
        QFETCH(QStringList, codes);
        QFETCH(QStringList, marked);
        QFETCH(QString, current);
        Window w;
        QVERIFY(w.start());
        QVERIFY(w.walk(path));
        for (const QString &m : marks)
            w.mark(m);
        w.h.clickCode(path.last());
        const QStringList codesBefore = w.h.codes();
        const QStringList marksBefore = w.h.markedCodes();
        QVERIFY(w.run(qPrintable(command)));
        QCOMPARE(w.h.codes(), codes);
        QCOMPARE(w.h.markedCodes(), marked);
        QCOMPARE(w.h.list().currentCode(), current);
        QCOMPARE(w.h.status(0), QStringLiteral("Кодов: %1").arg(codes.size()));
        QCOMPARE(w.h.status(1), QStringLiteral("Выделено: %1").arg(marked.size()));
        QVERIFY(w.h.status(2) != QStringLiteral("Формируется список. Ждите..."));
        QCOMPARE(w.snapshots, 1);
        QVERIFY(w.h.ui.shown.isEmpty());

        QVERIFY(w.h.action("MUndo")->isEnabled());
        QVERIFY(w.run("MUndo"));
        QCOMPARE(w.h.codes(), codesBefore);
        QCOMPARE(w.h.markedCodes(), marksBefore);
        QVERIFY(!w.h.action("MUndo")->isEnabled());
    }

    // Mark mode where descendants are already in the list, unmarked: they become marked, the rest stays.
    void markDescendantsAlreadyListed()
    {
        Window w;
        QVERIFY(w.start());
        QVERIFY(w.walk({"010 0000000", "010 0100000", "010 0110000"}));
        QVERIFY(w.run("MAllDownCodes"));
        const QStringList listed{"010 0110000", "010 0111000", "010 0111100",
                                 "010 0111101", "010 0111102", "010 0112000"};
        QCOMPARE(w.h.codes(), listed);
        w.mark("010 0112000");
        w.h.clickCode("010 0111000");
        QVERIFY(w.run("MAllDownSel"));
        QCOMPARE(w.h.codes(), listed);
        QCOMPARE(w.h.markedCodes(),
                 (QStringList{"010 0111000", "010 0111100", "010 0111101", "010 0111102", "010 0112000"}));
        QCOMPARE(w.h.status(1), QStringLiteral("Выделено: 5"));
        QCOMPARE(w.h.list().currentCode(), QStringLiteral("010 0111000"));
        QVERIFY(w.run("MUndo"));
        QCOMPARE(w.h.codes(), listed);
        QCOMPARE(w.h.markedCodes(), QStringList{"010 0112000"});
    }

    void lastLevel_data()
    {
        QTest::addColumn<QString>("command");
        // clang-format off
        QTest::newRow("mark") << "MAllDownSel";
        QTest::newRow("unmark") << "MAllDownUn";
        QTest::newRow("list") << "MAllDownCodes";
        // clang-format on
    }
    // On the last level: the message and nothing else, not even a snapshot.
    void lastLevel()
    {
        QFETCH(QString, command);
        Window w;
        QVERIFY(w.start());
        QVERIFY(w.walk(
            {"010 0000000", "010 0100000", "010 0110000", "010 0111000", "010 0111100", "010 0111101"}));
        w.mark("010 0111102");
        w.h.clickCode("010 0111101");
        w.h.ui.take();
        const bool undoBefore = w.h.action("MUndo")->isEnabled();
        QVERIFY(w.run(qPrintable(command)));
        QCOMPARE(w.h.ui.take(), (QStringList{"beep", "info: Ниже уровней нет"}));
        QCOMPARE(w.snapshots, 0);
        QCOMPARE(w.h.action("MUndo")->isEnabled(), undoBefore);
        QCOMPARE(w.h.codes(), (QStringList{"010 0111101", "010 0111102", "099 9999991"}));
        QCOMPARE(w.h.markedCodes(), QStringList{"010 0111102"});
        QCOMPARE(w.h.list().currentCode(), QStringLiteral("010 0111101"));
    }

    // A code with nothing below that is not on the last level: the message after the snapshot; the list
    // and its marks stay, and the marks still go down a level with the list.
    void nothingBelow()
    {
        Window w;
        QVERIFY(w.start());
        w.mark("020 0000000");
        w.h.clickCode("030 0000000");
        QVERIFY(w.run("MAllDownCodes"));
        QCOMPARE(w.h.ui.take(), (QStringList{"beep", "info: Ниже уровней нет"}));
        QCOMPARE(w.snapshots, 1);
        QCOMPARE(w.h.codes(), kTop);
        QCOMPARE(w.h.markedCodes(), QStringList{"020 0000000"});
        QCOMPARE(w.h.list().currentCode(), QStringLiteral("030 0000000"));
        w.h.clickCode("010 0000000");
        QVERIFY(w.h.key(Qt::Key_Return));
        QCOMPARE(w.h.codes(), (QStringList{"010 0100000", "010 0200000", "020 0000000"}));
        QCOMPARE(w.h.markedCodes(), QStringList{"020 0000000"});
    }
};

VORN_GUI_TEST_MAIN(TestExpansionWindow)
#include "tst_expansion_window.moc"
