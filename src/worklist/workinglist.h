#pragma once

#include "browse/classifier.h"
#include "data/rowset.h"
#include "worklist/codeset.h"
#include "worklist/undosnapshot.h"

#include <QObject>

#include <functional>
#include <vector>

namespace vorn {

// What a combination keeps of the rows of the list it read and what it adds, found in one pass over those
// rows: the list the rebuild from the combination's sets would show, without building the list's sets.
struct RowPick
{
    std::shared_ptr<const RowData> rows; // the rows read; the pick is of them alone
    std::vector<qint32> kept;            // row numbers, rising; the rows are in code order
    std::vector<char> marks;             // one per kept row
    CodeSet added;                       // codes the rows do not hold, to be read from the classifier
    CodeSet addedMarked;                 // the added codes that are marked hold these
    // The kept rows themselves, when the pass that found them copied each one as it read it (while its
    // memory was at hand) and nothing is added: shown as they are.
    std::shared_ptr<const RowData> keptRows;
};

// The working list: the rows shown in the main grid, the current row, the marks, and the two code sets
// that describe it (marked and unmarked codes) with their copies for the undo journal. The marks live
// here; the grid draws them.
//
// The one rule of the list: its code sets are the rows shown, at all times. selectedCodes() holds the
// codes of the marked rows and unselectedCodes() those of the others, in row order; they are read from
// the rows and marks and cannot be set by hand. A command that changes the list takes copies, changes
// them and hands them to Workspace::rebuildWorkingList, which shows exactly the rows they name (a
// combination may instead pick the rows its sets would name straight from the rows, see RowPick). So no
// command can rebuild from sets that a level change, a tree click or the codes below a code have left
// behind, and the rows the user was looking at are never lost to a rebuild.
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
    // Replaces the rows and marks those whose codes are in `marked`; the current row is the first.
    void replaceRows(const RowSet &rows, const CodeSet &marked = {});
    // Replaces the rows and gives them `marks`, one per row.
    void replaceRows(const RowSet &rows, std::vector<char> marks);
    // Keeps the rows whose mark is `marked`, in code order, as a rebuild from their code set would show
    // them, without reading the classifier again.
    void keepRows(bool marked);
    // Shows the rows of the two sets (a code in both is marked), marking those of `selected`, in code order,
    // as a rebuild from the sets would show them; the rows the list holds are kept, and only the codes it
    // does not hold are read, by `read`. A list the sets would show as it is stays untouched, its current row
    // included. False, with nothing changed, when the rows read have other columns than those held: the
    // caller reads them all then. `read` may throw; nothing is changed then either.
    bool rebuildFromHeldRows(const CodeSet &selected, const CodeSet &unselected,
                             const std::function<RowSet(const CodeSet &missing)> &read);
    // Shows the rows `pick` keeps and those of the codes it adds, read by `read`, in code order, as
    // rebuildFromHeldRows would from the combination's sets. False, with nothing changed, when the pick is
    // not of the rows held or the rows read have other columns. `read` may throw; nothing is changed then.
    bool applyPick(const RowPick &pick, const std::function<RowSet(const CodeSet &missing)> &read);
    // The texts of the codes of rows first to first + texts.size() - 1, in row order; false when a row's
    // code is not a text.
    static bool codeTexts(const RowData &rows, size_t first, std::vector<QStringView> &texts);
    // CodeSet::findAll for the codes of rows that carry their hashes (RowData::codeHashes): only the texts
    // of codes whose hashes `set` holds are read.
    template <typename Found>
    static void findHashedRowCodes(const RowData &rows, const CodeSet &set, Found found)
    {
        set.findAllHashed(
            rows.rows.size(), [&rows](size_t r) { return rows.codeHashes[r]; },
            [&rows](size_t r) { __builtin_prefetch(rows.rows[r].constData() + Classifier::kCodeColumn); },
            [&rows](size_t r) { return QStringView(*Classifier::codeTextOf(rows.rows[r])); }, found);
    }
    // The codes in row order and their marks: what the undo journal needs to bring the list back.
    UndoSnapshot snapshot() const;

    // Current row (0-based, -1 when empty)
    int currentRow() const { return m_rows.row(); }
    QString currentCode() const { return codeAt(currentRow()); }
    void setCurrentRow(int row);
    // Moves to the first row whose code equals `code` (or begins with it); false when none does.
    [[nodiscard]] bool locate(const QString &code, bool partialKey = true);

    // Marks
    bool isMarked(int row) const;
    // One per row, non-zero for a marked one.
    const std::vector<char> &marks() const { return m_marks; }
    void setMarked(int row, bool marked);
    void clearMarks();
    // Every row marked; every row's mark turned over. One change notice each.
    void markAll();
    void invertMarks();
    // Turns over the marks of the rows first to last (0-based, both included).
    void toggleMarks(int first, int last);
    int markedCount() const { return m_markedCount; }

    // Code sets: see the rule above. Ask again after the list changed: a reference kept across a change
    // still reads the sets from before it.
    const CodeSet &selectedCodes() const;
    const CodeSet &unselectedCodes() const;
    // Whether a row shows the code.
    bool holds(const QString &code) const;
    // The codes of the rows in order.
    QStringList codes() const;

    // The copies the undo journal rebuilds from when it has no snapshot file.
    CodeSet undoSelectedCodes;
    CodeSet undoUnselectedCodes;

    // Takes the undo copies of both sets; the undo command then follows the undo option.
    void captureCodeSets();

    // For reading the sets on another thread while the list holds still: whether they are read, the
    // reading itself from rows and marks, and the list taking the sets so read unless it changed since.
    bool codeSetsRead() const { return m_setsRead; }
    static void readCodeSets(const RowData &rows, const std::vector<char> &marks, CodeSet &selected,
                             CodeSet &unselected);
    void takeCodeSets(const std::shared_ptr<const RowData> &rows, const std::vector<char> &marks,
                      CodeSet selected, CodeSet unselected);
    // What a pass over the rows found of their order (codes never falling), unless the list changed since.
    void noteCodeOrder(const std::shared_ptr<const RowData> &rows, bool inCodeOrder);

signals:
    void rowsReplaced();
    void marksChanged();
    // After captureCodeSets: the undo command follows the undo option.
    void codeSetsCaptured();
    void currentRowChanged(int row);

private:
    void marksTouched();
    void readCodeSets() const;

    RowSet m_rows;
    std::vector<char> m_marks;
    int m_markedCount = 0;
    // Read from the rows and marks when first asked for after a change.
    mutable CodeSet m_selected;
    mutable CodeSet m_unselected;
    mutable bool m_setsRead = true;
    // Whether the rows are known to be in code order: a rebuild sorted them, or a pass looked.
    bool m_inCodeOrder = false;
};

} // namespace vorn
