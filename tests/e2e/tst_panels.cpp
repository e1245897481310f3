#include "guitestmain.h"
#include "mainwindowharness.h"

#include "app/groupnamesview.h"
#include "app/options.h"
#include "app/textview.h"
#include "browse/ui/panels.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFontInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSet>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>

using namespace vorn;
using namespace vorn::test;

namespace {
// Level-1 codes K01 to K<n>, each named after its code.
QStringList flatRows(int n)
{
    QStringList rows;
    for (int i = 1; i <= n; ++i)
        rows << QStringLiteral("K%1|Имя K%1||1|").arg(i, 2, 10, QLatin1Char('0'));
    return rows;
}

// Level-1 codes K01 to K<n>, each with a note of its own; the names are long enough to wrap in the names
// panel.
QStringList notedRows(int n)
{
    QStringList rows;
    for (int i = 1; i <= n; ++i)
        rows << QStringLiteral("K%1|Имя K%1 %2||1|Примечание к K%1")
                    .arg(i, 2, 10, QLatin1Char('0'))
                    .arg(QStringLiteral("длинное наименование группировки").repeated(i % 4));
    return rows;
}

QString code(int i)
{
    return QStringLiteral("K%1").arg(i, 2, 10, QLatin1Char('0'));
}

void setOptions(Environment &env, const QString &value)
{
    env.writeSettings(env.defaultSettings() + (value.isNull() ? QString() : "Options=" + value + "\n"));
}

// Starts the window as the harness does, with a step between building the window and its start-up, where
// a test plugs into the panels.
bool startWith(MainWindowHarness &h, const std::function<void(TPanels &)> &beforeStart)
{
    h.store = std::make_unique<SettingsStore>(SettingsStore::fromEnvironment());
    h.form = std::make_unique<TVornForm>(h.ui, *h.store, h.env.configDir());
    if (beforeStart)
        beforeStart(*TPanels::of(*h.form));
    if (!h.form->formCreate({false}))
        return false;
    h.form->show();
    h.form->activateWindow();
    h.form->formActivate();
    h.form->grid()->setFocus();
    if (!QTest::qWaitForWindowActive(h.form.get()))
        qWarning("the main window did not become active");
    return true;
}

template <typename T> T *child(const MainWindowHarness &h, const char *name)
{
    T *w = h.form->findChild<T *>(QString::fromLatin1(name));
    if (!w)
        qFatal("no widget %s", name);
    return w;
}

TPanels &panels(const MainWindowHarness &h)
{
    return *TPanels::of(*h.form);
}

// The codes and names of the hierarchy panel's visible rows, "-" for an empty row.
QStringList hierarchyRows(const MainWindowHarness &h)
{
    QStringList rows;
    for (int r = 0; r < 6; ++r) {
        const QString c = panels(h).hierarchyCell(r, 1);
        rows << (c.isEmpty() ? QStringLiteral("-") : c + QLatin1Char(' ') + panels(h).hierarchyCell(r, 2));
    }
    return rows;
}

QStringList namesLines(const MainWindowHarness &h)
{
    const QString text = child<GroupNamesView>(h, "RichEdit1")->toPlainText();
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

QStringList entriesOf(int first, int last)
{
    QStringList lines;
    for (int i = first; i <= last; ++i)
        lines << "  •  " + code(i) << "   Имя " + code(i);
    return lines;
}

// Whether a line of the names panel is in sight, whole.
bool lineVisible(const MainWindowHarness &h, int line)
{
    return child<GroupNamesView>(h, "RichEdit1")->isLineVisible(line);
}

// The line at the top of the names panel's visible area.
int topLine(const MainWindowHarness &h)
{
    auto *names = child<GroupNamesView>(h, "RichEdit1");
    return names->lineAt(QPoint(8, GroupNamesView::kMargin + 1));
}

// What a line of the names panel is painted in: red, the text colour, or nothing (not in sight).
enum class Ink { None, Red, Text, Mixed };
Ink inkOf(GroupNamesView *names, int line)
{
    const QRect r = names->lineRect(line);
    if (!r.isValid())
        return Ink::None;
    const QImage image = names->viewport()->grab().toImage();
    const QColor text = names->palette().color(QPalette::Text);
    bool red = false;
    bool plain = false;
    for (int y = r.top(); y <= r.bottom() && y < image.height(); ++y) {
        for (int x = r.left(); x <= r.right() && x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            red = red || (c.red() > 200 && c.green() < 60 && c.blue() < 60);
            plain =
                plain || (std::abs(c.red() - text.red()) < 40 && std::abs(c.green() - text.green()) < 40 &&
                          std::abs(c.blue() - text.blue()) < 40);
        }
    }
    return red && plain ? Ink::Mixed : red ? Ink::Red : plain ? Ink::Text : Ink::None;
}

// The document the print button prints: these lines in order, code lines red, name lines in the text
// colour.
bool printedInOrder(GroupNamesView *names, const QStringList &lines)
{
    const std::unique_ptr<QTextDocument> doc = names->printDocument();
    if (doc->blockCount() != lines.size()) {
        qWarning("%d lines printed, %d expected", doc->blockCount(), int(lines.size()));
        return false;
    }
    for (int b = 0; b < doc->blockCount(); ++b) {
        const QTextBlock block = doc->findBlockByNumber(b);
        const QColor colour = block.begin().fragment().charFormat().foreground().color();
        const QColor wanted = b % 2 == 0 ? QColor(Qt::red) : names->palette().color(QPalette::Text);
        if (block.text() != lines.at(b) || colour != wanted) {
            qWarning("printed line %d: %s", b, qPrintable(block.text()));
            return false;
        }
    }
    return true;
}

void settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// Removes a code from the working list as a deletion would, and puts the current row on `current`.
void dropCode(WorkingList &list, const QString &removed, const QString &current)
{
    auto data = std::make_shared<RowData>(*list.rows().data());
    std::erase_if(data->rows, [&](const QVector<QVariant> &row) { return row.at(0).toString() == removed; });
    data->codeHashes.clear(); // they were the hashes of the rows before
    list.replaceRows(RowSet(data));
    QVERIFY(list.locate(current, false));
}
} // namespace

class TestPanels : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { VORN_VERIFY_ERROR_LOG(); }

