#include "browse/ui/panels.h"

#include "app/codegrid.h"
#include "app/groupnamesview.h"
#include "app/mainwindow.h"
#include "app/options.h"
#include "app/subsystems.h"
#include "app/textview.h"
#include "data/errorlog.h"
#include "search/ui/searchcommands.h"
#include "search/ui/tcontextfinding.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QFontDialog>
#include <QFontInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMap>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTimer>
#include <QTreeWidget>

namespace vorn {

namespace {
constexpr int kVisibleHierarchyRows = 6;
constexpr int kNameColumn = 2;
constexpr int kNoteColumn = 1;
constexpr int kDesignRowHeight = 24;
constexpr int kTreeWidth = 204;

const QString kNoteLabel = QStringLiteral("Примечание");

// The panels' grids draw their text as one line, 2 px in from the cell's corner. The free column (the
// name, the note) is painted on the window background so that a selected row never shows the selection
// colour; the fixed columns look like headers.
class PanelCellDelegate : public QStyledItemDelegate
{
public:
    PanelCellDelegate(int freeColumn, QObject *parent) : QStyledItemDelegate(parent), m_freeColumn(freeColumn)
    {
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const bool free = index.column() == m_freeColumn;
        painter->save();
        painter->fillRect(option.rect, option.palette.color(free ? QPalette::Base : QPalette::Button));
        painter->setPen(option.palette.color(free ? QPalette::Text : QPalette::ButtonText));
        painter->setFont(option.font);
        painter->setClipRect(option.rect);
        painter->drawText(option.rect.adjusted(2, 2, -2, 0),
                          Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                          index.data(Qt::DisplayRole).toString());
        painter->restore();
    }

private:
    int m_freeColumn;
};

void setUpPanelGrid(QTableWidget *grid, int rows, int columns, int freeColumn)
{
    grid->setRowCount(rows);
    grid->setColumnCount(columns);
    // A click into the panel takes the focus from the code list, so that its keys (Del) stop acting there.
    grid->setFocusPolicy(Qt::ClickFocus);
    grid->setAutoScroll(false);
    grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setSelectionBehavior(QAbstractItemView::SelectItems);
    grid->setWordWrap(false);
    grid->setItemDelegate(new PanelCellDelegate(freeColumn, grid));
    grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // The free column takes the rest of the width; a long text runs on in one line, cut at the edge.
    grid->horizontalHeader()->setStretchLastSection(true);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            auto *item = new QTableWidgetItem;
            item->setFlags(c == freeColumn ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::ItemIsEnabled);
            grid->setItem(r, c, item);
        }
    }
}

// A grid asks for the height of all its shown rows (its maximum) and gives way down to its first six when
// the window is short; it then scrolls.
void fitGridHeight(QTableWidget *grid)
{
    int all = 0;
    int least = 0;
    int counted = 0;
    for (int r = 0; r < grid->rowCount(); ++r) {
        if (grid->isRowHidden(r))
            continue;
        all += grid->rowHeight(r);
        if (counted++ < kVisibleHierarchyRows)
            least += grid->rowHeight(r);
    }
    const int frames = 2 * grid->frameWidth();
    grid->setMinimumHeight(least + frames);
    grid->setMaximumHeight(all + frames);
    grid->updateGeometry();
}

void setCell(QTableWidget *grid, int row, int column, const QString &text)
{
    if (QTableWidgetItem *item = grid->item(row, column); item && item->text() != text)
        item->setText(text);
}
} // namespace

// The panels' grids show no headers; the user sizes their columns (and, where allowed, rows) by dragging
// the lines between cells, as on a spreadsheet. The sizes he gives are kept when the panels are fitted
// to a new font, unless the font needs more.
class GridLineSizer : public QObject
{
public:
    GridLineSizer(QTableWidget *grid, bool rowsToo)
        : QObject(grid), m_grid(grid), m_viewport(grid->viewport()), m_rowsToo(rowsToo), m_fitted(sizes())
    {
        grid->viewport()->setMouseTracking(true);
        grid->viewport()->installEventFilter(this);
    }

