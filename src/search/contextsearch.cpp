/*
 * Keeps the state behind the context search window: the checked regions, the union method, the
 * scope and the codes found. search builds a parameterized statement from the regions, runs it
 * unless nothing can match, and fills m_found. executeCombine hands those codes to m_operation as
 * the other unselected set, runs the chosen combine in the background, and finishCombine shows the
 * outcome and empties the results. saveFound writes them through a workspace hook instead, and
 * foundChanged is called every time m_found is refilled or emptied.
 */
#include "search/contextsearch.h"

#include "data/errorlog.h"
#include "search/likepattern.h"
#include "workspace/workspace.h"

namespace vorn {

namespace {
const QString kEmptyText = QStringLiteral("Строка поиска пуста...");
const QString kNothingFound = QStringLiteral("Нет кодов, соответствующих заданным условиям поиска");
const QString kEmptyResult = QStringLiteral("Результирующий список пуст.\nБудет восстановлен текущий");
const QString kSearchFailed =
    QStringLiteral("Поиск не выполнен: ошибка базы данных.\nПодробности записаны в журнал ошибок.");
const QString kNoListStore = QStringLiteral("Каталог списков недоступен: список не может быть записан.");
} // namespace

ContextSearch::ContextSearch(Workspace &ws) : m_ws(ws), m_operation(ws.list) {}

void ContextSearch::open(bool wholeClassifier)
{
    m_wholeClassifier = wholeClassifier;
    m_regions = {true, false, false, false, false};
    m_found.clear();
    m_executeEnabled = false;
}

void ContextSearch::toggleRegion(Region region)
{
    // Example: with only Note checked, toggling Note leaves it checked; with Note and GroupNames
    // checked, it unchecks Note.
    bool &checked = m_regions[size_t(region)];
    if (!checked)
        checked = true;
    else if (countCheckedRegions() > 1)
        checked = false;
}

void ContextSearch::checkAllRegions()
{
    m_regions.fill(true);
}

int ContextSearch::countCheckedRegions() const
{
    int n = 0;
    for (const bool checked : m_regions)
        n += checked ? 1 : 0;
    return n;
}

ContextSearch::Statement ContextSearch::statement(const QString &text) const
{
    Statement st;
    const QString pattern = likeContains(text);
    QStringList lines{QStringLiteral("SELECT DISTINCT K_O_D"),
                      QStringLiteral(" FROM ") + m_ws.classifier->sqlTable()};
    if (countCheckedRegions() > 0) {
        lines << QStringLiteral(" WHERE");
        // The scope below produces "WHERE ( INTERPRET LIKE ? or PRIM LIKE ? ) and" followed by the
        // code-set test, whose parameter is the unmarked codes as a JSON array.
        if (!m_wholeClassifier)
            lines << QStringLiteral(" (");
        if (isChecked(GroupNames)) {
            lines << QStringLiteral(" INTERPRET LIKE ?") + likeEscapeClause();
            st.params << pattern;
            st.hasCondition = true;
        }
        if (isChecked(Note)) {
            if (st.hasCondition)
                lines << (m_union ? QStringLiteral(" or") : QStringLiteral(" and"));
            lines << QStringLiteral(" PRIM LIKE ?") + likeEscapeClause();
            st.params << pattern;
            st.hasCondition = true;
        }
        if (!m_wholeClassifier) {
            // With no condition the parentheses come out empty; search never runs such a
            // statement, because hasCondition is false.
            lines << (st.hasCondition ? QStringLiteral(") and") : QStringLiteral(")"));
            lines << QStringLiteral(" ") + inCodeSet(QStringLiteral("K_O_D"));
            st.params << Database::jsonArray(m_ws.list.unselectedCodes().codes());
        }
    }
    lines << QStringLiteral(" ORDER BY K_O_D");
    st.sql = lines.join(QLatin1Char('\n'));
    return st;
}

bool ContextSearch::longerThanEveryValue(const QString &text) const
{
    const Classifier::Longest &longest = m_ws.classifier->longest();
    const qsizetype length = Classifier::characterCount(text);
    const bool beyondNames = length > longest.name;
    const bool beyondNotes = length > longest.note;
    if (isChecked(GroupNames) && isChecked(Note))
        return m_union ? beyondNames && beyondNotes : beyondNames || beyondNotes;
    return isChecked(GroupNames) ? beyondNames : beyondNotes;
}

ContextSearch::SearchResult ContextSearch::search(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty()) {
        m_ws.ui.information(kEmptyText);
        return SearchResult::EmptyText;
    }
    const Statement st = statement(t);
    RowSet rows;
    {
        BusyScope busy(m_ws.feedback);
        // Only hidden regions, or a search among the unmarked codes when every code is marked: nothing
        // can match, and the statement would not be valid.
        const bool nothingToSearch =
            !st.hasCondition || (!m_wholeClassifier && m_ws.list.unselectedCodes().isEmpty());
        if (!nothingToSearch) {
            try {
                // Inside the try because longest() may throw DatabaseError.
                if (!longerThanEveryValue(t))
                    rows = m_ws.classifier->database().query(st.sql, st.params);
            } catch (const DatabaseError &e) {
                ErrorLog::append(e.message());
                m_ws.ui.error(kSearchFailed);
                return SearchResult::Failed;
            }
        }
    }
    // The results are replaced even when nothing is found, but the execute flag is only ever set
    // here, never cleared.
    m_found.clear();
    const int n = rows.recordCount();
    m_found.reserve(n);
    for (int r = 0; r < n; ++r)
        m_found << rows.valueAt(r, 0).toString();
    if (!m_found.isEmpty())
        m_executeEnabled = true;
    notifyFoundChanged();
    if (m_found.isEmpty()) {
        m_ws.ui.information(kNothingFound);
        return SearchResult::NothingFound;
    }
    return SearchResult::Found;
}

