#pragma once

#include "browse/groupnames.h"

#include <QAbstractScrollArea>

#include <memory>
#include <unordered_map>

class QTextDocument;
class QTextLayout;

namespace vorn {

// The names panel: the code lines in red and the name lines, wrapped at the panel's edge, of the entries
// of a GroupNamesText. It scrolls by entry and lays out only the entries it shows, so that a list of any
// length is shown, scrolled and moved in at the same cost; the whole text is built only when it is
// copied or printed. Read-only: the mouse selects text, Ctrl+C copies the selection, Ctrl+A selects all.
class GroupNamesView : public QAbstractScrollArea
{
    Q_OBJECT
public:
    explicit GroupNamesView(QWidget *parent = nullptr);
    ~GroupNamesView() override;

    const GroupNamesText &entries() const { return m_entries; }
    // Shows `count` rows of `rows` from `first` on, from the top.
    void showRows(const RowSet &rows, int first, int count);
    // Cuts a deleted code's lines out (GroupNamesText::remove); the top entry stays where it can.
    GroupNamesText::Cut removeEntry(const QString &removed, const QString &current, int hint);

    // The entry at the top of the panel.
    int topEntry() const;
    // Puts the entry at the top, or scrolls as far as the text allows.
    void scrollToEntry(int entry);
    // Where line `line` (GroupNamesText's numbering) stands in the viewport; empty when it is not shown.
    QRect lineRect(int line) const;
    // Whether the line is shown whole.
    bool isLineVisible(int line) const;
    // The line under a point of the viewport, or -1.
    int lineAt(QPoint point) const;

    // The whole text, for the clipboard.
    QString toPlainText() const;
    // The whole text in the panel's font and colours, for printing.
    std::unique_ptr<QTextDocument> printDocument() const;

    QString selectedText() const;
    bool hasSelection() const { return m_anchor != m_cursor; }
    void selectAll();
    void copy() const;

    static constexpr int kMargin = 4;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    // A place in the text: a line and a character of it.
    struct Position
    {
        int line = 0;
        int offset = 0;
        auto operator<=>(const Position &) const = default;
    };
    struct Laid;

    const Laid &laid(int entry) const;
    int textWidth() const;
    void forgetLayouts();
    void updateScrollRange();
    Position positionAt(QPoint point) const;
    Position endOfText() const;
    void setSelection(Position anchor, Position cursor);

    GroupNamesText m_entries;
    mutable std::unordered_map<int, std::unique_ptr<Laid>> m_laid;
    mutable int m_laidWidth = -1;
    Position m_anchor;
    Position m_cursor;
    bool m_selecting = false;
};

} // namespace vorn
