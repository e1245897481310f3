#pragma once

#include "mainwindowharness.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QCheckBox>
#include <QFileSystemModel>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOption>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTextDocument>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>

#include <algorithm>

namespace vorn::test {

// The user's own texts, which need not be Russian: the addresses, files and folders a window shows, the
// views that show the user's records, and a file system's names, which are read as they are. And
// the columns of running text that a view cuts at its edge on purpose, offering the whole text elsewhere
// (the hierarchy panel's names open in a text window): a view's object name and the column.
struct LayoutOptions
{
    QStringList data;
    QStringList dataViews; // views whose cells are the user's records
    QList<std::pair<QString, int>> runningText;
};

namespace layout {

// The program's own captions in Latin letters.
inline const QStringList &latinCaptions()
{
    static const QStringList captions{QStringLiteral("OK"),       QStringLiteral("MS Word"),
                                      QStringLiteral("MS Excel"), QStringLiteral("Help"),
                                      QStringLiteral("Portrait"), QStringLiteral("Landscape")};
    return captions;
}

// The text as shown: without the mnemonic marks.
inline QString shown(QString text)
{
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return text;
}

inline int widestLine(const QFontMetrics &metrics, const QString &text)
{
    int widest = 0;
    for (const QString &line : text.split(QLatin1Char('\n')))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    return widest;
}

inline int lineCount(const QString &text)
{
    return int(text.count(QLatin1Char('\n'))) + 1;
}

struct Walker
{
    QWidget *root;
    LayoutOptions options;
    QStringList faults;

    void fault(const QObject *where, const QString &what)
    {
        faults << detail::describe(where) + QStringLiteral(": ") + what;
    }
    static QString quoted(const QString &text)
    {
        QString t = text;
        return QLatin1Char('"') + t.replace(QLatin1Char('\n'), QStringLiteral("\\n")) + QLatin1Char('"');
    }
    void tooSmall(const QObject *where, const QString &text, const QSize &needed, const QSize &has)
    {
        fault(where, QStringLiteral("%1 needs %2x%3 px, has %4x%5")
                         .arg(quoted(text))
                         .arg(needed.width())
                         .arg(needed.height())
                         .arg(has.width())
                         .arg(has.height()));
    }

    // A text is read in Latin letters only when it holds a word of Latin letters and no Cyrillic letter
    // (a code such as "C.28" has no word); the program's own Latin captions and the user's data pass.
    void language(const QObject *where, const QString &caption)
    {
        static const QRegularExpression latinWord(QStringLiteral("[A-Za-z]{2,}"));
        static const QRegularExpression cyrillic(QStringLiteral("[\\x{0400}-\\x{04FF}]"));
        const QString text = shown(caption).trimmed();
        if (text.isEmpty() || text.contains(cyrillic) || latinCaptions().contains(text))
            return;
        for (const QString &word : options.data)
            if (!word.isEmpty() && text.contains(word))
                return;
        if (text.contains(latinWord))
            fault(where, QStringLiteral("%1 is not Russian").arg(quoted(caption)));
    }

    void label(QLabel *l)
    {
        if (l->text().isEmpty())
            return;
        QRect area = l->contentsRect().adjusted(l->margin(), l->margin(), -l->margin(), -l->margin());
        const QFontMetrics metrics = l->fontMetrics();
        int indent = l->indent();
        if (indent < 0 && l->frameWidth() > 0)
            indent = metrics.horizontalAdvance(QLatin1Char('x')) / 2;
        if (indent > 0)
            area.setWidth(area.width() - indent);
        const bool rich = l->textFormat() == Qt::RichText ||
                          (l->textFormat() == Qt::AutoText && Qt::mightBeRichText(l->text()));
        QSize needed;
        QString plain = l->text();
        if (rich) {
            QTextDocument doc;
            doc.setDocumentMargin(0);
            doc.setDefaultFont(l->font());
            doc.setHtml(l->text());
            plain = doc.toPlainText();
            if (l->wordWrap())
                doc.setTextWidth(area.width());
            needed = QSize(int(std::ceil(doc.idealWidth())), int(std::ceil(doc.size().height())));
        } else {
            if (l->buddy())
                plain = shown(plain);
            if (l->wordWrap())
                needed =
                    metrics.boundingRect(QRect(0, 0, area.width(), 1 << 20), Qt::TextWordWrap, plain).size();
            else
                needed = QSize(widestLine(metrics, plain), lineCount(plain) * metrics.lineSpacing());
            needed.setHeight(std::max(needed.height(), metrics.height()));
        }
        if (needed.width() > area.width() || needed.height() > area.height())
            tooSmall(l, plain, needed, area.size());
        language(l, plain);
    }

