#include "guitestmain.h"
#include "mainwindowharness.h"
#include "search/quicksearch.h"
#include "search/ui/quicksearchpanel.h"

#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QProgressBar>
#include <QScrollBar>
#include <QTableWidget>

#include <functional>

using namespace vorn;
using namespace vorn::test;

namespace {

// Deep codes that do not begin with their parent's code, as in product classifiers.
QStringList rows()
{
    return {
        QStringLiteral("A|Тракторы и шины||1|"),
        QStringLiteral("A.01|Шины для тракторов|A|2|"),
        QStringLiteral("A.02|Ёлки искусственные|A|2|Кроме шин"),
        QStringLiteral("77|Камеры резиновые|A.01|3|"),
        QStringLiteral("78|Шины шипованные|A.01|3|"),
        QStringLiteral("B|Станки||1|"),
        QStringLiteral("B.01|Станки токарные|B|2|"),
        QStringLiteral("B.02|Шина монтажная|B|2|"),
    };
}

const QStringList kTop{"A", "B"};

} // namespace

class TestQuickSearch : public QObject
{
    Q_OBJECT

    std::unique_ptr<Environment> m_env;
    std::unique_ptr<MainWindowHarness> m_h;

    MainWindowHarness &start(bool settle = true)
    {
        m_h.reset();
        if (!m_env)
            m_env = std::make_unique<Environment>(rows(), QStringLiteral("OKVED"));
        m_h = std::make_unique<MainWindowHarness>(*m_env);
        if (!m_h->start({false}, settle))
            qFatal("the main window did not start");
        return *m_h;
    }
    QuickSearchPanel &panel() { return *m_h->form->parts().quickSearch; }
    QuickSearch &search() { return panel().search(); }
    // The codes of the results list, once the results belong to what was typed.
    QString results()
    {
        if (!QTest::qWaitFor([this]() { return search().isCurrent(); }, 5000))
            return QStringLiteral("(no results in time)");
        QStringList out;
        for (int r = 0; r < search().model()->rowCount(); ++r)
            out << search().model()->codeAt(r);
        return out.join(u' ');
    }
    // Ctrl+F and the text typed into the field, once the index is there.
    [[nodiscard]] bool type(const QString &text)
    {
        if (!QTest::qWaitFor([this]() { return search().indexState() == QuickSearch::IndexState::Indexed; },
                             10000)) {
            QTest::qFail("the index was not built", __FILE__, __LINE__);
            return false;
        }
        return m_h->key(Qt::Key_F, Qt::ControlModifier) && focused() == panel().field() && sendText(text);
    }
    static QWidget *focused() { return QApplication::focusWidget(); }

private slots:
    void cleanup()
    {
        if (m_h && m_h->form)
            m_h->close(Interaction::Answer::No);
        m_h.reset();
        m_env.reset();
        VORN_VERIFY_ERROR_LOG();
    }

    void ctrlFTypesAndEscReturnsToTheList()
    {
        MainWindowHarness &h = start();
        QVERIFY(type(QStringLiteral("шина")));
        QCOMPARE(panel().field()->accessibleName(), QStringLiteral("Быстрый поиск"));
        // Every form of the word, best first: the names that begin with it (ties in code order), then
        // those with more other words.
        QCOMPARE(results(), QStringLiteral("78 B.02 A.01 A"));
        QCOMPARE(panel().status()->text(), QStringLiteral("Найдено: 4"));
        QVERIFY(panel().results()->isVisible());
        // A narrow window cuts the names with an ellipsis, and offers no sideways scrolling.
        h.form->resize(320, h.form->height());
        QTest::qWait(50);
        QVERIFY(!panel().results()->horizontalScrollBar()->isVisible());
        QVERIFY(h.key(Qt::Key_Escape));
        QCOMPARE(focused(), h.grid());
        QCOMPARE(h.codes(), kTop);
    }

