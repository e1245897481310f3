/*
 * Checks that the counts the program shows are never cut: the main window's code and marked counts
 * and its clock, the search window's match count, and the catalogue's count column and list count.
 * Each test swaps the application font first, then builds an environment and harness and pumps
 * events before measuring. The font guard is declared before the harness, so it is destroyed after
 * it and the font is restored only once the window is gone. The size checks measure with font
 * metrics against the labels' current layout, so they stay true only while the layout has settled.
 */
#include "guitestmain.h"
#include "tst_catalog_harness.h"

#include "search/ui/tcontextfinding.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QScopeGuard>
#include <QStyle>
#include <QTimer>

using namespace vorn;
using namespace vorn::test;

namespace {
// Level-1 codes, as many as asked.
QStringList manyCodes(int n)
{
    QStringList rows;
    rows.reserve(n);
    for (int i = 1; i <= n; ++i)
        rows << QStringLiteral("K%1|Имя %1||1|").arg(i, 7, 10, QLatin1Char('0'));
    return rows;
}

// Whether `text` fits into the label as it is laid out now (a framed label keeps an indent of half an
// "x" on its side).
bool fits(const QLabel *label, const QString &text)
{
    const QFontMetrics metrics = label->fontMetrics();
    // A framed label gets an extra indent of half an "x" advance; it is added once, to the text's
    // width.
    const int indent = label->frameWidth() > 0 ? metrics.horizontalAdvance(QLatin1Char('x')) / 2 : 0;
    // The usable width is the contents rectangle less the margin on both sides, and the text plus
    // indent must not exceed it.
    return label->contentsRect().width() - 2 * label->margin() >= metrics.horizontalAdvance(text) + indent;
}

// The shown text fits, and so would the same caption with a count of seven digits.
bool wholeUpToSevenDigits(const QLabel *label, const QString &caption)
{
    // Both eights and zeros are tried because digits may differ in width in a proportional font;
    // seven digits covers counts up to 9 999 999.
    return fits(label, label->text()) && fits(label, caption + QStringLiteral("8888888")) &&
           fits(label, caption + QStringLiteral("0000000"));
}

// The application's font at `pixels` (none: as it is) until the guard goes.
auto applicationFont(int pixels)
{
    const QFont before = QApplication::font();
    if (pixels > 0) {
        QFont font = before;
        font.setPixelSize(pixels);
        QApplication::setFont(font);
    }
    // The guard restores the font from before even when `pixels` is 0, which then sets the same
    // font again.
    return qScopeGuard([before]() { QApplication::setFont(before); });
}

void settle()
{
    // A fixed five passes let events posted while handling earlier ones, such as layout requests
    // after a resize, run before anything is measured.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}
} // namespace

// Every count the program shows is shown whole, whatever the font.
class TestCounts : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { VORN_VERIFY_ERROR_LOG(); }

    void statusBar_data()
    {
        QTest::addColumn<int>("codes");
        QTest::addColumn<bool>("markAll");
        QTest::addColumn<int>("fontPixels"); // 0: the application's own
        // clang-format off
        QTest::newRow("1 072 codes marked")             << 1072   << true  << 0;
        QTest::newRow("1 072 codes marked, large font") << 1072   << true  << 24;
        QTest::newRow("200 000 codes")                  << 200000 << false << 0;
        QTest::newRow("200 000 codes, large font")      << 200000 << false << 24;
        // clang-format on
    }
    void statusBar()
    {
        QFETCH(int, codes);
        QFETCH(bool, markAll);
        QFETCH(int, fontPixels);
        // The font is set before the window is built, so the status labels are laid out with it
        // from the start.
        const auto font = applicationFont(fontPixels);
        Environment env(manyCodes(codes));
        MainWindowHarness h(env);
        QVERIFY(h.start());
        if (markAll)
            QVERIFY(h.trigger("MASel"));
        settle();
        QCOMPARE(h.status(0), QStringLiteral("Кодов: %1").arg(codes));
        QCOMPARE(h.status(1), QStringLiteral("Выделено: %1").arg(markAll ? codes : 0));
        const auto *count = h.form->findChild<QLabel *>("StatusPanel0");
        const auto *marked = h.form->findChild<QLabel *>("StatusPanel1");
        QVERIFY2(wholeUpToSevenDigits(count, "Кодов: "), qPrintable(count->text()));
        QVERIFY2(wholeUpToSevenDigits(marked, "Выделено: "), qPrintable(marked->text()));
        // Nor is the clock beside them cut, at any hour.
        const auto *clock = h.form->findChild<QLabel *>("RxClock1");
        QVERIFY2(fits(clock, clock->text()) && fits(clock, QStringLiteral("08:08:08")),
                 qPrintable(clock->text()));
        // A smaller window does not cut them either.
        h.form->resize(200, h.form->height());
        settle();
        QVERIFY2(wholeUpToSevenDigits(count, "Кодов: "), qPrintable(count->text()));
        QVERIFY2(wholeUpToSevenDigits(marked, "Выделено: "), qPrintable(marked->text()));
        QVERIFY2(fits(clock, clock->text()) && fits(clock, QStringLiteral("08:08:08")),
                 qPrintable(clock->text()));
    }

