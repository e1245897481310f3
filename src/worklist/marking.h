#pragma once

#include <QObject>

namespace vorn {

class Workspace;

// Marking and deletion on the working list: one row, a range of rows, all rows, inversion, and the
// deletion of the current, the marked or the unmarked codes. The marked set follows every mark change,
// so that the marks shown always equal it.
class Marking : public QObject
{
    Q_OBJECT
public:
    // `rangeAnchor`: the record number (1-based) where an open range started, -1 when none; the main
    // window clears it on activation.
    Marking(Workspace &ws, int &rangeAnchor, QObject *parent = nullptr);

    // Turns over the current row's mark; with `advance` the cursor then moves down one row (not past the
    // last) and the panels follow it.
    void toggleMark(bool advance);
    // The first call on a row opens a range (and toggles that row); the second, on another row, toggles
    // every row between them and the row clicked; a second call on the same row closes the range and
    // undoes the first toggle.
    void toggleMarkRange();
    void markAll();
    void unmarkAll();
    void invertMarks();

    static const QString kCannotDeleteAll;
    static const QString kNothingToDelete;
    void deleteCurrentCode();
    void deleteMarkedCodes();
    void deleteUnmarkedCodes();

private:
    void deleteByMarks(bool marked);

    Workspace &m_ws;
    int &m_rangeAnchor;
};

} // namespace vorn