    // ------------------------------------------------------------------ options and layout

    void applyOptions_data()
    {
        QTest::addColumn<QString>("options");     // null: no value stored
        QTest::addColumn<QString>("shownPanels"); // hierarchy, names, description, tree shown: 1 or 0
        QTest::addColumn<QString>("flags");       // quick names, undo, report all codes
        QTest::addColumn<int>("treeBuilt");
        QTest::addColumn<int>("treeCleared");
        // clang-format off
        QTest::newRow("absent") << QString() << "1100" << "110" << 0 << 0;
        QTest::newRow("6") << "6" << "1100" << "000" << 0 << 1;
        QTest::newRow("255") << "255" << "1111" << "111" << 1 << 0;
        QTest::newRow("247: bit 3 changes nothing") << "247" << "1111" << "111" << 1 << 0;
        QTest::newRow("16: the note only") << "16" << "0010" << "000" << 0 << 1;
        QTest::newRow("not a number") << "abc" << "1100" << "110" << 0 << 0;
        // clang-format on
    }
    void applyOptions()
    {
        QFETCH(QString, options);
        QFETCH(QString, shownPanels);
        QFETCH(QString, flags);
        QFETCH(int, treeBuilt);
        QFETCH(int, treeCleared);
        Environment env;
        setOptions(env, options);
        MainWindowHarness h(env);
        int built = 0;
        int cleared = 0;
        QVERIFY(startWith(h, [&](TPanels &p) {
            p.buildTree = [&]() { ++built; };
            p.clearTree = [&]() { ++cleared; };
        }));
        const char *widgets[] = {"StringGrid1", "GroupBox2", "StringGrid2", "GBTree"};
        const char *items[] = {"MVI", "MVO", "MVE", "MTreeView"};
        for (int i = 0; i < 4; ++i) {
            const bool shown = shownPanels.at(i) == '1';
            QCOMPARE(child<QWidget>(h, widgets[i])->isVisibleTo(h.form.get()), shown);
            QCOMPARE(h.action(items[i])->isChecked(), shown);
        }
        const Workspace &ws = h.form->workspace();
        QCOMPARE(ws.namesQuickMode, flags.at(0) == '1');
        QCOMPARE(ws.undoEnabled, flags.at(1) == '1');
        QCOMPARE(ws.reportAllCodes, flags.at(2) == '1');
        QCOMPARE(child<GroupNamesView>(h, "RichEdit1")->verticalScrollBarPolicy(),
                 ws.namesQuickMode ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAlwaysOn);
        QCOMPARE(built, treeBuilt);
        QCOMPARE(cleared, treeCleared);
        QCOMPARE(h.action("MVE")->text(), QString("Примечания"));
    }

    void optionsDialog_data()
    {
        QTest::addColumn<QString>("before");      // stored Options, null for none
        QTest::addColumn<QString>("steps");       // controls to click, the last one a button
        QTest::addColumn<QString>("after");       // stored Options afterwards, null for none
        QTest::addColumn<QString>("shownPanels"); // as in applyOptions
        QTest::addColumn<bool>("quick");
        // clang-format off
        QTest::newRow("first run, unchanged") << QString() << "OKBtn" << "39" << "1100" << true;
        QTest::newRow("changed") << QString() << "RBGrSlow CheckBox1 CheckBox4 CheckBox6 CheckBox5 OKBtn" << "84"
                                 << "0110" << false;
        QTest::newRow("cancelled") << "6" << "RBGrQuick CheckBox1 CancelBtn" << "6" << "1100" << false;
        // clang-format on
    }
    void optionsDialog()
    {
        QFETCH(QString, before);
        QFETCH(QString, steps);
        QFETCH(QString, after);
        QFETCH(QString, shownPanels);
        QFETCH(bool, quick);
        Environment env;
        setOptions(env, before);
        MainWindowHarness h(env);
        QVERIFY(h.start());
        QVERIFY(h.key(Qt::Key_Down)); // the user stays on B whatever the names mode
        QString caption, fourth, page;
        bool shownQuick = false;
        QTimer::singleShot(0, [&]() {
            auto *dialog = qobject_cast<TOptions *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            caption = dialog->windowTitle();
            fourth = dialog->findChild<QCheckBox *>("CheckBox4")->text();
            auto *pages = dialog->findChild<QTabWidget *>("PageControl1");
            page = pages->tabText(pages->currentIndex());
            shownQuick = dialog->findChild<QRadioButton *>("RBGrQuick")->isChecked();
            for (const QString &name : steps.split(' ')) {
                QAbstractButton *b = dialog->findChild<QAbstractButton *>(name);
                QVERIFY2(b, qPrintable(name));
                b->click();
            }
            if (dialog->isVisible())
                dialog->reject(); // a failed step must not leave the test waiting
        });
        QVERIFY(h.trigger("MOptions"));
        QCOMPARE(caption, QString("Настройки"));
        QCOMPARE(fourth, QString("Примечания"));
        QCOMPARE(page, QString("Панели"));
        QCOMPARE(shownQuick, before.isNull());
        QCOMPARE(h.form->workspace().config.readOptions(), after.isNull() ? -1 : after.toInt());
        const char *widgets[] = {"StringGrid1", "GroupBox2", "StringGrid2", "GBTree"};
        for (int i = 0; i < 4; ++i)
            QCOMPARE(child<QWidget>(h, widgets[i])->isVisibleTo(h.form.get()), shownPanels.at(i) == '1');
        QCOMPARE(h.form->workspace().namesQuickMode, quick);
        QCOMPARE(h.list().currentCode(), QString("B"));
        // The names panel shows B: the first entry in quick mode, scrolled to it in full mode.
        QVERIFY(lineVisible(h, panels(h).groupNames().lineOf("B")));
        if (quick)
            QCOMPARE(panels(h).groupNames().lineOf("B"), 0);
        QVERIFY(h.ui.shown.isEmpty());
    }

