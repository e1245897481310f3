#include "browse/ui/codetree.h"

#include "app/mainwindow.h"
#include "browse/codetreedata.h"
#include "data/errorlog.h"

#include <QAction>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSplitter>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTreeWidget>

#include <algorithm>

namespace vorn {

namespace {
const QString kBuilding = QStringLiteral("Построение дерева");
constexpr int kIndentation = 19;
constexpr int kTreeWidth = 204;

// The items of one level. A node with codes below it gets an empty child, so that the view offers to
// expand it before its children are read.
QList<QTreeWidgetItem *> makeItems(const QVector<CodeTreeNode> &nodes, BusyScope &busy)
{
    QList<QTreeWidgetItem *> items;
    items.reserve(nodes.size());
    const qsizetype total = nodes.size();
    int shown = -1;
    for (qsizetype i = 0; i < total; ++i) {
        auto *item = new QTreeWidgetItem(QStringList{nodes.at(i).code});
        if (nodes.at(i).hasChildren)
            item->addChild(new QTreeWidgetItem);
        items.append(item);
        const int percent = int((i + 1) * 100 / total);
        if (percent != shown) {
            shown = percent;
            busy.setProgress(percent);
        }
    }
    return items;
}
} // namespace

TCodeTree::TCodeTree(TVornForm &form)
    : QObject(&form), m_form(form), m_ws(form.workspace()), m_view(form.widgets().TreeView1)
{
    setObjectName(QStringLiteral("TCodeTree"));
    m_view->setIndentation(kIndentation);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    // A deep code is shown whole, the tree scrolled sideways, never elided to the panel's width.
    m_view->header()->setStretchLastSection(false);
    m_view->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    connect(m_view, &QTreeWidget::itemExpanded, this, &TCodeTree::expanded);
    connect(m_view, &QTreeWidget::itemCollapsed, this, &TCodeTree::collapsed);
    connect(m_view, &QTreeWidget::currentItemChanged, this, &TCodeTree::currentChanged);
    m_view->installEventFilter(this);
}

TCodeTree *TCodeTree::of(const TVornForm &form)
{
    return form.parts().codeTree;
}

void TCodeTree::buildCodeTree()
{
    fitWidth();
    m_busy = true;
    const auto done = qScopeGuard([this]() {
        m_view->setUpdatesEnabled(true);
        m_busy = false;
        m_undoSaved = false;
    });
    m_view->setUpdatesEnabled(false);
    BusyScope busy(m_ws.feedback, kBuilding);
    m_view->clear();
    if (!m_ws.classifier)
        return;
    QVector<CodeTreeNode> nodes;
    try {
        nodes = CodeTreeData(*m_ws.classifier, m_ws.maxLevel).topLevel();
    } catch (const DatabaseError &e) {
        // The tree stays empty and keeps working: showing it again tries anew.
        ErrorLog::append(e.message());
        return;
    }
    m_view->addTopLevelItems(makeItems(nodes, busy));
}

void TCodeTree::clearCodeTree()
{
    m_busy = true;
    m_view->clear();
}

void TCodeTree::setTreeShown(bool shown)
{
    QAction *item = m_form.actions().MTreeView;
    QGroupBox *box = m_form.widgets().GBTree;
    if (!shown) {
        clearCodeTree();
        item->setChecked(false);
        box->hide();
        return;
    }
    buildCodeTree();
    item->setChecked(true);
    box->show();
    QSplitter *splitter = m_form.widgets().RxSplitterTree;
    const int rest = splitter->width() - kTreeWidth - splitter->handleWidth();
    splitter->setSizes({kTreeWidth, std::max(0, rest)});
}

void TCodeTree::fitWidth()
{
    // The longest codes of the deepest level are shown whole, in the tree's font now, measured as the
    // tree measures its items.
    QStyleOptionViewItem code;
    code.initFrom(m_view);
    code.font = m_view->font();
    code.fontMetrics = m_view->fontMetrics();
    code.text = QStringLiteral("00.00.00.000");
    code.features = QStyleOptionViewItem::HasDisplay;
    const int codeWidth =
        m_view->style()->sizeFromContents(QStyle::CT_ItemViewItem, &code, QSize(), m_view).width();
    m_view->setMinimumWidth(std::max(1, m_ws.maxLevel) * m_view->indentation() + codeWidth +
                            2 * m_view->frameWidth() + m_view->verticalScrollBar()->sizeHint().width());
}

bool TCodeTree::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view && event->type() == QEvent::FontChange)
        fitWidth();
    // The view's own Right puts the current node back after the expansion has selected its first child.
    // Right and Left open and close the node here, so that they end where a click on its button ends.
    if (watched != m_view || event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    QTreeWidgetItem *item = m_view->currentItem();
    if (!item || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    if (key->key() == Qt::Key_Right && !item->isExpanded() && item->childCount() > 0) {
        m_view->expandItem(item);
        return true;
    }
    if (key->key() == Qt::Key_Left && item->isExpanded()) {
        m_view->collapseItem(item);
        return true;
    }
    return false;
}

void TCodeTree::expanded(QTreeWidgetItem *item)
{
    if (m_busy || !item)
        return;
    if (!m_undoSaved) {
        m_ws.saveUndoPoint();
        m_undoSaved = true;
    }
    const int loaded = item->childCount();
    if (loaded <= 1) {
        // The view's own selection changes while children are replaced do not reach the list.
        m_busy = true;
        const auto done = qScopeGuard([this]() {
            m_view->setUpdatesEnabled(true);
            m_busy = false;
        });
        m_view->setUpdatesEnabled(false);
        BusyScope busy(m_ws.feedback, kBuilding);
        QVector<CodeTreeNode> nodes;
        try {
            nodes = CodeTreeData(*m_ws.classifier, m_ws.maxLevel).childrenOf(item->text(0));
        } catch (const DatabaseError &e) {
            // The node keeps its placeholder and closes again, so that opening it tries anew.
            ErrorLog::append(e.message());
            m_view->collapseItem(item);
            return;
        }
        if (loaded == 1)
            delete item->takeChild(0);
        item->addChildren(makeItems(nodes, busy));
    }
    if (item->childCount() > 0)
        m_view->setCurrentItem(item->child(0));
}

void TCodeTree::collapsed(QTreeWidgetItem *item)
{
    if (m_busy || !item)
        return;
    m_view->setCurrentItem(item);
}

void TCodeTree::currentChanged(QTreeWidgetItem *current)
{
    if (m_busy || !current || current->text(0).isEmpty() || m_ws.listCommandRefused())
        return;
    m_form.actions().MUndo->setEnabled(true);
    RowSet rows;
    try {
        rows = CodeTreeData(*m_ws.classifier, m_ws.maxLevel).codeRow(current->text(0));
    } catch (const DatabaseError &e) {
        ErrorLog::append(e.message());
        return;
    }
    m_ws.list.replaceRows(rows);
    m_ws.listReplaced();
}

} // namespace vorn
