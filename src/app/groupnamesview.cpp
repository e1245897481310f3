#include "app/groupnamesview.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

namespace vorn {

namespace {
// Kept laid out at most: a few screens; more are laid out again when scrolled back to.
constexpr size_t kMaxLaid = 512;

// Wraps at word boundaries, or anywhere when a word is wider than `width`, and stacks the lines
// from y 0 with leading included, so the bounding height matches what is drawn.
void layOut(QTextLayout &layout, const QString &text, const QFont &font, int width)
{
    layout.setText(text);
    layout.setFont(font);
    QTextOption option(Qt::AlignLeft);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.setCacheEnabled(true);
    qreal y = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLeadingIncluded(true);
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
}

int heightOf(const QTextLayout &layout)
{
    // Rounded up, so fractional line heights never make adjacent entries overlap.
    return qCeil(layout.boundingRect().height());
}
} // namespace

// An entry laid out: its code line, then its name line below.
struct GroupNamesView::Laid
{
    QTextLayout code;
    QTextLayout name;
    // Where the name layout starts below the code layout; `height` covers both.
    int codeHeight = 0;
    int height = 0;
};

GroupNamesView::GroupNamesView(QWidget *parent) : QAbstractScrollArea(parent)
{
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    viewport()->setCursor(Qt::IBeamCursor);
    verticalScrollBar()->setSingleStep(1);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

GroupNamesView::~GroupNamesView() = default;

void GroupNamesView::showRows(const RowSet &rows, int first, int count)
{
    m_entries.show(rows, first, count);
    // Old positions refer to the previous text, so the selection and cached layouts go before the
    // range is rebuilt from the top.
    m_anchor = m_cursor = {};
    forgetLayouts();
    verticalScrollBar()->setValue(0);
    updateScrollRange();
    viewport()->update();
}

GroupNamesText::Cut GroupNamesView::removeEntry(const QString &removed, const QString &current, int hint)
{
    const GroupNamesText::Cut cut = m_entries.remove(removed, current, hint);
    // Only a cut that removed lines resets the view: cached layouts are keyed by entry index, and
    // every later index shifts.
    if (cut.lineCount > 0) {
        m_anchor = m_cursor = {};
        forgetLayouts();
        updateScrollRange();
        viewport()->update();
    }
    return cut;
}

int GroupNamesView::topEntry() const
{
    // Clamped to the last entry; an empty list gives 0.
    return std::min(verticalScrollBar()->value(), std::max(0, m_entries.count() - 1));
}

void GroupNamesView::scrollToEntry(int entry)
{
    if (entry < 0 || entry >= m_entries.count())
        return;
    // The panel takes its size first: a panel just switched on or off beside it changes its width, and
    // with it where the names wrap and how far the text scrolls.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // Scroll values are entry indices, and the slider clamps to its range, so an entry past the
    // last top entry scrolls only as far as that.
    verticalScrollBar()->setValue(entry);
}

int GroupNamesView::textWidth() const
{
    // At least 1, so a hidden or tiny viewport still gives the text lines a positive width.
    return std::max(1, viewport()->width() - 2 * kMargin);
}

void GroupNamesView::forgetLayouts()
{
    m_laid.clear();
    m_laidWidth = textWidth();
}

const GroupNamesView::Laid &GroupNamesView::laid(int entry) const
{
    // Wrapping depends on width, so a width change makes every cached layout stale. The check is
    // made here because a resize does not call forgetLayouts.
    if (m_laidWidth != textWidth()) {
        m_laid.clear();
        m_laidWidth = textWidth();
    }
    if (const auto it = m_laid.find(entry); it != m_laid.end())
        return *it->second;
    // The cache is cleared whole at kMaxLaid. A reference returned by laid must not be kept across
    // another call, since this clear destroys it.
    if (m_laid.size() >= kMaxLaid)
        m_laid.clear();
    auto entryLaid = std::make_unique<Laid>();
    layOut(entryLaid->code, m_entries.lineText(2 * entry), font(), m_laidWidth);
    layOut(entryLaid->name, m_entries.lineText(2 * entry + 1), font(), m_laidWidth);
    entryLaid->codeHeight = heightOf(entryLaid->code);
    entryLaid->height = entryLaid->codeHeight + heightOf(entryLaid->name);
    return *m_laid.emplace(entry, std::move(entryLaid)).first->second;
}

void GroupNamesView::updateScrollRange()
{
    // The last top entry is the first one from which the rest of the text fits: only the last screen is
    // laid out for it.
    const int room = viewport()->height() - 2 * kMargin;
    int last = m_entries.count() - 1;
    int used = 0;
    int fitting = 0;
    while (last >= 0) {
        const int h = laid(last).height;
        // Walks back from the last entry while the heights fit the room; the last entry counts
        // even when taller than the room. With room 100, heights 30, 40, 50 from the end and 10
        // entries: 30+40 fit, adding 50 would make 120, so fitting is 2 and lastTop is 8.
        if (used + h > room && fitting > 0)
            break;
        used += h;
        ++fitting;
        --last;
    }
    const int lastTop = std::max(0, m_entries.count() - fitting);
    QScrollBar *bar = verticalScrollBar();
    // The page step is the number of entries that fit on the last screen, at least 1.
    bar->setPageStep(std::max(1, fitting));
    bar->setRange(0, lastTop);
}

void GroupNamesView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    // A new width changes where lines wrap; laid notices the width and relays out, and the range
    // is recomputed from the new heights.
    updateScrollRange();
}

void GroupNamesView::changeEvent(QEvent *event)
{
    QAbstractScrollArea::changeEvent(event);
    // A font change alters every line height, so all layouts go and the range is rebuilt.
    if (event->type() == QEvent::FontChange) {
        forgetLayouts();
        updateScrollRange();
        viewport()->update();
    }
}

void GroupNamesView::scrollContentsBy(int, int)
{
    // Nothing is moved in pixels: the top entry comes from the scroll value, so the whole viewport
    // is repainted.
    viewport()->update();
}

void GroupNamesView::paintEvent(QPaintEvent *)
{
    QPainter painter(viewport());
    const QColor codeColour(Qt::red);
    const QColor nameColour = palette().color(QPalette::Text);
    // Position orders by line, then offset, so `from` and `to` come out the same whichever way the
    // selection was dragged.
    const Position from = std::min(m_anchor, m_cursor);
    const Position to = std::max(m_anchor, m_cursor);
    const auto selectionIn = [&](int line, int length) {
        QList<QTextLayout::FormatRange> ranges;
        if (from == to || line < from.line || line > to.line)
            return ranges;
        QTextLayout::FormatRange range;
        range.start = line == from.line ? from.offset : 0;
        // Past the end of the line: its line break is selected too.
        const int end = line == to.line ? to.offset : length + 1;
        range.length = end - range.start;
        range.format.setBackground(palette().brush(QPalette::Highlight));
        range.format.setForeground(palette().brush(QPalette::HighlightedText));
        // An empty range, such as a selection ending at offset 0 of `to.line`, adds no format.
        if (range.length > 0)
            ranges << range;
        return ranges;
    };
    int y = kMargin;
    const int height = viewport()->height();
    // Drawing stops at the first entry starting below the viewport; the last entry drawn may be
    // cut off at the bottom.
    for (int entry = topEntry(); entry < m_entries.count() && y < height; ++entry) {
        const Laid &l = laid(entry);
        painter.setPen(codeColour);
        l.code.draw(&painter, QPointF(kMargin, y), selectionIn(2 * entry, l.code.text().size()));
        painter.setPen(nameColour);
        l.name.draw(&painter, QPointF(kMargin, y + l.codeHeight),
                    selectionIn(2 * entry + 1, l.name.text().size()));
        y += l.height;
    }
}

QRect GroupNamesView::lineRect(int line) const
{
    const int entry = line / 2;
    // Lines of entries above the top entry are not shown, so they get an empty rect.
    if (line < 0 || line >= m_entries.lineCount() || entry < topEntry())
        return {};
    int y = kMargin;
    for (int e = topEntry(); e < entry; ++e) {
        y += laid(e).height;
        // Stops once y passes the bottom, so no layouts are built for entries below the visible
        // area.
        if (y >= viewport()->height())
            return {};
    }
    const Laid &l = laid(entry);
    const int top = line % 2 == 0 ? y : y + l.codeHeight;
    const int h = line % 2 == 0 ? l.codeHeight : l.height - l.codeHeight;
    if (top >= viewport()->height())
        return {};
    // The rect spans the full text width; isLineVisible requires it to lie wholly inside the
    // viewport.
    return QRect(kMargin, top, textWidth(), h);
}

bool GroupNamesView::isLineVisible(int line) const
{
    const QRect r = lineRect(line);
    return r.isValid() && viewport()->rect().contains(r);
}

int GroupNamesView::lineAt(QPoint point) const
{
    if (m_entries.count() == 0 || point.y() < 0)
        return -1;
    int y = kMargin;
    for (int entry = topEntry(); entry < m_entries.count() && y < viewport()->height(); ++entry) {
        const Laid &l = laid(entry);
        // The top margin counts as part of the top entry's code line, since y starts at kMargin.
        if (point.y() < y + l.codeHeight)
            return 2 * entry;
        if (point.y() < y + l.height)
            return 2 * entry + 1;
        y += l.height;
    }
    return -1;
}

GroupNamesView::Position GroupNamesView::endOfText() const
{
    const int last = m_entries.lineCount() - 1;
    return last < 0 ? Position{} : Position{last, int(m_entries.lineText(last).size())};
}

GroupNamesView::Position GroupNamesView::positionAt(QPoint point) const
{
    if (m_entries.count() == 0)
        return {};
    int y = kMargin;
    const int top = topEntry();
    // A point above the text maps to the start of the top entry's code line.
    if (point.y() < y)
        return {2 * top, 0};
    int entry = top;
    for (; entry < m_entries.count(); ++entry) {
        const Laid &l = laid(entry);
        for (int part = 0; part < 2; ++part) {
            const QTextLayout &layout = part == 0 ? l.code : l.name;
            const int h = part == 0 ? l.codeHeight : l.height - l.codeHeight;
            if (point.y() < y + h) {
                const qreal inside = point.y() - y;
                for (int i = 0; i < layout.lineCount(); ++i) {
                    const QTextLine line = layout.lineAt(i);
                    // The layout's wrapped rows are searched by their y, and the last row takes
                    // anything below it. xToCursor turns the x, less the margin, into an offset
                    // within the whole line.
                    if (inside < line.y() + line.height() || i + 1 == layout.lineCount())
                        return {2 * entry + part, line.xToCursor(point.x() - kMargin)};
                }
                return {2 * entry + part, 0};
            }
            y += h;
        }
        if (y >= viewport()->height())
            break;
    }
    // Below the text shown: the end of the last line shown.
    const int line = std::min(2 * entry + 1, m_entries.lineCount() - 1);
    return {line, int(m_entries.lineText(line).size())};
}

void GroupNamesView::setSelection(Position anchor, Position cursor)
{
    m_anchor = anchor;
    m_cursor = cursor;
    viewport()->update();
}

QString GroupNamesView::selectedText() const
{
    const Position from = std::min(m_anchor, m_cursor);
    const Position to = std::max(m_anchor, m_cursor);
    if (from == to)
        return {};
    QString text;
    for (int line = from.line; line <= to.line; ++line) {
        const QString whole = m_entries.lineText(line);
        const int start = line == from.line ? from.offset : 0;
        // Lines between `from` and `to` are copied whole and joined by '\n'.
        const int end = line == to.line ? to.offset : int(whole.size());
        if (line > from.line)
            text += QLatin1Char('\n');
        text += whole.mid(start, end - start);
    }
    return text;
}

void GroupNamesView::selectAll()
{
    setSelection({}, endOfText());
}

void GroupNamesView::copy() const
{
    if (hasSelection())
        QGuiApplication::clipboard()->setText(selectedText());
}

QString GroupNamesView::toPlainText() const
{
    return m_entries.plainText();
}

std::unique_ptr<QTextDocument> GroupNamesView::printDocument() const
{
    auto doc = std::make_unique<QTextDocument>();
    doc->setUndoRedoEnabled(false);
    doc->setDefaultFont(font());
    doc->setDocumentMargin(kMargin);
    QTextCursor cursor(doc.get());
    QTextBlockFormat paragraph;
    paragraph.setAlignment(Qt::AlignLeft);
    QTextCharFormat codeFormat;
    codeFormat.setForeground(QColor(Qt::red));
    QTextCharFormat nameFormat;
    nameFormat.setForeground(palette().color(QPalette::Text));
    cursor.beginEditBlock();
    cursor.setBlockFormat(paragraph);
    for (int line = 0; line < m_entries.lineCount(); ++line) {
        if (line > 0)
            cursor.insertBlock(paragraph);
        // Each line becomes its own block, with codes in red as in the view.
        cursor.insertText(m_entries.lineText(line), line % 2 == 0 ? codeFormat : nameFormat);
    }
    cursor.endEditBlock();
    return doc;
}

void GroupNamesView::keyPressEvent(QKeyEvent *event)
{
    QScrollBar *bar = verticalScrollBar();
    if (event == QKeySequence::Copy) {
        copy();
    } else if (event == QKeySequence::SelectAll) {
        selectAll();
    } else if (event == QKeySequence::MoveToStartOfDocument ||
               (event->key() == Qt::Key_Home && event->modifiers() == Qt::NoModifier)) {
        bar->triggerAction(QAbstractSlider::SliderToMinimum);
    } else if (event == QKeySequence::MoveToEndOfDocument ||
               (event->key() == Qt::Key_End && event->modifiers() == Qt::NoModifier)) {
        bar->triggerAction(QAbstractSlider::SliderToMaximum);
    } else if (event->key() == Qt::Key_Space && !(event->modifiers() & ~Qt::ShiftModifier)) {
        bar->triggerAction(event->modifiers() & Qt::ShiftModifier ? QAbstractSlider::SliderPageStepSub
                                                                  : QAbstractSlider::SliderPageStepAdd);
    } else {
        // The arrows and the page keys scroll; other keys go on to the window.
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    event->accept();
}

void GroupNamesView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    const Position at = positionAt(event->position().toPoint());
    // Shift+click extends from the existing anchor; a plain click collapses the selection at the
    // click point.
    setSelection(event->modifiers() & Qt::ShiftModifier ? m_anchor : at, at);
    m_selecting = true;
}

void GroupNamesView::mouseMoveEvent(QMouseEvent *event)
{
    // Only a left press in the view sets m_selecting, so a drag begun elsewhere, or after a
    // double-click, selects nothing.
    if (!m_selecting || !(event->buttons() & Qt::LeftButton))
        return;
    QPoint point = event->position().toPoint();
    // Dragged past an edge: the text scrolls by an entry.
    if (point.y() < 0) {
        // Each move event past an edge scrolls one entry (single step 1), and the point is clamped
        // onto the edge line.
        verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
        point.setY(0);
    } else if (point.y() >= viewport()->height()) {
        verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        point.setY(viewport()->height() - 1);
    }
    setSelection(m_anchor, positionAt(point));
}

void GroupNamesView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_selecting)
        return;
    m_selecting = false;
    // As text views do on this desktop: the selection is offered to the middle button.
    QClipboard *clipboard = QGuiApplication::clipboard();
    // supportsSelection holds only where the platform has a primary selection, as on X11.
    if (hasSelection() && clipboard->supportsSelection())
        clipboard->setText(selectedText(), QClipboard::Selection);
}

