/*
 * A modal catalogue window listing the rows of one keyword and one kind, lists or reports, through
 * CatalogueModel over a vector of CatalogueEntry. openLists and openReports go through activate,
 * which resets the view and the mode, reloads the rows with refreshCatalogue and widens the
 * window. Commands on the current row take it from currentEntry and check the file with
 * fileIsThere before touching it. readListFile reads a list file into m_listSets. From there it is
 * merged into the working list under the chosen CombineMode, or shown in the code panel that
 * viewEntry swaps in for the grid. Copy, move and delete go through CatalogueFiles and refresh
 * afterwards. m_result carries an empty merge result to done, which tells the user once the window
 * has closed.
 */
#include "lists/ui/listcatalog.h"

#include "app/countlabel.h"
#include "data/errorlog.h"
#include "lists/cataloguefiles.h"
#include "lists/ui/copyfileform.h"
#include "workspace/workspace.h"

#include <QAction>
#include <QActionGroup>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>

namespace vorn {

namespace {
const QString kDeleteFailed = QStringLiteral("Удалить запись из каталога не удалось :(");
const QString kListCount = QStringLiteral("Количество списков: ");
const QString kReportCount = QStringLiteral("Количество отчетов: ");
const QString kEmptyResult = QStringLiteral("Результирующий список пуст.\nБудет восстановлен текущий");
// Minimum widths: the first for the code count column in fitColumns, the second for the count
// panel of the status bar.
constexpr int kCodeNumDesignWidth = 50;
constexpr int kCountPanelDesignWidth = 50;

// Gives the caption of both the Mode menu item and the status panel; the empty return covers a
// value outside the four cases.
QString modeCaption(CombineMode mode)
{
    switch (mode) {
    case CombineMode::Replace:
        return QStringLiteral("Заменить");
    case CombineMode::Unite:
        return QStringLiteral("Объединить");
    case CombineMode::Intersect:
        return QStringLiteral("Пересечь");
    case CombineMode::Exclude:
        return QStringLiteral("Исключить");
    }
    return {};
}
} // namespace

// ---------------------------------------------------------------------------------------------- model

void CatalogueModel::setEntries(std::vector<CatalogueEntry> entries)
{
    // A reset drops the grid's current index; refreshCatalogue selects row 0 again afterwards.
    beginResetModel();
    m_entries = std::move(entries);
    endResetModel();
}

int CatalogueModel::rowCount(const QModelIndex &parent) const
{
    // A flat table: only the invisible root has rows.
    return parent.isValid() ? 0 : int(m_entries.size());
}

int CatalogueModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant CatalogueModel::data(const QModelIndex &index, int role) const
{
    // The tooltip shows the same text as the cell; every other role gets nothing.
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return {};
    // at() throws on a row outside the vector rather than reading past it.
    const CatalogueEntry &e = m_entries.at(size_t(index.row()));
    switch (index.column()) {
    case NameColumn:
        return e.name;
    case ExtColumn:
        return e.ext;
    case PathColumn:
        return e.path;
    case DateColumn:
        return e.createDate;
    case CommentColumn:
        return e.comment;
    case CodeNumColumn:
        // Digits only, as the count panels show them, not grouped by the desktop's locale.
        return QString::number(e.codeNum);
    default:
        return {};
    }
}

QVariant CatalogueModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    // Titles follow the column order; value() gives an empty string for any section past the
    // sixth.
    static const QStringList titles{QStringLiteral("Имя"),         QStringLiteral("Расш."),
                                    QStringLiteral("Путь"),        QStringLiteral("Дата созд."),
                                    QStringLiteral("Комментарий"), QStringLiteral("Кодов")};
    return titles.value(section);
}

// ---------------------------------------------------------------------------------------------- window

