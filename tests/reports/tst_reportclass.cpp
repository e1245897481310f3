/*
 * Drives the report dialog TReportClass through its named child widgets, clicking buttons and list
 * items as a user would, and checks the lists and the ReportSettings handed to its generate
 * callback. Before each test, init makes a new dialog, replaces generate with a recorder that
 * accepts, activates it with the default level names and waits until it is exposed; cleanup
 * destroys it. The chosen columns live in three parallel lists, ReportParameters, ColumnsName and
 * ColumnsWidth, which the helpers read together and require to have one length and one current
 * row.
 */
#include "data/configuration.h"
#include "guitestmain.h"
#include "reports/ui/reportclass.h"

#include <QAction>
#include <QButtonGroup>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

using namespace vorn;

namespace {
QStringList items(const QListWidget *list)
{
    QStringList result;
    for (int i = 0; i < list->count(); ++i)
        result << list->item(i)->text();
    return result;
}
} // namespace

// The report dialog driven by clicks, as a user drives it.
class TestReportClass : public QObject
{
    Q_OBJECT

    std::unique_ptr<TReportClass> dlg;
    // Settings passed to generate, in call order; emptied in init.
    QList<ReportSettings> generated;

    // Looks a child up by object name and stops the whole run with qFatal when it is missing,
    // since every later step would dereference it.
    template <typename T> T *child(const char *name) const
    {
        T *w = dlg->findChild<T *>(QString::fromLatin1(name));
        if (!w)
            qFatal("no %s", name);
        return w;
    }
    QListWidget *list(const char *name) const { return child<QListWidget>(name); }
    QPushButton *button(const char *name) const { return child<QPushButton>(name); }
    void click(const char *name) { QTest::mouseClick(button(name), Qt::LeftButton); }
    void clickItem(const char *listName, int row)
    {
        QListWidget *l = list(listName);
        // Clicks the centre of the item's rectangle on the viewport, so selection goes through the
        // list's own mouse handling.
        QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, l->visualItemRect(l->item(row)).center());
    }
    void clickItem(const char *listName, const QString &text)
    {
        // Fails with the missing text printed when no item carries it.
        const int row = items(list(listName)).indexOf(text);
        QVERIFY2(row >= 0, qPrintable(text));
        clickItem(listName, row);
    }
    // The columns as three parallel lists, "parameter|title|width".
    QStringList columns() const
    {
        QStringList result;
        const QStringList p = items(list("ReportParameters")), n = items(list("ColumnsName")),
                          w = items(list("ColumnsWidth"));
        // A length mismatch gives a single sentinel entry, so any comparison fails with a readable
        // value.
        if (p.size() != n.size() || p.size() != w.size())
            return {"lists differ in length"};
        for (int i = 0; i < p.size(); ++i)
            result << p.at(i) + "|" + n.at(i) + "|" + w.at(i);
        return result;
    }
    // The same position selected in all three lists.
    int selectedColumn() const
    {
        const int r = list("ReportParameters")->currentRow();
        // -2 marks lists whose current rows disagree, while -1 can still mean no selection in all
        // three.
        if (list("ColumnsName")->currentRow() != r || list("ColumnsWidth")->currentRow() != r)
            return -2;
        return r;
    }

