#include "app/codegrid.h"

#include "worklist/workinglistmodel.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <QStyledItemDelegate>

#include <algorithm>

namespace vorn {

namespace {
// Marked rows are drawn as selected; with the focus in the grid, in the selection colour with yellow
// text. The current cell keeps the colours of its mark and gets a frame in its text colour, so that a
// mark set or taken off there shows, and the current row is seen with the focus elsewhere too.
class MarkDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const auto *view = qobject_cast<const QAbstractItemView *>(option.widget);
        const bool marked = index.data(WorkingListModel::MarkedRole).toBool();
        const bool current = view && view->currentIndex() == index;
        const bool focused = view && view->hasFocus();
        QColor textColour;
        if (marked && focused) {
            painter->save();
            painter->fillRect(option.rect, option.palette.color(QPalette::Active, QPalette::Highlight));
            painter->setPen(Qt::yellow);
            painter->setFont(option.font);
            const QRect textRect = option.rect.adjusted(2, 2, -1, 0);
            painter->drawText(textRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                              index.data(Qt::DisplayRole).toString());
            painter->restore();
            textColour = Qt::yellow;
        } else {
            QStyleOptionViewItem opt(option);
            if (marked)
                opt.state |= QStyle::State_Selected;
            else
                opt.state &= ~QStyle::State_Selected;
            opt.state &= ~QStyle::State_HasFocus;
            if (!focused)
                opt.state &= ~QStyle::State_Active;
            QStyledItemDelegate::paint(painter, opt, index);
            const QPalette::ColorGroup group = focused ? QPalette::Active : QPalette::Inactive;
            textColour = option.palette.color(group, marked ? QPalette::HighlightedText : QPalette::Text);
        }
        if (current) {
            painter->save();
            painter->setPen(QPen(textColour, 1, Qt::DotLine));
            painter->setBrush(Qt::NoBrush);
            painter->drawRect(option.rect.adjusted(0, 0, -1, -1));
            painter->restore();
        }
    }
};

// The indicator column: an arrow at the current row, as a data grid shows it.
class IndicatorHeader : public QHeaderView
{
public:
    explicit IndicatorHeader(QWidget *parent) : QHeaderView(Qt::Vertical, parent) {}

    // The header of fixed width is never sized by its sections. Qt measures up to 200 of them again
    // after every move of the current row (its arrow changes the header data), which is a third of a
    // move on a long list.
    QSize sizeHint() const override
    {
        if (minimumWidth() == maximumWidth())
            return {minimumWidth(), defaultSectionSize()};
        return QHeaderView::sizeHint();
    }

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override
    {
        QHeaderView::paintSection(painter, rect, logicalIndex);
        if (!model() ||
            !model()->headerData(logicalIndex, Qt::Vertical, WorkingListModel::CurrentRole).toBool())
            return;
        const int half = std::max(2, std::min(rect.width() - 4, rect.height() - 4) / 2);
        const QPoint centre = rect.center();
        const QPolygon arrow({QPoint(centre.x() - half / 2, centre.y() - half),
                              QPoint(centre.x() - half / 2, centre.y() + half),
                              QPoint(centre.x() + half / 2 + 1, centre.y())});
        painter->save();
        // The style may leave a clip of its own behind.
        painter->setClipRect(rect);
        painter->setRenderHint(QPainter::Antialiasing, false);
        painter->setPen(Qt::NoPen);
        painter->setBrush(palette().color(QPalette::ButtonText));
        painter->drawPolygon(arrow);
        painter->restore();
    }
};
} // namespace

CodeGrid::CodeGrid(QWidget *parent) : QTableView(parent)
{
    setObjectName(QStringLiteral("RxDBGrid1"));
    setAccessibleName(QStringLiteral("Список кодов"));
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTabKeyNavigation(false);
    setVerticalHeader(new IndicatorHeader(this));
    horizontalHeader()->hide();
    horizontalHeader()->setStretchLastSection(true);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    verticalHeader()->setFixedWidth(12);
    setWordWrap(false);
    setItemDelegate(new MarkDelegate(this));
}

QSize CodeGrid::sizeHint() const
{
    const int margins = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1);
    const int code = fontMetrics().horizontalAdvance(QStringLiteral("00.00.00.000")) + margins + 1;
    return {verticalHeader()->minimumWidth() + code + 2 * frameWidth() +
                style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this),
            QTableView::sizeHint().height()};
}

QSize CodeGrid::minimumSizeHint() const
{
    return {sizeHint().width(), QTableView::minimumSizeHint().height()};
}

void CodeGrid::setCurrentRow(int row)
{
    if (!model() || row < 0 || row >= model()->rowCount()) {
        return;
    }
    const QModelIndex index = model()->index(row, 0);
    if (currentIndex() != index)
        setCurrentIndex(index);
    scrollTo(index);
}

QModelIndex CodeGrid::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    // The grid has one column, so Home and End go to the first and last row, as Ctrl+Home and Ctrl+End do.
    if (model() && model()->rowCount() > 0) {
        if (action == MoveHome)
            return model()->index(0, 0);
        if (action == MoveEnd)
            return model()->index(model()->rowCount() - 1, 0);
    }
    return QTableView::moveCursor(action, modifiers);
}

void CodeGrid::keyPressEvent(QKeyEvent *event)
{
    if (keyDownHandler && keyDownHandler(event)) {
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

void CodeGrid::keyReleaseEvent(QKeyEvent *event)
{
    QTableView::keyReleaseEvent(event);
    if (keyUpHandler && !event->isAutoRepeat())
        keyUpHandler(event);
}

void CodeGrid::mousePressEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    setFocus(Qt::MouseFocusReason);
    if (index.isValid())
        setCurrentIndex(model()->index(index.row(), 0));
    if (mouseDownHandler)
        mouseDownHandler(event->button(), event->modifiers());
    event->accept();
}

void CodeGrid::mouseDoubleClickEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && index.isValid() && doubleClickHandler) {
        setCurrentIndex(model()->index(index.row(), 0));
        doubleClickHandler();
        event->accept();
        return;
    }
    mousePressEvent(event);
}

void CodeGrid::focusInEvent(QFocusEvent *event)
{
    QTableView::focusInEvent(event);
    viewport()->update();
}

void CodeGrid::focusOutEvent(QFocusEvent *event)
{
    QTableView::focusOutEvent(event);
    viewport()->update();
}

} // namespace vorn
