#include "app/groupnamesview.h"
#include "app/mainwindow.h"
#include "bench.h"
#include "benchwindow.h"
#include "browse/ui/panels.h"
#include "generator.h"
#include "session.h"

#include <QApplication>
#include <QFile>
#include <QTextLayout>

#include <sqlite3.h>

#include <cstdio>
#include <memory>
#include <stdexcept>

namespace vorn::bench {

namespace {
// The panels of the benchmark's main window, moved through a list of the large classifier.
struct FormBench : BenchWindow
{
    RawSqlite raw{data().classifierFile};
    int listSize = 0;
    std::vector<int> moves; // the rows visited, the same for both sides
    size_t nextMove = 0;
    int row = 0;

    FormBench() : BenchWindow(QStringLiteral("form")) {}

    TPanels &panels() const { return *TPanels::of(*form); }

    // The working list becomes the first n codes of the classifier, as a list command leaves it.
    void showList(int n)
    {
        if (listSize == n)
            return;
        Workspace &w = ws();
        (void)w.rebuildWorkingList(CodeSet(), setOf(firstCodes(n))); // generated codes: known to build
        w.listReplaced();
        listSize = n;
        // The same spread of rows at every size: rows from the whole list, in no order.
        moves.clear();
        for (int k = 0; k < kMoves; ++k)
            moves.push_back(int((qint64(k) * 7919 + 13) % n));
        nextMove = 0;
        QApplication::processEvents();
    }
    void nextRow()
    {
        row = moves[nextMove++ % moves.size()];
        // Whatever the last move left to the event loop (repaints) is done before the next is timed.
        QApplication::processEvents();
    }

    // The ancestors of a row read with the statements the hierarchy panel runs, in the same order.
    void rawWalk(const std::vector<std::string> &start)
    {
        const QString four = QStringLiteral("SELECT K_O_D,INTERPRET,REL_KOD,NUM_UR FROM ") + sqlTable() +
                             QStringLiteral(" WHERE K_O_D = ?");
        const QString two =
            QStringLiteral("SELECT K_O_D,INTERPRET FROM ") + sqlTable() + QStringLiteral(" WHERE K_O_D = ?");
        const int level = std::stoi(start[3]);
        QString parent = QString::fromStdString(start[2]);
        if (level == 1 || parent.isEmpty())
            return;
        if (level == 2) {
            raw.readAll(two, {parent});
            return;
        }
        raw.readAll(four, {parent});
        for (int k = level - 1; k >= 2; --k) {
            if (raw.rows.empty())
                return;
            const std::vector<std::string> fetched = raw.rows.front();
            if (std::stoi(fetched[3]) == k)
                raw.readAll(k > 2 ? four : two, {QString::fromStdString(fetched[2])});
        }
    }

    // Qt laying out, alone, the text the names panel shows: the code and name lines of the rows read
    // (code and name their first two columns), in the panel's font and width, until the panel is full.
    void layOutShownText()
    {
        const GroupNamesView *names = form->widgets().RichEdit1;
        const int width = names->viewport()->width() - 2 * GroupNamesView::kMargin;
        const int room = names->viewport()->height() - 2 * GroupNamesView::kMargin;
        QTextOption option(Qt::AlignLeft);
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        qreal y = 0;
        for (const std::vector<std::string> &row : raw.rows) {
            for (const QString &text : {GroupNamesText::codeLine(QString::fromStdString(row[0])),
                                        GroupNamesText::nameLine(QString::fromStdString(row[1]))}) {
                QTextLayout layout(text, names->font());
                layout.setTextOption(option);
                layout.beginLayout();
                for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                    line.setLineWidth(width);
                    line.setPosition(QPointF(0, y));
                    y += line.height();
                }
                layout.endLayout();
            }
            if (y >= room)
                return;
        }
    }

    static constexpr int kMoves = 100;
};

std::unique_ptr<FormBench> g_form;

FormBench &formBench()
{
    if (!g_form) {
        g_form = std::make_unique<FormBench>();
        atExit([]() { g_form.reset(); });
        std::fprintf(stderr, "names panel: %d codes in quick mode\n", g_form->panels().namesPerPanel());
    }
    return *g_form;
}
} // namespace

void registerPanels(std::vector<Comparison> &out)
{
    // A move of the current row in quick names mode: the names panel written from the current row on,
    // the hierarchy looked up. Raw: the same rows of the names panel read from the table and their text
    // laid out by Qt as far as the panel shows it, and the ancestors read as the hierarchy reads them.
    for (const int n : {50000, 200000}) {
        Comparison move;
        move.name = QStringLiteral("panels_move_quick_") + QString::number(n);
        move.iterations = FormBench::kMoves;
        move.repeats = 3;
        move.setup = [n]() {
            FormBench &b = formBench();
            b.panels().setNamesQuickMode(true);
            b.showList(n);
            b.nextRow();
        };
        move.app = []() {
            FormBench &b = formBench();
            b.ws().list.setCurrentRow(b.row);
            b.form->refreshForCurrentRow();
        };
        move.raw = [n]() {
            FormBench &b = formBench();
            const int p = GroupNamesText::quickCount(n, b.row, b.panels().namesPerPanel());
            b.raw.readAll(QStringLiteral("SELECT * FROM ") + sqlTable() +
                              QStringLiteral(" WHERE K_O_D >= ? ORDER BY K_O_D LIMIT ?"),
                          {b.ws().list.codeAt(b.row), p});
            b.layOutShownText();
            const std::vector<std::string> current = b.raw.rows.front();
            b.rawWalk(current);
        };
        out.push_back(move);
    }

    // The names panel filled with every code of the list (full mode). Raw: the rows the panel shows at
    // its top read from the table, and their text laid out by Qt as far as the panel shows it.
    for (const int n : {50000, 200000}) {
        Comparison full;
        full.name = QStringLiteral("panels_full_fill_") + QString::number(n);
        full.iterations = 10;
        full.repeats = 5;
        full.setup = [n]() {
            FormBench &b = formBench();
            b.showList(n);
            // The panel as the quick mode leaves it, so that every run fills it from the same start.
            b.panels().setNamesQuickMode(true);
            b.ws().list.setCurrentRow(0);
            b.panels().showGroupNames();
            b.panels().setNamesQuickMode(false);
            QApplication::processEvents();
        };
        full.app = []() { formBench().panels().showGroupNames(); };
        full.raw = []() {
            FormBench &b = formBench();
            b.raw.readAll(QStringLiteral("SELECT * FROM ") + sqlTable() +
                              QStringLiteral(" WHERE K_O_D >= ? ORDER BY K_O_D LIMIT ?"),
                          {b.ws().list.codeAt(0), b.panels().namesPerPanel()});
            b.layOutShownText();
        };
        out.push_back(full);
    }
}

} // namespace vorn::bench