    // After OK the user is still on his code, and every panel and the note window show that code.
    void optionsKeepTheCurrentCode_data()
    {
        QTest::addColumn<QString>("before"); // stored Options, null for none
        QTest::addColumn<QString>("steps");  // controls to click before OK
        QTest::addColumn<bool>("noteWindow");
        QTest::addColumn<bool>("quick");
        // clang-format off
        QTest::newRow("first OK, quick to full") << QString() << "RBGrSlow CheckBox4"           << false << false;
        QTest::newRow("full, description on")    << "6"       << "CheckBox4"                    << false << false;
        QTest::newRow("full, note window open")  << "22"      << ""                             << true  << false;
        QTest::newRow("full to quick, note")     << "22"      << "RBGrQuick"                    << true  << true;
        QTest::newRow("first OK, full, tree on") << QString() << "RBGrSlow CheckBox4 CheckBox7" << false << false;
        QTest::newRow("full, tree on")           << "22"      << "CheckBox7"                    << false << false;
        // clang-format on
    }
    void optionsKeepTheCurrentCode()
    {
        QFETCH(QString, before);
        QFETCH(QString, steps);
        QFETCH(bool, noteWindow);
        QFETCH(bool, quick);
        Environment env(notedRows(45));
        setOptions(env, before);
        MainWindowHarness h(env);
        QVERIFY(h.start());
        h.form->resize(900, 600);
        settle();
        for (int i = 1; i < 30; ++i)
            QVERIFY(h.key(Qt::Key_Down));
        QCOMPARE(h.list().currentCode(), code(30));
        TextView *noteView = h.form->noteTextView();
        if (noteWindow) {
            auto *noteGrid = child<QTableWidget>(h, "StringGrid2");
            QVERIFY(noteGrid->isVisible());
            QTest::mouseClick(noteGrid->viewport(), Qt::LeftButton, {},
                              noteGrid->visualItemRect(noteGrid->item(0, 1)).center());
            QVERIFY(noteView->isVisible());
            QCOMPARE(noteView->text(), QString("Примечание к K30"));
        }
        bool confirmed = false;
        QTimer::singleShot(0, [&]() {
            auto *dialog = qobject_cast<TOptions *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            for (const QString &name : steps.split(' ', Qt::SkipEmptyParts)) {
                QAbstractButton *b = dialog->findChild<QAbstractButton *>(name);
                QVERIFY2(b, qPrintable(name));
                b->click();
            }
            confirmed = true;
            dialog->findChild<QAbstractButton *>("OKBtn")->click();
            if (dialog->isVisible())
                dialog->reject(); // a failed step must not leave the test waiting
        });
        QVERIFY(h.trigger("MOptions"));
        QVERIFY(confirmed);
        settle();
        QCOMPARE(h.form->workspace().namesQuickMode, quick);
        QCOMPARE(h.list().currentCode(), code(30));
        QCOMPARE(h.grid()->currentIndex().row(), 29);
        QVERIFY(hierarchyRows(h).first().startsWith("K30 Имя K30"));
        QVERIFY(child<QWidget>(h, "StringGrid2")->isVisible());
        QCOMPARE(panels(h).noteCell(), QString("Примечание к K30"));
        QCOMPARE(noteView->isVisible(), noteWindow);
        if (noteWindow) {
            QCOMPARE(noteView->windowTitle(), QString("Примечание   K30"));
            QCOMPARE(noteView->text(), QString("Примечание к K30"));
        }
        // The current code's line is the names panel's top line.
        QCOMPARE(topLine(h), panels(h).groupNames().lineOf(code(30)));
        QVERIFY(h.ui.shown.isEmpty());
    }

    void menuTogglesAreNotStored()
    {
        Environment env;
        MainWindowHarness h(env);
        QVERIFY(h.start());
        QVERIFY(h.trigger("MVI"));
        QVERIFY(!child<QWidget>(h, "StringGrid1")->isVisibleTo(h.form.get()));
        QVERIFY(!h.action("MVI")->isChecked());
        QVERIFY(h.trigger("MVE"));
        QVERIFY(child<QWidget>(h, "StringGrid2")->isVisibleTo(h.form.get()));
        QVERIFY(h.close(Interaction::Answer::No));
        MainWindowHarness again(env);
        QVERIFY(again.start());
        QVERIFY(child<QWidget>(again, "StringGrid1")->isVisibleTo(again.form.get()));
        QVERIFY(!child<QWidget>(again, "StringGrid2")->isVisibleTo(again.form.get()));
        QCOMPARE(again.form->workspace().config.readOptions(), -1);
    }

    void treeToggle()
    {
        Environment env;
        MainWindowHarness h(env);
        int built = 0;
        int cleared = 0;
        QVERIFY(startWith(h, [&](TPanels &p) {
            p.buildTree = [&]() { ++built; };
            p.clearTree = [&]() { ++cleared; };
        }));
        auto *tree = child<QTreeWidget>(h, "TreeView1");
        QVERIFY(h.trigger("MTreeView"));
        QCOMPARE(built, 1);
        QVERIFY(child<QWidget>(h, "GBTree")->isVisibleTo(h.form.get()));
        new QTreeWidgetItem(tree, QStringList{"A"});
        QVERIFY(h.trigger("MTreeView"));
        QCOMPARE(cleared, 1);
        QVERIFY(!child<QWidget>(h, "GBTree")->isVisibleTo(h.form.get()));
        QCOMPARE(tree->topLevelItemCount(), 0);
        QVERIFY(child<QWidget>(h, "GroupBox2")->isVisibleTo(h.form.get()));
    }

    // ------------------------------------------------------------------ hierarchy and description