TListCatalog::TListCatalog(Workspace &ws, QWidget *parent) : QDialog(parent), m_ws(ws), m_operation(ws.list)
{
    setObjectName(QStringLiteral("TListCatalog"));
    setModal(true);
    // Only the starting size; activate widens it for the records on each opening.
    resize(620, 360);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *bar = new QMenuBar(this);
    bar->setObjectName(QStringLiteral("MainMenu1"));
    layout->setMenuBar(bar);
    m_info = menuAction(bar, QStringLiteral("MInfo"), QStringLiteral("Информация"));
    QMenu *modeMenu = bar->addMenu(QStringLiteral("Режим"));
    modeMenu->setObjectName(QStringLiteral("MMode"));
    m_modeMenu = modeMenu->menuAction();
    m_modeMenu->setObjectName(QStringLiteral("MMode"));
    m_modes = new QActionGroup(this);
    // Each mode item keeps its enum as int data, which setMode uses to check the matching item;
    // the action group keeps one checked.
    for (const auto &[name, mode] : {std::pair{QStringLiteral("MMr"), CombineMode::Replace},
                                     std::pair{QStringLiteral("MMi"), CombineMode::Unite},
                                     std::pair{QStringLiteral("MMc"), CombineMode::Intersect},
                                     std::pair{QStringLiteral("MMe"), CombineMode::Exclude}}) {
        QAction *a = modeMenu->addAction(modeCaption(mode));
        a->setObjectName(name);
        a->setCheckable(true);
        a->setData(int(mode));
        m_modes->addAction(a);
        connect(a, &QAction::triggered, this, [this, mode]() { setMode(mode); });
    }
    QMenu *service = bar->addMenu(QStringLiteral("Сервис"));
    service->setObjectName(QStringLiteral("MService"));
    m_service = service->menuAction();
    m_service->setObjectName(QStringLiteral("MService"));
    // Adds a Service menu item whose trigger calls the given member function.
    const auto serviceItem = [&](const QString &name, const QString &caption,
                                 void (TListCatalog::*handler)()) {
        QAction *a = service->addAction(caption);
        a->setObjectName(name);
        connect(a, &QAction::triggered, this, handler);
    };
    serviceItem(QStringLiteral("MSView"), QStringLiteral("Просмотреть"), &TListCatalog::viewEntry);
    serviceItem(QStringLiteral("MSCopy"), QStringLiteral("Копировать"), &TListCatalog::copyEntry);
    serviceItem(QStringLiteral("MSMove"), QStringLiteral("Переместить"), &TListCatalog::moveEntry);
    serviceItem(QStringLiteral("MSDel"), QStringLiteral("Удалить"), &TListCatalog::deleteEntry);
    serviceItem(QStringLiteral("MSFind"), QStringLiteral("Найти"), &TListCatalog::findEntry);
    // Rows other users added or deleted since the window was opened.
    QAction *refresh = service->addAction(QStringLiteral("Обновить"));
    refresh->setObjectName(QStringLiteral("MSRefresh"));
    refresh->setShortcut(QKeySequence(Qt::Key_F5));
    // F5 works anywhere in this window, not only when the grid has focus.
    refresh->setShortcutContext(Qt::WindowShortcut);
    connect(refresh, &QAction::triggered, this, &TListCatalog::refreshKeepingCurrent);
    m_return = menuAction(bar, QStringLiteral("MReturn"), QStringLiteral("Возврат"));
    // Return is shown only while viewEntry shows a list's codes.
    m_return->setVisible(false);
    QAction *help = menuAction(bar, QStringLiteral("MHelp"), QStringLiteral("Помощь"));
    m_exit = menuAction(bar, QStringLiteral("MExit"), QStringLiteral("Выход"));
    connect(m_info, &QAction::triggered, this, &TListCatalog::showInformation);
    connect(m_return, &QAction::triggered, this, &TListCatalog::returnFromView);
    // Help does nothing when no showHelp callback has been set; otherwise it asks for page 2.
    connect(help, &QAction::triggered, this, [this]() {
        if (showHelp)
            showHelp(2);
    });
    // Exit rejects, which still passes through done and its empty-result message.
    connect(m_exit, &QAction::triggered, this, &QDialog::reject);

    m_model = new CatalogueModel(this);
    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("DBGrid1"));
    m_grid->setAccessibleName(QStringLiteral("Каталог"));
    m_grid->setModel(m_model);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Read-only rows, selected whole and one at a time, so the current row is the one every
    // command acts on.
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->verticalHeader()->hide();
    // A record is one line; the columns grow to their texts instead (fitColumns).
    m_grid->setWordWrap(false);
    // The filter catches Enter and Return in the grid before the table handles them itself
    // (eventFilter).
    m_grid->installEventFilter(this);
    connect(m_grid, &QAbstractItemView::doubleClicked, this, [this]() { openCurrent(); });
    layout->addWidget(m_grid, 1);

    m_codePanel = new QWidget(this);
    m_codePanel->setObjectName(QStringLiteral("Panel1"));
    m_codeList = new QListWidget(m_codePanel);
    m_codeList->setObjectName(QStringLiteral("ListBox1"));
    m_codeList->setAccessibleName(QStringLiteral("Коды списка"));
    m_codeList->setFrameShape(QFrame::NoFrame);
    m_codeList->setFlow(QListView::TopToBottom);
    // Codes run down in columns and wrap sideways to fill the panel's width.
    m_codeList->setWrapping(true);
    m_codeList->setResizeMode(QListView::Adjust);
    auto *panelLayout = new QVBoxLayout(m_codePanel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->addWidget(m_codeList);
    // The code panel stays hidden until viewEntry shows it in the grid's place.
    m_codePanel->hide();
    layout->addWidget(m_codePanel, 1);

    m_statusBar = new QStatusBar(this);
    m_statusBar->setObjectName(QStringLiteral("StatusBar1"));
    m_statusBar->setSizeGripEnabled(false);
    // The window is never narrower than its count needs.
    m_statusBar->setSizePolicy(QSizePolicy::Preferred, m_statusBar->sizePolicy().verticalPolicy());
    m_modeStatus = new QLabel(m_statusBar);
    m_modeStatus->setObjectName(QStringLiteral("StatusPanel0"));
    m_modeStatus->setMinimumWidth(150);
    m_countStatus = new CountLabel({kListCount, kReportCount}, kCountPanelDesignWidth, m_statusBar);
    m_countStatus->setObjectName(QStringLiteral("StatusPanel1"));
    m_statusBar->addWidget(m_modeStatus);
    m_statusBar->addWidget(m_countStatus, 1);
    layout->addWidget(m_statusBar);
}

