/*
 * Runs the commands that act on the codes below the current one. It reads the current code's
 * subtree in one call, then either makes that subtree the list or moves its codes between copies
 * of the list's marked and unmarked sets and rebuilds the list from them. The undo snapshot is
 * taken before the read, so every outcome after a successful level check leaves something to undo.
 * Failures are only recorded inside the busy scope and are reported once it has closed.
 */
#include "worklist/expansion.h"

#include "browse/classifier.h"
#include "data/errorlog.h"
#include "workspace/workspace.h"

#include <algorithm>

namespace vorn {

namespace {
const QString kNoLevelBelow = QStringLiteral("Ниже уровней нет");
const QString kWait = QStringLiteral("Формируется список. Ждите...");
const QString kReadFailed =
    QStringLiteral("Операция не выполнена: ошибка базы данных.\nПодробности записаны в журнал ошибок.");

// Moves the progress bar only when the percentage changes: a walk over 100,000 codes stays cheap.
class ProgressSteps
{
public:
    ProgressSteps(BusyScope &busy, int total) : m_busy(busy), m_total(total) {}
    void done(int count)
    {
        // Counted in 64 bits so that count * 100 cannot overflow an int. For example, 1,234 of
        // 100,000 codes gives 1. An empty walk reports 100.
        const int percent = m_total > 0 ? int(qint64(count) * 100 / m_total) : 100;
        // m_last starts at -1, so the first call always moves the bar.
        if (percent != m_last) {
            m_last = percent;
            m_busy.setProgress(percent);
        }
    }

private:
    BusyScope &m_busy;
    int m_total;
    int m_last = -1;
};
} // namespace

DescendantExpansion::Result DescendantExpansion::run(ExpansionMode mode)
{
    WorkingList &list = m_ws.list;
    if (list.isEmpty() || !m_ws.classifier)
        return Result::NoCurrentRow;
    const int row = list.currentRow();
    const QString code = list.currentCode();
    const int level = list.levelAt(row);
    // Stops before the snapshot, so nothing is saved when there is no level below.
    if (level >= m_ws.maxLevel) {
        m_ws.ui.beep();
        m_ws.ui.information(kNoLevelBelow);
        return Result::LastLevel;
    }
    m_ws.saveUndo();
    if (mode != ExpansionMode::List)
        m_ws.captureCodeSets();

    Result result = Result::Done;
    QString broken; // why the codes below cannot be told
    {
        BusyScope busy(m_ws.feedback, kWait);
        RowSet rows;
        try {
            vorn::Result<RowSet> read = m_ws.classifier->subtree(code, m_ws.maxLevel);
            if (read.ok()) {
                rows = std::move(read).value();
            } else {
                broken = read.error();
                result = Result::BrokenHierarchy;
            }
        } catch (const DatabaseError &e) {
            ErrorLog::append(e.message());
            result = Result::Failed;
        }
        // The subtree holds the current code itself, so one record or none means no codes below
        // it.
        if (result == Result::Done && rows.recordCount() <= 1)
            result = Result::NothingBelow;
        if (result == Result::Done) {
            const auto &data = rows.data()->rows;
            const int total = int(data.size());
            ProgressSteps progress(busy, total);
            if (mode == ExpansionMode::List) {
                list.replaceRows(rows);
            } else {
                // The list as the user sees it, with the subtree marked or unmarked.
                CodeSet selected = list.selectedCodes();
                CodeSet unselected = list.unselectedCodes();
                for (int i = 0; i < total; ++i) {
                    const QString c = data[size_t(i)].at(Classifier::kCodeColumn).toString();
                    // The code is removed from the unmarked set before it joins the marked one, so
                    // it is never in both. Unmark moves only codes that were marked, so codes
                    // outside the list stay out.
                    if (mode == ExpansionMode::Mark) {
                        unselected.remove(c);
                        selected.append(c);
                    } else if (selected.remove(c)) {
                        unselected.append(c);
                    }
                    progress.done(i + 1);
                }
                if (!m_ws.rebuildWorkingList(selected, unselected))
                    result = Result::Refused;
            }
        }
    }

    if (result == Result::NothingBelow) {
        m_ws.ui.beep();
        m_ws.ui.information(kNoLevelBelow);
    }
    if (result == Result::BrokenHierarchy)
        m_ws.ui.error(broken);
    if (result == Result::Failed)
        m_ws.ui.error(kReadFailed);
    if (result == Result::Refused)
        return result; // the rollback has shown the list of the snapshot
    // Mark and unmark keep the current code where the user left it; the list command starts at the top.
    if (mode != ExpansionMode::List && !list.locate(code, false))
        list.setCurrentRow(std::min(row, list.count() - 1));
    // Only a rebuilt list refreshes everything. The other results only move the current row.
    if (result == Result::Done)
        m_ws.listReplaced();
    else
        m_ws.currentMoved();
    return result;
}

} // namespace vorn