    void button(QAbstractButton *b)
    {
        const QString text = shown(b->text());
        language(b, b->text());
        if (text.isEmpty())
            return;
        const QFontMetrics metrics = b->fontMetrics();
        QSize needed(widestLine(metrics, text), lineCount(text) * metrics.lineSpacing());
        if (!b->icon().isNull())
            needed.rwidth() += b->iconSize().width() + 4;
        QStyleOptionButton opt;
        opt.initFrom(b);
        opt.text = b->text();
        opt.icon = b->icon();
        opt.iconSize = b->iconSize();
        QRect area;
        if (qobject_cast<QCheckBox *>(b))
            area = b->style()->subElementRect(QStyle::SE_CheckBoxContents, &opt, b);
        else if (qobject_cast<QRadioButton *>(b))
            area = b->style()->subElementRect(QStyle::SE_RadioButtonContents, &opt, b);
        else if (auto *push = qobject_cast<QPushButton *>(b)) {
            area = b->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, b);
            if (push->menu())
                area.setWidth(area.width() -
                              b->style()->pixelMetric(QStyle::PM_MenuButtonIndicator, &opt, b));
        } else if (auto *tool = qobject_cast<QToolButton *>(b)) {
            if (tool->toolButtonStyle() == Qt::ToolButtonIconOnly || tool->parentWidget() == nullptr ||
                qobject_cast<QTabBar *>(tool->parentWidget()))
                return;
            if (tool->width() < tool->sizeHint().width())
                tooSmall(b, text, tool->sizeHint(), tool->size());
            return;
        } else {
            return;
        }
        if (needed.width() > area.width() || needed.height() > area.height())
            tooSmall(b, text, needed, area.size());
    }

    void groupBox(QGroupBox *g)
    {
        language(g, g->title());
        if (g->title().isEmpty())
            return;
        QStyleOptionGroupBox opt;
        opt.initFrom(g);
        opt.text = g->title();
        opt.lineWidth = 1;
        opt.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
        if (g->isCheckable())
            opt.subControls |= QStyle::SC_GroupBoxCheckBox;
        const QRect label =
            g->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, g);
        // The style places the title at its full width; it is cut where the frame ends.
        if (label.right() > g->rect().right() || label.left() < 0)
            tooSmall(g, shown(g->title()), label.size(),
                     QSize(g->width() - std::max(0, label.left()), label.height()));
    }

    void tabBar(QTabBar *bar)
    {
        for (QToolButton *arrow : bar->findChildren<QToolButton *>(Qt::FindDirectChildrenOnly))
            if (arrow->isVisible())
                fault(bar, QStringLiteral("shows scroll buttons; its tabs: ") + tabTexts(bar));
        const QFontMetrics metrics = bar->fontMetrics();
        const int space = bar->style()->pixelMetric(QStyle::PM_TabBarTabHSpace, nullptr, bar);
        for (int i = 0; i < bar->count(); ++i) {
            if (!bar->isTabVisible(i))
                continue;
            const QString text = shown(bar->tabText(i));
            language(bar, bar->tabText(i));
            const int needed = metrics.horizontalAdvance(text) + space;
            if (bar->tabRect(i).width() < needed)
                tooSmall(bar, text, QSize(needed, bar->tabRect(i).height()), bar->tabRect(i).size());
        }
    }
    static QString tabTexts(QTabBar *bar)
    {
        QStringList texts;
        for (int i = 0; i < bar->count(); ++i)
            texts << quoted(shown(bar->tabText(i)));
        return texts.join(QStringLiteral(", "));
    }

