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

const QStringList kBelowA{"A",
                          "01",
                          "01.1",
                          "01.11",
                          "01.11.1",
                          "01.11.11",
                          "01.11.11.110",
                          "01.11.11.111",
                          "01.11.11.112",
                          "01.11.11.120",
                          "01.11.12",
                          "01.11.12.100",
                          "01.11.12.110",
                          "01.11.12.111",
                          "01.11.12.119",
                          "01.11.2",
                          "01.2",
                          "02"};

struct Window
{
    explicit Window(const QStringList &rows = expansionRows(), const QString &key = QStringLiteral("OKVED"))
        : env(rows, key), h(env)
    {
    }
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
        QTest::newRow("level 1 of 11 characters: every level below")
            << QStringList{"010 0000000"} << QStringList{"020 0000000"} << "MAllDownCodes"
            << QStringList{"010 0000000", "010 0100000", "010 0110000", "010 0111000", "010 0111100", "010 0111101",
                           "010 0111102", "010 0112000", "010 0120000", "010 0200000", "099 9999991"}
            << QStringList{} << "010 0000000";
        QTest::newRow("level 3")
            << QStringList{"010 0000000", "010 0100000", "010 0110000"} << QStringList{} << "MAllDownCodes"
            << QStringList{"010 0110000", "010 0111000", "010 0111100", "010 0111101", "010 0111102", "010 0112000",
                           "099 9999991"}
            << QStringList{} << "010 0110000";
        QTest::newRow("level 5: itself and its children")
            << QStringList{"010 0000000", "010 0100000", "010 0110000", "010 0111000", "010 0111100"} << QStringList{}
            << "MAllDownCodes" << QStringList{"010 0111100", "010 0111101", "010 0111102", "099 9999991"}
            << QStringList{} << "010 0111100";
        QTest::newRow("mark: the subtree joins, marked")
            << QStringList{"010 0000000", "010 0100000"} << QStringList{"010 0200000"} << "TBAllDown"
            << QStringList{"010 0100000", "010 0110000", "010 0111000", "010 0111100", "010 0111101", "010 0111102",
                           "010 0112000", "010 0120000", "010 0200000", "099 9999991"}
            << QStringList{"010 0100000", "010 0110000", "010 0111000", "010 0111100", "010 0111101", "010 0111102",
                           "010 0112000", "010 0120000", "010 0200000", "099 9999991"}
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

    // A classifier whose deep codes do not begin with their parent's code, each command from the menu on
    // each kind of code, then "Откат списка". The current code and the other code of its level are marked
    // first, with the other codes of its level.
    void deepClassifier_data()
    {
        QTest::addColumn<QStringList>("path");  // Enter through all but the last; the last is current
        QTest::addColumn<QStringList>("below"); // the code and all below it; empty on the last level
        QTest::addColumn<QString>("command");
        struct Case
        {
            const char *name;
            QStringList path;
            QStringList below;
        };
        const QStringList toLevel5{"A", "01", "01.1", "01.11", "01.11.1"};
        const QList<Case> cases{
            {"level 1", {"A"}, kBelowA},
            {"level 5, levels 6 to 9 below",
             toLevel5,
             {"01.11.1", "01.11.11", "01.11.11.110", "01.11.11.111", "01.11.11.112", "01.11.11.120",
              "01.11.12", "01.11.12.100", "01.11.12.110", "01.11.12.111", "01.11.12.119"}},
            {"level 7 with children",
             toLevel5 + QStringList{"01.11.11", "01.11.11.110"},
             {"01.11.11.110", "01.11.11.111", "01.11.11.112"}},
            {"last level",
             toLevel5 + QStringList{"01.11.12", "01.11.12.100", "01.11.12.110", "01.11.12.111"},
             {}},
            {"nothing below", toLevel5 + QStringList{"01.11.11", "01.11.11.120"}, {"01.11.11.120"}},
        };
        for (const Case &c : cases)
            for (const char *command : {"MAllDownSel", "MAllDownUn", "MAllDownCodes"})
                QTest::addRow("%s, %s", c.name, command) << c.path << c.below << QString::fromLatin1(command);
    }
    void deepClassifier()
    {
        QFETCH(QStringList, path);
        QFETCH(QStringList, below);
        QFETCH(QString, command);
        Window w(deepClassifierRows(), QStringLiteral("OKPD"));
        QVERIFY(w.start());
        QVERIFY(w.walk(path));
        const QString current = path.last();
        const QStringList level = w.h.codes();
        QVERIFY(level.size() >= 2);
        for (const QString &code : level)
            w.mark(code);
        w.h.clickCode(current);
        w.h.ui.take();
        const QStringList codesBefore = w.h.codes();
        const QStringList marksBefore = w.h.markedCodes();
        QVERIFY(w.run(qPrintable(command)));

        QStringList codes = level;
        QStringList marked = level;
        if (below.size() <= 1) {
            QCOMPARE(w.h.ui.take(), (QStringList{"beep", "info: Ниже уровней нет"}));
            QCOMPARE(w.snapshots, below.isEmpty() ? 0 : 1);
        } else {
            QVERIFY(w.h.ui.shown.isEmpty());
            QCOMPARE(w.snapshots, 1);
            QStringList others = level;
            others.removeOne(current);
            if (command == "MAllDownSel") {
                codes = below + others;
                std::sort(codes.begin(), codes.end());
                marked = codes;
            } else if (command == "MAllDownUn") {
                marked = others;
            } else {
                codes = below; // the code first, then code order
                marked.clear();
            }
        }
        QCOMPARE(w.h.codes(), codes);
        QCOMPARE(w.h.markedCodes(), marked);
        QCOMPARE(w.h.list().currentCode(), current);
        QCOMPARE(w.h.status(0), QStringLiteral("Кодов: %1").arg(codes.size()));
        QCOMPARE(w.h.status(1), QStringLiteral("Выделено: %1").arg(marked.size()));

        // "Откат списка": the list before the command; on the last level, where the command took no
        // snapshot, the one before the last step down.
        QVERIFY(w.run("MUndo"));
        if (below.isEmpty()) {
            QCOMPARE(w.h.codes(), QStringList{path.at(path.size() - 2)});
        } else {
            QCOMPARE(w.h.codes(), codesBefore);
            QCOMPARE(w.h.markedCodes(), marksBefore);
        }
    }