    // After the grid's sizes were fitted again: a line the user moved stays where he put it while the fit
    // is what it was (the same font); a new font moves it out only as far as the text then needs.
    void keepUserSizes()
    {
        const Sizes fitted = sizes();
        for (auto [section, size] : m_userColumns.asKeyValueRange()) {
            const int fit = fitted.columns.value(section);
            m_grid->setColumnWidth(section,
                                   fit == m_fitted.columns.value(section) ? size : std::max(size, fit));
        }
        for (auto [section, size] : m_userRows.asKeyValueRange()) {
            const int fit = fitted.rows.value(section);
            m_grid->setRowHeight(section, fit == m_fitted.rows.value(section) ? size : std::max(size, fit));
        }
        m_fitted = fitted;
        fitHeight();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Compared with the pointer kept: the viewport's last events come while the grid is destroyed.
        if (watched != m_viewport)
            return false;
        switch (event->type()) {
        case QEvent::MouseMove: {
            const QPoint p = static_cast<QMouseEvent *>(event)->position().toPoint();
            if (m_drag) {
                const int moved = m_drag->orientation == Qt::Horizontal ? p.x() - m_drag->from.x()
                                                                        : p.y() - m_drag->from.y();
                resize(*m_drag, std::max(kMinimumSize, m_drag->startSize + moved));
                return true;
            }
            if (const std::optional<Line> line = lineAt(p))
                m_viewport->setCursor(line->orientation == Qt::Horizontal ? Qt::SplitHCursor
                                                                          : Qt::SplitVCursor);
            else
                m_viewport->unsetCursor();
            return false;
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            const auto *e = static_cast<QMouseEvent *>(event);
            if (e->button() != Qt::LeftButton)
                return false;
            m_drag = lineAt(e->position().toPoint());
            // A press on a line sizes; it neither selects a cell nor opens a text window.
            return m_drag.has_value();
        }
        case QEvent::MouseButtonRelease:
            if (!m_drag)
                return false;
            m_drag.reset();
            return true;
        default:
            return false;
        }
    }

private:
    static constexpr int kGrip = 3;
    static constexpr int kMinimumSize = 4;

    struct Line
    {
        Qt::Orientation orientation; // Horizontal: a column's right edge, Vertical: a row's bottom edge
        int section;
        QPoint from;   // where the drag began
        int startSize; // the section's size then
    };

    std::optional<Line> lineAt(QPoint p) const
    {
        // The last column runs to the grid's edge: it has no line of its own.
        for (int c = 0; c + 1 < m_grid->columnCount(); ++c) {
            const int edge = m_grid->columnViewportPosition(c) + m_grid->columnWidth(c);
            if (!m_grid->isColumnHidden(c) && std::abs(p.x() - edge) <= kGrip)
                return Line{Qt::Horizontal, c, p, m_grid->columnWidth(c)};
        }
        for (int r = 0; m_rowsToo && r < m_grid->rowCount(); ++r) {
            const int edge = m_grid->rowViewportPosition(r) + m_grid->rowHeight(r);
            if (!m_grid->isRowHidden(r) && std::abs(p.y() - edge) <= kGrip)
                return Line{Qt::Vertical, r, p, m_grid->rowHeight(r)};
        }
        return std::nullopt;
    }

    void resize(const Line &line, int size)
    {
        if (line.orientation == Qt::Horizontal) {
            m_grid->setColumnWidth(line.section, size);
            m_userColumns[line.section] = size;
        } else {
            m_grid->setRowHeight(line.section, size);
            m_userRows[line.section] = size;
            fitHeight();
        }
    }

    void fitHeight() { fitGridHeight(m_grid); }

    struct Sizes
    {
        QList<int> columns;
        QList<int> rows;
    };
    Sizes sizes() const
    {
        Sizes s;
        for (int c = 0; c < m_grid->columnCount(); ++c)
            s.columns << m_grid->columnWidth(c);
        for (int r = 0; r < m_grid->rowCount(); ++r)
            s.rows << m_grid->rowHeight(r);
        return s;
    }

    QTableWidget *m_grid;
    QWidget *m_viewport;
    bool m_rowsToo;
    Sizes m_fitted; // the sizes the last fit gave, before the user's were put back
    std::optional<Line> m_drag;
    QMap<int, int> m_userColumns;
    QMap<int, int> m_userRows;
};

