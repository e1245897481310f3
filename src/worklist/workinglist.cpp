#include "worklist/workinglist.h"

#include "browse/classifier.h"

#include <algorithm>

namespace vorn {

WorkingList::WorkingList(QObject *parent) : QObject(parent) {}

QString WorkingList::codeAt(int row) const
{
    return m_rows.valueAt(row, Classifier::kCodeColumn).toString();
}

int WorkingList::levelAt(int row) const
{
    return m_rows.valueAt(row, Classifier::kLevelColumn).toInt();
}

QString WorkingList::nameAt(int row) const
{
    return m_rows.valueAt(row, Classifier::kNameColumn).toString();
}

void WorkingList::replaceRows(const RowSet &rows, const CodeSet &marked)
{
    m_rows = rows.clone();
    m_marks.assign(size_t(m_rows.recordCount()), 0);
    m_markedCount = 0;
    if (!marked.isEmpty()) {
        const int n = count();
        for (int r = 0; r < n; ++r) {
            if (marked.contains(codeAt(r))) {
                m_marks[size_t(r)] = 1;
                ++m_markedCount;
            }
        }
    }
    // `marked` may be this list's own set: it is read again only now that it is no longer used.
    m_setsRead = false;
    emit rowsReplaced();
    emit marksChanged();
    emit currentRowChanged(currentRow());
}

void WorkingList::setCurrentRow(int row)
{
    if (isEmpty() || row == currentRow())
        return;
    m_rows.setRecNo(row + 1);
    emit currentRowChanged(currentRow());
}

bool WorkingList::locate(const QString &code, bool partialKey)
{
    const int before = currentRow();
    if (!m_rows.locate(QStringLiteral("K_O_D"), code, partialKey ? RowSet::PartialKey : RowSet::NoOptions))
        return false;
    if (currentRow() != before)
        emit currentRowChanged(currentRow());
    return true;
}

bool WorkingList::isMarked(int row) const
{
    return row >= 0 && size_t(row) < m_marks.size() && m_marks[size_t(row)];
}

void WorkingList::setMarked(int row, bool marked)
{
    if (row < 0 || size_t(row) >= m_marks.size() || bool(m_marks[size_t(row)]) == marked)
        return;
    m_marks[size_t(row)] = marked;
    m_markedCount += marked ? 1 : -1;
    marksTouched();
}

void WorkingList::clearMarks()
{
    m_marks.assign(m_marks.size(), 0);
    m_markedCount = 0;
    marksTouched();
}

void WorkingList::markAll()
{
    m_marks.assign(size_t(count()), 1);
    m_markedCount = count();
    marksTouched();
}

void WorkingList::invertMarks()
{
    for (char &mark : m_marks)
        mark = !mark;
    m_markedCount = count() - m_markedCount;
    marksTouched();
}

void WorkingList::toggleMarks(int first, int last)
{
    first = std::max(first, 0);
    last = std::min(last, count() - 1);
    if (first > last)
        return;
    for (int r = first; r <= last; ++r) {
        char &mark = m_marks[size_t(r)];
        mark = !mark;
        m_markedCount += mark ? 1 : -1;
    }
    marksTouched();
}

void WorkingList::marksTouched()
{
    m_setsRead = false;
    emit marksChanged();
}

const CodeSet &WorkingList::selectedCodes() const
{
    readCodeSets();
    return m_selected;
}

const CodeSet &WorkingList::unselectedCodes() const
{
    readCodeSets();
    return m_unselected;
}

bool WorkingList::holds(const QString &code) const
{
    readCodeSets();
    return m_selected.contains(code) || m_unselected.contains(code);
}

QStringList WorkingList::codes() const
{
    QStringList result;
    const int n = count();
    result.reserve(n);
    for (int r = 0; r < n; ++r)
        result << codeAt(r);
    return result;
}

void WorkingList::readCodeSets() const
{
    if (m_setsRead)
        return;
    m_selected.clear();
    m_unselected.clear();
    const int n = count();
    for (int r = 0; r < n; ++r)
        (m_marks[size_t(r)] ? m_selected : m_unselected).append(codeAt(r));
    m_setsRead = true;
}

void WorkingList::captureCodeSets()
{
    undoSelectedCodes = selectedCodes();
    undoUnselectedCodes = unselectedCodes();
    emit codeSetsCaptured();
}

} // namespace vorn