    void header(QHeaderView *h)
    {
        const QAbstractItemModel *model = h->model();
        if (!model)
            return;
        const QFontMetrics metrics = h->fontMetrics();
        const int margin = h->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, h);
        for (int i = 0; i < h->count(); ++i) {
            if (h->isSectionHidden(i))
                continue;
            const QString text = model->headerData(i, h->orientation(), Qt::DisplayRole).toString();
            if (text.isEmpty())
                continue;
            language(h, text);
            int needed = metrics.horizontalAdvance(text) + 2 * margin;
            if (h->isSortIndicatorShown() && h->sortIndicatorSection() == i)
                needed += h->style()->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, h) + margin;
            const int has = h->orientation() == Qt::Horizontal ? h->sectionSize(i) : h->width();
            if (has < needed)
                tooSmall(h, text, QSize(needed, h->height()), QSize(has, h->height()));
        }
    }

    void cells(QAbstractItemView *view, const QModelIndex &parent, int &budget)
    {
        const QAbstractItemModel *model = view->model();
        auto *table = qobject_cast<QTableView *>(view);
        auto *tree = qobject_cast<QTreeView *>(view);
        auto *list = qobject_cast<QListView *>(view);
        for (int r = 0; r < model->rowCount(parent) && budget > 0; ++r) {
            if ((table && table->isRowHidden(r)) || (tree && tree->isRowHidden(r, parent)) ||
                (list && list->isRowHidden(r)))
                continue;
            for (int c = 0; c < model->columnCount(parent); ++c) {
                if ((table && table->isColumnHidden(c)) || (tree && tree->isColumnHidden(c)) ||
                    (list && c != list->modelColumn()))
                    continue;
                const QModelIndex index = model->index(r, c, parent);
                QAbstractItemDelegate *delegate = view->itemDelegateForIndex(index);
                const QVariant value = index.data(Qt::DisplayRole);
                // As shown: a number in the locale's digit groups.
                const auto *styled = qobject_cast<QStyledItemDelegate *>(delegate);
                const QString text = styled ? styled->displayText(value, view->locale()) : value.toString();
                if (!delegate || text.isEmpty())
                    continue;
                --budget;
                const bool fileName = c == 0 && qobject_cast<const QFileSystemModel *>(model);
                if (!fileName && !options.dataViews.contains(view->objectName()))
                    language(view, text);
                if (options.runningText.contains(std::pair{view->objectName(), c}))
                    continue;
                const QRect rect = view->visualRect(index);
                QStyleOptionViewItem opt;
                opt.initFrom(view->viewport());
                opt.font = index.data(Qt::FontRole).isValid() ? index.data(Qt::FontRole).value<QFont>()
                                                              : view->font();
                opt.fontMetrics = QFontMetrics(opt.font);
                opt.decorationSize = view->iconSize().isValid()
                                         ? view->iconSize()
                                         : QSize(view->style()->pixelMetric(QStyle::PM_SmallIconSize),
                                                 view->style()->pixelMetric(QStyle::PM_SmallIconSize));
                // The width of the text in one line, with the item's margins, check box and icon.
                const QSize oneLine = delegate->sizeHint(opt, index);
                const int lineHeight = opt.fontMetrics.height();
                if (lineHeight > rect.height()) {
                    tooSmall(view, text, QSize(oneLine.width(), lineHeight), rect.size());
                    continue;
                }
                // A file name on disk may be longer than any window: it must not be cut, and a view that
                // scrolls sideways shows it whole.
                const bool scrolledName =
                    fileName && view->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff;
                // A text wider than the view can never be seen whole, however the view is scrolled.
                if (!scrolledName && oneLine.width() > view->viewport()->width() &&
                    rect.width() > view->viewport()->width()) {
                    fault(view, QStringLiteral("%1 needs %2 px, the view is %3 px wide")
                                    .arg(quoted(text))
                                    .arg(oneLine.width())
                                    .arg(view->viewport()->width()));
                    continue;
                }
                // A text begun in the view and running past its right edge is cut where it is read; in a
                // view of one column (a table of several is read column by column, scrolled sideways).
                const int textRight = rect.left() + oneLine.width();
                if (!scrolledName && model->columnCount(parent) == 1 &&
                    rect.intersects(view->viewport()->rect()) && rect.left() >= 0 &&
                    textRight > view->viewport()->width() && oneLine.width() <= rect.width()) {
                    fault(view,
                          QStringLiteral(
                              "%1 runs past the view's edge: needs %2 px from %3, the view is %4 px wide")
                              .arg(quoted(text))
                              .arg(oneLine.width())
                              .arg(rect.left())
                              .arg(view->viewport()->width()));
                    continue;
                }
                if (oneLine.width() <= rect.width())
                    continue;
                const bool wraps =
                    (table && table->wordWrap()) || (tree && tree->wordWrap()) || (list && list->wordWrap());
                if (wraps) {
                    // Wrapped into the lines the cell is high enough for, and no word wider than the cell.
                    const int textWidth =
                        rect.width() - (oneLine.width() - opt.fontMetrics.horizontalAdvance(text));
                    const QRect wrapped =
                        opt.fontMetrics.boundingRect(QRect(0, 0, textWidth, 1 << 20), Qt::TextWordWrap, text);
                    if (wrapped.width() <= textWidth && wrapped.height() <= rect.height())
                        continue;
                }
                tooSmall(view, text, QSize(oneLine.width(), lineHeight), rect.size());
            }
            if (tree && tree->isExpanded(model->index(r, 0, parent)))
                cells(view, model->index(r, 0, parent), budget);
        }
    }

    void menus(const QList<QAction *> &actions, int depth)
    {
        for (QAction *a : actions) {
            if (!a->isVisible() || a->isSeparator())
                continue;
            language(a, a->text());
            if (a->menu() && depth < 4)
                menus(a->menu()->actions(), depth + 1);
        }
    }

    void extension(QWidget *bar, const QString &name)
    {
        if (auto *more = bar->findChild<QToolButton *>(name, Qt::FindDirectChildrenOnly);
            more && more->isVisible())
            fault(bar, QStringLiteral("hides items behind its extension button"));
    }

    // A control that reaches past the edge of the window or of the frame that holds it, unless it lies in
    // a scrolled area.
    void clipped(QWidget *w)
    {
        if (w->isWindow())
            return;
        QRect visible = w->rect();
        for (QWidget *p = w; !p->isWindow(); p = p->parentWidget()) {
            QWidget *parent = p->parentWidget();
            if (qobject_cast<QAbstractScrollArea *>(parent) ||
                qobject_cast<QAbstractScrollArea *>(parent->parentWidget()))
                return;
            visible = QRect(p->mapTo(parent, visible.topLeft()), visible.size()) & parent->rect();
            if (visible.size() != w->size()) {
                fault(w, QStringLiteral("is cut at the edge of %1: %2x%3 px of %4x%5 shown")
                             .arg(detail::describe(parent))
                             .arg(visible.width())
                             .arg(visible.height())
                             .arg(w->width())
                             .arg(w->height()));
                return;
            }
        }
    }

    void walk()
    {
        QWidget *window = root->window();
        if (root == window)
            language(window, window->windowTitle());
        QList<QWidget *> widgets = root->findChildren<QWidget *>();
        widgets.prepend(root);
        for (QWidget *w : widgets) {
            if (w->window() != window || !w->isVisible() || w->width() <= 0 || w->height() <= 0)
                continue;
            clipped(w);
            if (auto *l = qobject_cast<QLabel *>(w))
                label(l);
            else if (auto *b = qobject_cast<QAbstractButton *>(w))
                button(b);
            else if (auto *g = qobject_cast<QGroupBox *>(w))
                groupBox(g);
            else if (auto *t = qobject_cast<QTabBar *>(w))
                tabBar(t);
            else if (auto *h = qobject_cast<QHeaderView *>(w))
                header(h);
            else if (auto *bar = qobject_cast<QMenuBar *>(w)) {
                extension(bar, QStringLiteral("qt_menubar_ext_button"));
                menus(bar->actions(), 0);
            } else if (auto *toolBar = qobject_cast<QToolBar *>(w))
                extension(toolBar, QStringLiteral("qt_toolbar_ext_button"));
            else if (auto *edit = qobject_cast<QLineEdit *>(w))
                language(edit, edit->placeholderText());
            if (auto *view = qobject_cast<QAbstractItemView *>(w);
                view && view->model() && !qobject_cast<QHeaderView *>(w)) {
                int budget = 2000;
                cells(view, view->rootIndex(), budget);
            }
        }
    }
};

} // namespace layout