TPanels::TPanels(TVornForm &form)
    : QObject(&form), m_form(form), m_ws(form.workspace()), m_actions(form.actions()),
      m_hierarchy(form.widgets().StringGrid1), m_description(form.widgets().StringGrid2),
      m_namesBox(form.widgets().GroupBox2), m_names(form.widgets().RichEdit1),
      m_treeBox(form.widgets().GBTree), m_tree(form.widgets().TreeView1),
      m_treeSplitter(form.widgets().RxSplitterTree), m_codesStatus(form.widgets().StatusPanel0),
      m_unitStatus(form.widgets().StatusPanel2)
{
    setObjectName(QStringLiteral("TPanels"));
    setDefaultLayout();
    prepareViewMenu();
    m_font = form.grid()->font();

    connect(m_actions.MVI, &QAction::triggered, this, [this](bool checked) { setHierarchyShown(checked); });
    connect(m_actions.MVO, &QAction::triggered, this, [this](bool checked) { setNamesShown(checked); });
    connect(m_actions.MVE, &QAction::triggered, this, [this](bool checked) { setDescriptionShown(checked); });
    connect(m_actions.MTreeView, &QAction::triggered, this, [this](bool checked) { setTreeShown(checked); });
    connect(m_actions.MOptions, &QAction::triggered, this, &TPanels::showOptionsDialog);
    connect(m_actions.MFont, &QAction::triggered, this, &TPanels::chooseFont);
    for (QAction *item : {m_actions.MVI, m_actions.MVO, m_actions.MVE, m_actions.MTreeView,
                          m_actions.MOptions, m_actions.MFont})
        item->setEnabled(true);

    connect(m_hierarchy, &QTableWidget::cellClicked, this, &TPanels::hierarchyCellClicked);
    connect(m_description, &QTableWidget::cellClicked, this, &TPanels::noteCellClicked);
    m_names->viewport()->installEventFilter(this);
    m_hierarchyViewport = m_hierarchy->viewport();
    m_hierarchyViewport->installEventFilter(this);

    ListHooks &hooks = m_ws.hooks;
    hooks.listReplaced = [this]() { listReplaced(); };
    hooks.currentMoved = [this]() { refreshForCurrentRow(); };
    hooks.showHierarchy = [this]() { showHierarchy(); };
    hooks.showGroupNames = [this]() { showGroupNames(); };
    hooks.removeGroupNames = [this](const QString &code) { removeGroupNames(code); };

    connect(&form, &TVornForm::firstActivationDone, this, [this]() {
        applyOptions();
        m_namesReady = true;
        refillNamesKeepingRow();
    });
    // The options are kept per classifier; before the first activation that one applies them. A
    // classifier without options of its own shows the panels as a first start does.
    connect(&form, &TVornForm::classifierChanged, this, [this]() {
        if (!m_namesReady)
            return;
        const int bits = m_ws.config.readOptions();
        applyOptionBits(bits < 0 ? PanelOptions().toBits() : bits);
    });
}

TPanels *TPanels::of(const TVornForm &form)
{
    return form.parts().panels;
}

// ---------------------------------------------------------------------------------------------- layout

void TPanels::setDefaultLayout()
{
    setUpPanelGrid(m_hierarchy, HierarchyPath::kLevels, 3, kNameColumn);
    // Rows of levels the classifier does not have are hidden (showLevelNames); a deep classifier's rows
    // scroll when the window is too short for all of them.
    for (int r = m_shownLevels; r < HierarchyPath::kLevels; ++r)
        m_hierarchy->setRowHidden(r, true);
    m_hierarchy->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setUpPanelGrid(m_description, 1, 2, kNoteColumn);
    fitGridRows();
    // The hierarchy's rows and columns and the note's columns take the sizes the user gives them.
    m_hierarchySizer = new GridLineSizer(m_hierarchy, true);
    m_descriptionSizer = new GridLineSizer(m_description, false);

    QFont namesFont = m_names->font();
    namesFont.setPixelSize(12);
    m_names->setFont(namesFont);
    m_names->setFocusPolicy(Qt::ClickFocus);
    setNamesQuickMode(m_ws.namesQuickMode);
    m_treeBox->resize(kTreeWidth, m_treeBox->height());
}

