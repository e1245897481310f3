#include "../reports/xlsxreader.h"
#include "guitestmain.h"
#include "mainwindowharness.h"
#include "reportdialogrun.h"

#include "app/textview.h"
#include "browse/ui/panels.h"
#include "reports/ui/reportclass.h"
#include "reports/ui/reportcontroller.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>

using namespace vorn;
using namespace vorn::test;

namespace {
const QStringList kDefaultNames{"Группа НТРУ", "Подраздел", "Группа", "Класс", "Подкласс", "Вид"};
const QStringList kOkvedNames{"Раздел", "Класс", "Подкласс", "Группа", "Подгруппа", "Вид"};
const QStringList kOkpdNames{"Раздел",    "Класс",        "Подкласс",
                             "Группа",    "Подгруппа",    "Вид",
                             "Категория", "Подкатегория", "Подкатегория (детально)"};

QString levelNamesValue(const QStringList &names)
{
    return "LevelNames=" + names.join(';') + "\n";
}

QTableWidget *hierarchyGrid(const MainWindowHarness &h)
{
    return h.form->findChild<QTableWidget *>("StringGrid1");
}

// The rows of the hierarchy panel the user can reach: "name|code|grouping name" each.
QStringList shownHierarchy(const MainWindowHarness &h)
{
    const QTableWidget *grid = hierarchyGrid(h);
    QStringList rows;
    for (int r = 0; r < grid->rowCount(); ++r)
        if (!grid->isRowHidden(r))
            rows << grid->item(r, 0)->text() + "|" + grid->item(r, 1)->text() + "|" +
                        grid->item(r, 2)->text();
    return rows;
}

QStringList column(const QStringList &rows, int c)
{
    QStringList result;
    for (const QString &row : rows)
        result << row.section('|', c, c);
    return result;
}

// Whether the row lies whole inside the grid's viewport, as scrolled now.
bool rowInSight(const QTableWidget *grid, int row)
{
    const QRect rect = grid->visualRect(grid->model()->index(row, 1));
    return grid->viewport()->rect().contains(rect);
}

// Moves the grid's current row to `code`, scrolled into sight first, as the user scrolls, then clicks.
void goTo(MainWindowHarness &h, const QString &code)
{
    const int row = h.codes().indexOf(code);
    QVERIFY2(row >= 0, qPrintable(code));
    h.grid()->scrollTo(h.grid()->model()->index(row, 0));
    h.clickCode(code);
    QCOMPARE(h.list().currentCode(), code);
}

// The national product classifier as shipped, made into a database by the importer; empty when the data
// (outside the repository) is not there.
QString importRealOkpd(const QString &folder)
{
    const QString source = qEnvironmentVariable("VORN_SOURCE_DIR");
    QString csv;
    for (const QString &candidate :
         QStringList{source + "/data/okpd2.csv", source + "/../shared/data/classifiers/okpd2.csv"})
        if (QFile::exists(candidate)) {
            csv = candidate;
            break;
        }
    if (csv.isEmpty())
        return {};
    const QString importer = qEnvironmentVariable("VORN_IMPORT");
    if (importer.isEmpty() || !QFile::exists(importer))
        qFatal("the importer is not built: %s", qPrintable(importer));
    const QString db = folder + "/okpd2.sqlite";
    QProcess p;
    p.start(importer, {"--table", "OKPD", csv, db});
    if (!p.waitForFinished(240000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        qFatal("the importer failed on %s: %s", qPrintable(csv), p.readAllStandardError().constData());
    return db;
}

// Straight from the database, by the parent links: `code` and every code below it, in code order.
QStringList subtreeOf(const QString &db, const QString &code)
{
    QStringList codes;
    {
        QSqlDatabase c = QSqlDatabase::addDatabase("QSQLITE", "oracle");
        c.setDatabaseName(db);
        if (!c.open())
            return {};
        QSqlQuery q(c);
        q.prepare("WITH RECURSIVE below(k) AS (SELECT ? UNION SELECT t.K_O_D FROM OKPD t JOIN below ON "
                  "t.REL_KOD = below.k) SELECT k FROM below ORDER BY k");
        q.addBindValue(code);
        if (q.exec())
            while (q.next())
                codes << q.value(0).toString();
    }
    QSqlDatabase::removeDatabase("oracle");
    return codes;
}

QList<int> levelsOf(const QString &db, const QStringList &codes)
{
    QList<int> levels;
    {
        QSqlDatabase c = QSqlDatabase::addDatabase("QSQLITE", "oracle");
        c.setDatabaseName(db);
        if (!c.open())
            return {};
        QSqlQuery q(c);
        q.prepare("SELECT NUM_UR FROM OKPD WHERE K_O_D = ?");
        for (const QString &code : codes) {
            q.addBindValue(code);
            levels << (q.exec() && q.next() ? q.value(0).toInt() : 0);
        }
    }
    QSqlDatabase::removeDatabase("oracle");
    return levels;
}
} // namespace

// Each classifier's own level names, caption and title, and classifiers deeper than six levels: the
// hierarchy panel and the report reach every level.
class TestClassifierLevels : public QObject
{
    Q_OBJECT

    QStringList opened;
    QTemporaryDir m_okpdFolder;
    QString m_okpd; // the shipped classifier's database, when its data is there

    ReportController *reports(MainWindowHarness &h)
    {
        auto *c = h.form->findChild<ReportController *>(QStringLiteral("ReportController"));
        c->services.openFile = [this](const QString &f) {
            opened << f;
            return Status::success();
        };
        c->services.closeWindow = [](const QString &) { return false; };
        return c;
    }

    // Runs `steps` in the report dialog opened by the menu.
    void runDialog(MainWindowHarness &h, const std::function<void(TReportClass *)> &steps)
    {
        const ReportDialogRun run = runReportDialog(h, steps);
        QVERIFY(run.triggered);
        QVERIFY(run.shown);
    }

    // A report of codes only, with the levels whose items are checked in `levels` (1 to n).
    QStringList reportCodes(MainWindowHarness &h, const QList<int> &levels, QStringList *items = nullptr)
    {
        reports(h);
        opened.clear();
        runDialog(h, [&](TReportClass *dlg) {
            auto *list = dlg->findChild<QListWidget *>("Levels");
            if (items)
                for (int i = 0; i < list->count(); ++i)
                    *items << list->item(i)->text();
            for (int i = 0; i + 1 < list->count(); ++i)
                list->item(i)->setCheckState(levels.contains(i + 1) ? Qt::Checked : Qt::Unchecked);
            QTest::mouseClick(dlg->findChild<QPushButton *>("BRight"), Qt::LeftButton); // "Код"
            QTest::mouseClick(dlg->findChild<QPushButton *>("FormButton"), Qt::LeftButton);
        });
        if (opened.size() != 1)
            return {QStringLiteral("(no report: %1)").arg(h.ui.take().join(" / "))};
        const XlsxSheet sheet = readXlsx(opened.at(0));
        if (!sheet.error.isEmpty())
            return {sheet.error};
        QStringList codes;
        for (int r = 1; r < sheet.rows; ++r)
            codes << sheet.cells.at(r).at(0).value;
        return codes;
    }

private slots:
    void initTestCase() { m_okpd = importRealOkpd(m_okpdFolder.path()); }
    void init() { opened.clear(); }
    void cleanup() { VORN_VERIFY_ERROR_LOG(); }

    // ------------------------------------------------------------------ names, caption and title

    void namesOfTheClassifier_data()
    {
        QTest::addColumn<QString>("values"); // under the classifier's key
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("title");
        const QString okvedTitle = knownClassifiers()[4].fullTitle;
        // clang-format off
        QTest::newRow("none of its own")
            << QString() << kDefaultNames << "ОКВЭД" << okvedTitle;
        QTest::newRow("its own")
            << levelNamesValue(kOkvedNames) + "Caption=ОКВЭД2\nTitle=ОКВЭД2 (ОК 029-2014)\n"
            << kOkvedNames << "ОКВЭД2" << "ОКВЭД2 (ОК 029-2014)";
        // clang-format on
    }
    void namesOfTheClassifier()
    {
        QFETCH(QString, values);
        QFETCH(QStringList, names);
        QFETCH(QString, caption);
        QFETCH(QString, title);
        Environment env;
        env.writeSettings(env.defaultSettings() + values);
        MainWindowHarness h(env);
        QVERIFY(h.start());
        QCOMPARE(h.form->windowTitle(), title);

        // The panel: one row per level the classifier has (six here), named as the classifier names them.
        QVERIFY(h.key(Qt::Key_Return));
        QVERIFY(h.key(Qt::Key_Return)); // A.01.1
        QCOMPARE(column(shownHierarchy(h), 0), names);
        QCOMPARE(column(shownHierarchy(h), 1), (QStringList{"A", "A.01", "A.01.1", "", "", ""}));

        // Its text window names the level too.
        QTableWidget *grid = hierarchyGrid(h);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                          grid->visualItemRect(grid->item(1, 2)).center());
        TextView *view = h.form->hierarchyTextView();
        QVERIFY(view->isVisible());
        QCOMPARE(view->windowTitle(), names.at(1) + "  A.01");
        view->close();

        // The report's level items.
        QStringList items;
        const QStringList codes = reportCodes(h, {1, 2, 3, 4, 5, 6}, &items);
        QCOMPARE(items, names + QStringList{"Примечание"});
        QCOMPARE(codes, (QStringList{"A.01.1", "A.01.2"}));

        // The printed names panel carries the caption as its title.
        const QString pdf = env.path("names.pdf");
        reports(h)->services.defaultPrinter = [&]() {
            auto p = std::make_unique<QPrinter>();
            p->setOutputFormat(QPrinter::PdfFormat);
            p->setOutputFileName(pdf);
            return p;
        };
        QVERIFY(h.trigger("TBPrint"));
        QVERIFY(h.ui.shown.isEmpty());
        QByteArray expected("/Title (\xFE\xFF");
        for (QChar ch : caption)
            expected.append(char(ch.unicode() >> 8)).append(char(ch.unicode() & 0xFF));
        QFile f(pdf);
        QVERIFY(f.open(QIODevice::ReadOnly));
        expected += ')';
        QVERIFY(f.readAll().contains(expected));
    }

    // ------------------------------------------------------------------ nine levels

    // Down to level 9 and back with the level commands: the panel shows every level of the path, named,
    // with the current code's row in sight whether the window is tall or short.
    void hierarchyOfNineLevels()
    {
        Environment env(deepClassifierRows(), "OKPD");
        env.writeSettings(env.defaultSettings() + levelNamesValue(kOkpdNames));
        MainWindowHarness h(env);
        QVERIFY(h.start());
        h.form->resize(1000, 800);
        QTableWidget *grid = hierarchyGrid(h);
        const QStringList path{"A",        "01",           "01.1",         "01.11",       "01.11.1",
                               "01.11.12", "01.11.12.100", "01.11.12.110", "01.11.12.111"};
        for (int level = 1; level <= 9; ++level) {
            goTo(h, path.at(level - 1));
            QCOMPARE(column(shownHierarchy(h), 0), kOkpdNames);
            QStringList codes = path.mid(0, level);
            while (codes.size() < 9)
                codes << QString();
            QCOMPARE(column(shownHierarchy(h), 1), codes);
            QVERIFY2(rowInSight(grid, level - 1), qPrintable(path.at(level - 1)));
            QCOMPARE(h.action("MGDown")->isEnabled(), level < 9);
            QCOMPARE(h.action("MGUp")->isEnabled(), level > 1);
            if (level < 9)
                QVERIFY(h.key(Qt::Key_Return));
        }
        QCOMPARE(shownHierarchy(h).at(8),
                 QString("Подкатегория (детально)|01.11.12.111|Зерно продовольственное"));
        QCOMPARE(h.codes(), (QStringList{"01.11.12.111", "01.11.12.119"}));

        // With room for them, every row is in sight and nothing scrolls; the level names are whole.
        QTRY_VERIFY(grid->height() >= 9 * grid->rowHeight(0));
        for (int r = 0; r < 9; ++r)
            QVERIFY2(rowInSight(grid, r), qPrintable(QString::number(r)));
        QVERIFY(!grid->verticalScrollBar()->isVisible());
        QVERIFY(grid->columnWidth(0) >= grid->fontMetrics().horizontalAdvance("Подкатегория (детально)"));

        // Its text window, on a level beyond the sixth.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                          grid->visualItemRect(grid->item(7, 2)).center());
        TextView *view = h.form->hierarchyTextView();
        QVERIFY(view->isVisible());
        QCOMPARE(view->windowTitle(), QString("Подкатегория  01.11.12.110"));
        QCOMPARE(view->text(), QString("Зерно мягкой озимой пшеницы"));
        view->close();

        // The window at its least height: the panel keeps six rows and scrolls to the current code's row.
        h.form->resize(1000, h.form->minimumSizeHint().height());
        QTRY_VERIFY(grid->verticalScrollBar()->isVisible());
        QVERIFY(grid->height() < 9 * grid->rowHeight(0));
        QVERIFY(grid->height() >= 6 * grid->rowHeight(0));
        QTRY_VERIFY(rowInSight(grid, 8)); // 01.11.12.111 is still the current code
        QVERIFY(h.key(Qt::Key_Down));     // 01.11.12.119, level 9
        QVERIFY(rowInSight(grid, 8));
        QVERIFY(h.key(Qt::Key_Backspace)); // level 8
        QCOMPARE(h.list().currentCode(), QString("01.11.12.110"));
        QVERIFY(rowInSight(grid, 7));
        grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->maximum());
        QVERIFY(rowInSight(grid, 8));
        QCOMPARE(grid->item(8, 0)->text(), QString("Подкатегория (детально)"));
        QVERIFY(h.ui.shown.isEmpty());
    }