// What a user cannot read whole in `window` as it is shown now: a label, button, check box or frame
// title wider or taller than its rectangle; a control cut at the edge of the window or of its frame; an
// item-view cell or header section too narrow for its text (the view elides it), or a text wider than
// its view or, in a view of one column, running past its edge; a tab bar with scroll buttons, a menu bar
// or toolbar that hides items behind its extension button; and a text written only in Latin letters.
// Each fault names the widget and the text.
inline QStringList layoutFaults(QWidget *window, const LayoutOptions &options = {})
{
    layout::Walker walker{window, options, {}};
    walker.walk();
    walker.faults.removeDuplicates();
    return walker.faults;
}

// The faults of every page of `window`: each page of each tab widget is turned up in turn, as a user
// reads them, and the first page shown is turned up again at the end.
inline QStringList layoutFaultsOnEveryPage(QWidget *window, const LayoutOptions &options = {})
{
    QStringList faults = layoutFaults(window, options);
    for (QTabWidget *tabs : window->findChildren<QTabWidget *>()) {
        if (!tabs->isVisible())
            continue;
        const int shownFirst = tabs->currentIndex();
        for (int i = 0; i < tabs->count(); ++i) {
            if (i == shownFirst)
                continue;
            tabs->setCurrentIndex(i);
            QCoreApplication::processEvents();
            for (const QString &f : layoutFaults(tabs->currentWidget(), options))
                faults << tabs->tabText(i) + QStringLiteral(" page: ") + f;
        }
        tabs->setCurrentIndex(shownFirst);
    }
    faults.removeDuplicates();
    return faults;
}

} // namespace vorn::test
