/*
 * Builds the quick-search panel above the code list and wires it to a QuickSearch. The field, the
 * notes box and the scope combo pass their text and options to it. Its resultsChanged and
 * indexStateChanged signals update the results list, the status line and the placeholder. A change
 * of the working list's current row runs the query again when the scope is below the current code.
 * An event filter on the field and on the list moves the focus between the field, the results and
 * the code grid, and ResultDelegate paints each result as two lines of rich text.
 */
#include "search/ui/quicksearchpanel.h"

#include "app/codegrid.h"
#include "app/mainwindow.h"
#include "search/quicksearch.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QRegion>
#include <QStyledItemDelegate>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QVBoxLayout>

namespace vorn {

namespace {

// Draws a result in two lines: the code, the name with its matched words in bold and the level name;
// below, the path of parent codes.
class ResultDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        // The style draws only the background, the selection and the focus frame; the text comes
        // from the document below, which would otherwise be drawn over the style's own text.
        opt.text.clear();
        const QWidget *widget = opt.widget;
        QStyle *style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

        QTextDocument doc;
        document(doc, opt, index);
        painter->save();
        painter->translate(opt.rect.topLeft());
        QAbstractTextDocumentLayout::PaintContext context;
        context.palette = opt.palette;
        // On a selected row the text takes the highlighted-text colour, so it stays readable on
        // the selection.
        context.palette.setColor(QPalette::Text, opt.state & QStyle::State_Selected
                                                     ? opt.palette.color(QPalette::HighlightedText)
                                                     : opt.palette.color(QPalette::Text));
        // The clip is in row coordinates, because the painter was moved to the row's top left.
        context.clip = QRectF(0, 0, opt.rect.width(), opt.rect.height());
        // A line longer than the row is cut before an ellipsis, so that the user sees it goes on (the
        // tooltip holds the whole name).
        const QString ellipsis = QStringLiteral("…");
        const qreal room = opt.rect.width();
        QRegion clip(context.clip.toRect());
        QList<QPair<QRectF, QFont>> cut;
        for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
            const QTextLayout *layout = block.layout();
            const QPointF origin = doc.documentLayout()->blockBoundingRect(block).topLeft();
            for (int i = 0; i < layout->lineCount(); ++i) {
                const QTextLine line = layout->lineAt(i);
                // A line whose origin plus natural width fits the row is left as it is. A
                // 260-pixel line in a 240-pixel row gets a box at the row's right end for the
                // ellipsis.
                if (origin.x() + line.naturalTextWidth() <= room)
                    continue;
                const QFont font = block.charFormat().font();
                const qreal width = QFontMetricsF(font).horizontalAdvance(ellipsis) + 2;
                const QRectF rect(room - width, origin.y() + line.y(), width, line.height());
                // The box is cut out of the clip, so the text that runs under it is not painted
                // and the ellipsis does not overlap it.
                clip -= rect.toAlignedRect();
                cut.append({rect, font});
            }
        }
        painter->setClipRegion(clip);
        doc.documentLayout()->draw(painter, context);
        // The clip is widened back to the whole row, so the ellipses can be drawn in the boxes
        // that were cut out.
        painter->setClipRect(context.clip);
        painter->setPen(context.palette.color(QPalette::Text));
        for (const auto &[rect, font] : cut) {
            painter->setFont(font);
            painter->drawText(rect, Qt::AlignRight | Qt::AlignVCenter, ellipsis);
        }
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        // The height fits the two lines the delegate draws. The width is the row's own, or 200
        // before the view has given the row a width.
        return {opt.rect.width() > 0 ? opt.rect.width() : 200, 2 * opt.fontMetrics.lineSpacing() + 6};
    }

private:
    static void document(QTextDocument &doc, const QStyleOptionViewItem &opt, const QModelIndex &index)
    {
        const QString name = index.data(QuickSearchModel::NameRole).toString();
        const QVariantList marks = index.data(QuickSearchModel::HighlightsRole).toList();
        QString html = QStringLiteral("<b>") +
                       index.data(QuickSearchModel::CodeRole).toString().toHtmlEscaped() +
                       QStringLiteral("</b>&nbsp;&nbsp;");
        int at = 0;
        // The marks are read in pairs. A pair that starts before the end of the one before it, or
        // runs past the end of the name, is skipped, so overlapping or stale marks cannot garble
        // the text. Example: "Лесные дороги" with (0, 6) becomes "<b><u>Лесные</u></b> дороги".
        for (int i = 0; i + 1 < marks.size(); i += 2) {
            const int start = marks.at(i).toInt();
            const int length = marks.at(i + 1).toInt();
            if (start < at || start + length > name.size())
                continue;
            // Each piece of the name is escaped, so a name holding < or & is shown as text and not
            // read as markup.
            html += name.mid(at, start - at).toHtmlEscaped() + QStringLiteral("<b><u>") +
                    name.mid(start, length).toHtmlEscaped() + QStringLiteral("</u></b>");
            at = start + length;
        }
        html += name.mid(at).toHtmlEscaped();
        // The level and the path on the second line: the name may need the whole width of the first.
        const QString level = index.data(QuickSearchModel::LevelNameRole).toString();
        const QString path = index.data(QuickSearchModel::PathRole).toString();
        html += QStringLiteral("<br><small><i>") + level.toHtmlEscaped() + QStringLiteral("</i>") +
                (level.isEmpty() || path.isEmpty() ? QString() : QStringLiteral(" · ")) +
                path.toHtmlEscaped() + QStringLiteral("</small>");
        doc.setDefaultFont(opt.font);
        doc.setDocumentMargin(2);
        // With no width and no wrapping each line keeps its natural width, which paint compares
        // with the row's width to decide where an ellipsis goes.
        doc.setTextWidth(-1);
        QTextOption wrap;
        wrap.setWrapMode(QTextOption::NoWrap);
        doc.setDefaultTextOption(wrap);
        doc.setHtml(html);
    }
};

} // namespace