CodeSet ContextSearch::buildFoundSet() const
{
    CodeSet set;
    for (const QString &code : m_found)
        set.append(code);
    return set;
}

ContextSearch::CombineResult ContextSearch::executeCombine(TOperation::Combine combine)
{
    const Workspace::LongCommand held(m_ws);
    m_ws.saveUndo();
    // The found codes join as unmarked, with no marked codes on the other side.
    m_operation.setOtherUnselected(buildFoundSet());
    m_operation.setOtherSelected(CodeSet());
    // The sets are read and hold still: the worker combines while the window paints.
    m_ws.readListSets();
    bool combined = false;
    // The count passed is the list size plus the found codes; the combine is a member-function
    // pointer called on m_operation.
    m_ws.inBackground(m_ws.list.count() + m_found.size(), [&]() { combined = (m_operation.*combine)(); });
    m_result = combined;
    return finishCombine(m_result);
}

bool ContextSearch::saveFound()
{
    if (!m_ws.hooks.saveListToFile) {
        m_ws.ui.error(kNoListStore);
        return false;
    }
    // A cancel or a failure has been told to the user; the search window closes its results either way.
    (void)m_ws.hooks.saveListToFile(buildFoundSet(), CodeSet());
    m_result = true;
    // With m_result set the outcome is always Done.
    (void)finishCombine(false);
    return true;
}

ContextSearch::CombineResult ContextSearch::finishCombine(bool combined)
{
    m_found.clear();
    m_executeEnabled = false;
    notifyFoundChanged();
    BusyScope busy(m_ws.feedback);
    const WorkingList &list = m_ws.list;
    // When nothing was combined, the list is rebuilt from its own marked and unmarked sets, so it
    // is shown again unchanged.
    const bool shown = combined ? showCombination(m_ws, m_operation)
                                : m_ws.rebuildWorkingList(list.selectedCodes(), list.unselectedCodes());
    if (shown)
        m_ws.listReplaced();
    // The message depends on m_result, which saveFound sets to true before it calls this method.
    if (m_result)
        return CombineResult::Done;
    m_ws.ui.information(kEmptyResult);
    return CombineResult::EmptyResult;
}

void ContextSearch::notifyFoundChanged()
{
    if (foundChanged)
        foundChanged();
}

} // namespace vorn
