#include "browse/ui/codetree.h"
#include "browse/ui/panels.h"
#include "guitestmain.h"
#include "mainwindowharness.h"

#include <QAction>
#include <QGroupBox>
#include <QProgressBar>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

using namespace vorn;
using namespace vorn::test;

namespace {

// The tree of the main window and what it shows.
struct Tree
{
    explicit Tree(MainWindowHarness &h) : h(h) {}

    QTreeWidget *view() const { return h.form->findChild<QTreeWidget *>("TreeView1"); }
    TCodeTree *tree() const { return TCodeTree::of(*h.form); }
    [[nodiscard]] bool toggle() const { return h.trigger("MTreeView"); }
    QTreeWidgetItem *item(const QString &code) const
    {
        const QList<QTreeWidgetItem *> found = view()->findItems(code, Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.first();
    }
    // The codes under `code` (the top level when empty); a placeholder reads "".
    QStringList children(const QString &code = {}) const
    {
        QStringList out;
        if (code.isEmpty()) {
            for (int i = 0; i < view()->topLevelItemCount(); ++i)
                out << view()->topLevelItem(i)->text(0);
        } else if (QTreeWidgetItem *it = item(code)) {
            for (int i = 0; i < it->childCount(); ++i)
                out << it->child(i)->text(0);
        }
        return out;
    }
    // Whether the view offers to expand the node.
    bool expandable(const QString &code) const { return item(code) && item(code)->childCount() > 0; }
    void expand(const QString &code) const { view()->expandItem(item(code)); }
    void collapse(const QString &code) const { view()->collapseItem(item(code)); }
    void click(const QString &code) const
    {
        QTreeWidgetItem *it = item(code);
        QVERIFY2(it, qPrintable(code));
        view()->scrollToItem(it);
        QTest::mouseClick(view()->viewport(), Qt::LeftButton, Qt::NoModifier,
                          view()->visualItemRect(it).center());
    }
    bool anyExpanded() const
    {
        for (int i = 0; i < view()->topLevelItemCount(); ++i)
            if (view()->topLevelItem(i)->isExpanded())
                return true;
        return false;
    }

    MainWindowHarness &h;
};

// Counts the undo points taken, passing them on to the undo journal when there is one.
int *countUndoPoints(Workspace &ws)
{
    auto *count = new int(0);
    auto original = ws.hooks.saveUndoPoint;
    ws.hooks.saveUndoPoint = [count, original]() {
        ++*count;
        if (original)
            original();
    };
    return count;
}

} // namespace

class TestCodeTree : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { VORN_VERIFY_ERROR_LOG(); }

    void showingBuildsTheTopLevel()
    {
        Environment env;
        MainWindowHarness h(env);
        QVERIFY(h.start());
        Tree t(h);
        QVERIFY(!h.form->findChild<QGroupBox *>("GBTree")->isVisible());
        QCOMPARE(t.view()->topLevelItemCount(), 0);
        QVERIFY(t.toggle());
        QVERIFY(h.action("MTreeView")->isChecked());
        QVERIFY(h.form->findChild<QGroupBox *>("GBTree")->isVisible());
        QCOMPARE(t.children(), (QStringList{"A", "B", "C"}));
        // Placeholders under the codes with something below; none under C.
        QCOMPARE(t.children("A"), QStringList{""});
        QVERIFY(t.expandable("B"));
        QVERIFY(!t.expandable("C"));
        QVERIFY(!t.anyExpanded());
        QVERIFY(!t.tree()->treeBusy());
        QVERIFY(!t.tree()->treeUndoSaved());
        QCOMPARE(t.view()->indentation(), 19);
        // Building touches neither the list nor the status texts for good.
        QCOMPARE(h.codes(), (QStringList{"A", "B", "C"}));
        QVERIFY(h.status(2) != QStringLiteral("Построение дерева"));
        QCOMPARE(h.form->findChild<QProgressBar *>("ProgressBar1")->value(), 0);
        QVERIFY(h.ui.shown.isEmpty());
    }

    void firstExpansion()
    {
        Environment env;
        MainWindowHarness h(env);
        QVERIFY(h.start());
        Tree t(h);
        int *undoPoints = countUndoPoints(h.form->workspace());
        const auto freeCount = qScopeGuard([undoPoints]() { delete undoPoints; });
        QVERIFY(t.toggle());
        t.expand("A");
        QCOMPARE(t.children("A"), (QStringList{"A.01", "A.02"}));
        QCOMPARE(t.view()->currentItem()->text(0), QStringLiteral("A.01"));
        QCOMPARE(h.codes(), QStringList{"A.01"});
        QVERIFY(h.action("MUndo")->isEnabled());
        QVERIFY(t.expandable("A.01"));
        QVERIFY(!t.expandable("A.02"));
        QCOMPARE(*undoPoints, 1);
        QVERIFY(t.tree()->treeUndoSaved());
        // Later expansions take no undo point; children on the last level offer no expansion.
        t.expand("A.01");
        QCOMPARE(t.children("A.01"), (QStringList{"A.01.1", "A.01.2"}));
        QVERIFY(!t.expandable("A.01.1"));
        QVERIFY(!t.expandable("A.01.2"));
        QCOMPARE(h.codes(), QStringList{"A.01.1"});
        t.expand("B");
        QCOMPARE(h.codes(), QStringList{"B.05"});
        QCOMPARE(*undoPoints, 1);
        // Until the tree is built again.
        QVERIFY(t.toggle());
        QVERIFY(t.toggle());
        t.expand("B");
        QCOMPARE(*undoPoints, 2);
        QVERIFY(h.ui.shown.isEmpty());
    }