// The QuickSearch is created as a child of the panel and is deleted with it.
QuickSearchPanel::QuickSearchPanel(TVornForm &form)
    : QWidget(form.widgets().Panel2), m_form(form),
      m_search(new QuickSearch(form.workspace(), form.navigator(), this))
{
    setObjectName(QStringLiteral("QuickSearchPanel"));
    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("QuickSearchField"));
    m_field->setAccessibleName(QStringLiteral("Быстрый поиск"));
    m_field->setPlaceholderText(QStringLiteral("Быстрый поиск (Ctrl+F)"));
    m_field->setClearButtonEnabled(true);

    m_notes = new QCheckBox(QStringLiteral("и в примечаниях"), this);
    m_notes->setObjectName(QStringLiteral("QuickSearchNotes"));
    m_scope = new QComboBox(this);
    m_scope->setObjectName(QStringLiteral("QuickSearchScope"));
    // Index 1 means below the current code; the currentIndexChanged connection below depends on
    // this order.
    m_scope->addItems({QStringLiteral("во всем классификаторе"), QStringLiteral("ниже текущего кода")});

    // A push button makes room for its menu's arrow beside the text; a tool button draws it over the text.
    m_all = new QPushButton(QStringLiteral("Все найденные"), this);
    m_all->setObjectName(QStringLiteral("QuickSearchAll"));
    auto *allMenu = new QMenu(m_all);
    allMenu->setObjectName(QStringLiteral("QuickSearchAllMenu"));
    const auto addCombine = [&](const char *name, const QString &caption, TOperation::Combine combine) {
        QAction *item = allMenu->addAction(caption);
        item->setObjectName(QString::fromLatin1(name));
        // Each menu item combines every match, not only the shown ones, with the working list
        // through its own TOperation function.
        connect(item, &QAction::triggered, this, [this, combine]() { m_search->combineAll(combine); });
    };
    addCombine("MQSReplace", QStringLiteral("Заменить"), &TOperation::replace);
    addCombine("MQSUnite", QStringLiteral("Объединить"), &TOperation::unite);
    addCombine("MQSIntersect", QStringLiteral("Пересечь"), &TOperation::intersect);
    addCombine("MQSExclude", QStringLiteral("Исключить"), &TOperation::exclude);
    m_all->setMenu(allMenu);

    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("QuickSearchStatus"));

    m_results = new QListView(this);
    m_results->setObjectName(QStringLiteral("QuickSearchResults"));
    m_results->setAccessibleName(QStringLiteral("Найденные коды"));
    m_results->setModel(m_search->model());
    m_results->setItemDelegate(new ResultDelegate(m_results));
    m_results->setUniformItemSizes(true);
    // A line too long for the list ends in an ellipsis: there is nothing to the right to scroll to.
    m_results->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_results->setSelectionMode(QAbstractItemView::SingleSelection);
    m_results->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The list stays hidden until something is typed; showResults shows it and hides it again.
    m_results->hide();
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);

    auto *scopeLabel = new QLabel(QStringLiteral("Где:"), this);
    scopeLabel->setBuddy(m_scope);
    auto *options = new QHBoxLayout;
    options->setContentsMargins(0, 0, 0, 0);
    options->addWidget(m_notes);
    options->addWidget(scopeLabel);
    options->addWidget(m_scope, 1);
    auto *counts = new QHBoxLayout;
    counts->setContentsMargins(0, 0, 0, 0);
    counts->addWidget(m_status, 1);
    counts->addWidget(m_all);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    layout->addWidget(m_field);
    layout->addLayout(options);
    layout->addLayout(counts);
    layout->addWidget(m_results, 1);

    connect(m_field, &QLineEdit::textChanged, this, [this](const QString &text) { m_search->setText(text); });
    connect(m_notes, &QCheckBox::toggled, this, [this](bool on) { m_search->setInNotes(on); });
    connect(m_scope, &QComboBox::currentIndexChanged, this,
            [this](int index) { m_search->setBelowCurrent(index == 1); });
    connect(m_results, &QListView::doubleClicked, this, [this](const QModelIndex &index) {
        // The focus goes back to the code grid only when goTo succeeded.
        if (m_search->goTo(index.row()))
            backToList();
    });
    connect(m_search, &QuickSearch::resultsChanged, this, &QuickSearchPanel::showResults);
    connect(m_search, &QuickSearch::indexStateChanged, this, &QuickSearchPanel::showIndexState);
    // Below the current code: another current code is another scope.
    WorkingList &list = form.workspace().list;
    // Runs the query again only when the scope is below the current code and something has been
    // typed; otherwise the results do not depend on the current code.
    const auto scopeMoved = [this]() {
        if (m_search->belowCurrent() && !m_search->text().trimmed().isEmpty())
            m_search->refresh();
    };
    connect(&list, &WorkingList::currentRowChanged, this, scopeMoved);
    connect(&list, &WorkingList::rowsReplaced, this, scopeMoved);
    const auto opened = [this]() { m_search->classifierOpened(); };
    // The classifier is reported opened both at the first activation and at every switch, so the
    // search opens the index of the classifier now open.
    connect(&form, &TVornForm::firstActivationDone, this, opened);
    connect(&form, &TVornForm::classifierChanged, this, opened);

    m_field->installEventFilter(this);
    m_results->installEventFilter(this);
    // Sets the list's visibility, the button and the status before any signal has come.
    showResults();
}