    // Parent links that form a cycle: each command says so and the list stays; "Откат списка" finds the
    // same list.
    void brokenHierarchy_data()
    {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("command");
        for (const char *code : {"A", "E"})
            for (const char *command : {"MAllDownSel", "MAllDownUn", "MAllDownCodes"})
                QTest::addRow("%s, %s", code, command)
                    << QString::fromLatin1(code) << QString::fromLatin1(command);
    }
    void brokenHierarchy()
    {
        QFETCH(QString, current);
        QFETCH(QString, command);
        Window w(brokenClassifierRows(), QStringLiteral("OKPD"));
        QVERIFY(w.start());
        QCOMPARE(w.h.codes(), (QStringList{"A", "D", "E"}));
        w.mark("D");
        w.h.clickCode(current);
        w.h.ui.take();
        QVERIFY(w.run(qPrintable(command)));
        QCOMPARE(w.h.ui.take(),
                 QStringList{"error: Операция не выполнена: в классификаторе нарушена иерархия кодов"});
        QCOMPARE(w.h.codes(), (QStringList{"A", "D", "E"}));
        QCOMPARE(w.h.markedCodes(), QStringList{"D"});
        QCOMPARE(w.h.list().currentCode(), current);
        QVERIFY(w.h.status(2) != QStringLiteral("Формируется список. Ждите..."));
        QVERIFY(w.run("MUndo"));
        QCOMPARE(w.h.codes(), (QStringList{"A", "D", "E"}));
        QCOMPARE(w.h.markedCodes(), QStringList{"D"});
    }

    // Mark mode where descendants are already in the list, unmarked: they become marked, the rest stays.
    void markDescendantsAlreadyListed()
    {
        Window w;
        QVERIFY(w.start());
        QVERIFY(w.walk({"010 0000000", "010 0100000", "010 0110000"}));
        QVERIFY(w.run("MAllDownCodes"));
        const QStringList listed{"010 0110000", "010 0111000", "010 0111100", "010 0111101",
                                 "010 0111102", "010 0112000", "099 9999991"};
        QCOMPARE(w.h.codes(), listed);
        w.mark("010 0112000");
        w.h.clickCode("010 0111000");
        QVERIFY(w.run("MAllDownSel"));
        QCOMPARE(w.h.codes(), listed);
        QCOMPARE(w.h.markedCodes(), (QStringList{"010 0111000", "010 0111100", "010 0111101", "010 0111102",
                                                 "010 0112000", "099 9999991"}));
        QCOMPARE(w.h.status(1), QStringLiteral("Выделено: 6"));
        QCOMPARE(w.h.list().currentCode(), QStringLiteral("010 0111000"));
        QVERIFY(w.run("MUndo"));
        QCOMPARE(w.h.codes(), listed);
        QCOMPARE(w.h.markedCodes(), QStringList{"010 0112000"});
    }

    // The codes below a section list the section first, ahead of codes that sort before it. A deletion
    // leaves the rest in code order, as a list rebuilt from its codes shows them; the rollback brings back
    // the order the user had.
    void deletionAfterCodesBelowGivesCodeOrder_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QStringList>("marked");
        QTest::addColumn<QStringList>("left");
        QTest::addColumn<QStringList>("leftMarked");
        // clang-format off
        QTest::newRow("unmarked deleted") << "MUDel" << QStringList{"A", "01.2"}
                                          << QStringList{"01.2", "A"} << QStringList{"01.2", "A"};
        QTest::newRow("marked deleted") << "MSDel" << (kBelowA.mid(1, 15) + QStringList{"02"})
                                        << QStringList{"01.2", "A"} << QStringList{};
        // clang-format on
    }
    void deletionAfterCodesBelowGivesCodeOrder()
    {
        QFETCH(QString, command);
        QFETCH(QStringList, marked);
        QFETCH(QStringList, left);
        QFETCH(QStringList, leftMarked);
        Window w(deepClassifierRows(), QStringLiteral("OKPD"));
        QVERIFY(w.start());
        w.h.clickCode("A");
        QVERIFY(w.run("MAllDownCodes"));
        QCOMPARE(w.h.codes(), kBelowA);
        for (const QString &code : marked)
            w.mark(code);
        w.h.ui.take();
        QVERIFY(w.run(qPrintable(command)));
        QVERIFY(w.h.ui.shown.isEmpty());
        QCOMPARE(w.h.codes(), left);
        QCOMPARE(w.h.markedCodes(), leftMarked);
        QCOMPARE(w.h.status(0), QStringLiteral("Кодов: 2"));
        QVERIFY(w.run("MUndo"));
        QCOMPARE(w.h.codes(), kBelowA);
        QStringList marksBefore = marked;
        std::sort(marksBefore.begin(), marksBefore.end(),
                  [](const QString &a, const QString &b) { return kBelowA.indexOf(a) < kBelowA.indexOf(b); });
        QCOMPARE(w.h.markedCodes(), marksBefore);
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
