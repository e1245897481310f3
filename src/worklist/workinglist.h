#pragma once

#include "data/rowset.h"
#include "worklist/codeset.h"

#include <QObject>

#include <vector>

namespace vorn {

// The working list: the rows shown in the main grid, the current row, the marks, and the two code sets
// that describe it (marked and unmarked codes) with their copies for the undo journal. The marks live
// here; the grid draws them.
class WorkingList : public QObject
{
    Q_OBJECT
public:
    explicit WorkingList(QObject *parent = nullptr);

    // Rows
    const RowSet &rows() const { return m_rows; }
    int count() const { return m_rows.recordCount(); }
    bool isEmpty() const { return m_rows.isEmpty(); }
    QString codeAt(int row) const;
    int levelAt(int row) const;
    QString nameAt(int row) const;
    QVariant valueAt(int row, int column) const { return m_rows.valueAt(row, column); }
    // Replaces the rows; marks are cleared and the current row is the first.
    void replaceRows(const RowSet &rows);

    // Current row (0-based, -1 when empty)
    int currentRow() const { return m_rows.row(); }
    QString currentCode() const { return codeAt(currentRow()); }
    void setCurrentRow(int row);
    // Moves to the first row whose code equals `code` (or begins with it); false when none does.
    [[nodiscard]] bool locate(const QString &code, bool partialKey = true);

    // Marks
    bool isMarked(int row) const;
    void setMarked(int row, bool marked);
    void clearMarks();
    // Every row marked; every row's mark turned over. One change notice each.
    void markAll();
    void invertMarks();
    // Turns over the marks of the rows first to last (0-based, both included).
    void toggleMarks(int first, int last);
    int markedCount() const { return m_markedCount; }

    // Code sets
    CodeSet selectedCodes;
    CodeSet unselectedCodes;
    CodeSet undoSelectedCodes;
    CodeSet undoUnselectedCodes;

    // Both sets from the rows and their marks; takes the undo copies.
    void captureCodeSets();
    // Every code of the list into the unmarked set.
    void captureAllCodes();
    // The marked rows' codes into the marked set.
    void captureMarkedCodes();
    // Marks the rows whose codes are in the marked set and recounts; the current row becomes the first.
    void applyMarks();

signals:
    void rowsReplaced();
    void marksChanged();
    // After captureCodeSets: the undo command follows the undo option.
    void codeSetsCaptured();
    void currentRowChanged(int row);

private:
    RowSet m_rows;
    std::vector<char> m_marks;
    int m_markedCount = 0;
};

} // namespace vorn