    void panelsFollowTheKeys()
    {
        Environment env;
        MainWindowHarness h(env);
        QVERIFY(h.start());
        const QStringList levelNames{"Группа НТРУ", "Подраздел", "Группа", "Класс", "Подкласс", "Вид"};
        for (int r = 0; r < 6; ++r)
            QCOMPARE(panels(h).hierarchyCell(r, 0), levelNames.at(r));
        QCOMPARE(hierarchyRows(h), (QStringList{"A РАЗДЕЛ А ТРАКТОРЫ", "-", "-", "-", "-", "-"}));
        QVERIFY(!h.action("MGUp")->isEnabled());
        QVERIFY(!h.action("TBPrior")->isEnabled());
        QVERIFY(h.action("MGDown")->isEnabled());

        QVERIFY(h.key(Qt::Key_Down));
        QCOMPARE(hierarchyRows(h).first(), QString("B РАЗДЕЛ Б"));
        QCOMPARE(panels(h).groupNames().codes().value(0), QString("B"));

        QVERIFY(h.key(Qt::Key_Up));
        QVERIFY(h.key(Qt::Key_Return)); // A.01, the middle level
        QCOMPARE(hierarchyRows(h),
                 (QStringList{"A РАЗДЕЛ А ТРАКТОРЫ", "A.01 Класс А.01", "-", "-", "-", "-"}));
        for (const char *name : {"MGUp", "TBPrior", "MGDown", "TBNext"})
            QVERIFY2(h.action(name)->isEnabled(), name);
        QCOMPARE(namesLines(h).mid(0, 4),
                 (QStringList{"  •  A.01", "   Класс А.01", "  •  A.02", "   Класс А.02"}));
        QCOMPARE(h.status(0), QString("Кодов: 2"));

        // The note panel, shown from the menu, follows the current code; a click opens its window.
        QVERIFY(h.trigger("MVE"));
        auto *noteGrid = child<QTableWidget>(h, "StringGrid2");
        auto *hierarchyGrid = child<QTableWidget>(h, "StringGrid1");
        QVERIFY(noteGrid->isVisible());
        QCOMPARE(noteGrid->y(), hierarchyGrid->y() + hierarchyGrid->height());
        QCOMPARE(panels(h).noteCell(), QString("Примечание к A.01"));
        QCOMPARE(noteGrid->item(0, 0)->text(), QString("Примечание"));
        child<QWidget>(h, "RichEdit1")->setFocus();
        QTest::mouseClick(noteGrid->viewport(), Qt::LeftButton, {},
                          noteGrid->visualItemRect(noteGrid->item(0, 1)).center());
        TextView *noteView = h.form->noteTextView();
        QVERIFY(noteView->isVisible());
        QVERIFY(noteView->shown);
        QCOMPARE(noteView->windowTitle(), QString("Примечание   A.01"));
        QCOMPARE(noteView->text(), QString("Примечание к A.01"));
        QCOMPARE(h.form->focusWidget(), h.grid());

        // With the panel hidden, the open window still follows; a code without a note gives an empty text.
        QVERIFY(h.trigger("MVE"));
        QVERIFY(!noteGrid->isVisible());
        QVERIFY(h.key(Qt::Key_Down));
        QCOMPARE(noteView->windowTitle(), QString("Примечание   A.02"));
        QCOMPARE(noteView->text(), QString());
        QCOMPARE(hierarchyRows(h).at(1), QString("A.02 Класс А.02"));

        QVERIFY(h.key(Qt::Key_Up));
        QVERIFY(h.key(Qt::Key_Return)); // A.01.1 at the last level
        QCOMPARE(hierarchyRows(h), (QStringList{"A РАЗДЕЛ А ТРАКТОРЫ", "A.01 Класс А.01",
                                                "A.01.1 Группа А.01.1", "-", "-", "-"}));
        QVERIFY(!h.action("MGDown")->isEnabled());
        QVERIFY(!h.action("TBNext")->isEnabled());
        QVERIFY(h.action("MGUp")->isEnabled());
        QCOMPARE(noteView->windowTitle(), QString("Примечание   A.01.1"));

        // A path that cannot be read shows the new code alone, never the path of the code before it.
        h.expectLog("Отказ базы данных (проверка)");
        h.form->workspace().classifierDb.setFailureInjection(0);
        QVERIFY(h.key(Qt::Key_Down));
        h.form->workspace().classifierDb.setFailureInjection(-1);
        QCOMPARE(hierarchyRows(h), (QStringList{"-", "-", "A.01.2 Группа А.01.2", "-", "-", "-"}));
        QVERIFY(h.key(Qt::Key_Up));
        QCOMPARE(hierarchyRows(h), (QStringList{"A РАЗДЕЛ А ТРАКТОРЫ", "A.01 Класс А.01",
                                                "A.01.1 Группа А.01.1", "-", "-", "-"}));
    }

