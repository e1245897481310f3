#include "worklist/expansion.h"

#include "browse/classifier.h"
#include "data/errorlog.h"
#include "search/levelcodeprefix.h"
#include "workspace/workspace.h"

#include <algorithm>

namespace vorn {

namespace {
const QString kNoLevelBelow = QStringLiteral("Ниже уровней нет");
const QString kWait = QStringLiteral("Формируется список. Ждите...");

// The level whose codes below are found by the parent link rather than by a prefix.
constexpr int kParentLinkLevel = 5;

// The smallest text greater than every text that begins with `prefix` (in code point order, which is
// the byte order of UTF-8 the engine compares by); empty when there is none.
QString prefixEnd(const QString &prefix)
{
    QList<uint> points = prefix.toUcs4();
    while (!points.isEmpty()) {
        uint &last = points.last();
        if (last < 0x10FFFF) {
            ++last;
            if (last >= 0xD800 && last <= 0xDFFF)
                last = 0xE000;
            return QString::fromUcs4(reinterpret_cast<const char32_t *>(points.constData()), points.size());
        }
        points.removeLast();
    }
    return {};
}

// Moves the progress bar only when the percentage changes: a walk over 100,000 codes stays cheap.
class ProgressSteps
{
public:
    ProgressSteps(BusyScope &busy, int total) : m_busy(busy), m_total(total) {}
    void done(int count)
    {
        const int percent = m_total > 0 ? int(qint64(count) * 100 / m_total) : 100;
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

QString DescendantExpansion::subtreePrefix(const QString &code, int level)
{
    if (level >= 1 && level < kParentLinkLevel)
        return levelCodePrefix(code, level);
    return code;
}

RowSet DescendantExpansion::subtree(const Classifier &classifier, const QString &code, int level)
{
    const QString select = QStringLiteral("SELECT * FROM ") + classifier.sqlTable();
    if (level == kParentLinkLevel)
        return classifier.database().query(
            select + QStringLiteral("\n WHERE REL_KOD = ? OR K_O_D = ?\n ORDER BY K_O_D"), {code, code});
    // Every code that begins with the prefix, as an index range rather than a pattern: no character of
    // the code can act as a wildcard, and the engine reads only the rows of the subtree.
    const QString prefix = subtreePrefix(code, level);
    const QString end = prefixEnd(prefix);
    if (end.isEmpty())
        return classifier.database().query(select + QStringLiteral("\n WHERE K_O_D >= ?\n ORDER BY K_O_D"),
                                           {prefix});
    return classifier.database().query(
        select + QStringLiteral("\n WHERE K_O_D >= ? AND K_O_D < ?\n ORDER BY K_O_D"), {prefix, end});
}

DescendantExpansion::Result DescendantExpansion::run(ExpansionMode mode)
{
    WorkingList &list = m_ws.list;
    if (list.isEmpty() || !m_ws.classifier)
        return Result::NoCurrentRow;
    const int row = list.currentRow();
    const QString code = list.currentCode();
    const int level = list.levelAt(row);
    if (level >= m_ws.maxLevel) {
        m_ws.ui.beep();
        m_ws.ui.information(kNoLevelBelow);
        return Result::LastLevel;
    }
    if (!m_ws.saveUndo())
        return Result::SnapshotFailed;
    if (mode != ExpansionMode::List)
        list.captureCodeSets();

    Result result = Result::Done;
    {
        BusyScope busy(m_ws.feedback, kWait);
        RowSet rows;
        try {
            rows = subtree(*m_ws.classifier, code, level);
        } catch (const DatabaseError &e) {
            ErrorLog::append(e.message());
            result = Result::Failed;
        }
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
    if (result == Result::Refused)
        return result; // the rollback has shown the list of the snapshot
    // Mark and unmark keep the current code where the user left it; the list command starts at the top.
    if (mode != ExpansionMode::List && !list.locate(code, false))
        list.setCurrentRow(std::min(row, list.count() - 1));
    if (result == Result::Done)
        m_ws.listReplaced();
    else
        m_ws.currentMoved();
    return result;
}

} // namespace vorn