QAction *TListCatalog::menuAction(QMenuBar *bar, const QString &name, const QString &caption)
{
    QAction *a = bar->addAction(caption);
    a->setObjectName(name);
    return a;
}

QString TListCatalog::subjectWord() const
{
    // The word starting the messages about the current row: "Список" for lists, "Отчет" for
    // reports.
    return m_kind == Kind::Lists ? QStringLiteral("Список") : QStringLiteral("Отчет");
}

void TListCatalog::openLists()
{
    activate(Kind::Lists, QStringLiteral("Каталог списков"));
}

void TListCatalog::openReports()
{
    activate(Kind::Reports, QStringLiteral("Каталог отчетов"));
}

void TListCatalog::activate(Kind kind, const QString &caption)
{
    // The keyword is read again on each opening, so a classifier chosen meanwhile is used.
    m_keyword = m_ws.config.classifierTable;
    m_kind = kind;
    setWindowTitle(caption);
    // Every opening starts afresh; the mode is kept while the window's own boxes come and go.
    returnFromView();
    // Clears any empty result left over from an earlier use.
    m_result = true;
    const bool lists = kind == Kind::Lists;
    m_modeMenu->setVisible(lists);
    // The code count column is shown only for lists; reports hide it.
    m_grid->setColumnHidden(CatalogueModel::CodeNumColumn, !lists);
    setMode(CombineMode::Replace);
    // setMode has just written the mode into the status panel; reports have no mode, so it is
    // cleared again.
    if (!lists)
        m_modeStatus->clear();
    refreshCatalogue();
    // The window grows to show whole records, as far as the screen allows.
    const int records = m_grid->horizontalHeader()->length() + 2 * m_grid->frameWidth() +
                        m_grid->verticalScrollBar()->sizeHint().width();
    const int room = screen() ? screen()->availableGeometry().width() : width();
    // The window never shrinks below its current width and grows no wider than the screen unless
    // it is already wider. With width 620 and room 1920, records of 900 give 900 and records of
    // 2500 give 1920.
    resize(std::clamp(records, width(), std::max(width(), room)), height());
    show();
    raise();
    activateWindow();
    m_grid->setFocus();
}

void TListCatalog::refreshCatalogue()
{
    std::vector<CatalogueEntry> entries;
    try {
        // A closed catalogue yields an empty grid with no message.
        if (m_ws.catalogueOpen())
            entries = m_ws.catalogue().entries(m_keyword,
                                               m_kind == Kind::Lists ? Catalogue::kList : Catalogue::kReport);
    } catch (const DatabaseError &e) {
        ErrorLog::append(e.message());
        // After a read error the window still opens, with no rows.
        m_ws.ui.error(QStringLiteral("Прочитать каталог не удалось :("));
    }
    m_model->setEntries(std::move(entries));
    fitColumns();
    // Row 0 becomes current, so commands have a row to act on after every refresh.
    if (m_model->rowCount() > 0)
        m_grid->setCurrentIndex(m_model->index(0, 0));
    m_countStatus->setText((m_kind == Kind::Lists ? kListCount : kReportCount) +
                           QString::number(m_model->rowCount()));
}

