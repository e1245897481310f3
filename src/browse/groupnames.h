#pragma once

#include "data/rowset.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace vorn {

// The text of the names panel without the widget: which rows of the working list it shows, the two lines
// of each code, and where each code's lines stand, so that a deleted code's lines can be cut out and a
// code's line found without searching the text.
//
// The rows are the working list's own, shared and never copied: showing a list of any length costs the
// same, and a line's text is read only when it is drawn, copied or printed.
class GroupNamesText
{
public:
    static QString codeLine(const QString &code); // "  •  " and the code
    static QString nameLine(const QString &name); // "   " and the grouping name

    // Two-line entries that fit a panel `height` pixels high in a font `fontHeight` pixels high: the lines
    // that fit, rounded to the nearest (halves to even), halved and rounded down.
    static int entriesThatFit(int height, int fontHeight);
    // How many rows the quick mode writes from `currentRow` (0-based) of a list of `rowCount` rows.
    static int quickCount(int rowCount, int currentRow, int fit);

    // The panel shows `count` rows of `rows` from row `first` (0-based) on, in order, cut to the rows
    // there are.
    void show(const RowSet &rows, int first, int count);
    void clear();

    // The entries in the panel, in order; entry i holds lines 2i (code) and 2i + 1 (name).
    int count() const { return m_count; }
    int lineCount() const { return 2 * count(); }
    QString codeAt(int entry) const;
    QString nameAt(int entry) const;
    // Line `line` as the panel shows it: the code line or the name line of its entry.
    QString lineText(int line) const;
    // The codes in order, read when asked.
    QStringList codes() const;
    // The whole text, one line each, joined by line breaks; built when asked.
    QString plainText() const;

    // The line of the code's first entry, or -1. `hint` is the entry where the caller expects the code
    // (the current row's); when that entry shows it, it is taken without reading the rest.
    int lineOf(const QString &code, int hint = -1) const;

    // Lines to delete when `removed` left the list and `current` took its place: from the removed code's
    // line up to the current code's line, or to the end when the current code is not below it. Nothing
    // when the removed code is not in the panel. The entries are updated. `hint` is the current row's
    // entry after the deletion, where the removed code or the one before it is expected.
    struct Cut
    {
        int firstLine = -1;
        int lineCount = 0;
    };
    Cut remove(const QString &removed, const QString &current, int hint = -1);

private:
    // A run of consecutive rows of the shared data; the entries are the runs one after another.
    struct Run
    {
        int firstRow;
        int count;
        int firstEntry;
    };
    QVariant cell(int entry, int column) const;
    int rowOf(int entry) const;
    void renumber();
    void dropIndex();

    std::shared_ptr<const RowData> m_rows;
    std::vector<Run> m_runs;
    int m_count = 0;
    mutable QHash<QString, int> m_index; // code -> first entry, built only when a hint missed
    mutable bool m_indexValid = false;
};

} // namespace vorn