    void hierarchyTextWindow()
    {
        Environment env;
        MainWindowHarness h(env);
        QVERIFY(h.start());
        QVERIFY(h.key(Qt::Key_Return));
        QVERIFY(h.key(Qt::Key_Return)); // A.01.1
        auto *grid = child<QTableWidget>(h, "StringGrid1");
        TextView *view = h.form->hierarchyTextView();
        // A click on a level name or a code opens nothing.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                          grid->visualItemRect(grid->item(2, 0)).center());
        QVERIFY(!view->isVisible());
        child<QWidget>(h, "RichEdit1")->setFocus();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                          grid->visualItemRect(grid->item(0, 2)).center());
        QVERIFY(view->isVisible());
        QCOMPARE(view->windowTitle(), QString("Группа НТРУ  A"));
        QCOMPARE(view->text(), QString("РАЗДЕЛ А ТРАКТОРЫ"));
        QCOMPARE(panels(h).viewedHierarchyRow(), 0);
        QCOMPARE(h.form->focusWidget(), h.grid());
        // A move shows the new code's own row in the open window.
        QVERIFY(h.key(Qt::Key_Down));
        QCOMPARE(view->windowTitle(), QString("Группа  A.01.2"));
        QCOMPARE(view->text(), QString("Группа А.01.2"));
        QVERIFY(h.key(Qt::Key_Backspace));
        QCOMPARE(view->windowTitle(), QString("Подраздел  A.01"));
        view->close();
        QVERIFY(!view->shown);
        QVERIFY(h.key(Qt::Key_Down));
        QVERIFY(!view->isVisible());
    }

    void pathsThatSkipLevels()
    {
        QStringList rows = smallClassifierRows();
        rows << "D|Раздел Д||1|"
             << "D.1.1|Через уровень|D|3|"
             << "E.1|Без родителя|NOSUCH|2|"
             << "F|Нулевой уровень||0|";
        Environment env(rows);
        MainWindowHarness h(env);
        QVERIFY(h.start());
        // A list of exactly these rows, as a command that changes the list makes it.
        QVERIFY(h.form->workspace().rebuildWorkingList({}, CodeSet{"D.1.1", "E.1", "F"}));
        h.form->workspace().listReplaced();
        QCOMPARE(h.codes(), (QStringList{"D.1.1", "E.1", "F"}));
        QCOMPARE(hierarchyRows(h), (QStringList{"D Раздел Д", "-", "D.1.1 Через уровень", "-", "-", "-"}));
        QVERIFY(h.key(Qt::Key_Down));
        QCOMPARE(hierarchyRows(h), (QStringList{"-", "E.1 Без родителя", "-", "-", "-", "-"}));
        QVERIFY(h.key(Qt::Key_Down));
        QCOMPARE(hierarchyRows(h), (QStringList{"-", "-", "-", "-", "-", "-"}));
        QVERIFY(h.action("MGDown")->isEnabled());
        QVERIFY(h.action("MGUp")->isEnabled());
        QVERIFY(h.ui.shown.isEmpty());
    }

    void unitOfMeasure_data()
    {
        QTest::addColumn<bool>("unitTable");
        // clang-format off
        QTest::newRow("with the unit table") << true;
        QTest::newRow("without the unit table") << false;
        // clang-format on
    }
    void unitOfMeasure()
    {
        QFETCH(bool, unitTable);
        const QStringList rows{"01|Раздел||1|", "0101|Группа|01|2|", "0101 2|Подгруппа|0101|3|",
                               "0101 21|Лошади|0101 2|4|", "0101 29|Прочие|0101 2|4|"};
        Environment env(rows, "TNVD");
        createClassifier(env.classifierFile(), "TNVD", rows,
                         unitTable ? QStringList{"0101 21|шт"} : QStringList{});
        MainWindowHarness h(env);
        QVERIFY(h.start());
        h.expectLog("no such table: TNVD_UNIT");
        for (int i = 0; i < 3; ++i)
            QVERIFY(h.key(Qt::Key_Return));
        QCOMPARE(h.list().currentCode(), QString("0101 21"));
        QCOMPARE(h.status(2), unitTable ? QString("Доп. ед. изм.: шт") : QString());
        QVERIFY(h.key(Qt::Key_Down));
        QCOMPARE(h.status(2), QString());
        QVERIFY(h.key(Qt::Key_Up));
        QCOMPARE(h.status(2), unitTable ? QString("Доп. ед. изм.: шт") : QString());
        QVERIFY(h.key(Qt::Key_Backspace));
        QCOMPARE(h.list().currentCode(), QString("0101 2"));
        QCOMPARE(h.status(2), QString());
        QVERIFY(h.ui.shown.isEmpty());
        QCOMPARE(readFile(env.errorLog()).count("TNVD_UNIT"), unitTable ? 0 : 1);
    }

    // The supplementary unit is told at every level where a ten-digit code stands (4 to 7), not at level
    // 4 only.
    void unitOfACustomsCode_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("unit"); // the status text; empty: none
        // clang-format off
        QTest::newRow("level 4, a unit") << "0101210000" << "Доп. ед. изм.: шт";
        QTest::newRow("level 4, none") << "010129" << "";
        QTest::newRow("level 5, a unit") << "0101291000" << "Доп. ед. изм.: кг";
        QTest::newRow("level 7, a unit") << "4301807071" << "Доп. ед. изм.: пар";
        QTest::newRow("level 6, none") << "430180707" << "";
        QTest::newRow("level 3") << "0101" << "";
        // clang-format on
    }
    void unitOfACustomsCode()
    {
        QFETCH(QString, code);
        QFETCH(QString, unit);
        const QStringList rows{
            "I|ЖИВЫЕ ЖИВОТНЫЕ; ПРОДУКТЫ ЖИВОТНОГО ПРОИСХОЖДЕНИЯ||1|",
            "01|ЖИВЫЕ ЖИВОТНЫЕ|I|2|",
            "0101|Лошади, ослы, мулы и лошаки живые:|01|3|",
            "0101210000|– – чистопородные племенные животные|0101|4|",
            "010129|– – прочие:|0101|4|",
            "0101291000|– – – убойные|010129|5|",
            "VIII|НЕОБРАБОТАННЫЕ ШКУРЫ, ВЫДЕЛАННАЯ КОЖА||1|",
            "43|НАТУРАЛЬНЫЙ И ИСКУССТВЕННЫЙ МЕХ|VIII|2|",
            "4301|Сырье пушно-меховое|43|3|",
            "430180|– шкурки прочие, целые|4301|4|",
            "43018070|– – прочие:|430180|5|",
            "430180707|– – – – прочие:|43018070|6|",
            "4301807071|– – – – – каланов|430180707|7|",
        };
        Environment env(rows, "TNVD");
        createClassifier(env.classifierFile(), "TNVD", rows,
                         {"0101210000|шт", "0101291000|кг", "4301807071|пар"});
        MainWindowHarness h(env);
        QVERIFY(h.start());
        h.ui.texts.enqueue(code);
        QVERIFY(h.trigger("MFind"));
        QCOMPARE(h.ui.take(), QStringList{"input: Код:"});
        QCOMPARE(h.list().currentCode(), code);
        QCOMPARE(h.status(2), unit);
        // Moving on to a section clears it.
        QVERIFY(h.key(Qt::Key_End, Qt::ControlModifier));
        QCOMPARE(h.list().currentCode(), QString("VIII"));
        QCOMPARE(h.status(2), QString());
    }

    // ------------------------------------------------------------------ names panel

    void quickNamesPanel()
    {
        Environment env(flatRows(45));
        MainWindowHarness h(env);
        QVERIFY(h.start());
        h.form->resize(1000, 800);
        auto *names = child<GroupNamesView>(h, "RichEdit1");
        QCOMPARE(QFontInfo(names->font()).pixelSize(), 12);
        names->setFixedHeight(221 + 2 * names->frameWidth());
        settle();
        QCOMPARE(names->viewport()->height(), 221);
        QCOMPARE(panels(h).namesPerPanel(), 9);
        QCOMPARE(namesLines(h), entriesOf(1, 9)); // refilled for the new height

        QVERIFY(h.key(Qt::Key_End, Qt::ControlModifier));
        QCOMPARE(namesLines(h), entriesOf(45, 45));
        for (int i = 0; i < 5; ++i)
            QVERIFY(h.key(Qt::Key_Up));
        QCOMPARE(h.list().currentRow(), 39);
        QCOMPARE(namesLines(h), entriesOf(40, 45));
        QCOMPARE(h.status(0), QString("Кодов: 45"));

        // Code lines red, name lines in the text colour, on screen and in print.
        for (int line = 0; line < 12; ++line)
            QCOMPARE(inkOf(names, line), line % 2 == 0 ? Ink::Red : Ink::Text);
        QVERIFY(printedInOrder(names, entriesOf(40, 45)));

        // A move reads only the rows it shows.
        const int counted = h.form->workspace().classifierDb.statementCount();
        QVERIFY(h.key(Qt::Key_Home, Qt::ControlModifier));
        QCOMPARE(namesLines(h), entriesOf(1, 9));
        QCOMPARE(h.form->workspace().classifierDb.statementCount(), counted);

        // A taller panel shows more codes.
        names->setFixedHeight(341 + 2 * names->frameWidth()); // 28.4 lines
        settle();
        QCOMPARE(namesLines(h), entriesOf(1, 14));
    }

    void fullNamesPanel()
    {
        Environment env(flatRows(45));
        setOptions(env, "6");
        MainWindowHarness h(env);
        QVERIFY(h.start());
        QVERIFY(!h.form->workspace().namesQuickMode);
        QCOMPARE(namesLines(h), entriesOf(1, 45));
        QCOMPARE(h.status(0), QString("Кодов: 45"));
        QCOMPARE(child<QProgressBar>(h, "ProgressBar1")->value(), 0);

        for (int i = 0; i < 3; ++i)
            QVERIFY(h.key(Qt::Key_Down));
        QCOMPARE(h.list().currentCode(), code(4));
        QCOMPARE(topLine(h), 6);
        QCOMPARE(namesLines(h).size(), 90); // a move does not refill

        // At the end of the list the panel scrolls as far as its text allows.
        QVERIFY(h.key(Qt::Key_End, Qt::ControlModifier));
        auto *names = child<GroupNamesView>(h, "RichEdit1");
        QCOMPARE(names->verticalScrollBar()->value(), names->verticalScrollBar()->maximum());
        QVERIFY(topLine(h) < 88);
        QVERIFY(lineVisible(h, 88));

        // A refill leaves the list on its first row.
        panels(h).showGroupNames();
        QCOMPARE(h.list().currentRow(), 0);
        QCOMPARE(namesLines(h).size(), 90);
        QCOMPARE(child<QProgressBar>(h, "ProgressBar1")->value(), 0);

        // Moving on from the first row scrolls again.
        QVERIFY(h.key(Qt::Key_Down));
        QCOMPARE(topLine(h), 2);
    }

    // Full mode on long names: a name wraps at the panel's edge with the next code right below it, the
    // current code's line comes to the top, and the clipboard button, Ctrl+A Ctrl+C and the printed
    // document give the whole text in order, not only what is laid out on screen.
    void fullPanelWrapsScrollsAndCopies()
    {
        Environment env(notedRows(45));
        setOptions(env, "6");
        MainWindowHarness h(env);
        QVERIFY(h.start());
        h.form->resize(900, 600);
        settle();
        auto *names = child<GroupNamesView>(h, "RichEdit1");
        QStringList whole;
        for (int i = 1; i <= 45; ++i)
            whole << "  •  " + code(i) << "   " + h.list().nameAt(i - 1);
        QCOMPARE(namesLines(h), whole);

        // K03's name, three times the phrase, wraps; the wrapped lines keep the text colour.
        const QRect codeRect = names->lineRect(4);
        const QRect nameRect = names->lineRect(5);
        QVERIFY(nameRect.height() >= 2 * codeRect.height());
        QCOMPARE(names->lineRect(6).top(), nameRect.bottom() + 1);
        QVERIFY(nameRect.right() < names->viewport()->width());
        QCOMPARE(inkOf(names, 4), Ink::Red);
        QCOMPARE(inkOf(names, 5), Ink::Text);

        // Moves bring the current code's line to the top, as far as the text allows.
        for (int i = 0; i < 6; ++i)
            QVERIFY(h.key(Qt::Key_Down));
        QCOMPARE(topLine(h), panels(h).groupNames().lineOf(code(7)));
        QVERIFY(h.key(Qt::Key_End, Qt::ControlModifier));
        QVERIFY(lineVisible(h, 89));
        QVERIFY(!lineVisible(h, 0));
        QVERIFY(h.key(Qt::Key_Home, Qt::ControlModifier));
        QCOMPARE(topLine(h), 0);

        QClipboard *clipboard = QGuiApplication::clipboard();
        clipboard->setText("earlier text");
        QVERIFY(h.trigger("TBClip"));
        QCOMPARE(clipboard->text(), whole.join('\n'));
        QVERIFY(printedInOrder(names, whole));

        // Selected with the mouse: from the start of K02's code line to the end of its name.
        clipboard->setText("earlier text");
        QWidget *viewport = names->viewport();
        QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(1, names->lineRect(2).center().y()));
        QCOMPARE(QApplication::focusWidget(), names);
        QTest::mouseClick(viewport, Qt::LeftButton, Qt::ShiftModifier, names->lineRect(3).bottomRight());
        QVERIFY(h.key(Qt::Key_C, Qt::ControlModifier));
        QCOMPARE(clipboard->text(), whole.mid(2, 2).join('\n'));
        QVERIFY(h.key(Qt::Key_A, Qt::ControlModifier));
        QVERIFY(h.key(Qt::Key_C, Qt::ControlModifier));
        QCOMPARE(clipboard->text(), whole.join('\n'));
        // The page keys scroll the panel; the list stays where it was.
        QVERIFY(h.key(Qt::Key_PageDown));
        QVERIFY(topLine(h) > 0);
        QCOMPARE(h.list().currentCode(), code(1));
    }

    void removeGroupNames_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("removed");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QStringList>("lines");
        QStringList middle = entriesOf(1, 2) + entriesOf(4, 5);
        // clang-format off
        QTest::newRow("full, middle code") << "6" << code(3) << code(4) << middle;
        QTest::newRow("full, last code") << "6" << code(5) << code(4) << entriesOf(1, 4);
        QTest::newRow("quick, middle code") << "7" << code(3) << code(4) << entriesOf(4, 5);
        // clang-format on
    }
    void removeGroupNames()
    {
        QFETCH(QString, mode);
        QFETCH(QString, removed);
        QFETCH(QString, current);
        QFETCH(QStringList, lines);
        Environment env(flatRows(5));
        setOptions(env, mode);
        MainWindowHarness h(env);
        QVERIFY(h.start());
        QVERIFY(h.list().locate(removed, false));
        h.form->refreshForCurrentRow();
        dropCode(h.list(), removed, current);
        panels(h).removeGroupNames(removed);
        QCOMPARE(namesLines(h), lines);
        QCOMPARE(h.status(0), QString("Кодов: 4"));
        QCOMPARE(h.list().currentCode(), current);
        // The new current code's line is in sight (at the top, where the text allows).
        QVERIFY(lineVisible(h, panels(h).groupNames().lineOf(current)));
    }

    // ------------------------------------------------------------------ font and layout

    void fontApplies()
    {
        Environment env(flatRows(45));
        MainWindowHarness h(env);
        QVERIFY(h.start());
        h.form->resize(1000, 800);
        auto *names = child<GroupNamesView>(h, "RichEdit1");
        names->setFixedHeight(221 + 2 * names->frameWidth());
        settle();
        QCOMPARE(panels(h).groupNames().count(), 9);

        // Cancelled: nothing changes.
        QFont offered;
        panels(h).fontChooser = [&](const QFont &current) -> std::optional<QFont> {
            offered = current;
            return std::nullopt;
        };
        const QFont before = h.grid()->font();
        QVERIFY(h.trigger("MFont"));
        QCOMPARE(offered, before);
        QCOMPARE(h.grid()->font(), before);

        QFont big = before;
        big.setPixelSize(26);
        panels(h).fontChooser = [&](const QFont &) -> std::optional<QFont> { return big; };
        QVERIFY(h.trigger("MFont"));
        for (QWidget *w : QList<QWidget *>{
                 h.grid(), child<QWidget>(h, "StringGrid1"), child<QWidget>(h, "StringGrid2"), names,
                 h.form->hierarchyTextView(), h.form->noteTextView(), child<QWidget>(h, "TContextFinding")})
            QCOMPARE(w->font().pixelSize(), 26);
        QCOMPARE(panels(h).namesPerPanel(), 4); // 221 / 26 = 8.5 lines -> 8
        QCOMPARE(panels(h).groupNames().count(), 4);
        // The hierarchy rows grow with the font and all six stay whole.
        auto *grid = child<QTableWidget>(h, "StringGrid1");
        QVERIFY(grid->rowHeight(0) >= QFontMetrics(big).height());
        QVERIFY(grid->rowViewportPosition(5) + grid->rowHeight(5) <= grid->viewport()->height());
        // The dialog offers the last choice next time.
        panels(h).fontChooser = [&](const QFont &current) -> std::optional<QFont> {
            offered = current;
            return std::nullopt;
        };
        QVERIFY(h.trigger("MFont"));
        QCOMPARE(offered.pixelSize(), 26);
    }

    // The user sizes the hierarchy panel's rows and columns, and the note panel's columns, by dragging the
    // lines between the cells; moves, level changes, the "Вид" toggles, the options and the same font
    // again leave his sizes as they are, and a larger font only widens what it needs to.
    void userSizesThePanels_data()
    {
        QTest::addColumn<QString>("gridName");
        QTest::addColumn<Qt::Orientation>("line");
        QTest::addColumn<int>("section");
        QTest::addColumn<int>("moved");
        // clang-format off
        QTest::newRow("level names wider")  << "StringGrid1" << Qt::Horizontal << 0 << 40;
        QTest::newRow("codes narrower")     << "StringGrid1" << Qt::Horizontal << 1 << -20;
        QTest::newRow("a row taller")       << "StringGrid1" << Qt::Vertical   << 2 << 12;
        QTest::newRow("a row lower")        << "StringGrid1" << Qt::Vertical   << 0 << -8;
        QTest::newRow("note caption wider") << "StringGrid2" << Qt::Horizontal << 0 << 30;
        // clang-format on
    }
    void userSizesThePanels()
    {
        QFETCH(QString, gridName);
        QFETCH(Qt::Orientation, line);
        QFETCH(int, section);
        QFETCH(int, moved);
        Environment env;
        setOptions(env, "255");
        MainWindowHarness h(env);
        QVERIFY(h.start());
        h.form->resize(1000, 800);
        settle();
        auto *grid = child<QTableWidget>(h, qPrintable(gridName));
        const bool columns = line == Qt::Horizontal;
        const auto size = [&]() { return columns ? grid->columnWidth(section) : grid->rowHeight(section); };
        const int before = size();
        const int otherBefore = columns ? grid->rowHeight(0) : grid->columnWidth(0);
        // Press on the line, drag, release, as the user does with the mouse.
        const QPoint from = columns ? QPoint(grid->columnViewportPosition(section) + before,
                                             grid->rowViewportPosition(0) + grid->rowHeight(0) / 2)
                                    : QPoint(grid->columnViewportPosition(2) + 20,
                                             grid->rowViewportPosition(section) + before);
        const QPoint to = from + (columns ? QPoint(moved, 0) : QPoint(0, moved));
        QWidget *viewport = grid->viewport();
        QTest::mouseMove(viewport, from);
        // On a real display the pointer moves by the window system, a moment later.
        QTRY_COMPARE(viewport->cursor().shape(), columns ? Qt::SplitHCursor : Qt::SplitVCursor);
        QTest::mousePress(viewport, Qt::LeftButton, {}, from);
        QTest::mouseMove(viewport, from + (to - from) / 2);
        QTest::mouseMove(viewport, to);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, to);
        QCOMPARE(size(), before + moved);
        QCOMPARE(columns ? grid->rowHeight(0) : grid->columnWidth(0), otherBefore);
        // Sizing opens no text window.
        QVERIFY(!h.form->hierarchyTextView()->isVisible());
        QVERIFY(!h.form->noteTextView()->isVisible());
        const auto allRowsWhole = [&]() {
            const int last = grid->rowCount() > 1 ? 5 : 0;
            return grid->rowViewportPosition(last) + grid->rowHeight(last) == grid->viewport()->height();
        };
        QVERIFY(allRowsWhole());

        QVERIFY(h.key(Qt::Key_Down));
        QVERIFY(h.key(Qt::Key_Return));
        QCOMPARE(size(), before + moved);
        for (const char *toggle : {"MVI", "MVI", "MVE", "MVE"})
            QVERIFY(h.trigger(toggle));
        QCOMPARE(size(), before + moved);
        panels(h).storeOptions(panels(h).currentOptions().toBits());
        QCOMPARE(size(), before + moved);
        const QFont font = h.grid()->font();
        panels(h).fontChooser = [&](const QFont &current) -> std::optional<QFont> { return current; };
        QVERIFY(h.trigger("MFont"));
        QCOMPARE(size(), before + moved);
        QVERIFY(allRowsWhole());
        QFont big = font;
        big.setPixelSize(QFontInfo(font).pixelSize() + 6);
        panels(h).fontChooser = [&](const QFont &) -> std::optional<QFont> { return big; };
        QVERIFY(h.trigger("MFont"));
        QVERIFY(size() >= before + moved);
        QVERIFY(allRowsWhole());
    }

    void layoutLeavesNothingCut_data()
    {
        QTest::addColumn<QSize>("size");
        // clang-format off
        QTest::newRow("restored") << QSize(640, 480);
        QTest::newRow("large") << QSize(1280, 900);
        // clang-format on
    }
    void layoutLeavesNothingCut()
    {
        QFETCH(QSize, size);
        Environment env;
        setOptions(env, "255");
        MainWindowHarness h(env);
        QVERIFY(h.start());
        h.form->resize(size);
        settle();
        auto *hierarchy = child<QTableWidget>(h, "StringGrid1");
        auto *note = child<QTableWidget>(h, "StringGrid2");
        QCOMPARE(hierarchy->rowViewportPosition(5) + hierarchy->rowHeight(5),
                 hierarchy->viewport()->height());
        QVERIFY(hierarchy->isRowHidden(6) && hierarchy->isRowHidden(8));
        QCOMPARE(note->rowHeight(0), note->viewport()->height());
        // The fixed columns keep at least their design widths and show the level names whole.
        QVERIFY(hierarchy->columnWidth(0) >= 74);
        QVERIFY(hierarchy->columnWidth(1) >= 74);
        QVERIFY(note->columnWidth(0) >= 148);
        for (int r = 0; r < 6; ++r)
            QVERIFY(hierarchy->fontMetrics().horizontalAdvance(panels(h).hierarchyCell(r, 0)) + 4 <=
                    hierarchy->columnWidth(0));
        // The name column reaches the right edge.
        QCOMPARE(hierarchy->columnViewportPosition(2) + hierarchy->columnWidth(2),
                 hierarchy->viewport()->width());
        // Panels one below the other, without overlap.
        auto *namesBox = child<QWidget>(h, "GroupBox2");
        auto *tree = child<QWidget>(h, "GBTree");
        const auto rectIn = [&](QWidget *w) { return QRect(w->mapTo(h.form.get(), QPoint()), w->size()); };
        QVERIFY(!rectIn(hierarchy).intersects(rectIn(note)));
        QVERIFY(!rectIn(note).intersects(rectIn(namesBox)));
        QVERIFY(!rectIn(tree).intersects(rectIn(namesBox)));
        QVERIFY(namesBox->height() > 50);
        // Every toolbar button has its own icon.
        QSet<qint64> icons;
        for (QAction *a : child<QToolBar>(h, "ToolBar1")->actions()) {
            if (a->isSeparator())
                continue;
            QVERIFY2(!a->icon().pixmap(16).isNull(), qPrintable(a->objectName()));
            const QImage image = a->icon().pixmap(16).toImage();
            const size_t hash =
                qHash(QByteArray(reinterpret_cast<const char *>(image.constBits()), image.sizeInBytes()));
            QVERIFY2(!icons.contains(hash), qPrintable(a->objectName() + " has the icon of another button"));
            icons.insert(hash);
        }
        QCOMPARE(icons.size(), 20);
        // A look at the window: set VORN_SCREENSHOT to a folder.
        const QByteArray folder = qgetenv("VORN_SCREENSHOT");
        if (!folder.isEmpty())
            QVERIFY(h.form->grab().save(
                QString::fromLocal8Bit(folder) +
                QStringLiteral("/panels-%1x%2.png").arg(size.width()).arg(size.height())));
    }
};

VORN_GUI_TEST_MAIN(TestPanels)
#include "tst_panels.moc"