void QuickSearchPanel::focusField()
{
    m_field->setFocus(Qt::ShortcutFocusReason);
    // With the old text selected, typing after Ctrl+F replaces it.
    m_field->selectAll();
}

void QuickSearchPanel::backToList()
{
    m_form.grid()->setFocus(Qt::OtherFocusReason);
}

void QuickSearchPanel::showResults()
{
    const bool typed = !m_search->text().trimmed().isEmpty();
    // Changes the layout only when the list's visibility is wrong: a hidden list with text typed,
    // or a shown list with none.
    if (m_results->isHidden() == typed) {
        // The results share the height with the code list while there are any; otherwise the field takes
        // only its own lines.
        m_results->setVisible(typed);
        setSizePolicy(QSizePolicy::Preferred, typed ? QSizePolicy::Expanding : QSizePolicy::Maximum);
    }
    // The first row is made current so that Enter acts at once; a current row that already exists
    // is kept.
    if (typed && m_search->model()->rowCount() > 0 && !m_results->currentIndex().isValid())
        m_results->setCurrentIndex(m_search->model()->index(0, 0));
    // The button is offered only for matches of the text and options as they are now, not for
    // results still waiting for a newer query.
    m_all->setEnabled(typed && m_search->total() > 0 && m_search->isCurrent());
    showIndexState();
}

void QuickSearchPanel::showIndexState()
{
    m_status->setText(m_search->statusText());
    m_status->setAccessibleName(m_status->text());
    // While the index is being built the placeholder says so, even before anything is typed.
    m_field->setPlaceholderText(m_search->indexState() == QuickSearch::IndexState::Building
                                    ? QuickSearch::kBuilding
                                    : QStringLiteral("Быстрый поиск (Ctrl+F)"));
}

bool QuickSearchPanel::eventFilter(QObject *watched, QEvent *event)
{
    // Only key presses are handled here; every other event goes on to the watched widget.
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    // The keypad modifier is ignored, so Enter and the arrows on the number pad count as plain
    // keys; with Ctrl, Shift or Alt held the key goes to the widget.
    const bool plain = (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (watched == m_field && plain) {
        if (key->key() == Qt::Key_Escape) {
            backToList();
            return true;
        }
        // Down enters the list only when it has rows; otherwise the field keeps the key.
        if (key->key() == Qt::Key_Down && m_search->model()->rowCount() > 0) {
            m_results->setFocus(Qt::TabFocusReason);
            m_results->setCurrentIndex(m_search->model()->index(0, 0));
            return true;
        }
    }
    if (watched == m_results && plain) {
        const int row = m_results->currentIndex().row();
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // The key is consumed even when goTo fails, so the list does not act on it too.
            if (m_search->goTo(row))
                backToList();
            return true;
        case Qt::Key_Insert:
            // The list keeps the focus: the next result can be added at once.
            (void)m_search->addMarked(row);
            return true;
        case Qt::Key_Escape:
            backToList();
            return true;
        case Qt::Key_Up:
            // Up on the first row, or with no current row (-1), goes back to the field; on any
            // other row the list moves up as usual.
            if (row <= 0) {
                m_field->setFocus(Qt::BacktabFocusReason);
                return true;
            }
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace vorn
