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

void WorkingList::replaceRows(const RowSet &rows)
{
    m_rows = rows.clone();
    m_marks.assign(size_t(m_rows.recordCount()), 0);
    m_markedCount = 0;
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
    emit marksChanged();
}

void WorkingList::clearMarks()
{
    m_marks.assign(m_marks.size(), 0);
    m_markedCount = 0;
    emit marksChanged();
}

void WorkingList::markAll()
{
    m_marks.assign(size_t(count()), 1);
    m_markedCount = count();
    emit marksChanged();
}

void WorkingList::invertMarks()
{
    for (char &mark : m_marks)
        mark = !mark;
    m_markedCount = count() - m_markedCount;
    emit marksChanged();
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
    emit marksChanged();
}

void WorkingList::captureCodeSets()
{
    selectedCodes.clear();
    unselectedCodes.clear();
    const int n = count();
    for (int r = 0; r < n; ++r) {
        if (m_marks[size_t(r)])
            selectedCodes.append(codeAt(r));
        else
            unselectedCodes.append(codeAt(r));
    }
    undoSelectedCodes = selectedCodes;
    undoUnselectedCodes = unselectedCodes;
    emit codeSetsCaptured();
}

void WorkingList::captureAllCodes()
{
    unselectedCodes.clear();
    const int n = count();
    for (int r = 0; r < n; ++r)
        unselectedCodes.append(codeAt(r));
}

void WorkingList::captureMarkedCodes()
{
    selectedCodes.clear();
    const int n = count();
    for (int r = 0; r < n; ++r)
        if (m_marks[size_t(r)])
            selectedCodes.append(codeAt(r));
}

void WorkingList::applyMarks()
{
    m_marks.assign(size_t(count()), 0);
    m_markedCount = 0;
    if (!selectedCodes.isEmpty()) {
        const int n = count();
        for (int r = 0; r < n; ++r) {
            if (selectedCodes.contains(codeAt(r))) {
                m_marks[size_t(r)] = 1;
                ++m_markedCount;
            }
        }
        if (n > 0 && currentRow() != 0) {
            m_rows.first();
            emit currentRowChanged(0);
        }
    }
    emit marksChanged();
}

} // namespace vorn