    // "Откат списка" goes back to the list from before the first expansion, across later selections.
    void rollbackAfterBrowsing()
    {
        Environment env;
        MainWindowHarness h(env);
        QVERIFY(h.start());
        Tree t(h);
        h.clickCode("B");
        QVERIFY(h.key(Qt::Key_Return));
        QCOMPARE(h.codes(), (QStringList{"B.05", "B.06"}));
        QVERIFY(t.toggle());
        t.expand("A");
        t.expand("A.01");
        t.click("A.01.2");
        QCOMPARE(h.codes(), QStringList{"A.01.2"});
        QVERIFY(h.trigger("MUndo"));
        QCOMPARE(h.codes(), (QStringList{"B.05", "B.06"}));
        QVERIFY(!h.action("MUndo")->isEnabled());
    }

    void collapsingSelectsTheNode()
    {
        Environment env;
        MainWindowHarness h(env);
        QVERIFY(h.start());
        Tree t(h);
        QVERIFY(t.toggle());
        t.expand("B");
        QCOMPARE(h.codes(), QStringList{"B.05"});
        t.collapse("B");
        QCOMPARE(t.view()->currentItem()->text(0), QStringLiteral("B"));
        QCOMPARE(h.codes(), QStringList{"B"});
        // Opened again, the loaded children stay and the first is selected.
        t.expand("B");
        QCOMPARE(t.children("B"), (QStringList{"B.05", "B.06"}));
        QCOMPARE(h.codes(), QStringList{"B.05"});
    }

    void hidingAndShowingGivesAFreshTree()
    {
        Environment env;
        MainWindowHarness h(env);
        QVERIFY(h.start());
        Tree t(h);
        QVERIFY(t.toggle());
        t.expand("A");
        t.expand("A.01");
        QVERIFY(t.toggle());
        QVERIFY(!h.action("MTreeView")->isChecked());
        QVERIFY(!h.form->findChild<QGroupBox *>("GBTree")->isVisible());
        QCOMPARE(t.view()->topLevelItemCount(), 0);
        QVERIFY(t.tree()->treeBusy());
        QCOMPARE(h.codes(), QStringList{"A.01.1"}); // hiding leaves the list alone
        QVERIFY(t.toggle());
        QCOMPARE(t.children(), (QStringList{"A", "B", "C"}));
        QCOMPARE(t.children("A"), QStringList{""});
        QVERIFY(!t.anyExpanded());
        QVERIFY(!t.tree()->treeBusy());
        QVERIFY(!t.tree()->treeUndoSaved());
    }

    // A node chosen with the mouse or the keyboard is the whole list, and the list's sets say so: no
    // later rebuild brings back a code of the list before, marked or not.
    void mouseAndKeyboardSelection()
    {
        Environment env;
        MainWindowHarness h(env);
        QVERIFY(h.start());
        h.clickCode(QStringLiteral("B"));
        QVERIFY(h.key(Qt::Key_Insert));
        QCOMPARE(h.markedCodes(), QStringList{"B"});
        Tree t(h);
        WorkingList &list = h.list();
        QVERIFY(t.toggle());
        t.view()->setFocus();
        t.view()->setCurrentItem(t.item("A"));
        QVERIFY(h.key(Qt::Key_Down));
        QCOMPARE(t.view()->currentItem()->text(0), QStringLiteral("B"));
        QCOMPARE(h.codes(), QStringList{"B"});
        QCOMPARE(list.unselectedCodes().codes(), QStringList{"B"});
        QVERIFY(list.selectedCodes().isEmpty());

        t.click("C");
        QCOMPARE(t.view()->currentItem()->text(0), QStringLiteral("C"));
        QCOMPARE(h.codes(), QStringList{"C"});
        QCOMPARE(list.unselectedCodes().codes(), QStringList{"C"});
        QVERIFY(list.selectedCodes().isEmpty());
    }