private slots:
    void init()
    {
        dlg = std::make_unique<TReportClass>();
        generated.clear();
        // An accepting generate stands for a built report; settingsFollowTheControls swaps in one
        // that refuses.
        dlg->generate = [this](const ReportSettings &s) {
            generated << s;
            return true;
        };
        // Activating with false leaves the level list and codes group enabled, as
        // reportOfAllCodesLocksLevelsAndCodes checks.
        dlg->formActivate(false, defaultLevelNames());
        dlg->show();
        QVERIFY(QTest::qWaitForWindowExposed(dlg.get()));
    }
    void cleanup() { dlg.reset(); }

    void openingOffersThreeParameters()
    {
        QCOMPARE(dlg->windowTitle(), QString("Формирование отчета"));
        QCOMPARE(items(list("Parameters")), (QStringList{"Код", "Наименование группировки", "Примечание"}));
        QCOMPARE(list("Parameters")->currentRow(), 0);
        QCOMPARE(items(list("Levels")), (QStringList{"Группа НТРУ", "Подраздел", "Группа", "Класс",
                                                     "Подкласс", "Вид", "Примечание"}));
        // The six default levels and the note item are all checked at opening.
        for (int i = 0; i < 7; ++i)
            QCOMPARE(list("Levels")->item(i)->checkState(), Qt::Checked);
        QVERIFY(!button("FormButton")->isEnabled());
        QVERIFY(!button("BLeft")->isEnabled());
        QVERIFY(button("BRight")->isEnabled());
        QVERIFY(child<QRadioButton>("RGCodes0")->isChecked());
        QCOMPARE(child<QRadioButton>("RGCodes0")->text(), QString("   Все"));
        QVERIFY(child<QRadioButton>("RGFormat1")->isChecked());
        QVERIFY(child<QRadioButton>("RGOrientation0")->isChecked());
        QVERIFY(child<QRadioButton>("RGType1")->isChecked());
        QVERIFY(child<QGroupBox>("RGType")->isHidden());
        QCOMPARE(child<QSpinBox>("RxSpinEdit1")->value(), 5);
        QCOMPARE(child<QSpinBox>("RxSpinEdit1")->minimum(), 4);
        QCOMPARE(child<QSpinBox>("RxSpinEdit1")->maximum(), 200);
    }

    // Each parameter brings its own width, 20 for the code, 30 for the name and 90 for the note;
    // the first column is then selected, and its title and width fill the editors.
    void chooseAllTakesEveryParameterWithItsWidth()
    {
        click("BRightAll");
        QCOMPARE(columns(), (QStringList{"Код|Код|20", "Наименование группировки|Наименование группировки|30",
                                         "Примечание|Примечание|90"}));
        QVERIFY(items(list("Parameters")).isEmpty());
        QVERIFY(!button("BRight")->isEnabled());
        QVERIFY(!button("BRightAll")->isEnabled());
        QVERIFY(button("FormButton")->isEnabled());
        QCOMPARE(selectedColumn(), 0);
        QCOMPARE(child<QLineEdit>("frComboEdit1")->text(), QString("Код"));
        QCOMPARE(child<QSpinBox>("RxSpinEdit1")->value(), 20);
    }

    void chooseOneAtATime()
    {
        clickItem("Parameters", "Примечание");
        click("BRight");
        QCOMPARE(columns(), QStringList{"Примечание|Примечание|90"});
        QCOMPARE(items(list("Parameters")), (QStringList{"Код", "Наименование группировки"}));
        QVERIFY(button("FormButton")->isEnabled());
        click("BRight"); // the first offered one is selected again
        click("BRight");
        QCOMPARE(columns(), (QStringList{"Примечание|Примечание|90", "Код|Код|20",
                                         "Наименование группировки|Наименование группировки|30"}));
        QVERIFY(!button("BRight")->isEnabled());
        QVERIFY(!button("BRightAll")->isEnabled());
    }

    void uncheckingTheNoteStartsTheColumnsAfresh()
    {
        click("BRightAll");
        QListWidget *levels = list("Levels");
        // Item 6 is the note, the last of seven; unchecking it removes the note from the offer and
        // empties the chosen columns.
        levels->item(6)->setCheckState(Qt::Unchecked);
        QCOMPARE(items(list("Parameters")), (QStringList{"Код", "Наименование группировки"}));
        QVERIFY(columns().isEmpty());
        QVERIFY(!button("FormButton")->isEnabled());
        QVERIFY(button("BRight")->isEnabled());
        // A level item other than the note changes nothing else.
        click("BRight");
        // Unchecking another level keeps the chosen code column.
        levels->item(2)->setCheckState(Qt::Unchecked);
        QCOMPARE(columns(), QStringList{"Код|Код|20"});
        // Checking the note again offers it once more, and again clears the columns.
        levels->item(6)->setCheckState(Qt::Checked);
        QCOMPARE(items(list("Parameters")), (QStringList{"Код", "Наименование группировки", "Примечание"}));
        QVERIFY(columns().isEmpty());
    }

    void givingBackPutsTheParameterLast()
    {
        click("BRightAll");
        clickItem("ReportParameters", "Код");
        // A returned parameter goes to the end of the offered list, not back to its old place.
        click("BLeft");
        QCOMPARE(items(list("Parameters")), QStringList{"Код"});
        QCOMPARE(columns(), (QStringList{"Наименование группировки|Наименование группировки|30",
                                         "Примечание|Примечание|90"}));
        QVERIFY(button("BRight")->isEnabled());
        clickItem("ReportParameters", 1);
        click("BLeft");
        QCOMPARE(items(list("Parameters")), (QStringList{"Код", "Примечание"}));
        click("BLeft");
        QCOMPARE(items(list("Parameters")), (QStringList{"Код", "Примечание", "Наименование группировки"}));
        QVERIFY(columns().isEmpty());
        QVERIFY(!button("FormButton")->isEnabled());
        QVERIFY(!button("BLeft")->isEnabled());
        // With no column left, the editors fall back to width 5 and an empty title.
        QCOMPARE(child<QSpinBox>("RxSpinEdit1")->value(), 5);
        QVERIFY(child<QLineEdit>("frComboEdit1")->text().isEmpty());
    }

    void movesWrapAround_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QStringList>("order");
        QTest::addColumn<int>("selected");
        // clang-format off
        QTest::newRow("first up goes last") << 0 << "BUp" << QStringList{"Н", "П", "К"} << 0;
        QTest::newRow("middle up") << 1 << "BUp" << QStringList{"Н", "К", "П"} << 0;
        QTest::newRow("last up") << 2 << "BUp" << QStringList{"К", "П", "Н"} << 1;
        QTest::newRow("last down goes first") << 2 << "BDown" << QStringList{"П", "К", "Н"} << 2;
        QTest::newRow("first down") << 0 << "BDown" << QStringList{"Н", "К", "П"} << 1;
        // clang-format on
    }
    void movesWrapAround()
    {
        QFETCH(int, row);
        QFETCH(QString, button);
        QFETCH(QStringList, order);
        QFETCH(int, selected);
        click("BRightAll");
        clickItem("ReportParameters", row);
        // this-> is needed because the fetched QString named button hides the helper.
        QTest::mouseClick(this->button(qPrintable(button)), Qt::LeftButton);
        QStringList got;
        for (const QString &c : columns())
            got << c.left(1);
        QCOMPARE(got, order);
        // Titles and widths travel with their parameter.
        for (const QString &c : columns()) {
            const QStringList f = c.split('|');
            QCOMPARE(f.at(1), f.at(0));
            // Width follows the parameter, 20 for the code, 90 for the note and 30 for the name,
            // wherever the move put it.
            QCOMPARE(f.at(2), f.at(0) == "Код"          ? QString("20")
                              : f.at(0) == "Примечание" ? QString("90")
                                                        : QString("30"));
        }
        QCOMPARE(selectedColumn(), selected);
    }

    void editorsApplyTitleAndWidth()
    {
        click("BRightAll");
        clickItem("ColumnsName", 1);
        QCOMPARE(selectedColumn(), 1);
        QVERIFY(!button("BUp")->isEnabled()); // a title or width click stops the moves
        QCOMPARE(child<QLineEdit>("frComboEdit1")->text(), QString("Наименование группировки"));
        child<QLineEdit>("frComboEdit1")->setText("Наименование");
        child<QSpinBox>("RxSpinEdit1")->setValue(25);
        // Triggering the line edit's action writes both title and width into the selected column.
        child<QAction>("frComboEdit1Button")->trigger();
        QCOMPARE(columns().at(1), QString("Наименование группировки|Наименование|25"));
        // Selecting in the parameter list enables the moves again.
        clickItem("ReportParameters", 1);
        QVERIFY(button("BUp")->isEnabled());
        click("FormButton");
        QCOMPARE(generated.size(), 1);
        QCOMPARE(generated.at(0).titles, (QStringList{"Код", "Наименование", "Примечание"}));
        QCOMPARE(generated.at(0).parameters, (QStringList{"Код", "Наименование группировки", "Примечание"}));
        QVERIFY(!dlg->isVisible()); // made: the dialog closes
    }

    void settingsFollowTheControls()
    {
        // Item 1 feeds the second level flag, which is false below.
        list("Levels")->item(1)->setCheckState(Qt::Unchecked);
        // The third codes button gives ReportCodes::Unmarked.
        child<QRadioButton>("RGCodes2")->click();
        clickItem("Parameters", "Наименование группировки");
        click("BRight");
        // The recorder is swapped before the click, so this call reports failure.
        dlg->generate = [this](const ReportSettings &s) {
            generated << s;
            return false; // not made: the dialog stays
        };
        click("FormButton");
        QCOMPARE(generated.size(), 1);
        const ReportSettings s = generated.at(0);
        QCOMPARE(s.codes, ReportCodes::Unmarked);
        // Six flags for six default levels; the note item feeds noteChecked instead.
        QCOMPARE(s.levels, (QList<bool>{true, false, true, true, true, true}));
        QVERIFY(s.noteChecked);
        QCOMPARE(s.parameters, QStringList{"Наименование группировки"});
        QVERIFY(dlg->isVisible());
    }

    // One level item per level of the classifier, with its own names, then the note: the note keeps its
    // meaning whatever the depth, and every level reaches the settings.
    void levelItemsFollowTheClassifier()
    {
        const QStringList deep{"Раздел",    "Класс",        "Подкласс",
                               "Группа",    "Подгруппа",    "Вид",
                               "Категория", "Подкатегория", "Подкатегория (детально)"};
        dlg->formActivate(false, deep);
        QListWidget *levels = list("Levels");
        QCOMPARE(items(levels), deep + QStringList{"Примечание"});
        // Every item is shown whole, none scrolled out of sight.
        for (int i = 0; i < levels->count(); ++i) {
            const QRect r = levels->visualItemRect(levels->item(i));
            QVERIFY2(levels->viewport()->rect().contains(r), qPrintable(levels->item(i)->text()));
            QVERIFY(r.width() >= levels->sizeHintForColumn(0));
        }
        // On nine levels the note is item 9, and unchecking it drops the note from the offer.
        levels->item(9)->setCheckState(Qt::Unchecked);
        QCOMPARE(items(list("Parameters")), (QStringList{"Код", "Наименование группировки"}));
        // Item 7 is the eighth level, the only false flag below.
        levels->item(7)->setCheckState(Qt::Unchecked);
        clickItem("Parameters", "Код");
        click("BRight");
        click("FormButton");
        QCOMPARE(generated.size(), 1);
        QCOMPARE(generated.at(0).levels,
                 (QList<bool>{true, true, true, true, true, true, true, false, true}));
        QVERIFY(!generated.at(0).noteChecked);
        // Back on a classifier of six levels.
        dlg->formActivate(false, defaultLevelNames());
        QCOMPARE(list("Levels")->count(), 7);
    }

    void reportOfAllCodesLocksLevelsAndCodes()
    {
        // Activating with true disables the levels and the codes group, and false enables them
        // again.
        dlg->formActivate(true, defaultLevelNames());
        QVERIFY(!list("Levels")->isEnabled());
        QVERIFY(!child<QGroupBox>("RGCodes")->isEnabled());
        dlg->formActivate(false, defaultLevelNames());
        QVERIFY(list("Levels")->isEnabled());
        QVERIFY(child<QGroupBox>("RGCodes")->isEnabled());
    }

    void everyOpeningStartsAfresh()
    {
        list("Levels")->item(0)->setCheckState(Qt::Unchecked);
        child<QRadioButton>("RGCodes1")->click();
        child<QRadioButton>("RGFormat0")->click();
        child<QSpinBox>("RxSpinEdit2")->setValue(33);
        click("BRightAll");
        // The reset comes from formActivate alone, on the same dialog object.
        dlg->formActivate(false, defaultLevelNames());
        QCOMPARE(list("Levels")->item(0)->checkState(), Qt::Checked);
        QVERIFY(child<QRadioButton>("RGCodes0")->isChecked());
        QVERIFY(child<QRadioButton>("RGFormat1")->isChecked());
        QCOMPARE(child<QSpinBox>("RxSpinEdit2")->value(), 33); // the page settings are kept
        QVERIFY(columns().isEmpty());
        QCOMPARE(items(list("Parameters")).size(), 3);
    }
};

VORN_GUI_TEST_MAIN(TestReportClass)
#include "tst_reportclass.moc"