void GroupNamesView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const Position at = positionAt(event->position().toPoint());
    const QString text = m_entries.lineText(at.line);
    QTextBoundaryFinder words(QTextBoundaryFinder::Word, text);
    const int offset = std::clamp(at.offset, 0, int(text.size()));
    words.setPosition(offset);
    // The start stays at the offset when it is already a boundary; otherwise it goes back to the
    // previous boundary, with -1 clamped to 0. The end is the next boundary, or the end of the
    // text.
    const int start = words.isAtBoundary() ? offset : std::max(0, int(words.toPreviousBoundary()));
    words.setPosition(offset);
    const qsizetype next = words.toNextBoundary();
    const int end = next < 0 ? int(text.size()) : int(next);
    setSelection({at.line, start}, {at.line, end});
    // Cleared, so the release that follows neither changes the word selection nor copies it to the
    // selection clipboard.
    m_selecting = false;
}

void GroupNamesView::contextMenuEvent(QContextMenuEvent *event)
{
    // Qt's own texts of a read-only text's menu, in the program's language.
    QMenu menu(this);
    // The "QWidgetTextControl" context picks up Qt's own translations for these items when they
    // are loaded.
    QAction *copyItem =
        menu.addAction(QCoreApplication::translate("QWidgetTextControl", "&Copy"), [this]() { copy(); });
    copyItem->setShortcut(QKeySequence::Copy);
    copyItem->setEnabled(hasSelection());
    menu.addSeparator();
    QAction *allItem = menu.addAction(QCoreApplication::translate("QWidgetTextControl", "Select All"),
                                      [this]() { selectAll(); });
    allItem->setShortcut(QKeySequence::SelectAll);
    // Select All is offered only when there are entries; Copy only when something is selected.
    allItem->setEnabled(m_entries.count() > 0);
    menu.exec(event->globalPos());
}

} // namespace vorn