void TListCatalog::refreshKeepingCurrent()
{
    const CatalogueEntry *e = currentEntry();
    // The key is copied first because the refresh replaces the model's vector and the pointer with
    // it.
    const std::optional<CatalogueKey> current = e ? std::optional(e->key()) : std::nullopt;
    refreshCatalogue();
    if (!current)
        return;
    const auto &entries = m_model->entries();
    for (size_t i = 0; i < entries.size(); ++i) {
        const CatalogueKey key = entries[i].key();
        // The row matching all four key fields becomes current again; when none matches, row 0
        // from the refresh stays current.
        if (key.keyword == current->keyword && key.path == current->path && key.name == current->name &&
            key.ext == current->ext) {
            m_grid->setCurrentIndex(m_model->index(int(i), 0));
            return;
        }
    }
}

void TListCatalog::fitColumns()
{
    // Each column keeps its design width, or is as wide as its title and its widest record need in the
    // grid's font, whichever is more: nothing is cut, and a wide catalogue scrolls sideways.
    const bool lists = m_kind == Kind::Lists;
    // The number of codes is shown whole up to seven digits, however many the records have now.
    const int cellMargins =
        2 * (m_grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_grid) + 1);
    // Design widths in column order. The date column takes the header's default size, and the
    // comment column is wider for reports, which hide the code count column.
    const int design[CatalogueModel::ColumnCount] = {
        82,
        38,
        145,
        m_grid->horizontalHeader()->defaultSectionSize(),
        lists ? 183 : 234,
        std::max(kCodeNumDesignWidth, CountLabel::widestCount(m_grid->fontMetrics()) + cellMargins)};
    // Columns are fitted to their contents first, then widened to the design width where that is
    // more.
    m_grid->resizeColumnsToContents();
    for (int c = 0; c < CatalogueModel::ColumnCount; ++c)
        m_grid->setColumnWidth(c, std::max(m_grid->columnWidth(c), design[c]));
}

const CatalogueEntry *TListCatalog::currentEntry() const
{
    // The row is -1 when there is no current index.
    const int row = m_grid->currentIndex().row();
    if (row < 0 || row >= m_model->rowCount())
        return nullptr;
    // The pointer is into the model's vector and is invalid after the next setEntries.
    return &m_model->entries().at(size_t(row));
}

QString TListCatalog::catalogueEntryFileName() const
{
    const CatalogueEntry *e = currentEntry();
    return e ? e->fileName() : QString();
}

bool TListCatalog::fileIsThere(const QString &fileName)
{
    // A path this computer cannot place (a shared folder it does not know) names no file here.
    if (const QFileInfo file(fileName); file.isAbsolute() && file.isFile())
        return true;
    // Gives true only for an absolute path to an existing regular file, so a stored relative path
    // that could not be resolved counts as missing. For a shared catalogue, an error while
    // checking the row is logged and the row is taken as still registered.
    if (m_ws.catalogue().isShared()) {
        // Another computer may reach the file: deleting the row here would take it from the whole team.
        // A row another user has deleted meanwhile is told as such, and the window shows the rows now.
        bool registered = true;
        if (const CatalogueEntry *e = currentEntry()) {
            try {
                registered = m_ws.catalogue().contains(e->key());
            } catch (const DatabaseError &error) {
                ErrorLog::append(error.message());
            }
        }
        if (!registered) {
            m_ws.ui.information(subjectWord() + QStringLiteral(" удален другим пользователем"));
            refreshCatalogue();
            return false;
        }
        m_ws.ui.information(subjectWord() + QStringLiteral(" недоступен с этого компьютера:\n") + fileName);
        return false;
    }
    // For a catalogue that is not shared, the user may drop the row of the missing file; false is
    // returned either way.
    if (m_ws.ui.askYesNo(subjectWord() +
                         QStringLiteral(" был удален с диска вручную.\nУдалить его из каталога?")))
        removeCatalogueEntry();
    return false;
}