// Rows keep their design height of 24 px and the fixed columns their design widths unless the font needs
// more: the level names and a code of twelve characters stay whole. The grids are as high as their visible
// rows when the window has room, so nothing is cut.
void TPanels::fitGridRows()
{
    const QFontMetrics metrics(m_hierarchy->font());
    int levelNameWidth = 0;
    for (const QString &name : m_levelNames.mid(0, m_shownLevels))
        levelNameWidth = std::max(levelNameWidth, metrics.horizontalAdvance(name));
    m_hierarchy->setColumnWidth(0, std::max(74, levelNameWidth + 8));
    m_hierarchy->setColumnWidth(1,
                                std::max(74, metrics.horizontalAdvance(QStringLiteral("00.00.00.000")) + 8));
    m_description->setColumnWidth(
        0, std::max(148, QFontMetrics(m_description->font()).horizontalAdvance(kNoteLabel) + 8));
    for (QTableWidget *grid : {m_hierarchy, m_description}) {
        const int height = std::max(kDesignRowHeight, QFontMetrics(grid->font()).height() + 8);
        grid->verticalHeader()->setMinimumSectionSize(1);
        grid->verticalHeader()->setDefaultSectionSize(height);
        for (int r = 0; r < grid->rowCount(); ++r)
            grid->setRowHeight(r, height);
        fitGridHeight(grid);
    }
}

void TPanels::prepareViewMenu()
{
    m_actions.MVE->setText(QStringLiteral("Примечания"));
    m_actions.MVE->setVisible(true);
    m_actions.MTreeView->setVisible(true);
}

void TPanels::applyOptions()
{
    applyOptionBits(m_ws.config.readOptions());
}

void TPanels::applyOptionBits(int bits)
{
    if (bits < 0) {
        setNamesQuickMode(true);
        m_ws.undoEnabled = true;
        m_ws.reportAllCodes = false;
        return;
    }
    const PanelOptions o = PanelOptions::fromBits(bits);
    setNamesQuickMode(o.namesQuickMode);
    // Each item is set to the opposite of its bit, then its toggle flips it back: every panel whose bit
    // is set ends shown (the tree built again), every other hidden.
    m_actions.MVI->setChecked(!o.hierarchy);
    m_actions.MVO->setChecked(!o.names);
    m_actions.MVE->setChecked(!o.description);
    m_actions.MTreeView->setChecked(!o.tree);
    m_ws.undoEnabled = o.undoEnabled;
    m_ws.reportAllCodes = o.reportAllCodes;
    treeClick();
    hierarchyClick();
    namesClick();
    descriptionClick();
}

PanelOptions TPanels::currentOptions() const
{
    PanelOptions o;
    o.namesQuickMode = m_ws.namesQuickMode;
    o.hierarchy = m_actions.MVI->isChecked();
    o.names = m_actions.MVO->isChecked();
    o.description = m_actions.MVE->isChecked();
    o.tree = m_actions.MTreeView->isChecked();
    o.undoEnabled = m_ws.undoEnabled;
    o.reportAllCodes = m_ws.reportAllCodes;
    return o;
}

void TPanels::showOptionsDialog()
{
    TOptions dialog(currentOptions(), m_actions.MVE->text(), &m_form);
    dialog.storeOptions = [this](int bits) { storeOptions(bits); };
    dialog.showHelp = [this](int context) { m_form.showHelp(m_ws.config.helpFile, context); };
    dialog.exec();
}

void TPanels::storeOptions(int bits)
{
    WorkingList &list = m_ws.list;
    const int row = list.currentRow();
    setNamesQuickMode(bits & PanelOptions::NamesQuickBit);
    showGroupNames();
    // A full refill leaves the list on its first row; the user stays where he was, before the panels
    // switched on below read the current row.
    if (row >= 0 && list.currentRow() != row)
        list.setCurrentRow(row);
    if (const Status written = m_ws.config.writeOptions(bits); !written.ok()) {
        // The choice still holds for this run.
        ErrorLog::append(QStringLiteral("Настройки не записаны: ") + written.error());
        m_ws.ui.error(QStringLiteral("Не удалось сохранить настройки:\n") + written.error());
    }
    applyOptionBits(bits);
    scrollGroupNamesTo(list.currentCode());
}