    // Keys opening and closing nodes end where the mouse does: Right on a closed node opens it and
    // shows its first child, Left on an open node closes it and shows it. A key is a key code with
    // its modifiers, as Qt combines them.
    void keysOpenAndCloseLikeTheMouse_data()
    {
        QTest::addColumn<QString>("start");  // the node clicked first
        QTest::addColumn<bool>("startOpen"); // opened before the click
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<QString>("current");  // the node current after the keys; the grid shows it alone
        QTest::addColumn<QStringList>("open"); // the nodes open after the keys
        const int right = Qt::Key_Right;
        const int left = Qt::Key_Left;
        const int plus = (Qt::KeypadModifier | Qt::Key_Plus).toCombined();
        const int minus = (Qt::KeypadModifier | Qt::Key_Minus).toCombined();
        // clang-format off
        QTest::newRow("Right opens")            << "A"    << false << QList<int>{right}              << "A.01"   << QStringList{"A"};
        QTest::newRow("Right, Right")           << "A"    << false << QList<int>{right, right}       << "A.01.1" << QStringList{"A", "A.01"};
        QTest::newRow("Right opens loaded")     << "B"    << true  << QList<int>{left, right}        << "B.05"   << QStringList{"B"};
        QTest::newRow("Right on a leaf")        << "C"    << false << QList<int>{right}              << "C"      << QStringList{};
        QTest::newRow("Left closes")            << "A"    << true  << QList<int>{left}               << "A"      << QStringList{};
        QTest::newRow("Left to parent, closes") << "A"    << false << QList<int>{right, left, left}  << "A"      << QStringList{};
        QTest::newRow("Left on a closed node")  << "B"    << false << QList<int>{left}               << "B"      << QStringList{};
        QTest::newRow("keypad + opens")         << "B"    << false << QList<int>{plus}               << "B.05"   << QStringList{"B"};
        QTest::newRow("keypad - closes")        << "B"    << true  << QList<int>{minus}              << "B"      << QStringList{};
        // clang-format on
    }
    void keysOpenAndCloseLikeTheMouse()
    {
        QFETCH(QString, start);
        QFETCH(bool, startOpen);
        QFETCH(QList<int>, keys);
        QFETCH(QString, current);
        QFETCH(QStringList, open);
        Environment env;
        MainWindowHarness h(env);
        QVERIFY(h.start());
        Tree t(h);
        QVERIFY(t.toggle());
        if (startOpen)
            t.expand(start);
        t.click(start);
        QCOMPARE(QApplication::focusWidget(), t.view());
        QCOMPARE(h.codes(), QStringList{start});
        for (const int k : keys)
            QVERIFY(
                h.key(k & ~Qt::KeyboardModifierMask, Qt::KeyboardModifiers(k & Qt::KeyboardModifierMask)));
        QCOMPARE(t.view()->currentItem()->text(0), current);
        QCOMPARE(h.codes(), QStringList{current});
        QStringList opened;
        for (QTreeWidgetItemIterator it(t.view()); *it; ++it)
            if ((*it)->isExpanded())
                opened << (*it)->text(0);
        QCOMPARE(opened, open);
        QVERIFY(h.ui.shown.isEmpty());
    }

    // The stored options show the tree at start-up through the same building; applied again, they
    // build it anew from its top level.
    void optionsShowTheTree()
    {
        Environment env;
        env.writeSettings(env.defaultSettings() + "Options=166\n"); // 128 + 32 + 4 + 2
        MainWindowHarness h(env);
        QVERIFY(h.start());
        Tree t(h);
        QVERIFY(h.action("MTreeView")->isChecked());
        QVERIFY(h.form->findChild<QGroupBox *>("GBTree")->isVisible());
        QCOMPARE(t.children(), (QStringList{"A", "B", "C"}));
        t.expand("A");
        QVERIFY(t.tree()->treeUndoSaved());
        TPanels::of(*h.form)->applyOptions();
        QCOMPARE(t.children("A"), QStringList{""});
        QVERIFY(!t.anyExpanded());
        QVERIFY(!t.tree()->treeUndoSaved());
        QVERIFY(!t.tree()->treeBusy());
    }

    // A statement that fails is logged; the tree keeps what it had and goes on working.
    void failingStatements()
    {
        Environment env;
        MainWindowHarness h(env);
        QVERIFY(h.start());
        Tree t(h);
        Database &db = h.form->workspace().classifierDb;
        h.expectLog("Отказ базы данных (проверка)");
        db.setFailureInjection(0);
        QVERIFY(t.toggle());
        db.setFailureInjection(-1);
        QCOMPARE(t.view()->topLevelItemCount(), 0);
        QVERIFY(!t.tree()->treeBusy());
        QVERIFY(readFile(env.errorLog()).contains("Отказ базы данных"));
        QCOMPARE(h.codes(), (QStringList{"A", "B", "C"}));

        QVERIFY(t.toggle());
        QVERIFY(t.toggle());
        QCOMPARE(t.children(), (QStringList{"A", "B", "C"}));
        t.expand("A");
        db.setFailureInjection(0);
        t.expand("B");
        db.setFailureInjection(-1);
        QVERIFY(!t.tree()->treeBusy());
        QCOMPARE(t.children("A"), (QStringList{"A.01", "A.02"}));
        QCOMPARE(t.children("B"), QStringList{""}); // still offers to expand
        QVERIFY(!t.item("B")->isExpanded());
        QCOMPARE(h.codes(), QStringList{"A.01"});
        QVERIFY(h.status(2) != QStringLiteral("Построение дерева"));
        t.expand("B");
        QCOMPARE(t.children("B"), (QStringList{"B.05", "B.06"}));
        QCOMPARE(h.codes(), QStringList{"B.05"});
        QVERIFY(h.ui.shown.isEmpty());
    }
};

VORN_GUI_TEST_MAIN(TestCodeTree)
#include "tst_codetree_window.moc"
