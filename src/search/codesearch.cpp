/*
 * Runs the three code searches and their F3 continuation over a workspace. Each command asks for a
 * text, then looks first in the working list, moving the cursor to a code already shown. Failing
 * that, it queries the classifier table into m_matches and adds the first new code to the list.
 * The continuation walks m_scan, a snapshot of the list's codes taken by startListScan, from
 * m_scanPos. When that runs out, nextClassifierCode takes the next match the list does not hold.
 * Every new result must go through setMatches, which also resets the code index that matchRowOf
 * builds on first use; database errors end in failed.
 */
#include "search/codesearch.h"

#include "data/errorlog.h"
#include "search/likepattern.h"
#include "workspace/workspace.h"

namespace vorn {

namespace {
const QString kCodeNotFound = QStringLiteral("Код не найден");
const QString kContextNotFound = QStringLiteral("Контекст не найден");
const QString kLastLevel = QStringLiteral("Это последний уровень");
const QString kSearchFailed =
    QStringLiteral("Поиск не выполнен: ошибка базы данных.\nПодробности записаны в журнал ошибок.");

// Classifiers whose level just above the last is searched among the children of the code only
// (REVO_VI, OKP, OKONX, OKOF).
bool searchesChildrenAboveLastLevel(int classifierIndex)
{
    // The index is compared with config.classifierIndex. A true result adds the REL_KOD condition
    // in queryGroupNames, and only when the current row is one level above maxLevel.
    return classifierIndex == 1 || classifierIndex == 2 || classifierIndex == 3 || classifierIndex == 5;
}
} // namespace

CodeSearch::CodeSearch(Workspace &ws) : m_ws(ws) {}

// ------------------------------------------------------------------------------------------ commands

void CodeSearch::findCode()
{
    // Both calls run before the prompt, so they take effect even when the user cancels it.
    m_ws.captureCodeSets();
    m_ws.saveUndo();
    const std::optional<QString> input =
        m_ws.ui.askSearchText(QStringLiteral("Поиск кода"), QStringLiteral("Код:"));
    if (!input)
        return;
    // Set only after the prompt: a cancel keeps the previous mode, so F3 still continues the
    // earlier search. In this mode continueSearch does nothing.
    m_mode = ExactCode;
    BusyScope busy(m_ws.feedback);
    try {
        if (longerThanAnyCode(*input)) {
            // Upper case and the blank only lengthen a text: no code can match, and a pasted page is
            // answered at once instead of being converted first.
            m_text = *input;
            setMatches(RowSet());
            m_ws.ui.information(kCodeNotFound);
            return;
        }
        // Example with the blank form: "abc1234" becomes "ABC1234" and then "ABC 1234"; a text of
        // three characters or fewer gets a trailing blank instead.
        m_text = normalizeCodeText(input->toUpper());
        // An empty input stays empty only when the codes lack the blank form; with the blank form
        // it becomes a single blank and goes on to the queries.
        if (m_text.isEmpty()) {
            m_ws.ui.information(kCodeNotFound);
            return;
        }
        // listRowOf compares without regard to letter case, so a code already shown in any case
        // only moves the cursor.
        if (locateInList(m_text))
            return;
        // Only the first matched row is added; the exact mode has no continuation to reach the
        // others.
        if (queryClassifierCodes(m_text, true))
            addCodeToList(m_matches.value(0).toString());
        else
            m_ws.ui.information(kCodeNotFound);
    } catch (const DatabaseError &e) {
        failed(e);
    }
}

void CodeSearch::findPartOfCode()
{
    WorkingList &list = m_ws.list;
    m_ws.captureCodeSets();
    m_ws.saveUndo();
    const std::optional<QString> input =
        m_ws.ui.askSearchText(QStringLiteral("Поиск части кода"), QStringLiteral("Контекст:"));
    if (!input)
        return;
    BusyScope busy(m_ws.feedback);
    m_mode = PartOfCode;
    // Upper-cased but not given the blank form, unlike the exact search.
    m_text = input->toUpper();
    const int position = list.currentRow();
    try {
        if (m_text.isEmpty()) {
            // Nothing to look for; F3 finds nothing either.
            setMatches(RowSet());
            m_scan.clear();
            m_scanPos = 0;
            m_ws.ui.information(kCodeNotFound);
            return;
        }
        // The classifier is queried first, but the list scan gets the first chance to answer;
        // found is kept for when the list has no hit.
        const bool found = queryClassifierCodes(m_text, false);
        startListScan();
        list.setCurrentRow(position);
        if (nextCodeInList(m_text))
            return;
        if (found) {
            const QString code = m_matches.value(0).toString();
            // The added code is in the list afterwards, so a later nextClassifierCode, which
            // starts again from the first match, passes over it.
            m_matches.next();
            addCodeToList(code);
        } else {
            m_ws.ui.information(kCodeNotFound);
        }
    } catch (const DatabaseError &e) {
        failed(e);
    }
}

void CodeSearch::searchGroupNames(bool fromTop)
{
    WorkingList &list = m_ws.list;
    m_ws.captureCodeSets();
    m_ws.saveUndo();
    const std::optional<QString> input =
        m_ws.ui.askSearchText(QStringLiteral("Поиск по контексту"), QStringLiteral("Контекст:"));
    if (!input)
        return;
    m_mode = GroupNames;
    // Nothing lies below a code of the last level. The check comes before the busy scope, and the
    // mode is already GroupNames when it returns.
    if (!fromTop && !list.isEmpty() && list.levelAt(list.currentRow()) == m_ws.maxLevel) {
        m_ws.ui.information(kLastLevel);
        return;
    }
    BusyScope busy(m_ws.feedback);
    const int position = list.currentRow();
    m_text = *input;
    try {
        bool found = false;
        // An empty text, or a search below the current code of an empty list, leaves found false,
        // so the user is told the context was not found.
        if (m_text.trimmed().isEmpty() || (!fromTop && list.isEmpty())) {
            setMatches(RowSet());
        } else {
            const Result<bool> queried = queryGroupNames(m_text, fromTop);
            if (!queried.ok()) {
                // Nothing to continue with: F3 finds nothing either.
                setMatches(RowSet());
                m_scan.clear();
                m_scanPos = 0;
                m_ws.ui.error(queried.error());
                return;
            }
            found = queried.value();
        }
        startListScan();
        // The name scan starts from the top, and the cursor goes back to the saved position only
        // when nothing is found.
        list.setCurrentRow(0);
        // nextNameInList stops only on list codes that are also among the matches, so a list hit
        // stays within the range just queried.
        if (found && nextNameInList(m_text))
            return;
        if (found) {
            const QString code = m_matches.value(0).toString();
            m_matches.next();
            addCodeToList(code);
        } else {
            list.setCurrentRow(position);
            m_ws.ui.information(kContextNotFound);
        }
    } catch (const DatabaseError &e) {
        list.setCurrentRow(position);
        failed(e);
    }
}

void CodeSearch::continueSearch()
{
    // After endSearch the scan is empty and the matches sit past their end, so F3 reaches
    // nextClassifierCode and reports that no code was found.
    if (m_mode == ExactCode)
        return;
    BusyScope busy(m_ws.feedback);
    try {
        const bool found = m_mode == PartOfCode ? nextCodeInList(m_text) : nextNameInList(m_text);
        if (!found)
            nextClassifierCode();
    } catch (const DatabaseError &e) {
        failed(e);
    }
}

void CodeSearch::endSearch()
{
    m_mode = Ended;
    m_scan.clear();
    m_scanPos = 0;
    if (!m_matches.isEmpty()) {
        // last then next leaves the cursor at eof; nextClassifierCode does not rewind in Ended
        // mode.
        m_matches.last();
        m_matches.next();
    }
}

// ------------------------------------------------------------------------------------------ steps

QString CodeSearch::insertCodeBlank(const QString &text)
{
    if (text.contains(QLatin1Char(' ')))
        return text;
    // Example: "AB" becomes "AB " and "ABCDE" becomes "ABC DE"; any text that already has a blank
    // is returned unchanged.
    if (text.size() <= 3)
        return text + QLatin1Char(' ');
    QString out = text;
    out.insert(3, QLatin1Char(' '));
    return out;
}

bool CodeSearch::longerThanAnyCode(const QString &text) const
{
    // With no classifier the length does not decide, and the later steps handle the text.
    if (!m_ws.classifier)
        return false;
    const qsizetype longest = m_ws.classifier->longest().code;
    // A character takes one or two UTF-16 units: the size alone settles most texts without a count.
    if (text.size() <= longest)
        return false;
    // Example with a longest code of 10: 25 units must hold more than 10 characters; 15 units
    // might be only 8 characters, so those are counted.
    if (text.size() > 2 * longest)
        return true;
    return Classifier::characterCount(text) > longest;
}

QString CodeSearch::normalizeCodeText(const QString &text)
{
    return codesHaveBlankForm() ? insertCodeBlank(text) : text;
}

bool CodeSearch::codesHaveBlankForm()
{
    if (!m_ws.classifier)
        return false;
    // The cached answer is keyed by table name, so opening another classifier reads the top level
    // again.
    if (m_blankFormTable == m_ws.classifier->table())
        return m_blankForm;
    bool blankForm = false;
    try {
        const RowSet top = m_ws.classifier->topLevel();
        blankForm = !top.isEmpty();
        for (int r = 0; r < top.recordCount() && blankForm; ++r) {
            const QString code = top.valueAt(r, 0).toString();
            // Every top-level code must be longer than four characters with a blank at index 3.
            // The first code that fails clears the flag and ends the loop, and an empty top level
            // also gives false.
            blankForm = code.size() > 4 && code.at(3) == QLatin1Char(' ');
        }
    } catch (const DatabaseError &e) {
        // Read again next time; meanwhile the text is searched as typed.
        ErrorLog::append(e.message());
        return false;
    }
    m_blankFormTable = m_ws.classifier->table();
    m_blankForm = blankForm;
    return m_blankForm;
}

bool CodeSearch::queryClassifierCodes(const QString &text, bool exact)
{
    // Dereferenced without a check: a classifier must be open.
    const Classifier &c = *m_ws.classifier;
    // A pasted page of text would be compared with every code, each time folded to lower case.
    if (Classifier::characterCount(text) > c.longest().code) {
        setMatches(RowSet());
        return false;
    }
    const QString head = QStringLiteral("SELECT K_O_D\n FROM ") + c.sqlTable();
    RowSet rows;
    if (exact) {
        // The index finds the code as typed; a code written in other letter case needs the slower pass.
        rows = c.database().query(head + QStringLiteral("\n WHERE K_O_D = ?"), {text});
        // The case-insensitive query runs only when the indexed equality found nothing, and it may
        // return several codes differing in case, ordered by code.
        if (rows.isEmpty())
            rows = c.database().query(
                head + QStringLiteral("\n WHERE K_O_D = ? COLLATE UNICODE_NOCASE\n ORDER BY K_O_D"), {text});
    } else {
        // The text is bound as a parameter built by likeContains, together with the clause from
        // likeEscapeClause, and matching codes come back in code order.
        rows = c.database().query(head + QStringLiteral("\n WHERE K_O_D LIKE ?") + likeEscapeClause() +
                                      QStringLiteral("\n ORDER BY K_O_D"),
                                  {likeContains(text)});
    }
    setMatches(rows);
    return !m_matches.isEmpty();
}

Result<bool> CodeSearch::queryGroupNames(const QString &text, bool fromTop)
{
    const Classifier &c = *m_ws.classifier;
    if (Classifier::characterCount(text) > c.longest().name) {
        setMatches(RowSet());
        return Result<bool>::success(false);
    }
    QString where = QStringLiteral("INTERPRET LIKE ?") + likeEscapeClause();
    QVariantList params{likeContains(text)};
    const WorkingList &list = m_ws.list;
    // An empty list has no current code, so that case also searches the whole classifier.
    if (fromTop || list.isEmpty()) {
        setMatches(c.database().query(QStringLiteral("SELECT K_O_D, INTERPRET\n FROM ") + c.sqlTable() +
                                          QStringLiteral("\n WHERE ") + where +
                                          QStringLiteral("\n ORDER BY K_O_D"),
                                      params));
        return Result<bool>::success(!m_matches.isEmpty());
    }
    // The codes below the current code, the code itself among them; only its children for the
    // classifiers searched that way on the level above the last.
    const int level = list.levelAt(list.currentRow());
    const QString code = list.currentCode();
    if (searchesChildrenAboveLastLevel(m_ws.config.classifierIndex) && level == m_ws.maxLevel - 1) {
        where += QStringLiteral(" AND REL_KOD = ?");
        params << code;
    }
    // A failure from subtree is passed on as the error that searchGroupNames shows to the user.
    Result<RowSet> below = c.subtree(code, m_ws.maxLevel, where, params);
    if (!below.ok())
        return Result<bool>::failure(below.error());
    setMatches(below.value());
    return Result<bool>::success(!m_matches.isEmpty());
}

bool CodeSearch::locateInList(const QString &code)
{
    const int row = listRowOf(code);
    if (row < 0)
        return false;
    moveToListRow(row);
    return true;
}

void CodeSearch::addCodeToList(const QString &code)
{
    BusyScope busy(m_ws.feedback);
    WorkingList &list = m_ws.list;
    // Every row shown stays, with its mark; the code joins them unmarked.
    CodeSet unselected = list.unselectedCodes();
    unselected.append(code);
    // If the rebuild fails, the cursor is not moved and listReplaced is not called.
    if (!m_ws.rebuildWorkingList(list.selectedCodes(), unselected))
        return;
    const int row = listRowOf(code);
    if (row >= 0)
        list.setCurrentRow(row);
    m_ws.listReplaced();
}

bool CodeSearch::nextCodeInList(const QString &text)
{
    while (m_scanPos < m_scan.size()) {
        // The position advances before the test, so the next F3 resumes after the code just found.
        const QString &code = m_scan.at(m_scanPos++);
        if (!code.contains(text))
            continue;
        // The list may have changed since the scan was taken: a code no longer there is passed over.
        const int row = listRowOf(code);
        if (row < 0)
            continue;
        moveToListRow(row);
        return true;
    }
    return false;
}

bool CodeSearch::nextNameInList(const QString &text)
{
    const QString upper = text.toUpper();
    while (m_scanPos < m_scan.size()) {
        const QString &code = m_scan.at(m_scanPos++);
        const int match = matchRowOf(code);
        if (match < 0)
            continue;
        // This moves the cursor of m_matches to the row of the code, taking match + 1, so that
        // column 1 gives its name. nextClassifierCode rewinds the cursor unless the mode is Ended.
        m_matches.setRecNo(match + 1);
        if (!m_matches.value(1).toString().toUpper().contains(upper))
            continue;
        const int row = listRowOf(code);
        if (row < 0)
            continue;
        moveToListRow(row);
        return true;
    }
    return false;
}

void CodeSearch::nextClassifierCode()
{
    // Outside Ended mode the matches are read again from the first row; the codes already added
    // are then skipped as list codes.
    if (m_mode != Ended)
        m_matches.first();
    // A code the list shows, marked or not, is passed over: F3 adds a code or says there is none, and
    // never stops again and again on a marked code of the list.
    const WorkingList &list = m_ws.list;
    while (!m_matches.eof() && list.holds(m_matches.value(0).toString()))
        m_matches.next();
    if (m_matches.eof()) {
        m_ws.ui.information(kCodeNotFound);
        return;
    }
    const QString code = m_matches.value(0).toString();
    m_matches.next();
    addCodeToList(code);
}

// ------------------------------------------------------------------------------------------ helpers

void CodeSearch::startListScan()
{
    m_scan = m_ws.list.codes();
    m_scanPos = 0;
}

void CodeSearch::setMatches(const RowSet &rows)
{
    m_matches = rows.clone();
    m_matchIndex.clear();
    m_matchIndexBuilt = false;
}

int CodeSearch::matchRowOf(const QString &code)
{
    if (!m_matchIndexBuilt) {
        const int n = m_matches.recordCount();
        m_matchIndex.reserve(n);
        // Going backwards lets earlier rows overwrite later ones. Example: if rows 2 and 5 both
        // upper-case to "A1", the index keeps 2.
        for (int r = n - 1; r >= 0; --r) // the first row wins
            m_matchIndex.insert(m_matches.valueAt(r, 0).toString().toUpper(), r);
        m_matchIndexBuilt = true;
    }
    return m_matchIndex.value(code.toUpper(), -1);
}

int CodeSearch::listRowOf(const QString &code) const
{
    const WorkingList &list = m_ws.list;
    const int n = list.count();
    // A linear, case-insensitive pass; -1 when the list lacks the code.
    for (int r = 0; r < n; ++r)
        if (list.codeAt(r).compare(code, Qt::CaseInsensitive) == 0)
            return r;
    return -1;
}

void CodeSearch::moveToListRow(int row)
{
    m_ws.list.setCurrentRow(row);
    m_ws.currentMoved();
}

void CodeSearch::failed(const DatabaseError &e)
{
    // The database's own message goes only to the log; the user sees the general text.
    ErrorLog::append(e.message());
    m_ws.ui.error(kSearchFailed);
}

} // namespace vorn