bool TListCatalog::readListFile(const QString &fileName, const QString &consequence)
{
    // An empty problem means the file was read for this keyword; m_listSets is replaced even when
    // it was not.
    m_listSets = ListFile::read(fileName, m_keyword);
    if (m_listSets.problem.isEmpty())
        return true;
    // The consequence, when given, follows the problem on a new line.
    m_ws.ui.error(consequence.isEmpty() ? m_listSets.problem
                                        : m_listSets.problem + QLatin1Char('\n') + consequence);
    return false;
}

void TListCatalog::openCurrent()
{
    const QString fileName = catalogueEntryFileName();
    // The name is empty when there is no current row.
    if (fileName.isEmpty() || !fileIsThere(fileName))
        return;
    if (m_kind == Kind::Lists) {
        openListFromCatalogue();
    } else {
        // Only a report that is shown hides the text windows; the working view keeps them.
        if (showReportFile(fileName) && hideTextViewers)
            hideTextViewers();
    }
}

void TListCatalog::openListFromCatalogue()
{
    // A refused file leaves the list as it is and the window open for another choice.
    if (!readListFile(catalogueEntryFileName(), QStringLiteral("Рабочий список не изменен.")))
        return;
    // m_result is false when the merged working list came out empty. accept runs done, which shows
    // that message after the window is closed.
    m_result = openListIntoWorkingList(m_ws, m_operation, m_mode, m_listSets) != OpenResult::EmptyResult;
    accept();
}

void TListCatalog::openListFile(const QString &fileName)
{
    m_keyword = m_ws.config.classifierTable;
    // Opening a file outside the window always replaces the working list, and an empty result is
    // told at once.
    if (!readListFile(fileName, QStringLiteral("Рабочий список не изменен.")))
        return;
    if (openListIntoWorkingList(m_ws, m_operation, CombineMode::Replace, m_listSets) ==
        OpenResult::EmptyResult)
        m_ws.ui.information(kEmptyResult);
}

bool TListCatalog::showReportFile(const QString &fileName)
{
    // Without a report viewer hook the user is told, and the window stays open.
    if (!m_ws.hooks.showReportFile) {
        m_ws.ui.information(QStringLiteral("Просмотр отчетов недоступен"));
        return false;
    }
    // The report view is in the main window, which this window would keep covered.
    accept();
    // The result is what the hook reports, after this window has already been accepted.
    return m_ws.hooks.showReportFile(fileName);
}

void TListCatalog::removeCatalogueEntry()
{
    const CatalogueEntry *e = currentEntry();
    if (e) {
        try {
            // A failed removal is logged and shown; the grid is refreshed either way.
            m_ws.catalogue().remove(e->key());
        } catch (const DatabaseError &error) {
            ErrorLog::append(error.message());
            m_ws.ui.error(kDeleteFailed);
        }
    }
    refreshCatalogue();
}

void TListCatalog::done(int result)
{
    // The flag is read and reset before closing, so the next opening starts clean and the message
    // comes after the window is gone.
    const bool empty = !m_result;
    m_result = true;
    QDialog::done(result);
    if (empty)
        m_ws.ui.information(kEmptyResult);
}

bool TListCatalog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_grid && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Enter opens the current row like a double click; the key is consumed so the table does
        // not move the current row.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            openCurrent();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------- commands

void TListCatalog::showInformation()
{
    const CatalogueEntry *e = currentEntry();
    // Nothing is shown without a current row or for a row with an empty name.
    if (!e || e->name.isEmpty())
        return;
    const QString gap = QStringLiteral("   ");
    // One message holds the path, name with extension, date and time, then the total and marked
    // code counts, then the comment.
    m_ws.ui.information(e->path + gap + e->name + QLatin1Char('.') + e->ext + gap + e->createDate + gap +
                        e->createTime + gap + QLatin1Char('\n') + QStringLiteral(" Кодов      всего:   ") +
                        QString::number(e->codeNum) + QLatin1Char('\n') +
                        QStringLiteral("       отмеченных:   ") + QString::number(e->selCodeNum) +
                        QLatin1Char('\n') + QStringLiteral("Комментарий:   ") + e->comment);
}

void TListCatalog::setMode(CombineMode mode)
{
    m_mode = mode;
    // The checks follow the mode, also when it is set from activate rather than from the menu.
    for (QAction *a : m_modes->actions())
        a->setChecked(a->data().toInt() == int(mode));
    m_modeStatus->setText(QStringLiteral("Режим: ") + modeCaption(mode));
}