    // The report offers every level of a nine-level classifier and reports exactly the levels checked.
    void reportOfNineLevels_data()
    {
        QTest::addColumn<QList<int>>("levels");
        QTest::addColumn<QStringList>("expected");
        // clang-format off
        QTest::newRow("levels 7 to 9")
            << QList<int>{7, 8, 9}
            << QStringList{"01.11.12.100", "01.11.12.110", "01.11.12.111", "01.11.12.119"};
        QTest::newRow("the first six: none deeper")
            << QList<int>{1, 2, 3, 4, 5, 6} << QStringList{"01.11.12"};
        QTest::newRow("every level: the whole list")
            << QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}
            << QStringList{"01.11.12", "01.11.12.100", "01.11.12.110", "01.11.12.111", "01.11.12.119"};
        QTest::newRow("level 9 only")
            << QList<int>{9} << QStringList{"01.11.12.111", "01.11.12.119"};
        // clang-format on
    }
    void reportOfNineLevels()
    {
        QFETCH(QList<int>, levels);
        QFETCH(QStringList, expected);
        Environment env(deepClassifierRows(), "OKPD");
        env.writeSettings(env.defaultSettings() + levelNamesValue(kOkpdNames));
        MainWindowHarness h(env);
        QVERIFY(h.start());
        for (const QString &code : QStringList{"A", "01", "01.1", "01.11", "01.11.1"}) {
            goTo(h, code);
            QVERIFY(h.key(Qt::Key_Return));
        }
        goTo(h, "01.11.12");
        QVERIFY(h.trigger("MAllDownCodes")); // the code and every code below it
        QCOMPARE(h.codes().size(), 5);
        QStringList items;
        QCOMPARE(reportCodes(h, levels, &items), expected);
        QCOMPARE(items, kOkpdNames + QStringList{"Примечание"});
    }

    // ------------------------------------------------------------------ the shipped product classifier

    // Down to level 9 by the code search and the level commands, the codes below a code whose children
    // do not begin with its code, and a report of the levels 7 to 9 among them.
    void shippedProductClassifier()
    {
        if (m_okpd.isEmpty())
            QSKIP("the product classifier's data (../shared/data/classifiers/okpd2.csv) is not here");
        Environment env(smallClassifierRows(), "OKPD");
        env.writeSettings(env.defaultSettings().replace(env.classifierFile(), m_okpd) +
                          levelNamesValue(kOkpdNames));
        MainWindowHarness h(env);
        QVERIFY(h.start());
        h.form->resize(1000, 800);
        QCOMPARE(h.form->workspace().maxLevel, 9);
        QCOMPARE(h.codes().size(), 21); // the sections

        // The code search finds a code at level 9; the panel shows its whole path.
        h.ui.texts.enqueue("01.11.31.111");
        QVERIFY(h.trigger("MFind"));
        QCOMPARE(h.ui.take(), QStringList{"input: Код:"});
        QCOMPARE(h.list().currentCode(), QString("01.11.31.111"));
        QCOMPARE(column(shownHierarchy(h), 1), (QStringList{"A", "01", "01.1", "01.11", "01.11.3", "01.11.31",
                                                            "01.11.31.100", "01.11.31.110", "01.11.31.111"}));
        QCOMPARE(column(shownHierarchy(h), 0), kOkpdNames);
        QVERIFY(rowInSight(hierarchyGrid(h), 8));
        QVERIFY(!h.action("MGDown")->isEnabled());

        // Up a level: the codes of level 8 beside its parent; then down again by the parent link.
        QVERIFY(h.key(Qt::Key_Backspace));
        QCOMPARE(h.list().currentCode(), QString("01.11.31.110"));
        QCOMPARE(h.list().levelAt(h.list().currentRow()), 8);
        QVERIFY(h.key(Qt::Key_Return));
        QCOMPARE(h.codes(), subtreeOf(m_okpd, "01.11.31.110").mid(1));
        QVERIFY(h.codes().contains("01.11.31.111"));

        // Every code below a level-6 code, found by the parent links (levels 8 and 9 do not begin with
        // their parent's code).
        QVERIFY(h.key(Qt::Key_Backspace));
        QVERIFY(h.key(Qt::Key_Backspace));
        QVERIFY(h.key(Qt::Key_Backspace));
        QCOMPARE(h.list().currentCode(), QString("01.11.31"));
        QVERIFY(h.trigger("MAllDownCodes"));
        const QStringList below = subtreeOf(m_okpd, "01.11.31");
        QVERIFY(below.size() > 4);
        QStringList shown = h.codes();
        shown.sort();
        QCOMPARE(shown, below);

        // A report of the levels 7 to 9 of that list, and one of the first six only.
        QStringList deep;
        const QList<int> levels = levelsOf(m_okpd, below);
        for (int i = 0; i < below.size(); ++i)
            if (levels.at(i) >= 7)
                deep << below.at(i);
        QVERIFY(deep.contains("01.11.31.111"));
        QCOMPARE(reportCodes(h, {7, 8, 9}), deep);
        QCOMPARE(reportCodes(h, {1, 2, 3, 4, 5, 6}), QStringList{"01.11.31"});
    }
};

VORN_GUI_TEST_MAIN(TestClassifierLevels)
#include "tst_classifierlevels.moc"