void TPanels::setNamesQuickMode(bool quick)
{
    m_ws.namesQuickMode = quick;
    m_names->setVerticalScrollBarPolicy(quick ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAlwaysOn);
}

void TPanels::setHierarchyShown(bool on)
{
    m_actions.MVI->setChecked(on);
    m_hierarchy->setVisible(on);
}

void TPanels::setNamesShown(bool on)
{
    m_actions.MVO->setChecked(on);
    m_namesBox->setVisible(on);
}

void TPanels::setDescriptionShown(bool on)
{
    m_actions.MVE->setChecked(on);
    // The layout puts it directly below the hierarchy grid when that is shown, else at the top.
    m_description->setVisible(on);
    if (on)
        showDescription();
}

void TPanels::setTreeShown(bool on)
{
    if (!on) {
        if (clearTree)
            clearTree();
        m_actions.MTreeView->setChecked(false);
        m_treeBox->hide();
        m_tree->clear();
        return;
    }
    if (buildTree)
        buildTree();
    m_actions.MTreeView->setChecked(true);
    m_treeBox->show();
    const int total = m_treeSplitter->width();
    m_treeSplitter->setSizes({kTreeWidth, std::max(0, total - kTreeWidth - m_treeSplitter->handleWidth())});
}

void TPanels::hierarchyClick()
{
    setHierarchyShown(!m_actions.MVI->isChecked());
}

void TPanels::namesClick()
{
    setNamesShown(!m_actions.MVO->isChecked());
}

void TPanels::descriptionClick()
{
    setDescriptionShown(!m_actions.MVE->isChecked());
}

void TPanels::treeClick()
{
    setTreeShown(!m_actions.MTreeView->isChecked());
}

void TPanels::chooseFont()
{
    std::optional<QFont> chosen;
    if (fontChooser) {
        chosen = fontChooser(m_font);
    } else {
        bool ok = false;
        const QFont font = QFontDialog::getFont(&ok, m_font, &m_form, QStringLiteral("Шрифт"));
        if (ok)
            chosen = font;
    }
    if (chosen)
        applyFont(*chosen);
}

void TPanels::applyFont(const QFont &font)
{
    m_font = font;
    QList<QWidget *> targets{
        m_form.grid(),        m_hierarchy, m_description, m_names, m_form.hierarchyTextView(),
        m_form.noteTextView()};
    // The context search window, when that part of the program is there.
    if (const SearchCommands *search = m_form.parts().search)
        targets << search->contextWindow();
    for (QWidget *w : targets)
        w->setFont(font);
    m_form.grid()->verticalHeader()->setDefaultSectionSize(QFontMetrics(font).height() + 4);
    fitGridRows();
    m_hierarchySizer->keepUserSizes();
    m_descriptionSizer->keepUserSizes();
    refillNamesKeepingRow();
}

// ---------------------------------------------------------------------------------------------- hierarchy

void TPanels::showLevelNames()
{
    // Read each time: the names and the depth are the current classifier's.
    const QStringList names = m_ws.config.levelNames(m_ws.config.classifierTable, HierarchyPath::kLevels);
    const int shown = std::min(HierarchyPath::kLevels, m_ws.levelCount());
    if (names != m_levelNames || shown != m_shownLevels) {
        m_levelNames = names;
        m_shownLevels = shown;
        for (int r = 0; r < HierarchyPath::kLevels; ++r)
            m_hierarchy->setRowHidden(r, r >= shown);
        fitGridRows();
        m_hierarchySizer->keepUserSizes();
    }
    for (int r = 0; r < HierarchyPath::kLevels; ++r)
        setCell(m_hierarchy, r, 0, names.value(r));
    setCell(m_description, 0, 0, kNoteLabel);
}

