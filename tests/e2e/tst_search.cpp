#include "../search/searchfixture.h"
#include "guitestmain.h"
#include "mainwindowharness.h"
#include "search/ui/searchcommands.h"

#include <QAction>
#include <QTreeWidget>

using namespace vorn;
using namespace vorn::test;

namespace {
const QStringList kTop{"010 0000000", "020 0000000", "030 0000000"};
const QString kNotFound = QStringLiteral("info: Код не найден");
} // namespace

class TestSearch : public QObject
{
    Q_OBJECT

    std::unique_ptr<Environment> m_env;
    std::unique_ptr<MainWindowHarness> m_h;

    MainWindowHarness &start(const QStringList &rows = searchClassifierRows(), const QString &key = "REVO_VI")
    {
        m_h.reset();
        m_env = std::make_unique<Environment>(rows, key);
        m_h = std::make_unique<MainWindowHarness>(*m_env);
        if (!m_h->start())
            qFatal("the main window did not start");
        return *m_h;
    }
    // Runs a menu command with the text the user types into the search window.
    [[nodiscard]] bool command(const char *name, const QString &typed)
    {
        m_h->ui.texts.enqueue(typed);
        return m_h->trigger(QString::fromLatin1(name));
    }
    CodeSearch &codeSearch() { return m_h->form->findChild<SearchCommands *>()->codeSearch(); }
    // F3 as the grid gets it.
    QStringList f3()
    {
        if (!m_h->key(Qt::Key_F3))
            return {QStringLiteral("(F3 not sent)")}; // the test has failed, saying why
        return m_h->ui.take();
    }

private slots:
    void cleanup()
    {
        if (m_h && m_h->form)
            m_h->close(Interaction::Answer::No);
        m_h.reset();
        m_env.reset();
        VORN_VERIFY_ERROR_LOG();
    }

    void commandsAreEnabled()
    {
        MainWindowHarness &h = start();
        for (const char *name : {"MFind", "MContext", "MGNFind", "MGNIFind", "MFCont", "MSearch", "MSearchC",
                                 "TBFind", "TBContext", "TBF3", "TBCSearch"})
            QVERIFY2(h.action(QString::fromLatin1(name))->isEnabled(), name);
    }

    // ------------------------------------------------------------------------------ find code

    void codeOfTheListIsFoundWithoutChangingIt()
    {
        MainWindowHarness &h = start();
        h.list().setMarked(1, true);
        QVERIFY(command("MFind", "0300000000"));
        QCOMPARE(h.ui.take(), QStringList{"input: Код:"});
        QCOMPARE(h.codes(), kTop);
        QCOMPARE(h.list().currentCode(), QStringLiteral("030 0000000"));
        QCOMPARE(h.markedCodes(), QStringList{"020 0000000"});
    }

    void classifierCodeIsAddedUnmarkedInCodeOrder()
    {
        MainWindowHarness &h = start();
        h.list().setMarked(2, true);
        QVERIFY(command("MFind", "0201100000"));
        QCOMPARE(h.ui.take(), QStringList{"input: Код:"});
        QCOMPARE(h.codes(), (QStringList{"010 0000000", "020 0000000", "020 1100000", "030 0000000"}));
        QCOMPARE(h.list().currentCode(), QStringLiteral("020 1100000"));
        QCOMPARE(h.markedCodes(), QStringList{"030 0000000"});
        QCOMPARE(h.status(0), QStringLiteral("Кодов: 4"));
        QCOMPARE(h.status(1), QStringLiteral("Выделено: 1"));
        // F3 after finding a code does nothing.
        QCOMPARE(f3(), QStringList{});
        QCOMPARE(h.codes().size(), 4);
        QCOMPARE(h.list().currentCode(), QStringLiteral("020 1100000"));
    }