void TListCatalog::findEntry()
{
    const bool lists = m_kind == Kind::Lists;
    const std::optional<QString> name =
        m_ws.ui.askText(lists ? QStringLiteral("Поиск списка") : QStringLiteral("Поиск отчета"),
                        subjectWord() + QLatin1Char(':'), QString());
    if (!name)
        return;
    const auto &entries = m_model->entries();
    for (size_t i = 0; i < entries.size(); ++i) {
        // The first row whose name equals the typed text, ignoring case, becomes current; the
        // extension is not compared.
        if (entries[i].name.compare(*name, Qt::CaseInsensitive) == 0) {
            m_grid->setCurrentIndex(m_model->index(int(i), 0));
            return;
        }
    }
    m_ws.ui.beep();
    m_ws.ui.information(subjectWord() + QStringLiteral(" не найден"));
}

void TListCatalog::viewEntry()
{
    const QString fileName = catalogueEntryFileName();
    if (fileName.isEmpty() || !fileIsThere(fileName))
        return;
    // A type other than "LIST" in any letter case is treated as a report. currentEntry is not null
    // here, because the file name came from it.
    if (currentEntry()->type.toUpper() != QLatin1String("LIST")) {
        // A report that cannot be shown has been told to the user; nothing else follows either way.
        (void)showReportFile(fileName);
        return;
    }
    // A file that cannot be read has been reported, and the grid stays as it is.
    if (!readListFile(fileName))
        return;
    m_statusBar->hide();
    // While the codes are shown, only Return and Help stay on the menu bar.
    for (QAction *a : {m_info, m_modeMenu, m_service, m_exit})
        a->setVisible(false);
    m_return->setVisible(true);
    m_codeList->clear();
    m_grid->hide();
    m_codePanel->show();
    // Unselected codes come first, then the selected ones.
    m_codeList->addItems(m_listSets.unselected.codes());
    m_codeList->addItems(m_listSets.selected.codes());
}

void TListCatalog::returnFromView()
{
    m_statusBar->show();
    // The mode menu comes back only for lists, as activate set it.
    for (QAction *a : {m_info, m_service, m_exit})
        a->setVisible(true);
    m_modeMenu->setVisible(m_kind == Kind::Lists);
    m_return->setVisible(false);
    m_codePanel->hide();
    m_grid->show();
    m_grid->setFocus();
}

void TListCatalog::copyEntry()
{
    copyOrMove(false);
}

void TListCatalog::moveEntry()
{
    copyOrMove(true);
}

void TListCatalog::copyOrMove(bool move)
{
    const QString fileName = catalogueEntryFileName();
    if (fileName.isEmpty() || !fileIsThere(fileName))
        return;
    // The row is copied by value because the callback runs later, after refreshes may have
    // replaced the model's vector.
    const CatalogueEntry entry = *currentEntry();
    auto *form = new TCopyFileForm(
        move ? TCopyFileForm::Mode::Move : TCopyFileForm::Mode::Copy, fileName,
        [this, entry, move](const QString &folder) {
            // The busy state lasts for the whole copy or move.
            BusyScope busy(m_ws.feedback);
            CatalogueFiles files(m_ws.catalogue(), m_ws.ui);
            // A failure has been shown by CatalogueFiles; the catalogue is refreshed either way.
            if (move)
                (void)files.move(entry, folder);
            else
                (void)files.copy(entry, folder);
        },
        this);
    // The grid is refreshed when the folder dialog closes, whether by OK or by cancel.
    connect(form, &QDialog::finished, this, [this]() { refreshCatalogue(); });
    // open() shows the dialog window-modal and returns at once; the work happens in the callback
    // on OK.
    form->open();
}

void TListCatalog::deleteEntry()
{
    const CatalogueEntry *e = currentEntry();
    // Needs a current row that names a file.
    if (!e || e->fileName().isEmpty())
        return;
    if (!m_ws.ui.askYesNo(QStringLiteral("Удалить файл ") + e->fileName() + QStringLiteral(" ?")))
        return;
    // The row is copied so the call does not depend on the model's storage, which the following
    // refresh replaces.
    const CatalogueEntry entry = *e;
    // A failure has been shown by CatalogueFiles; the catalogue is refreshed either way.
    (void)CatalogueFiles(m_ws.catalogue(), m_ws.ui).remove(entry);
    refreshCatalogue();
}

} // namespace vorn