void TPanels::showHierarchy()
{
    showLevelNames();
    // Each cell is written once, with its final text: a cell cleared and written again repaints twice.
    HierarchyPath path;
    const auto showPath = [this, &path]() {
        for (int r = 0; r < HierarchyPath::kLevels; ++r) {
            setCell(m_hierarchy, r, 1, path.entries[size_t(r)].code);
            setCell(m_hierarchy, r, kNameColumn, path.entries[size_t(r)].name);
        }
    };
    const WorkingList &list = m_ws.list;
    const int row = list.currentRow();
    const int level = row >= 0 ? list.levelAt(row) : 0;
    if (level >= 1 && level <= HierarchyPath::kLevels) {
        m_viewedRow = level - 1;
        path.entries[size_t(level - 1)] = {list.codeAt(row), list.nameAt(row)};
        if (m_ws.classifier) {
            try {
                path = HierarchyWalker(m_ws.classifierDb, m_ws.classifier->table())
                           .walk(list.codeAt(row), list.nameAt(row),
                                 list.valueAt(row, Classifier::kParentColumn).toString(), level);
            } catch (...) {
                // The panel shows the current code alone, never the path of the code before it.
                showPath();
                throw;
            }
        }
    }
    showPath();
    m_currentLevel = level;
    showCurrentLevelRow();
    updateLevelCommands(level);
    showDescription();
    showUnits(level);
}

void TPanels::showCurrentLevelRow()
{
    // On a short window the rows scroll.
    if (m_currentLevel >= 1 && m_currentLevel <= m_shownLevels)
        m_hierarchy->scrollTo(m_hierarchy->model()->index(m_currentLevel - 1, 1));
}

void TPanels::updateLevelCommands(int level)
{
    m_actions.MGDown->setEnabled(level != m_ws.maxLevel);
    m_actions.MGUp->setEnabled(level != 1);
}

void TPanels::showUnits(int level)
{
    QString text;
    if (m_ws.classifier) {
        const QString &table = m_ws.classifier->table();
        if (!m_units || m_unitsTable != table) {
            m_units = std::make_unique<UnitLookup>(m_ws.classifierDb, table);
            m_unitsTable = table;
        }
        if (m_units->applies(level)) {
            // Cleared first, so that a failing look-up leaves no unit of another code.
            m_unitStatus->clear();
            text = m_units->text(m_ws.list.currentCode(), level);
        }
    }
    m_unitStatus->setText(text);
}

QString TPanels::hierarchyCell(int row, int column) const
{
    const QTableWidgetItem *item = m_hierarchy->item(row, column);
    return item ? item->text() : QString();
}

void TPanels::showHierarchyRow(int row)
{
    if (row < 0 || row >= HierarchyPath::kLevels)
        return;
    TextView *view = m_form.hierarchyTextView();
    view->setWindowTitle(hierarchyCell(row, 0) + QStringLiteral("  ") + hierarchyCell(row, 1));
    view->memo()->setPlainText(hierarchyCell(row, kNameColumn));
}

void TPanels::hierarchyCellClicked(int row, int column)
{
    if (column != kNameColumn)
        return;
    m_viewedRow = row;
    showHierarchyRow(row);
    TextView *view = m_form.hierarchyTextView();
    view->shown = true;
    view->show();
    focusMainGrid();
}

void TPanels::focusMainGrid()
{
    m_form.activateWindow();
    m_form.grid()->setFocus();
}

// ---------------------------------------------------------------------------------------------- description

QString TPanels::noteCell() const
{
    const QTableWidgetItem *item = m_description->item(0, kNoteColumn);
    return item ? item->text() : QString();
}

void TPanels::showDescription()
{
    TextView *noteView = m_form.noteTextView();
    if (m_actions.MVE->isChecked() || noteView->isVisible()) {
        const int row = m_ws.list.currentRow();
        setCell(m_description, 0, kNoteColumn,
                row >= 0 ? m_ws.list.valueAt(row, Classifier::kNoteColumn).toString() : QString());
    }
    if (m_form.hierarchyTextView()->isVisible())
        showHierarchyRow(m_viewedRow);
    if (noteView->isVisible())
        showNoteText();
}

void TPanels::showNoteText()
{
    const QTableWidgetItem *label = m_description->item(0, 0);
    TextView *view = m_form.noteTextView();
    view->setWindowTitle((label ? label->text() : QString()) + QStringLiteral("   ") +
                         m_ws.list.currentCode());
    view->memo()->setPlainText(noteCell());
}