    void fonts_data()
    {
        QTest::addColumn<int>("fontPixels"); // 0: the application's own
        // clang-format off
        QTest::newRow("application font") << 0;
        QTest::newRow("large font")       << 24;
        QTest::newRow("very large font")  << 40;
        // clang-format on
    }

    void searchWindowCount_data() { fonts_data(); }
    void searchWindowCount()
    {
        QFETCH(int, fontPixels);
        const auto font = applicationFont(fontPixels);
        Environment env(manyCodes(1072));
        MainWindowHarness h(env);
        QVERIFY(h.start());
        bool searched = false;
        // The zero timer runs inside the modal loop that "MSearch" opens. When no search window is
        // the active modal widget, it returns with `searched` still false, so the check after the
        // trigger fails.
        QTimer::singleShot(0, h.form.get(), [&]() {
            auto *w = qobject_cast<TContextFinding *>(QApplication::activeModalWidget());
            if (!w)
                return;
            // The guard rejects the dialog even when a failed check returns early, so the modal
            // loop ends and the trigger returns.
            const auto close = qScopeGuard([w]() { w->reject(); });
            QVERIFY(sendText(QStringLiteral("Имя")));
            QVERIFY(sendKey(Qt::Key_Return));
            settle();
            // Each of the 1072 names contains "Имя", so every code matches.
            QCOMPARE(w->countLabel()->text(), QStringLiteral("1072"));
            QVERIFY2(wholeUpToSevenDigits(w->countLabel(), QString()), qPrintable(w->countLabel()->text()));
            searched = true;
        });
        QVERIFY(h.trigger("MSearch"));
        QVERIFY(searched);
    }

    void catalogueCounts_data() { fonts_data(); }
    void catalogueCounts()
    {
        QFETCH(int, fontPixels);
        const auto font = applicationFont(fontPixels);
        Environment env;
        CatalogHarness h(env);
        QVERIFY(h.start());
        {
            Database db;
            db.open(env.catalogueFile(), Database::Mode::ReadWrite);
            Catalogue(db).insert(CatalogueEntry{"OKVED", "big", "lst", env.path(""), "01.02.24", "10:11:12",
                                                "семь цифр", 1234567, 1, "List"});
        }
        QVERIFY(h.trigger("MLLoad"));
        settle();
        QTableView *grid = h.catalog()->grid();
        const QModelIndex cell = grid->model()->index(0, CatalogueModel::CodeNumColumn);
        QCOMPARE(cell.data().toString(), QStringLiteral("1234567"));
        // The focus frame margin plus one pixel is allowed on each side of the cell, hence
        // doubled.
        const int margins = 2 * (grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1);
        QVERIFY(grid->columnWidth(CatalogueModel::CodeNumColumn) >=
                grid->fontMetrics().horizontalAdvance(QStringLiteral("1234567")) + margins);
        // The column must also fit its header caption, which may be wider than the number at large
        // fonts.
        QVERIFY(grid->columnWidth(CatalogueModel::CodeNumColumn) >=
                grid->horizontalHeader()->fontMetrics().horizontalAdvance(QStringLiteral("Кодов")) + margins);
        const auto *count = h.catalog()->findChild<QLabel *>("StatusPanel1");
        QCOMPARE(count->text(), QStringLiteral("Количество списков: 1"));
        QVERIFY2(wholeUpToSevenDigits(count, "Количество списков: "), qPrintable(count->text()));
        QVERIFY(h.catalogTrigger("MExit"));
    }
};

VORN_GUI_TEST_MAIN(TestCounts)
#include "tst_counts.moc"