    void codesInAnySpelling_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("found");
        // clang-format off
        QTest::newRow("as written")      << "A.01"  << "A.01";
        QTest::newRow("Cyrillic, blank") << "а 01"  << "A.01";
        QTest::newRow("no separator")    << "a01"   << "A.01";
        QTest::newRow("prefix")          << "7"     << "77 78";
        // clang-format on
    }
    void codesInAnySpelling()
    {
        QFETCH(QString, typed);
        QFETCH(QString, found);
        start();
        QVERIFY(type(typed));
        QCOMPARE(results(), found);
    }

    void enterShowsTheCodeInItsLevel()
    {
        MainWindowHarness &h = start();
        h.list().setMarked(1, true); // B travels along, marked
        QVERIFY(type(QStringLiteral("шипов")));
        QCOMPARE(results(), QStringLiteral("78"));
        QVERIFY(h.key(Qt::Key_Down));
        QCOMPARE(focused(), panel().results());
        QVERIFY(h.key(Qt::Key_Return));
        QCOMPARE(h.codes(), (QStringList{"77", "78", "B"}));
        QCOMPARE(h.markedCodes(), QStringList{"B"});
        QCOMPARE(h.list().currentCode(), QStringLiteral("78"));
        QCOMPARE(focused(), h.grid());
        // The hierarchy panel follows the code.
        QVERIFY(!h.form->widgets().StringGrid1->findItems(QStringLiteral("78"), Qt::MatchContains).isEmpty());
        QVERIFY(h.trigger(QStringLiteral("MUndo")));
        QCOMPARE(h.codes(), kTop);
        QCOMPARE(h.markedCodes(), QStringList{"B"});
    }

    void doubleClickShowsTheCodeInItsLevel()
    {
        MainWindowHarness &h = start();
        QVERIFY(type(QStringLiteral("монтажная")));
        QCOMPARE(results(), QStringLiteral("B.02"));
        QListView *list = panel().results();
        // The list just shown is laid out before the user can point at a row.
        QTRY_VERIFY(list->visualRect(list->model()->index(0, 0)).height() > 0);
        const QRect rect = list->visualRect(list->model()->index(0, 0));
        // A double click as the mouse gives it: a click, then the second press.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
        QCOMPARE(h.codes(), (QStringList{"B.01", "B.02"}));
        QCOMPARE(h.list().currentCode(), QStringLiteral("B.02"));
        QCOMPARE(focused(), h.grid());
    }

    void insertAddsTheCodeMarkedOnce()
    {
        MainWindowHarness &h = start();
        QVERIFY(type(QStringLiteral("камеры")));
        QCOMPARE(results(), QStringLiteral("77"));
        QVERIFY(h.key(Qt::Key_Down));
        QVERIFY(h.key(Qt::Key_Insert));
        QCOMPARE(h.codes(), (QStringList{"77", "A", "B"}));
        QCOMPARE(h.markedCodes(), QStringList{"77"});
        QCOMPARE(focused(), panel().results());
        QVERIFY(h.key(Qt::Key_Insert)); // listed already: not added again, stays marked
        QCOMPARE(h.codes(), (QStringList{"77", "A", "B"}));
        QCOMPARE(h.markedCodes(), QStringList{"77"});
        QVERIFY(h.trigger(QStringLiteral("MUndo")));
        QCOMPARE(h.codes(), kTop);
        QCOMPARE(h.markedCodes(), QStringList());
    }

    void insertMarksAnUnmarkedCodeOfTheList()
    {
        MainWindowHarness &h = start();
        QVERIFY(type(QStringLiteral("станки")));
        QCOMPARE(results(), QStringLiteral("B B.01"));
        QVERIFY(h.key(Qt::Key_Down));
        QVERIFY(h.key(Qt::Key_Insert));
        QCOMPARE(h.codes(), kTop);
        QCOMPARE(h.markedCodes(), QStringList{"B"});
    }

    void allFoundCombineWithTheList_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QStringList>("codes");
        QTest::addColumn<QStringList>("marked");
        QTest::addColumn<QString>("message");
        // The list: A, B with B marked; found: 78, B.02, A.01, A. The list shows its codes in code order.
        // clang-format off
        QTest::newRow("replace")   << "MQSReplace"   << QStringList{"78", "A", "A.01", "B.02"}      << QStringList{}    << "";
        QTest::newRow("unite")     << "MQSUnite"     << QStringList{"78", "A", "A.01", "B", "B.02"} << QStringList{"B"} << "";
        QTest::newRow("intersect") << "MQSIntersect" << QStringList{"A"}                            << QStringList{}    << "";
        QTest::newRow("exclude")   << "MQSExclude"   << QStringList{"B"}                            << QStringList{"B"} << "";
        // clang-format on
    }
    void allFoundCombineWithTheList()
    {
        QFETCH(QString, item);
        QFETCH(QStringList, codes);
        QFETCH(QStringList, marked);
        MainWindowHarness &h = start();
        h.list().setMarked(1, true);
        QVERIFY(type(QStringLiteral("шина")));
        QCOMPARE(results().count(u' '), 3);
        QVERIFY(h.trigger(item));
        QCOMPARE(h.codes(), codes);
        QCOMPARE(h.markedCodes(), marked);
        QCOMPARE(h.ui.take(), QStringList());
        QVERIFY(h.trigger(QStringLiteral("MUndo")));
        QCOMPARE(h.codes(), kTop);
        QCOMPARE(h.markedCodes(), QStringList{"B"});
    }

    void allFoundEmptyResultKeepsTheList_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("typed");
        // The list becomes what "станки" finds (B, B.01); then intersecting with codes it does not hold, or
        // excluding all it holds, would leave nothing.
        QTest::newRow("intersect") << "MQSIntersect"
                                   << "ёлки";
        QTest::newRow("exclude") << "MQSExclude"
                                 << "станки";
    }
    void allFoundEmptyResultKeepsTheList()
    {
        QFETCH(QString, item);
        QFETCH(QString, typed);
        MainWindowHarness &h = start();
        QVERIFY(type(QStringLiteral("станки")));
        QCOMPARE(results(), QStringLiteral("B B.01"));
        QVERIFY(h.trigger(QStringLiteral("MQSReplace")));
        QCOMPARE(h.codes(), (QStringList{"B", "B.01"}));
        QVERIFY(type(typed));
        QVERIFY(!results().isEmpty());
        QVERIFY(h.trigger(item));
        QCOMPARE(h.ui.take(), QStringList{"info: Результирующий список пуст.\nБудет восстановлен текущий"});
        QCOMPARE(h.codes(), (QStringList{"B", "B.01"}));
    }

    void scopeBelowTheCurrentCodeFollowsParentLinks()
    {
        MainWindowHarness &h = start();
        QCOMPARE(h.list().currentCode(), QStringLiteral("A"));
        QVERIFY(type(QStringLiteral("шин")));
        QCOMPARE(results(), QStringLiteral("78 B.02 A.01 A"));
        // To the scope box and its second choice, as the keyboard goes.
        QVERIFY(h.key(Qt::Key_Tab));
        QVERIFY(h.key(Qt::Key_Tab));
        QCOMPARE(focused(), panel().findChild<QComboBox *>(QStringLiteral("QuickSearchScope")));
        QVERIFY(h.key(Qt::Key_Down));
        QCOMPARE(panel().findChild<QComboBox *>(QStringLiteral("QuickSearchScope"))->currentText(),
                 QStringLiteral("ниже текущего кода"));
        // 78 lies below A.01, below A, and does not begin with either.
        QCOMPARE(results(), QStringLiteral("78 A.01"));
        // Another current code is another scope.
        h.clickCode(QStringLiteral("B"));
        QCOMPARE(results(), QStringLiteral("B.02"));
    }

    void notesOption()
    {
        MainWindowHarness &h = start();
        QVERIFY(type(QStringLiteral("ёлки шин")));
        QCOMPARE(results(), QString());
        QCOMPARE(panel().status()->text(), QStringLiteral("Найдено: 0"));
        QVERIFY(h.key(Qt::Key_Tab));
        QVERIFY(h.key(Qt::Key_Space)); // "и в примечаниях"
        QCOMPARE(results(), QStringLiteral("A.02"));
    }

    void badInputIsSearchedAsWords_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("found");
        // clang-format off
        QTest::newRow("quote")       << "\"шина"             << "78 B.02 A.01 A";
        QTest::newRow("star")        << "ши*на"              << "";
        QTest::newRow("operators")   << "шина AND NEAR OR"   << "";
        QTest::newRow("minus colon") << "-шина: ^монтажная"  << "B.02";
        QTest::newRow("column")      << "INTERPRET:шина"     << "";
        QTest::newRow("brackets")    << "(шина) {} [] ;"     << "78 B.02 A.01 A";
        QTest::newRow("signs only")  << "\" * - : ^"         << "";
        // clang-format on
    }
    void badInputIsSearchedAsWords()
    {
        QFETCH(QString, typed);
        QFETCH(QString, found);
        MainWindowHarness &h = start();
        QVERIFY(type(typed));
        QCOMPARE(results(), found);
        QVERIFY(!panel().status()->text().contains(QStringLiteral("ошибка")));
        QCOMPARE(h.ui.take(), QStringList());
    }

    void megabytePaste()
    {
        MainWindowHarness &h = start();
        QString page;
        while (page.size() < 1024 * 1024)
            page += QStringLiteral("шина \"трактор\" NEAR(a b) * - : ^ 28.41 ");
        QApplication::clipboard()->setText(page);
        QVERIFY(type(QString()));
        QVERIFY(h.key(Qt::Key_V, Qt::ControlModifier));
        // The field keeps what a line can hold; the rest could not be in any name either.
        QCOMPARE(panel().field()->text(), page.left(panel().field()->maxLength()));
        QCOMPARE(results(), QString());
        QCOMPARE(panel().status()->text(), QStringLiteral("Найдено: 0"));
        QCOMPARE(h.ui.take(), QStringList());
    }

    void cachedIndexIsReusedByTheNextStart()
    {
        MainWindowHarness &h = start();
        QVERIFY(QTest::qWaitFor(
            [this]() { return search().indexState() == QuickSearch::IndexState::Indexed; }, 10000));
        QVERIFY(h.close(Interaction::Answer::No));
        start();
        // Found fresh at once: no build, no "Индекс строится…".
        QCOMPARE(search().indexState(), QuickSearch::IndexState::Indexed);
        QVERIFY(!m_h->status(2).contains(QuickSearch::kBuilding));
    }

    void unwritableCacheIsToldOnceAndNamesAreSearchedAsBefore()
    {
        m_env = std::make_unique<Environment>(rows(), QStringLiteral("OKVED"));
        // The cache folder would lie below a file: it cannot be made.
        writeFile(m_env->path(QStringLiteral("blocked")), "file");
        qputenv("XDG_CACHE_HOME", m_env->path(QStringLiteral("blocked/cache")).toUtf8());
        MainWindowHarness &h = start();
        h.expectLog(QStringLiteral("Не удалось создать папку"));
        QVERIFY(QTest::qWaitFor([&h]() { return !h.ui.shown.isEmpty(); }, 10000));
        const QStringList told = h.ui.take();
        QCOMPARE(told.size(), 1);
        QVERIFY2(told.first().startsWith(QStringLiteral("error: Не удалось создать папку")),
                 qPrintable(told.first()));
        QVERIFY2(told.first().contains(QStringLiteral("как есть")), qPrintable(told.first()));
        QCOMPARE(search().indexState(), QuickSearch::IndexState::Substring);
        QVERIFY(h.status(2) != QuickSearch::kBuilding);
        // The names that hold the text as typed, as the older searches find them.
        QVERIFY(h.key(Qt::Key_F, Qt::ControlModifier));
        QVERIFY(sendText(QStringLiteral("шина")));
        QCOMPARE(results(), QStringLiteral("B.02"));
        QVERIFY(h.key(Qt::Key_Down));
        QVERIFY(h.key(Qt::Key_Return));
        QCOMPARE(h.codes(), (QStringList{"B.01", "B.02"}));
        QCOMPARE(h.list().currentCode(), QStringLiteral("B.02"));
        QCOMPARE(h.ui.take(), QStringList());
    }

    void searchesTheOldWayWhileTheIndexIsBuilt()
    {
        // Enough names that the build is still running when the window is first looked at.
        QStringList many = rows();
        for (int i = 0; i < 20000; ++i)
            many << QStringLiteral("Z.%1|Шина запасная номер %1|B|2|").arg(i, 5, 10, QLatin1Char('0'));
        m_env = std::make_unique<Environment>(many, QStringLiteral("OKVED"));
        MainWindowHarness &h = start(false);
        if (search().indexState() != QuickSearch::IndexState::Building)
            QSKIP("the index was built before the first look");
        QCOMPARE(h.status(2), QuickSearch::kBuilding);
        QCOMPARE(panel().field()->placeholderText(), QuickSearch::kBuilding);
        QVERIFY(h.key(Qt::Key_F, Qt::ControlModifier));
        QVERIFY(sendText(QStringLiteral("шины")));
        const QString found = results();
        if (search().indexState() == QuickSearch::IndexState::Building) {
            // Names that hold the text as typed.
            QCOMPARE(found, QStringLiteral("78 A A.01"));
            QVERIFY(panel().status()->text().endsWith(QuickSearch::kBuilding));
        }
        // Once built, the same text finds every form, and the status bar is given back.
        QVERIFY(QTest::qWaitFor(
            [this]() { return search().indexState() == QuickSearch::IndexState::Indexed; }, 20000));
        QVERIFY(QTest::qWaitFor([this]() { return search().isCurrent(); }, 5000));
        QCOMPARE(search().total(), qint64(20004));
        QCOMPARE(panel().status()->text(), QStringLiteral("Найдено: 20004, показаны лучшие 50"));
        QCOMPARE(h.status(2), QString());
        QCOMPARE(h.form->widgets().ProgressBar1->value(), 0);
    }

    void aCommandDuringTheBuildKeepsItsBarAndText()
    {
        QStringList many = rows();
        for (int i = 0; i < 20000; ++i)
            many << QStringLiteral("Z.%1|Шина запасная номер %1|B|2|").arg(i, 5, 10, QLatin1Char('0'));
        m_env = std::make_unique<Environment>(many, QStringLiteral("OKVED"));
        MainWindowHarness &h = start(false);
        if (search().indexState() != QuickSearch::IndexState::Building)
            QSKIP("the index was built before the first look");
        QProgressBar *bar = h.form->widgets().ProgressBar1;
        const auto indexed = [this]() { return search().indexState() == QuickSearch::IndexState::Indexed; };
        // The window's long operations hold a BusyScope while they run; events are seen meanwhile when
        // they ask the user something or show their own progress.
        const auto command = [&](const QString &text, int percent, const std::function<bool()> &until) {
            BusyScope busy(h.form.get(), text);
            busy.setProgress(percent);
            bool kept = true;
            (void)QTest::qWaitFor(
                [&]() {
                    kept = kept && bar->value() == percent && h.status(2) == text;
                    return until();
                },
                20000);
            return kept;
        };
        // A short one while the build runs: the build's text and bar come back after it.
        QVERIFY(command(QStringLiteral("Первая команда"), 40, []() {
            QTest::qWait(100);
            return true;
        }));
        if (search().indexState() == QuickSearch::IndexState::Building)
            QCOMPARE(h.status(2), QuickSearch::kBuilding);
        // One that outlasts the build: its bar and text stay its own, and nothing of the build is left.
        QVERIFY(command(QStringLiteral("Вторая команда"), 60, indexed));
        QVERIFY(indexed());
        QCOMPARE(h.status(2), QString());
        QCOMPARE(bar->value(), 0);
    }
};

VORN_GUI_TEST_MAIN(TestQuickSearch)
#include "tst_quicksearch.moc"