void TPanels::noteCellClicked(int row, int column)
{
    if (row != 0 || column != kNoteColumn)
        return;
    showNoteText();
    TextView *view = m_form.noteTextView();
    view->shown = true;
    view->show();
    focusMainGrid();
}

// ---------------------------------------------------------------------------------------------- names

int TPanels::namesPerPanel() const
{
    return GroupNamesText::entriesThatFit(m_names->viewport()->height(),
                                          QFontInfo(m_names->font()).pixelSize());
}

void TPanels::setCodesStatus()
{
    m_codesStatus->setText(QStringLiteral("Кодов: ") + QString::number(m_ws.list.count()));
}

const GroupNamesText &TPanels::groupNames() const
{
    return m_names->entries();
}

void TPanels::showGroupNames()
{
    WorkingList &list = m_ws.list;
    setCodesStatus();
    const bool quick = m_ws.namesQuickMode;
    const int rowCount = list.count();
    int first = 0;
    int count = rowCount;
    if (quick) {
        m_lastFit = namesPerPanel();
        first = list.currentRow();
        count = GroupNamesText::quickCount(rowCount, first, m_lastFit);
    }
    // The panel shares the list's rows and lays out only what it shows: the full mode costs no more
    // than the quick one, and needs no progress.
    m_names->showRows(list.rows(), first, count);
    if (!quick)
        list.setCurrentRow(0);
}

// The entry where the current code is expected: the first in quick mode, the current row's in full mode.
int TPanels::currentEntryHint() const
{
    return m_ws.namesQuickMode ? 0 : m_ws.list.currentRow();
}

void TPanels::scrollGroupNamesTo(const QString &code)
{
    const int line = groupNames().lineOf(code, code == m_ws.list.currentCode() ? currentEntryHint() : -1);
    if (line < 0)
        return;
    m_names->scrollToEntry(line / 2);
}

void TPanels::syncGroupNames()
{
    if (m_ws.namesQuickMode)
        showGroupNames();
    else
        scrollGroupNamesTo(m_ws.list.currentCode());
}

void TPanels::removeGroupNames(const QString &removedCode)
{
    m_names->removeEntry(removedCode, m_ws.list.currentCode(), currentEntryHint());
    syncGroupNames();
    setCodesStatus();
}

void TPanels::refillNamesKeepingRow()
{
    WorkingList &list = m_ws.list;
    const int row = list.currentRow();
    showGroupNames();
    if (row >= 0 && list.currentRow() != row)
        list.setCurrentRow(row);
    scrollGroupNamesTo(list.currentCode());
}

void TPanels::refreshForCurrentRow()
{
    syncGroupNames();
    showHierarchy();
}

void TPanels::listReplaced()
{
    showHierarchy();
    // Until the first activation the names panel stays empty: the options choose its mode first.
    if (m_namesReady)
        showGroupNames();
}

bool TPanels::eventFilter(QObject *watched, QEvent *event)
{
    // A shorter panel scrolls: the current code's row stays in sight, once the panel has taken its new
    // size. Compared with the pointer kept: the viewport's last events come while the grid is destroyed.
    if (event->type() == QEvent::Resize && watched == m_hierarchyViewport)
        QTimer::singleShot(0, this, [this]() { showCurrentLevelRow(); });
    // A new height changes how many codes the quick mode shows. The refill waits until the resize is
    // over; a failure there only goes to the log.
    if (event->type() == QEvent::Resize && watched == m_names->viewport() && m_namesReady &&
        m_ws.namesQuickMode && !m_resizeRefillQueued) {
        m_resizeRefillQueued = true;
        QTimer::singleShot(0, this, [this]() {
            m_resizeRefillQueued = false;
            if (!m_ws.namesQuickMode || namesPerPanel() == m_lastFit)
                return;
            try {
                showGroupNames();
            } catch (const std::exception &e) {
                ErrorLog::append(QString::fromUtf8(e.what()));
            }
        });
    }
    return QObject::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------- install

void installPanels(TVornForm &form)
{
    form.parts().panels = new TPanels(form);
}

} // namespace vorn
