#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

namespace vorn {

// The text of the names panel without the widget: which rows of the working list it shows, the two lines
// of each code, and where each code's lines stand, so that a deleted code's lines can be cut out and a
// code's line found without searching the text.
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

    // The codes in the panel, in order; entry i holds lines 2i (code) and 2i + 1 (name).
    void clear();
    void append(const QString &code);
    int count() const { return int(m_codes.size()); }
    int lineCount() const { return 2 * count(); }
    const QStringList &codes() const { return m_codes; }
    // The line of the code's first entry, or -1.
    int lineOf(const QString &code) const;

    // Lines to delete when `removed` left the list and `current` took its place: from the removed code's
    // line up to the current code's line, or to the end when the current code is not below it. Nothing
    // when the removed code is not in the panel. The entries are updated.
    struct Cut
    {
        int firstLine = -1;
        int lineCount = 0;
    };
    Cut remove(const QString &removed, const QString &current);

private:
    QStringList m_codes;
    mutable QHash<QString, int> m_index; // code -> first entry, built on demand
    mutable bool m_indexValid = false;
};

} // namespace vorn