    void typedCodeForms_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("searched");
        QTest::addColumn<bool>("found");
        // clang-format off
        QTest::newRow("seven characters") << "0101100"
                                          << "010 1100" << false;
        QTest::newRow("two characters") << "01"
                                        << "01 " << false;
        QTest::newRow("with a blank") << "010 11"
                                      << "010 11" << false;
        QTest::newRow("with a blank, whole code") << "010 1100000"
                                                  << "010 1100000" << true;
        QTest::newRow("unknown code") << "9999999999"
                                      << "999 9999999" << false;
        QTest::newRow("empty") << ""
                               << " " << false;
        // clang-format on
    }
    void typedCodeForms()
    {
        QFETCH(QString, typed);
        QFETCH(QString, searched);
        QFETCH(bool, found);
        MainWindowHarness &h = start();
        QVERIFY(command("MFind", typed));
        QCOMPARE(codeSearch().searchText(), searched);
        QCOMPARE(h.ui.take(), found ? QStringList{"input: Код:"} : (QStringList{"input: Код:", kNotFound}));
        QCOMPARE(h.codes().contains(searched), found);
        QCOMPARE(h.codes().size(), found ? 4 : 3);
    }

    // On a classifier whose codes have no blank, the typed code is searched as typed, in upper case.
    void codesWithoutBlankAreFound()
    {
        MainWindowHarness &h = start(smallClassifierRows(), "OKVED");
        QVERIFY(command("MFind", "a.01"));
        QCOMPARE(h.ui.take(), QStringList{"input: Код:"});
        QCOMPARE(h.codes(), (QStringList{"A", "A.01", "B", "C"}));
        QCOMPARE(h.list().currentCode(), QStringLiteral("A.01"));
    }

    void cancelledDialogChangesNothing()
    {
        MainWindowHarness &h = start();
        QVERIFY(h.trigger("MFind")); // no answer queued: cancelled
        QVERIFY(h.trigger("MContext"));
        QVERIFY(h.trigger("MGNFind"));
        QCOMPARE(h.ui.take(), (QStringList{"input: Код:", "input: Контекст:", "input: Контекст:"}));
        QCOMPARE(h.codes(), kTop);
    }

    // ------------------------------------------------------------------------------ part of a code

    void partOfCodeWalksTheListThenTheClassifier()
    {
        MainWindowHarness &h = start();
        h.clickCode("030 0000000");
        QVERIFY(command("MContext", "00000"));
        QCOMPARE(h.ui.take(), QStringList{"input: Контекст:"});
        QCOMPARE(h.list().currentCode(), QStringLiteral("010 0000000"));
        QCOMPARE(f3(), QStringList{});
        QCOMPARE(h.list().currentCode(), QStringLiteral("020 0000000"));
        QCOMPARE(f3(), QStringList{});
        QCOMPARE(h.list().currentCode(), QStringLiteral("030 0000000"));
        QCOMPARE(h.codes(), kTop);
        // Then the classifier's codes containing the text, one by one, skipping those of the list.
        const QStringList added{"010 1100000", "010 1200000", "020 1100000", "020 1200000", "030 1100000"};
        for (const QString &code : added) {
            QCOMPARE(f3(), QStringList{});
            QCOMPARE(h.list().currentCode(), code);
            QVERIFY(h.codes().contains(code));
        }
        QCOMPARE(h.codes().size(), 3 + added.size());
        QCOMPARE(f3(), QStringList{kNotFound});
        QCOMPARE(h.codes().size(), 3 + added.size());
    }

    // The toolbar button and the menu item are the same command; the text is upper-cased.
    void partOfCodeByToolbarInLowerCase()
    {
        MainWindowHarness &h = start(smallClassifierRows(), "OKVED");
        h.ui.texts.enqueue("a.0");
        QVERIFY(h.trigger("TBContext"));
        QCOMPARE(h.ui.take(), QStringList{"input: Контекст:"});
        QCOMPARE(codeSearch().searchText(), QStringLiteral("A.0"));
        // No list code contains it: the first classifier code is added.
        QCOMPARE(h.codes(), (QStringList{"A", "A.01", "B", "C"}));
        QVERIFY(h.trigger("TBF3"));
        QCOMPARE(h.codes(), (QStringList{"A", "A.01", "A.01.1", "B", "C"}));
    }

    // A text found in the list only across two codes finds no list code.
    void partAcrossCodeBoundaries_data()
    {
        QTest::addColumn<QString>("typed");
        // clang-format off
        QTest::newRow("comma") << ",";
        QTest::newRow("quotes and comma") << "0','020";
        QTest::newRow("quotes") << "','";
        // clang-format on
    }
    void partAcrossCodeBoundaries()
    {
        QFETCH(QString, typed);
        MainWindowHarness &h = start();
        h.clickCode("020 0000000");
        QVERIFY(command("MContext", typed));
        QCOMPARE(h.ui.take(), (QStringList{"input: Контекст:", kNotFound}));
        QCOMPARE(h.codes(), kTop);
        QCOMPARE(h.list().currentCode(), QStringLiteral("020 0000000"));
        QVERIFY(!QFile::exists(m_env->errorLog()));
    }

    // An empty part finds nothing, and F3 then finds nothing either.
    void emptyPartFindsNothing()
    {
        MainWindowHarness &h = start();
        QVERIFY(command("MContext", ""));
        QCOMPARE(h.ui.take(), (QStringList{"input: Контекст:", kNotFound}));
        QCOMPARE(f3(), QStringList{kNotFound});
        QCOMPARE(h.codes(), kTop);
    }

    void escEndsTheSearch()
    {
        MainWindowHarness &h = start();
        QVERIFY(command("MContext", "00000"));
        h.ui.take();
        QVERIFY(h.key(Qt::Key_Escape));
        QCOMPARE(f3(), QStringList{kNotFound});
        QCOMPARE(h.codes(), kTop);
        QCOMPARE(codeSearch().mode(), CodeSearch::Ended);
    }

    // After a change of the list that leaves its rows other than those a search saw (a level change, the
    // top level, the codes below a code, a node of the code tree), F3 keeps every row shown, with its
    // mark, and adds the next code that the list does not show. (A marked row would be kept even by a
    // rebuild from stale sets, so the tree's one row stays unmarked.)
    void f3KeepsTheListShown_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QString>("marked");
        QTest::addColumn<QStringList>("after");
        // The search for "A.0" has added A.01 to the top level: A, A.01, B, C.
        // clang-format off
        QTest::newRow("level down")
            << "MGDown"        << QStringList{"B.05", "B.06"}                << "B.05"
            << QStringList{"A.01", "B.05", "B.06"};
        QTest::newRow("top level")
            << "MGTop"         << QStringList{"A", "B", "C"}                 << "A"
            << QStringList{"A", "A.01", "B", "C"};
        QTest::newRow("codes below")
            << "MAllDownCodes" << QStringList{"B", "B.05", "B.05.1", "B.06"} << "B.06"
            << QStringList{"A.01", "B", "B.05", "B.05.1", "B.06"};
        QTest::newRow("tree node")
            << "TreeView1"     << QStringList{"C"}                           << ""
            << QStringList{"A.01", "C"};
        // clang-format on
    }
    void f3KeepsTheListShown()
    {
        QFETCH(QString, change);
        QFETCH(QStringList, shown);
        QFETCH(QString, marked);
        QFETCH(QStringList, after);
        MainWindowHarness &h = start(smallClassifierRows(), "OKVED");
        QVERIFY(command("MContext", "a.0"));
        QCOMPARE(h.codes(), (QStringList{"A", "A.01", "B", "C"}));
        h.clickCode("B");
        if (change == "TreeView1") {
            QVERIFY(h.trigger("MTreeView"));
            auto *tree = h.form->findChild<QTreeWidget *>("TreeView1");
            QVERIFY(tree);
            const QList<QTreeWidgetItem *> items = tree->findItems("C", Qt::MatchExactly);
            QCOMPARE(items.size(), 1);
            QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier,
                              tree->visualItemRect(items.first()).center());
        } else {
            QVERIFY(h.trigger(change));
        }
        QCOMPARE(h.codes(), shown);
        if (!marked.isEmpty()) {
            h.clickCode(marked);
            QVERIFY(h.key(Qt::Key_Insert));
        }
        h.ui.take();
        QCOMPARE(f3(), QStringList{});
        QCOMPARE(h.codes(), after);
        QCOMPARE(h.markedCodes(), marked.isEmpty() ? QStringList{} : QStringList{marked});
        QCOMPARE(h.list().currentCode(), QStringLiteral("A.01"));
        QCOMPARE(h.status(0), QStringLiteral("Кодов: %1").arg(after.size()));
    }

    // A marked code of the list is passed over like an unmarked one: F3 goes on to the next code rather
    // than stopping on the marked one again and again.
    void f3PassesOverMarkedCodesOfTheList()
    {
        MainWindowHarness &h = start(smallClassifierRows(), "OKVED");
        QVERIFY(command("MContext", "a.0"));
        h.ui.take();
        h.clickCode("A.01");
        QVERIFY(h.key(Qt::Key_Insert));
        for (const QString &code : QStringList{"A.01.1", "A.01.2", "A.02"}) {
            QCOMPARE(f3(), QStringList{});
            QCOMPARE(h.list().currentCode(), code);
        }
        QCOMPARE(f3(), QStringList{kNotFound});
        QCOMPARE(h.codes(), (QStringList{"A", "A.01", "A.01.1", "A.01.2", "A.02", "B", "C"}));
        QCOMPARE(h.markedCodes(), QStringList{"A.01"});
    }

    // ------------------------------------------------------------------------------ grouping names

    void namesFromTheTop()
    {
        MainWindowHarness &h = start();
        h.clickCode("030 0000000");
        QVERIFY(command("MGNFind", "трактор")); // lower case finds the upper-case names
        QCOMPARE(h.ui.take(), QStringList{"input: Контекст:"});
        QCOMPARE(h.list().currentCode(), QStringLiteral("010 0000000"));
        QCOMPARE(f3(), QStringList{});
        QCOMPARE(h.list().currentCode(), QStringLiteral("020 0000000"));
        const QStringList added{"010 1100000", "010 1110000", "010 1111000", "010 1120000", "020 1200000"};
        for (const QString &code : added) {
            QCOMPARE(f3(), QStringList{});
            QCOMPARE(h.list().currentCode(), code);
        }
        QCOMPARE(f3(), QStringList{kNotFound});
        QCOMPARE(h.codes().size(), 3 + added.size());
    }

    void namesBelowALevelOneCode()
    {
        MainWindowHarness &h = start();
        h.clickCode("010 0000000");
        QVERIFY(command("MGNIFind", "ТРАКТОР"));
        QCOMPARE(h.ui.take(), QStringList{"input: Контекст:"});
        // The code itself is of its subtree.
        QCOMPARE(h.list().currentCode(), QStringLiteral("010 0000000"));
        for (const char *code : {"010 1100000", "010 1110000", "010 1111000", "010 1120000"}) {
            QCOMPARE(f3(), QStringList{});
            QCOMPARE(h.list().currentCode(), QString(code));
        }
        // 020 0000000 and 020 1200000 have the word too, but stand outside the subtree.
        QCOMPARE(f3(), QStringList{kNotFound});
        QVERIFY(!h.codes().contains("020 1200000"));
    }

    // Ctrl+F9 on a classifier whose deep codes do not begin with their parent's code: the names of every
    // code below by the parent link are searched, and only those. "элитные" stands on level 8 below
    // 01.11.1 and on level 3 outside it.
    void namesBelowDeepCodes_data()
    {
        QTest::addColumn<QStringList>("path");  // down through all but the last; the last is current
        QTest::addColumn<QStringList>("found"); // the codes Ctrl+F9 and then F3 add, in turn
        const QStringList toLevel5{"A", "01", "01.1", "01.11", "01.11.1"};
        // clang-format off
        QTest::newRow("level 5, a name on level 8") << toLevel5 << QStringList{"01.11.11.112"};
        QTest::newRow("level 7") << toLevel5 + QStringList{"01.11.11", "01.11.11.110"} << QStringList{"01.11.11.112"};
        QTest::newRow("level 1") << QStringList{"A"} << QStringList{"01.11.11.112", "01.2"};
        // clang-format on
    }
    void namesBelowDeepCodes()
    {
        QFETCH(QStringList, path);
        QFETCH(QStringList, found);
        MainWindowHarness &h = start(deepClassifierRows(), "OKPD");
        for (int i = 0; i + 1 < path.size(); ++i)
            h.doubleClickCode(path.at(i));
        h.clickCode(path.last());
        QStringList codes = h.codes();
        h.ui.take();
        h.ui.texts.enqueue(QStringLiteral("элитные"));
        QVERIFY(h.key(Qt::Key_F9, Qt::ControlModifier));
        QCOMPARE(h.ui.take(), QStringList{"input: Контекст:"});
        for (int i = 0; i < found.size(); ++i) {
            if (i > 0)
                QCOMPARE(f3(), QStringList{});
            codes << found.at(i);
            std::sort(codes.begin(), codes.end());
            QCOMPARE(h.codes(), codes);
            QCOMPARE(h.list().currentCode(), found.at(i));
        }
        QCOMPARE(f3(), QStringList{kNotFound});
        QCOMPARE(h.codes(), codes);
    }

    // Parent links that form a cycle: Ctrl+F9 says so and leaves the list; F3 has nothing to add.
    void namesBelowABrokenHierarchy()
    {
        MainWindowHarness &h = start(brokenClassifierRows(), "OKPD");
        QCOMPARE(h.codes(), (QStringList{"A", "D", "E"}));
        h.clickCode("A");
        h.ui.take();
        h.ui.texts.enqueue(QStringLiteral("связь"));
        QVERIFY(h.key(Qt::Key_F9, Qt::ControlModifier));
        QCOMPARE(h.ui.take(),
                 (QStringList{"input: Контекст:",
                              "error: Операция не выполнена: в классификаторе нарушена иерархия кодов"}));
        QCOMPARE(h.codes(), (QStringList{"A", "D", "E"}));
        QCOMPARE(h.list().currentCode(), QStringLiteral("A"));
        QCOMPARE(f3(), QStringList{kNotFound});
        QCOMPARE(h.codes(), (QStringList{"A", "D", "E"}));
        // The sound branch is searched as ever.
        h.clickCode("D");
        QVERIFY(command("MGNIFind", "связь"));
        QCOMPARE(h.ui.take(), QStringList{"input: Контекст:"});
        QCOMPARE(h.list().currentCode(), QStringLiteral("D"));
        QCOMPARE(f3(), QStringList{});
        QCOMPARE(h.list().currentCode(), QStringLiteral("D.1"));
    }

    void namesBelowTheLevelAboveTheLast()
    {
        MainWindowHarness &h = start();
        h.doubleClickCode("010 0000000");
        h.doubleClickCode("010 1100000");
        QCOMPARE(h.codes(), (QStringList{"010 1110000", "010 1120000"}));
        h.clickCode("010 1110000");
        QVERIFY(command("MGNIFind", "трактор"));
        QCOMPARE(h.ui.take(), QStringList{"input: Контекст:"});
        // Only the children are searched: neither the code itself nor its sibling, whose names match too.
        QCOMPARE(h.codes(), (QStringList{"010 1110000", "010 1111000", "010 1120000"}));
        QCOMPARE(h.list().currentCode(), QStringLiteral("010 1111000"));
        QCOMPARE(f3(), QStringList{kNotFound});
    }

    void namesBelowTheLastLevel()
    {
        MainWindowHarness &h = start();
        h.doubleClickCode("010 0000000");
        h.doubleClickCode("010 1100000");
        h.doubleClickCode("010 1110000");
        QCOMPARE(h.codes(), (QStringList{"010 1111000", "010 1112000"}));
        h.ui.take();
        QVERIFY(command("MGNIFind", "трактор"));
        QCOMPARE(h.ui.take(), (QStringList{"input: Контекст:", "info: Это последний уровень"}));
        QCOMPARE(h.codes(), (QStringList{"010 1111000", "010 1112000"}));
        // From the top, the last level is no obstacle.
        QVERIFY(command("MGNFind", "садовый"));
        QCOMPARE(h.ui.take(), QStringList{"input: Контекст:"});
        QCOMPARE(h.list().currentCode(), QStringLiteral("010 1111000"));
    }

    void contextNotFound()
    {
        MainWindowHarness &h = start();
        h.clickCode("020 0000000");
        QVERIFY(command("MGNFind", "комбайн"));
        QCOMPARE(h.ui.take(), (QStringList{"input: Контекст:", "info: Контекст не найден"}));
        QCOMPARE(h.list().currentCode(), QStringLiteral("020 0000000"));
        QCOMPARE(h.codes(), kTop);
        QCOMPARE(f3(), QStringList{kNotFound});
        // A blank text finds nothing either.
        QVERIFY(command("MGNFind", "  "));
        QCOMPARE(h.ui.take(), (QStringList{"input: Контекст:", "info: Контекст не найден"}));
    }

    // Wildcards and quotes are plain characters of the names.
    void namesWithWildcardsAndQuotes_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("found"); // empty: not found
        // clang-format off
        QTest::newRow("percent") << "%"
                                 << "030 0000000";
        QTest::newRow("underscore") << "_"
                                    << "030 1100000";
        QTest::newRow("quote") << "'"
                               << "";
        QTest::newRow("1000 characters") << QString(1000, QLatin1Char('a')) << "";
        QTest::newRow("control characters") << QStringLiteral("\x01\x1f") << "";
        // clang-format on
    }
    void namesWithWildcardsAndQuotes()
    {
        QFETCH(QString, typed);
        QFETCH(QString, found);
        MainWindowHarness &h = start();
        QVERIFY(command("MGNFind", typed));
        if (found.isEmpty()) {
            QCOMPARE(h.ui.take(), (QStringList{"input: Контекст:", "info: Контекст не найден"}));
            QCOMPARE(h.codes(), kTop);
        } else {
            QCOMPARE(h.ui.take(), QStringList{"input: Контекст:"});
            QCOMPARE(h.list().currentCode(), found);
        }
        QVERIFY(!QFile::exists(m_env->errorLog()));
    }
};

VORN_GUI_TEST_MAIN(TestSearch)
#include "tst_search.moc"
