/*
 * Builds and drives the program's main window: the code list grid beside the hierarchy, tree and
 * group-names panels, the menus, toolbar and status bar, and the start-up, classifier switching,
 * close and start-request flows. It works on a workspace m_ws (configuration, databases, working
 * list, user interaction) and a navigator over it. Many commands are hooks or grid command
 * functions that may be unset, so run() calls only those that are set. Busy scopes and background
 * progress share the wait-text panel and the progress bar through a busy depth and a saved state.
 * Requests from later starts are queued and run by a timer once the window is not busy with the
 * user.
 */
#include "app/mainwindow.h"

#include "app/aboutbox.h"
#include "app/codegrid.h"
#include "app/connectdialog.h"
#include "app/countlabel.h"
#include "app/groupnamesview.h"
#include "app/helpwindow.h"
#include "app/splash.h"
#include "app/subsystems.h"
#include "app/textview.h"
#include "data/errorlog.h"
#include "data/mdbcache.h"
#include "data/serverdatabase.h"
#include "importer.h"
#include "lists/listfile.h"
#include "worklist/workinglistmodel.h"
#include "workspace/classifierinstaller.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QProgressBar>
#include <QScreen>
#include <QSplitter>
#include <QStandardPaths>
#include <QStatusBar>
#include <QStyle>
#include <QTableWidget>
#include <QTextBrowser>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <utility>

namespace vorn {

namespace {
// Messages shown to the user; kSaveList is asked both before a classifier switch and at close.
const QString kCatalogueMissing = QStringLiteral("База данных Catalog.mdb не найдена");
const QString kClassifierBroken =
    QStringLiteral("Завершение работы.\nКлассификатор отсутствует или поврежден!\n"
                   "Целесообразно восстановить БД с дистрибутивного диска.");
const QString kSaveList = QStringLiteral("Сохранить текущий список?");

// The wait text panel: its design width while there is room, narrower when the counts need the room.
class YieldingLabel : public QLabel
{
public:
    YieldingLabel(int designWidth, QWidget *parent) : QLabel(parent), m_designWidth(designWidth) {}
    // Asks for its design width but accepts a width of zero, so in the status bar it gives up
    // space before the count panels do.
    QSize sizeHint() const override { return {m_designWidth, QLabel::sizeHint().height()}; }
    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }

private:
    int m_designWidth;
};

// A label never narrower than its design width nor than its text: the layout may not cut it.
class WholeLabel : public QLabel
{
public:
    WholeLabel(int designWidth, QWidget *parent) : QLabel(parent), m_designWidth(designWidth) {}
    // The wider of the design width and the text: a short text gets the design width, a longer one
    // its own.
    QSize sizeHint() const override
    {
        const QSize hint = QLabel::sizeHint();
        return {qMax(m_designWidth, hint.width()), hint.height()};
    }
    // The minimum equals the hint, so the layout never gives it less.
    QSize minimumSizeHint() const override { return sizeHint(); }

private:
    int m_designWidth;
};

// A panel grid asks for the height its panel fits it to (its maximum: all its shown rows); a short window
// gives it less, down to its minimum, and it scrolls.
class PanelGrid : public QTableWidget
{
public:
    using QTableWidget::QTableWidget;
    QSize sizeHint() const override
    {
        const QSize base = QTableWidget::sizeHint();
        // A maximum height set by the panel (any value below QWIDGETSIZE_MAX) becomes the
        // preferred height; with no maximum, the table's own hint stands.
        return maximumHeight() < QWIDGETSIZE_MAX ? QSize(base.width(), maximumHeight()) : base;
    }
};

// Gives a widget its object name and, when one is passed, an accessible name, then returns the
// widget so creating and naming fit in one expression.
QWidget *named(QWidget *w, const QString &name, const QString &accessible = {})
{
    w->setObjectName(name);
    if (!accessible.isEmpty())
        w->setAccessibleName(accessible);
    return w;
}
} // namespace

// Builds the widgets, runs installSubsystems, then makes the request timer. The long-command hook
// closes the window when a close was asked during a long command; std::exchange clears the flag,
// so one close request gives one close.
TVornForm::TVornForm(Interaction &ui, SettingsStore &store, const QString &workStateFolder, QWidget *parent)
    : QMainWindow(parent), m_ws(ui, store, workStateFolder), m_navigator(m_ws)
{
    setObjectName(QStringLiteral("TVornForm"));
    m_ws.feedback = this;
    m_ws.hooks.longCommandEnded = [this]() {
        // Left to the event loop: the command that ended is still on the stack.
        if (std::exchange(m_closeAfterCommand, false))
            QTimer::singleShot(0, this, &QWidget::close);
    };
    buildLayout();
    buildMenus();
    buildToolBar();
    buildStatusBar();
    resize(640, 480);
    installSubsystems(*this);
    // Single-shot timer: request and runRequests restart it with an explicit interval, 0 to run at
    // once or 200 to retry later.
    m_requestTimer = new QTimer(this);
    m_requestTimer->setSingleShot(true);
    m_requestTimer->setInterval(200);
    connect(m_requestTimer, &QTimer::timeout, this, &TVornForm::runRequests);
}

TVornForm::~TVornForm() = default;

// ---------------------------------------------------------------------------------------------- layout

void TVornForm::buildLayout()
{
    // The model wraps the workspace's working list and is owned by the window.
    m_model = new WorkingListModel(m_ws.list, this);

    MainWidgets &w = m_widgets;
    auto *panel2 = w.Panel2 = named(new QWidget, QStringLiteral("Panel2"));
    auto *listBox = new QGroupBox(QStringLiteral("Список"), panel2);
    listBox->setObjectName(QStringLiteral("GroupBox1"));
    m_grid = new CodeGrid(listBox);
    m_grid->setModel(m_model);
    m_grid->setColumnWidth(0, 148);
    auto *listLayout = new QVBoxLayout(listBox);
    listLayout->setContentsMargins(2, 2, 2, 2);
    listLayout->addWidget(m_grid);
    auto *panel2Layout = new QVBoxLayout(panel2);
    panel2Layout->setContentsMargins(0, 0, 0, 0);
    panel2Layout->addWidget(listBox);

    auto *panel1 = w.Panel1 = named(new QWidget, QStringLiteral("Panel1"));
    // The hierarchy grid has 6 rows and 3 columns; as a PanelGrid it asks for its maximum height
    // when one is set.
    auto *hierarchy = w.StringGrid1 = new PanelGrid(6, 3, panel1);
    named(hierarchy, QStringLiteral("StringGrid1"), QStringLiteral("Иерархия текущего кода"));
    auto *description = w.StringGrid2 = new QTableWidget(1, 2, panel1);
    named(description, QStringLiteral("StringGrid2"), QStringLiteral("Примечания текущего кода"));
    description->hide();
    // Both grids only display: no headers and no editing.
    for (QTableWidget *t : {hierarchy, description}) {
        t->horizontalHeader()->hide();
        t->verticalHeader()->hide();
        t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    }
    auto *treeBox = w.GBTree = new QGroupBox(QStringLiteral("Дерево Иерархии Кодов"));
    treeBox->setObjectName(QStringLiteral("GBTree"));
    auto *tree = w.TreeView1 = new QTreeWidget(treeBox);
    named(tree, QStringLiteral("TreeView1"), QStringLiteral("Дерево иерархии кодов"));
    tree->setHeaderHidden(true);
    auto *treeLayout = new QVBoxLayout(treeBox);
    treeLayout->setContentsMargins(2, 2, 2, 2);
    treeLayout->addWidget(tree);
    treeBox->hide();
    auto *namesBox = w.GroupBox2 = new QGroupBox(QStringLiteral("Наименования группировок"));
    namesBox->setObjectName(QStringLiteral("GroupBox2"));
    auto *names = w.RichEdit1 = new GroupNamesView(namesBox);
    named(names, QStringLiteral("RichEdit1"), QStringLiteral("Наименования группировок"));
    auto *namesLayout = new QVBoxLayout(namesBox);
    namesLayout->setContentsMargins(2, 2, 2, 2);
    namesLayout->addWidget(names);
    auto *treeSplitter = w.RxSplitterTree = new QSplitter(Qt::Horizontal, panel1);
    named(treeSplitter, QStringLiteral("RxSplitterTree"));
    treeSplitter->addWidget(treeBox);
    treeSplitter->addWidget(namesBox);
    // The names panel takes the extra width when the splitter grows.
    treeSplitter->setStretchFactor(1, 1);
    auto *panel1Layout = new QVBoxLayout(panel1);
    panel1Layout->setContentsMargins(0, 0, 0, 0);
    panel1Layout->setSpacing(0);
    panel1Layout->addWidget(hierarchy);
    panel1Layout->addWidget(description);
    panel1Layout->addWidget(treeSplitter, 1);

    // The report view shares the right side with panel1. busyWithUser counts a shown report view
    // as busy, and formActivate leaves focus alone while it is visible.
    auto *reportView = w.OleContainer1 = new QTextBrowser;
    named(reportView, QStringLiteral("OleContainer1"), QStringLiteral("Документ отчета"));
    reportView->hide();
    auto *rightArea = named(new QWidget, QStringLiteral("RightArea"));
    auto *rightLayout = new QVBoxLayout(rightArea);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addWidget(panel1);
    rightLayout->addWidget(reportView);

    auto *splitter = new QSplitter(Qt::Horizontal);
    named(splitter, QStringLiteral("RxSplitter5"));
    splitter->addWidget(panel2);
    splitter->addWidget(rightArea);
    splitter->setStretchFactor(1, 1);
    // The code list keeps its design width unless the longest codes need more in its font.
    splitter->setSizes({std::max(120, panel2->sizeHint().width()), 520});
    setCentralWidget(splitter);

    // The grid passes raw key and mouse events to the form; the bool from gridKeyDown goes back to
    // the grid.
    m_grid->keyDownHandler = [this](QKeyEvent *e) { return gridKeyDown(e); };
    m_grid->keyUpHandler = [this](QKeyEvent *e) { gridKeyUp(e); };
    m_grid->mouseDownHandler = [this](Qt::MouseButton b, Qt::KeyboardModifiers m) { gridMouseDown(b, m); };
    // Goes one level down at the current code, then refreshes what follows the current row.
    m_grid->doubleClickHandler = [this]() {
        m_navigator.goLevelDown();
        refreshForCurrentRow();
    };
    // The grid's current cell and the working list's current row are one.
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) {
                // An invalid index, a cleared current cell, leaves the list's row as it was.
                if (current.isValid())
                    m_ws.list.setCurrentRow(current.row());
            });
    connect(&m_ws.list, &WorkingList::currentRowChanged, this,
            [this](int row) { m_grid->setCurrentRow(row); });
    // A reset clears the grid's current cell, so the list's current row is put back and the code
    // count rewritten.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this]() {
        m_grid->setCurrentRow(m_ws.list.currentRow());
        setSpokenText(m_widgets.StatusPanel0, QStringLiteral("Кодов: %1").arg(m_ws.list.count()));
    });
    connect(&m_ws.list, &WorkingList::marksChanged, this, &TVornForm::setMarksStatus);

    m_textView = new TextView(QStringLiteral("TTextView"), this);
    m_noteTextView = new TextView(QStringLiteral("TTextView1"), this);
    // Closing either text view returns focus to the code list.
    for (TextView *view : {m_textView, m_noteTextView})
        view->onClosed = [this]() { m_grid->setFocus(); };
}

// Creates an action owned by the window. An empty shortcut is not set, and a null menu leaves the
// action unattached, as for the report items placed straight on the menu bar.
QAction *TVornForm::addAction(QMenu *menu, const QString &name, const QString &caption,
                              const QKeySequence &shortcut)
{
    auto *action = new QAction(caption, this);
    action->setObjectName(name);
    if (!shortcut.isEmpty())
        action->setShortcut(shortcut);
    if (menu)
        menu->addAction(action);
    return action;
}

void TVornForm::buildMenus()
{
    QMenuBar *bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));
    // Names both the menu and its menu action, so the top entry can be reached as an action;
    // readRootSettings hides the list and report menus through menuAction().
    const auto topMenu = [&](const QString &name, const QString &caption) {
        QMenu *menu = bar->addMenu(caption);
        menu->setObjectName(name);
        menu->menuAction()->setObjectName(name);
        return menu;
    };
    MainActions &a = m_actions;
    // The report view's own items stand at the left, hidden while the view is closed.
    a.MReturn = addAction(nullptr, QStringLiteral("MReturn"), QStringLiteral("Возврат"));
    a.MWord = addAction(nullptr, QStringLiteral("MWord"), QStringLiteral("MS Word"));
    a.MRSave = addAction(nullptr, QStringLiteral("MRSave"), QStringLiteral("Сохранить"));
    for (QAction *item : {a.MReturn, a.MWord, a.MRSave}) {
        bar->addAction(item);
        item->setVisible(false);
    }

    QMenu *actionMenu = m_menus.MAction = topMenu(QStringLiteral("MAction"), QStringLiteral("Выполнить"));
    a.MFind = addAction(actionMenu, QStringLiteral("MFind"), QStringLiteral("Найти код"),
                        QKeySequence(Qt::ALT | Qt::Key_F7));
    a.MContext = addAction(actionMenu, QStringLiteral("MContext"), QStringLiteral("Найти часть кода"),
                           QKeySequence(Qt::CTRL | Qt::Key_F7));
    a.MGNFind = addAction(actionMenu, QStringLiteral("MGNFind"),
                          QStringLiteral("Найти контекст в наименованиях группировок"),
                          QKeySequence(Qt::CTRL | Qt::Key_F8));
    a.MGNIFind = addAction(actionMenu, QStringLiteral("MGNIFind"),
                           QStringLiteral("Найти контекст вниз от текущего кода"),
                           QKeySequence(Qt::CTRL | Qt::Key_F9));
    a.MFCont = addAction(actionMenu, QStringLiteral("MFCont"),
                         QStringLiteral("Продолжить поиск по контексту"), QKeySequence(Qt::Key_F3));
    actionMenu->addSeparator();
    a.MSearch = addAction(actionMenu, QStringLiteral("MSearch"), QStringLiteral("Контекстный поиск"));
    a.MSearchC = addAction(actionMenu, QStringLiteral("MSearchC"), QStringLiteral("Поиск в найденном"));
    a.MQuickSearch = addAction(actionMenu, QStringLiteral("MQuickSearch"), QStringLiteral("Быстрый поиск"),
                               QKeySequence(Qt::CTRL | Qt::Key_F));
    a.MQuickSearch->setEnabled(false);
    actionMenu->addSeparator();
    a.MDel = addAction(actionMenu, QStringLiteral("MDel"), QStringLiteral("Удалить код"),
                       QKeySequence(Qt::Key_Delete));
    a.MSDel = addAction(actionMenu, QStringLiteral("MSDel"), QStringLiteral("Удалить отмеченные коды"),
                        QKeySequence(Qt::CTRL | Qt::Key_Delete));
    a.MUDel = addAction(actionMenu, QStringLiteral("MUDel"), QStringLiteral("Удалить неотмеченные коды"),
                        QKeySequence(Qt::ALT | Qt::Key_Delete));
    actionMenu->addSeparator();
    a.MASel = addAction(actionMenu, QStringLiteral("MASel"), QStringLiteral("Отметить все коды"));
    a.MNSel = addAction(actionMenu, QStringLiteral("MNSel"), QStringLiteral("Снять все отметки"));
    a.MISel = addAction(actionMenu, QStringLiteral("MISel"), QStringLiteral("Инвертировать отметки"));
    actionMenu->addSeparator();
    a.MGDown =
        addAction(actionMenu, QStringLiteral("MGDown"), QStringLiteral("Перейти на следующий уровень"));
    a.MGUp = addAction(actionMenu, QStringLiteral("MGUp"), QStringLiteral("Перейти на предыдущий уровень"));
    a.MGTop = addAction(actionMenu, QStringLiteral("MGTop"), QStringLiteral("Перейти на верхний уровень"));
    actionMenu->addSeparator();
    a.MAllDownSel = addAction(actionMenu, QStringLiteral("MAllDownSel"),
                              QStringLiteral("Показать и отметить все коды ниже по иерархии"));
    a.MAllDownUn = addAction(actionMenu, QStringLiteral("MAllDownUn"),
                             QStringLiteral("Снять отметки со всех кодов ниже по иерархии"));
    a.MAllDownCodes = addAction(actionMenu, QStringLiteral("MAllDownCodes"),
                                QStringLiteral("Вывести все коды ниже по иерахии"));
    actionMenu->addSeparator();
    a.MUndo = addAction(actionMenu, QStringLiteral("MUndo"), QStringLiteral("Откат списка"),
                        QKeySequence(Qt::CTRL | Qt::Key_Z));
    a.MUndo->setEnabled(false);
    actionMenu->addSeparator();
    a.MExit = addAction(actionMenu, QStringLiteral("MExit"), QStringLiteral("Выход"),
                        QKeySequence(Qt::ALT | Qt::Key_F4));

    QMenu *report = m_menus.MReport = topMenu(QStringLiteral("MReport"), QStringLiteral("Отчет"));
    a.MReportForm = addAction(report, QStringLiteral("MReportForm"), QStringLiteral("Формировать отчет"));
    a.MReportCatalog = addAction(report, QStringLiteral("MReportCatalog"), QStringLiteral("Каталог отчетов"));
    QMenu *list = m_menus.MList = topMenu(QStringLiteral("MList"), QStringLiteral("Список"));
    a.MLSave = addAction(list, QStringLiteral("MLSave"), QStringLiteral("Сохранить"));
    a.MLLoad = addAction(list, QStringLiteral("MLLoad"), QStringLiteral("Загрузить"));
    QMenu *classifiers = m_menus.MClassifier =
        topMenu(QStringLiteral("MClassifier"), QStringLiteral("Классификатор"));
    a.MConnect =
        addAction(classifiers, QStringLiteral("MConnect"), QStringLiteral("Подключить классификатор…"));
    classifiers->addSeparator();
    // An exclusive group for the classifier items that rebuildClassifierMenu fills; the checked
    // item marks the open classifier.
    m_classifierItems = new QActionGroup(this);
    m_classifierItems->setExclusive(true);
    // After a connection the new classifier is chosen; `again` is true when it is the one already
    // open, so chooseClassifier does not skip it.
    connect(a.MConnect, &QAction::triggered, this, [this]() {
        const std::optional<QString> key = connectClassifier();
        if (!key)
            return;
        const int index = findClassifier(*key);
        chooseClassifier(index, index == m_ws.config.classifierIndex);
    });
    QMenu *view = m_menus.MView = topMenu(QStringLiteral("MView"), QStringLiteral("Вид"));
    a.MVI = addAction(view, QStringLiteral("MVI"), QStringLiteral("Иерархия"));
    a.MVO = addAction(view, QStringLiteral("MVO"), QStringLiteral("Наименования группировок"));
    a.MVE = addAction(view, QStringLiteral("MVE"), QStringLiteral("Описание группировки. Исключения"));
    a.MTreeView = addAction(view, QStringLiteral("MTreeView"), QStringLiteral("Дерево Иерархии Кодов"));
    // Initial check states of the View items; all four are then disabled below.
    for (auto [item, checked] : {std::pair{a.MVI, true}, std::pair{a.MVO, true}, std::pair{a.MVE, false},
                                 std::pair{a.MTreeView, false}}) {
        item->setCheckable(true);
        item->setChecked(checked);
    }
    view->addSeparator();
    a.MOptions = addAction(view, QStringLiteral("MOptions"), QStringLiteral("Настройки"));
    a.MFont = addAction(view, QStringLiteral("MFont"), QStringLiteral("Шрифт"));
    QMenu *help = m_menus.MHelp = topMenu(QStringLiteral("MHelp"), QStringLiteral("Помощь"));
    a.MContent = addAction(help, QStringLiteral("MContent"), QStringLiteral("Содержание"));
    a.MKeyboard = addAction(help, QStringLiteral("MKeyboard"), QStringLiteral("Клавиши управления"));
    a.MDoc = addAction(help, QStringLiteral("MDoc"), QStringLiteral("Документация"));
    help->addSeparator();
    a.MAbout = addAction(help, QStringLiteral("MAbout"), QStringLiteral("О программе"));

    // Commands that later parts of the program bring stay disabled until they are wired.
    for (QAction *item :
         {a.MFind,    a.MContext,    a.MGNFind,    a.MGNIFind,      a.MFCont,      a.MSearch,
          a.MSearchC, a.MDel,        a.MSDel,      a.MUDel,         a.MASel,       a.MNSel,
          a.MISel,    a.MAllDownSel, a.MAllDownUn, a.MAllDownCodes, a.MReportForm, a.MReportCatalog,
          a.MLSave,   a.MLLoad,      a.MOptions,   a.MFont,         a.MVI,         a.MVO,
          a.MVE,      a.MTreeView})
        item->setEnabled(false);

    // Level moves go straight to the navigator; unlike the grid's double click, they do not call
    // refreshForCurrentRow here.
    connect(a.MGDown, &QAction::triggered, this, [this]() { m_navigator.goLevelDown(); });
    connect(a.MGUp, &QAction::triggered, this, [this]() { m_navigator.goLevelUp(); });
    connect(a.MGTop, &QAction::triggered, this, [this]() { m_navigator.goTop(); });
    connect(a.MExit, &QAction::triggered, this, &QWidget::close);
    // Context 0 is the help's contents. The third help item takes its file from the current
    // classifier's Help setting instead of the configured help file.
    connect(a.MContent, &QAction::triggered, this, [this]() { showHelp(m_ws.config.helpFile, 0); });
    connect(a.MKeyboard, &QAction::triggered, this, [this]() { showHelp(m_ws.config.helpFile, 1); });
    connect(a.MDoc, &QAction::triggered, this, [this]() {
        showHelp(m_ws.config.readClassifierValue(m_ws.config.classifierTable, QStringLiteral("Help")), 1);
    });
    connect(a.MAbout, &QAction::triggered, this, [this]() {
        TAboutBox box(this);
        box.exec();
    });
}

// Every button is declared once in the table below: a pointer to the MainActions field it fills,
// its name and tooltip, the menu action it mirrors, and its icon. Entries with a null slot are
// separators.
void TVornForm::buildToolBar()
{
    QToolBar *bar = m_widgets.ToolBar1 = addToolBar(QStringLiteral("Панель инструментов"));
    bar->setObjectName(QStringLiteral("ToolBar1"));
    bar->setMovable(false);
    bar->setIconSize(QSize(16, 16));
    using Slot = QAction *MainActions::*;
    struct Button
    {
        Slot slot; // null for a separator
        const char *name;
        const char *hint;
        Slot command;     // the menu item it stands for, or null
        const char *icon; // freedesktop icon name
        // The Qt standard pixmap used when the theme has no such icon; separators carry
        // SP_CustomBase only to fill the field.
        QStyle::StandardPixmap fallback;
    };
    const Button buttons[] = {
        {&MainActions::TBOpen, "TBOpen", "Загрузить список", &MainActions::MLLoad, "document-open",
         QStyle::SP_DialogOpenButton},
        {&MainActions::TBSave, "TBSave", "Сохранить список", &MainActions::MLSave, "document-save",
         QStyle::SP_DialogSaveButton},
        {&MainActions::TBPrint, "TBPrint", "Печать наименований\nгруппировок", nullptr, "document-print",
         QStyle::SP_FileDialogDetailedView},
        {&MainActions::TBClip, "TBClip", "Забрать в буфер обмена\nнаименования группировок", nullptr,
         "edit-copy", QStyle::SP_FileIcon},
        {nullptr, nullptr, nullptr, nullptr, nullptr, QStyle::SP_CustomBase},
        {&MainActions::TBTop, "TBTop", "Верхний уровень", &MainActions::MGTop, "go-top",
         QStyle::SP_MediaSkipBackward},
        {&MainActions::TBPrior, "TBPrior", "Предыдущий уровень", &MainActions::MGUp, "go-up",
         QStyle::SP_ArrowUp},
        {&MainActions::TBNext, "TBNext", "Следующий уровень", &MainActions::MGDown, "go-down",
         QStyle::SP_ArrowDown},
        {nullptr, nullptr, nullptr, nullptr, nullptr, QStyle::SP_CustomBase},
        {&MainActions::TBAllDown, "TBAllDown", "Показать и отметить все\nкоды ниже по иерерхии",
         &MainActions::MAllDownSel, "list-add", QStyle::SP_DialogApplyButton},
        {&MainActions::TBAllDownUn, "TBAllDownUn", "Снять отметки со всех\nкодов ниже по иерархии",
         &MainActions::MAllDownUn, "list-remove", QStyle::SP_DialogResetButton},
        {nullptr, nullptr, nullptr, nullptr, nullptr, QStyle::SP_CustomBase},
        {&MainActions::TBFind, "TBFind", "Поиск кода", &MainActions::MFind, "edit-find",
         QStyle::SP_FileDialogContentsView},
        {&MainActions::TBContext, "TBContext", "Найти часть кода", &MainActions::MContext,
         "edit-find-replace", QStyle::SP_FileDialogListView},
        {&MainActions::TBF3, "TBF3", "Найти далее", &MainActions::MFCont, "go-next",
         QStyle::SP_MediaSeekForward},
        {&MainActions::TBCSearch, "TBCSearch", "Контекстный поиск", &MainActions::MSearch,
         "preferences-system-search", QStyle::SP_FileDialogInfoView},
        {nullptr, nullptr, nullptr, nullptr, nullptr, QStyle::SP_CustomBase},
        {&MainActions::TBSelect, "TBSelect", "Отметить все коды", &MainActions::MASel, "edit-select-all",
         QStyle::SP_DialogYesButton},
        {&MainActions::TBUnselect, "TBUnselect", "Снять отметки", &MainActions::MNSel, "edit-clear",
         QStyle::SP_DialogNoButton},
        {&MainActions::TBReverse, "TBReverse", "Инвертировать отметки", &MainActions::MISel,
         "object-flip-vertical", QStyle::SP_BrowserReload},
        {nullptr, nullptr, nullptr, nullptr, nullptr, QStyle::SP_CustomBase},
        {&MainActions::TBDelete, "TBDelete", "Удалить текущий код", &MainActions::MDel, "edit-delete",
         QStyle::SP_TrashIcon},
        {&MainActions::TBSelDel, "TBSelDel", "Удалить отмеченные коды", &MainActions::MSDel, "edit-cut",
         QStyle::SP_DialogDiscardButton},
        {&MainActions::TBUnSelDel, "TBUnSelDel", "Удалить неотмеченные коды", &MainActions::MUDel,
         "edit-clear-all", QStyle::SP_DialogCloseButton},
        {nullptr, nullptr, nullptr, nullptr, nullptr, QStyle::SP_CustomBase},
        {&MainActions::TBExit, "TBExit", "Выход", &MainActions::MExit, "application-exit",
         QStyle::SP_DialogCancelButton},
    };
    // One icon set: the desktop's theme, or Adwaita (installed with the program) where there is none; the
    // symbolic variants look alike at toolbar size. Qt's own icons only where neither has the icon.
    if (QIcon::themeName().isEmpty() || QIcon::themeName() == QLatin1String("hicolor")) {
        // Appends every GenericDataLocation icons folder not yet searched, so an Adwaita theme
        // installed there can be found.
        QStringList paths = QIcon::themeSearchPaths();
        for (const QString &dir :
             QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("icons"),
                                       QStandardPaths::LocateDirectory))
            if (!paths.contains(dir))
                paths << dir;
        QIcon::setThemeSearchPaths(paths);
        QIcon::setThemeName(QStringLiteral("Adwaita"));
    }
    // Tries "<name>-symbolic", then the plain name, then the style's pixmap: "go-top" is looked up
    // first as "go-top-symbolic".
    const auto iconFor = [this](const Button &b) {
        const QString name = QString::fromLatin1(b.icon);
        QIcon icon = QIcon::fromTheme(name + QStringLiteral("-symbolic"));
        if (icon.isNull())
            icon = QIcon::fromTheme(name);
        return icon.isNull() ? style()->standardIcon(b.fallback) : icon;
    };
    for (const Button &b : buttons) {
        if (!b.slot) {
            bar->addSeparator();
            continue;
        }
        const QString name = QString::fromLatin1(b.name);
        auto *a = new QAction(iconFor(b), QString::fromUtf8(b.hint), this);
        a->setObjectName(name);
        a->setToolTip(QString::fromUtf8(b.hint));
        // Stores the action through the member pointer; the TB fields of m_actions are set here
        // and nowhere else in this file.
        m_actions.*b.slot = a;
        bar->addAction(a);
        if (b.command) {
            // The button follows its menu item: enabled with it, triggering it.
            QAction *item = m_actions.*b.command;
            connect(a, &QAction::triggered, item, &QAction::trigger);
            // The state is copied now and again on each change of the item, so enabling MLLoad
            // later also enables TBOpen.
            a->setEnabled(item->isEnabled());
            connect(item, &QAction::changed, a, [a, item]() { a->setEnabled(item->isEnabled()); });
        } else {
            // Buttons without a menu item, TBPrint and TBClip, stay disabled.
            a->setEnabled(false);
        }
        // The button widget gets the same object name and an accessible name from the tooltip,
        // with its line breaks turned into spaces.
        if (QWidget *w = bar->widgetForAction(a)) {
            w->setObjectName(name);
            w->setAccessibleName(a->toolTip().replace(QLatin1Char('\n'), QLatin1Char(' ')));
        }
    }
}

// Lays out, left to right: the code count, the mark count, the wait text, the progress bar taking
// the stretch, and the clock.
void TVornForm::buildStatusBar()
{
    QStatusBar *bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBar1"));
    bar->setSizeGripEnabled(false);
    // The window is never narrower than the counts need; the wait text and the progress give way first.
    bar->setSizePolicy(QSizePolicy::Preferred, bar->sizePolicy().verticalPolicy());
    // A panel with a caption shows a count: it takes the width the count needs, never less.
    const auto panel = [bar](const QString &name, int width, const QString &accessible,
                             const QString &countCaption = QString()) {
        QLabel *label = nullptr;
        if (countCaption.isEmpty())
            label = new YieldingLabel(width, bar);
        else
            label = new CountLabel({countCaption}, width, bar);
        label->setObjectName(name);
        label->setAccessibleDescription(accessible);
        label->setFrameShape(QFrame::Panel);
        label->setFrameShadow(QFrame::Sunken);
        bar->addWidget(label);
        return label;
    };
    MainWidgets &w = m_widgets;
    w.StatusPanel0 = panel(QStringLiteral("StatusPanel0"), 80, QStringLiteral("Число кодов списка"),
                           QStringLiteral("Кодов: "));
    // The code count starts without a number; the model-reset handler fills it in.
    setSpokenText(w.StatusPanel0, QStringLiteral("Кодов: "));
    w.StatusPanel1 = panel(QStringLiteral("StatusPanel1"), 100, QStringLiteral("Число отмеченных кодов"),
                           QStringLiteral("Выделено: "));
    // Starts at zero: nothing is marked before a list is loaded.
    setSpokenText(w.StatusPanel1, QStringLiteral("Выделено: 0"));
    w.StatusPanel2 = panel(QStringLiteral("StatusPanel2"), 200, QStringLiteral("Состояние"));
    auto *progress = w.ProgressBar1 = new QProgressBar(bar);
    progress->setObjectName(QStringLiteral("ProgressBar1"));
    progress->setAccessibleName(QStringLiteral("Ход выполнения"));
    progress->setRange(0, 100);
    progress->setValue(0);
    progress->setTextVisible(false);
    // At most 14 pixels high and able to shrink to 1 pixel wide, so it gives up width to the count
    // panels.
    progress->setMaximumHeight(14);
    progress->setMinimumWidth(1);
    bar->addWidget(progress, 1);
    m_clock = new WholeLabel(70, bar);
    m_clock->setObjectName(QStringLiteral("RxClock1"));
    m_clock->setAccessibleName(QStringLiteral("Часы"));
    m_clock->setAlignment(Qt::AlignCenter);
    bar->addWidget(m_clock);
    auto *tick = new QTimer(this);
    // Called once right away so the clock is not blank during the first second, then on every
    // tick.
    const auto showTime = [this]() {
        m_clock->setText(QTime::currentTime().toString(QStringLiteral("HH:mm:ss")));
    };
    connect(tick, &QTimer::timeout, this, showTime);
    tick->start(1000);
    showTime();
}

// ---------------------------------------------------------------------------------------------- feedback

void TVornForm::pushBusyCursor()
{
    // Busy scopes nest: only the outermost push hides background progress and sets the wait
    // cursor. Example: push, push, pop leaves depth 1 and the wait cursor still set.
    if (m_busyDepth++ == 0) {
        hideBackground();
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }
}

void TVornForm::popBusyCursor()
{
    // A pop at depth 0 changes nothing. The last pop restores the cursor and brings background
    // progress back.
    if (m_busyDepth > 0 && --m_busyDepth == 0) {
        QApplication::restoreOverrideCursor();
        showBackground();
    }
}

QString TVornForm::waitText() const
{
    return m_widgets.StatusPanel2->text();
}

void TVornForm::setWaitText(const QString &text)
{
    setSpokenText(m_widgets.StatusPanel2, text);
    // Repainted at once, so the text shows during work that keeps the event loop from painting.
    m_widgets.StatusPanel2->repaint();
}

void TVornForm::setProgress(int percent)
{
    // Values out of range are clamped: 120 shows as 100, and -5 as 0.
    m_widgets.ProgressBar1->setValue(std::clamp(percent, 0, 100));
}

// Records the latest background text and percent. While they are not shown (never yet, or hidden
// by a busy scope), showBackground tries to show them, and it declines while the busy depth is
// above zero.
void TVornForm::setBackgroundProgress(const QString &text, int percent)
{
    // The text this progress last put in the panel, kept for the comparison below.
    const QString shownText = m_background.text;
    m_background.active = true;
    m_background.text = text;
    m_background.percent = percent;
    if (!m_background.shown) {
        showBackground();
        return;
    }
    // Something newer written over the text meanwhile (the current code's unit) stays.
    if (waitText() == shownText)
        setWaitText(text);
    setProgress(percent);
}

// Hides first, which puts back the saved text and percent, then resets all the background state to
// its defaults.
void TVornForm::endBackgroundProgress()
{
    hideBackground();
    m_background = {};
}

// Saves the panel's text and the bar's value before taking them over, so hideBackground can put
// them back.
void TVornForm::showBackground()
{
    if (!m_background.active || m_background.shown || m_busyDepth > 0)
        return;
    m_background.shown = true;
    m_background.textBefore = waitText();
    m_background.percentBefore = m_widgets.ProgressBar1->value();
    setWaitText(m_background.text);
    setProgress(m_background.percent);
}

void TVornForm::hideBackground()
{
    if (!m_background.shown)
        return;
    m_background.shown = false;
    // The saved text comes back only when the panel still shows the background text; the bar's
    // value is restored either way.
    if (waitText() == m_background.text)
        setWaitText(m_background.textBefore);
    setProgress(m_background.percentBefore);
}

// Connected to the list's marksChanged, so the count is rewritten on each change of the marks.
void TVornForm::setMarksStatus()
{
    setSpokenText(m_widgets.StatusPanel1, QStringLiteral("Выделено: %1").arg(m_ws.list.markedCount()));
}

// ---------------------------------------------------------------------------------------------- start-up

bool TVornForm::formCreate(const StartOptions &options)
{
    // Steps in order: the root settings and catalogue, the installed classifiers and work state,
    // then a classifier chosen and opened, then its menu, title and list. An exception ends the
    // remaining steps but still marks the window created. Only a declined connection or a failed
    // choice of another classifier returns false.
    try {
        if (options.showSplash) {
            auto *splash = new TSplashScreen;
            splash->showCentered();
            m_splash = splash;
        }
        Configuration &config = m_ws.config;
        readRootSettings();
        config.readInstalledClassifiers();
        config.readWorkState();
        bool ownList = false;
        // A classifier named at start that differs from the saved one replaces it; ownList then
        // loads that classifier's own saved list instead of the work state's.
        if (!options.classifier.isEmpty() && options.classifier != config.classifierTable) {
            useClassifier(findClassifier(options.classifier));
            // The work state's sets are the last run's classifier's; this one comes with its own save.
            config.selectedCodes.clear();
            config.unselectedCodes.clear();
            ownList = true;
        }
        // A user without any classifier connects one rather than meet a program that ends.
        if (config.classifierDatabasePath.isEmpty() && !offerConnect())
            return false;
        // The index is recomputed from the table name, whichever path above set the table.
        config.classifierIndex = findClassifier(config.classifierTable);
        // When the classifier fails to open, the user may pick another, and that classifier's own
        // list is restored.
        if (!openClassifierDatabase()) {
            if (!openAnotherClassifier())
                return false;
            ownList = true;
        }
        rebuildClassifierMenu();
        showClassifier();
        if (ownList)
            restoreClassifierList();
        else
            restoreWorkingList();
        m_ws.listReplaced();
    } catch (const std::exception &e) {
        // The window opens with the steps done so far.
        ErrorLog::append(QString::fromStdString(e.what()));
    }
    // Set after the try, so formActivate and busyWithUser see the window as ready even after an
    // error.
    m_firstActivation = true;
    m_navigator.ready = true;
    m_created = true;
    return true;
}

// Opens the catalogue as a server connection when its path is a server address, otherwise as a
// local database through databaseFile, which may import an MDB file into a cached copy. On failure
// the user is told, with the server's own message for a server, and the list and report menus are
// hidden.
void TVornForm::readRootSettings()
{
    Configuration &config = m_ws.config;
    config.readRootSettings();
    createUserFiles();
    // Decided before the try, so the error text can tell the two kinds of catalogue apart.
    const bool server = serverdb::isAddress(config.cataloguePath);
    try {
        if (server) {
            auto catalogue = std::make_unique<ServerCatalogue>();
            catalogue->open(config.cataloguePath);
            catalogue->setSharedFolder(config.sharedListsFolder);
            m_ws.catalogueServer = std::move(catalogue);
        } else {
            m_ws.catalogueDb.open(databaseFile({MdbSource::Kind::Catalogue, config.cataloguePath, {}}),
                                  Database::Mode::ReadWrite);
        }
        m_ws.catalogueAvailable = true;
    } catch (const DatabaseError &e) {
        ErrorLog::append(e.message());
        m_ws.catalogueAvailable = false;
        // A server says why it refused (a sign-in, a missing database); the user needs its words.
        m_ws.ui.error(server ? kCatalogueMissing + QLatin1Char('\n') + e.message() : kCatalogueMissing);
        m_menus.MList->menuAction()->setVisible(false);
        m_menus.MReport->menuAction()->setVisible(false);
    }
}

// Folders are made only for defaults. Example: with a default work folder and a catalogue path
// that is not the default, the lists and upgrade folders are made but not the catalogue's folder.
// mkpath succeeds on a folder that exists, so repeated starts report nothing.
void TVornForm::createUserFiles()
{
    const Configuration &config = m_ws.config;
    QStringList folders;
    // An installed program's first start: the user's lists go to a folder of their own.
    if (config.workFolderDefault || config.cataloguePathDefault)
        folders << config.listsFolder;
    if (config.workFolderDefault)
        folders << config.upgradeFolder;
    if (config.cataloguePathDefault)
        folders << QFileInfo(config.cataloguePath).absolutePath();
    for (const QString &folder : folders)
        if (!QDir().mkpath(folder))
            m_ws.ui.error(QStringLiteral("Не удалось создать папку %1").arg(folder));
    // A catalogue is created only when its path is the default and no file exists there yet.
    if (!config.cataloguePathDefault || QFileInfo::exists(config.cataloguePath))
        return;
    // The catalogue an installer would have made, made by the importer's own code.
    if (const import::ImportStatus created = import::createCatalogue(config.cataloguePath); !created.ok())
        m_ws.ui.error(QStringLiteral("Не удалось создать базу данных каталога %1:\n%2")
                          .arg(config.cataloguePath, created.error().toString()));
}

// Opens the database read-only, requires the table, and keeps the classifier only if its columns
// pass. A failure caught here closes the database and returns false. m_classifierProblem then
// holds the column check's reason, or is empty after a DatabaseError, whose message goes only to
// the log.
bool TVornForm::openClassifierDatabase()
{
    Configuration &config = m_ws.config;
    // Cleared first, so a reason from an earlier attempt is not reported for this one.
    m_classifierProblem.clear();
    // A table without the columns the program reads would open an empty window: the user is told which.
    QString reason;
    try {
        m_ws.classifierDb.open(databaseFile({MdbSource::Kind::Classifier, config.classifierDatabasePath,
                                             config.classifierTable}),
                               Database::Mode::ReadOnly);
        if (config.classifierTable.isEmpty() || !m_ws.classifierDb.tableExists(config.classifierTable))
            throw DatabaseError(QStringLiteral("Нет таблицы %1 в %2")
                                    .arg(config.classifierTable, config.classifierDatabasePath));
        auto classifier = std::make_unique<Classifier>(m_ws.classifierDb, config.classifierTable);
        const Status columns = classifier->checkColumns();
        if (columns.ok()) {
            m_ws.classifier = std::move(classifier);
            return true;
        }
        reason = columns.error();
        ErrorLog::append(QStringLiteral("%1 (%2)").arg(reason, config.classifierDatabasePath));
    } catch (const DatabaseError &e) {
        ErrorLog::append(e.message());
    }
    m_ws.classifierDb.close();
    m_classifierProblem = reason;
    return false;
}

// Offers, in a loop, each installed classifier with a path that has not yet been tried, the failed
// one excluded from the start. Each pick clears the work-state code sets and is opened. A failure
// adds it to `tried`, and the next prompt names it and its problem. Returns false when none are
// left or the user cancels.
bool TVornForm::openAnotherClassifier()
{
    Configuration &config = m_ws.config;
    const int failed = config.classifierIndex;
    QString problem = m_classifierProblem;
    // Example: with three installed classifiers and index 0 failing, the first prompt offers 1 and
    // 2; if 2 then fails, the next prompt offers only 1.
    QList<int> tried{failed};
    for (;;) {
        QList<int> others;
        QStringList captions;
        for (int i = 0; i < kKnownClassifierCount; ++i)
            if (config.installedClassifiers[size_t(i)] && !tried.contains(i) &&
                !config.readClassifierValue(knownClassifiers()[size_t(i)].key, QStringLiteral("Path"))
                     .isEmpty()) {
                others << i;
                captions << m_ws.config.classifierInfo(i).caption;
            }
        if (others.isEmpty()) {
            m_ws.ui.information(problem.isEmpty() ? kClassifierBroken
                                                  : kClassifierBroken + QLatin1Char('\n') + problem);
            return false;
        }
        QString prompt = QStringLiteral("Классификатор «%1» отсутствует или поврежден.")
                             .arg(m_ws.config.classifierInfo(tried.last()).caption);
        if (!problem.isEmpty())
            prompt += QLatin1Char('\n') + problem;
        prompt += QStringLiteral("\nОткрыть другой классификатор:");
        // Hidden so the choice dialog is not covered; it is not shown again here.
        if (m_splash)
            m_splash->hide();
        const std::optional<int> chosen =
            m_ws.ui.askChoice(QStringLiteral("Классификатор"), prompt, captions);
        // A choice outside the offered list counts as a cancel.
        if (!chosen || *chosen < 0 || *chosen >= others.size())
            return false;
        useClassifier(others.at(*chosen));
        // The work-state sets are the failed classifier's codes.
        config.selectedCodes.clear();
        config.unselectedCodes.clear();
        if (openClassifierDatabase())
            return true;
        // classifierIndex is the one just tried, set by useClassifier.
        tried << config.classifierIndex;
        problem = m_classifierProblem;
    }
}

// Repeats until a classifier is connected or the user answers no; a cancelled or failed connection
// asks again.
bool TVornForm::offerConnect()
{
    // The splash window stays on top and would cover the question and the dialog.
    if (m_splash)
        m_splash->hide();
    for (;;) {
        if (!m_ws.ui.askYesNo(QStringLiteral("Не подключен ни один классификатор.\n"
                                             "Подключить классификатор?\n"
                                             "(«Нет» — завершение работы)")))
            return false;
        if (const std::optional<QString> key = connectClassifier()) {
            useClassifier(findClassifier(*key));
            return true;
        }
    }
}

// Changes only the configuration: the index, the table key, and the database path from that
// classifier's Path setting. Nothing is opened here; openClassifierDatabase does that. The index
// must lie within knownClassifiers.
void TVornForm::useClassifier(int index)
{
    Configuration &config = m_ws.config;
    config.classifierIndex = index;
    config.classifierTable = knownClassifiers()[size_t(index)].key;
    config.classifierDatabasePath =
        config.readClassifierValue(config.classifierTable, QStringLiteral("Path"));
}

// Needs an open classifier: it reads the maximum level through m_ws.classifier.
void TVornForm::showClassifier()
{
    // No application display name is set: Qt would append it to every window's caption.
    setWindowTitle(m_ws.config.classifierInfo(m_ws.config.classifierIndex).fullTitle);
    m_ws.maxLevel = m_ws.classifier->readMaxLevel();
}

// Runs the connect dialog, confirms the replacement when that classifier is already connected, and
// installs the chosen table under the known key with its progress in a busy scope. It then rereads
// the installed set and rebuilds the menu. Returns the key on success, and nothing on a cancel or
// a failure, which is shown to the user.
std::optional<QString> TVornForm::connectClassifier()
{
    Configuration &config = m_ws.config;
    const QString executable = MdbCache::importExecutable();
    ClassifierInstaller installer(config, MdbCache::processImporter(executable), executable);
    TConnectClassifier dialog(
        m_ws.ui, [&installer](const QString &file) { return installer.tablesIn(file); }, this);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const TConnectClassifier::Choice choice = dialog.choice();
    const KnownClassifier &known = knownClassifiers()[size_t(choice.classifier)];
    // Reread so the already-connected test sees the current settings.
    config.readInstalledClassifiers();
    if (config.installedClassifiers[size_t(choice.classifier)] &&
        !m_ws.ui.askYesNo(QStringLiteral("Классификатор «%1» уже подключен (%2).\n"
                                         "Заменить его классификатором из файла %3?")
                              .arg(known.caption,
                                   config.readClassifierValue(known.key, QStringLiteral("Path")),
                                   choice.file)))
        return std::nullopt;
    Status installed = Status::success();
    {
        BusyScope busy(this, QStringLiteral("Подключение классификатора %1").arg(known.caption));
        // The inner block ends the busy scope before the result is reported.
        installed = installer.install(choice.file, choice.table, known.key,
                                      [&busy](int percent) { busy.setProgress(percent); });
    }
    if (!installed.ok()) {
        m_ws.ui.error(
            QStringLiteral("Классификатор «%1» не подключен.\n%2").arg(known.caption, installed.error()));
        return std::nullopt;
    }
    config.readInstalledClassifiers();
    rebuildClassifierMenu();
    return known.key;
}

// Deletes the previous classifier items, which also takes them out of the group and the menu. It
// then adds one checkable item for each installed classifier with a path, named "MClassifier_"
// followed by its key.
void TVornForm::rebuildClassifierMenu()
{
    const Configuration &config = m_ws.config;
    for (QAction *item : m_classifierItems->actions())
        delete item;
    for (int i = 0; i < kKnownClassifierCount; ++i) {
        const KnownClassifier &known = knownClassifiers()[size_t(i)];
        if (!config.installedClassifiers[size_t(i)] ||
            config.readClassifierValue(known.key, QStringLiteral("Path")).isEmpty())
            continue;
        QAction *item = addAction(m_menus.MClassifier, QStringLiteral("MClassifier_") + known.key,
                                  config.classifierInfo(i).caption);
        item->setCheckable(true);
        // Checked only when this is the current index and a classifier is open.
        item->setChecked(i == config.classifierIndex && m_ws.classifier);
        m_classifierItems->addAction(item);
        // Choosing the classifier already open is a no-op that only restores the check marks.
        connect(item, &QAction::triggered, this, [this, i]() { chooseClassifier(i); });
    }
}

// Skips when the index is already open (unless `again`) or the list refuses a command; otherwise
// it asks whether to save the list, saves on yes, and switches. Every exit runs showCurrent, so
// the checked item matches the classifier actually open, undoing the check the click made.
void TVornForm::chooseClassifier(int index, bool again)
{
    const auto showCurrent = [this]() {
        for (QAction *item : m_classifierItems->actions())
            item->setChecked(item->objectName() ==
                             QStringLiteral("MClassifier_") + m_ws.config.classifierTable);
    };
    if ((index == m_ws.config.classifierIndex && !again) || m_ws.listCommandRefused()) {
        showCurrent();
        return;
    }
    // Asked only after the guards, so a choice that changes nothing asks nothing.
    const Interaction::Answer answer = m_ws.ui.askYesNoCancel(kSaveList);
    if (answer == Interaction::Answer::Cancel) {
        showCurrent();
        return;
    }
    if (answer == Interaction::Answer::Yes) {
        // A failed save stops the switch, so the unsaved list is not replaced.
        if (const Status saved = m_ws.saveClassifierList(); !saved.ok()) {
            m_ws.ui.error(saved.error() + QStringLiteral("\nКлассификатор не сменен."));
            showCurrent();
            return;
        }
    }
    (void)switchClassifier(index); // a refusal has been told, and the classifier left stays
    showCurrent();
    m_grid->setFocus();
}

// Tries the new classifier; when it fails, it reopens the one left, tells the user, and returns
// false. On success it drops the undo snapshot and ends a search before showing the new
// classifier, then restores that classifier's own list.
bool TVornForm::switchClassifier(int index)
{
    Configuration &config = m_ws.config;
    // Kept to fall back to when the new one fails.
    const int left = config.classifierIndex;
    useClassifier(index);
    if (!openClassifierDatabase()) {
        QString message = QStringLiteral("Классификатор «%1» отсутствует или поврежден.")
                              .arg(m_ws.config.classifierInfo(index).caption);
        if (!m_classifierProblem.isEmpty())
            message += QLatin1Char('\n') + m_classifierProblem;
        useClassifier(left);
        if (openClassifierDatabase()) {
            m_ws.ui.error(
                message +
                QStringLiteral("\nОткрыт классификатор «%1».").arg(m_ws.config.classifierInfo(left).caption));
            return false;
        }
        // Neither opens: the window shows what it showed, and the user is told.
        m_ws.ui.error(message +
                      QStringLiteral("\nКлассификатор «%1» тоже не открывается. Список на экране не изменен.")
                          .arg(m_ws.config.classifierInfo(left).caption));
        return false;
    }
    // The snapshot and the search's continuation belong to the classifier left.
    if (m_ws.hooks.dropUndo)
        m_ws.hooks.dropUndo();
    // run skips endSearch when it is unset; dropUndo is tested by hand instead.
    run(m_ws.hooks.endSearch);
    try {
        showClassifier();
        emit classifierChanged();
        restoreClassifierList();
    } catch (const DatabaseError &e) {
        ErrorLog::append(e.message());
        m_ws.ui.error(e.message() +
                      QStringLiteral("\nСписки, сохраненные для обоих классификаторов, остались на диске."));
    }
    // Called on success even when restoring the list failed.
    m_ws.listReplaced();
    return true;
}

// Shows the top level when the workspace has no saved list or the restore threw a DatabaseError;
// any other exception goes on to the caller.
void TVornForm::restoreClassifierList()
{
    try {
        if (m_ws.restoreClassifierList())
            return;
    } catch (const DatabaseError &e) {
        ErrorLog::append(e.message());
        m_ws.ui.error(e.message() +
                      QStringLiteral("\nСписок не восстановлен, показан верхний уровень классификатора."));
    }
    m_navigator.showTopLevel();
}

// A path that is not an MDB file is used as it is. An MDB file is copied through the cache under
// the upgrade folder, with progress in a busy scope and, while the splash window exists, in a bar
// added to it. A failure throws DatabaseError, which the callers catch.
QString TVornForm::databaseFile(const MdbSource &source)
{
    if (!MdbCache::isMdb(source.path))
        return source.path;
    MdbCache cache(MdbCache::folderFor(m_ws.config.upgradeFolder),
                   MdbCache::processImporter(MdbCache::importExecutable()));
    BusyScope busy(this, QStringLiteral("Импорт %1").arg(QFileInfo(source.path).fileName()));
    // At start-up the window is not shown yet: the splash window carries the progress as well.
    QPointer<QProgressBar> splashBar;
    const auto progress = [&](int percent) {
        busy.setProgress(percent);
        if (m_splash && !splashBar) {
            splashBar = new QProgressBar(m_splash);
            splashBar->setObjectName(QStringLiteral("SplashProgress"));
            splashBar->setRange(0, 100);
            splashBar->setTextVisible(false);
            splashBar->setGeometry(40, m_splash->height() - 18, m_splash->width() - 80, 8);
            splashBar->show();
        }
        if (splashBar)
            splashBar->setValue(percent);
    };
    Result<QString> copy = cache.copyFor(source, progress);
    // When no bar was made, splashBar is null and the delete does nothing.
    delete splashBar;
    if (!copy.ok())
        throw DatabaseError(QStringLiteral("Импорт %1 не удался: %2").arg(source.path, copy.error()));
    return std::move(copy).value();
}

// Falls back to the top level when the work state gives no list.
void TVornForm::restoreWorkingList()
{
    if (!m_ws.restoreWorkState())
        m_navigator.showTopLevel();
}

// Does nothing before formCreate has finished. Focus goes to the grid unless the report view is
// shown, the first activation emits firstActivationDone once, and rangeAnchor is set back to -1 on
// each activation.
void TVornForm::formActivate()
{
    if (!m_created)
        return;
    if (!m_widgets.OleContainer1->isVisible())
        m_grid->setFocus();
    if (m_firstActivation) {
        m_firstActivation = false;
        emit firstActivationDone();
    }
    rangeAnchor = -1;
}

void TVornForm::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    // Only an activation change that leaves this window active counts; losing activation does
    // nothing.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        formActivate();
}

// ---------------------------------------------------------------------------------------------- shutdown

void TVornForm::closeEvent(QCloseEvent *event)
{
    // The list is about to change: the window closes when the command is done, so that the exit save
    // sees the whole list it left.
    if (m_ws.longCommandRunning()) {
        // The close is retried by the longCommandEnded hook set in the constructor.
        m_closeAfterCommand = true;
        event->ignore();
        return;
    }
    // Before formCreate has finished, the window closes without asking.
    if (!m_created || formClose())
        event->accept();
    else
        event->ignore();
}

// Returns whether the window may close. Cancel keeps it open; Yes saves the work state, then the
// classifier's list, and on a failure asks whether to close unsaved; No closes at once. On close
// the undo file is removed and the text view hidden.
bool TVornForm::formClose()
{
    // The note window stays on top and would cover the question; it comes back when the user stays.
    const bool noteOpen = m_noteTextView->isVisible();
    m_noteTextView->hide();
    // Puts the note window back as it was and returns false, for each path that keeps the window
    // open.
    const auto stay = [this, noteOpen]() {
        m_noteTextView->setVisible(noteOpen);
        return false;
    };
    const Interaction::Answer answer = m_ws.ui.askYesNoCancel(kSaveList);
    if (answer == Interaction::Answer::Cancel)
        return stay();
    if (answer == Interaction::Answer::Yes) {
        // Unsaved, the user may still end the run or stay and try again (Undo.db stays for that).
        // The classifier's own save as well, for when the user comes back to it from another one.
        Status saved = m_ws.saveWorkState();
        // The classifier's list is saved only after the work state saved, so one failure message
        // covers both.
        if (saved.ok())
            saved = m_ws.saveClassifierList();
        if (!saved.ok() &&
            !m_ws.ui.askYesNo(saved.error() + QStringLiteral("\nЗавершить работу без сохранения?")))
            return stay();
    }
    // Reached for every close that is not kept open, saved or not.
    QFile::remove(m_ws.config.undoFile());
    m_textView->hide();
    return true;
}

// ---------------------------------------------------------------------------------------------- requests

void TVornForm::request(const StartRequest &request)
{
    // Clears only the minimized bit, so a maximized window comes back maximized.
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    raise();
    activateWindow();
    // The user answers the open window first.
    if (QWidget *modal = QApplication::activeModalWidget()) {
        modal->raise();
        modal->activateWindow();
    }
    // Every request brings the window forward; Show does nothing more. Other kinds are queued and
    // started from the timer in the event loop, after the socket's read has returned.
    if (request.kind == StartRequest::Kind::Show)
        return;
    m_requests << request;
    m_requestTimer->start(0);
}

// True while start-up or the first activation is unfinished, a request, busy scope or long command
// is running, a modal dialog or popup is open, or the report view is shown. Each of these defers
// queued requests.
bool TVornForm::busyWithUser() const
{
    return !m_created || m_firstActivation || m_runningRequest || m_busyDepth > 0 ||
           m_ws.longCommandRunning() || QApplication::activeModalWidget() ||
           QApplication::activePopupWidget() || !m_widgets.OleContainer1->isHidden();
}

// Runs one queued request per timeout and retries every 200 ms while busy. m_runningRequest makes
// busyWithUser true during the run, so a request arriving meanwhile waits. Example: with two list
// requests queued, the first runs, the timer restarts at 0, and the second runs on the next turn.
void TVornForm::runRequests()
{
    if (m_requests.isEmpty())
        return;
    if (busyWithUser()) {
        m_requestTimer->start(200);
        return;
    }
    // Taken off the queue before it runs, so a request that fails is not run again.
    const StartRequest next = m_requests.takeFirst();
    m_runningRequest = true;
    runRequest(next);
    m_runningRequest = false;
    if (!m_requests.isEmpty())
        m_requestTimer->start(0);
}

void TVornForm::runRequest(const StartRequest &request)
{
    // Not reached through request(), which returns for Show first.
    switch (request.kind) {
    case StartRequest::Kind::Show:
        return;
    case StartRequest::Kind::Classifier: {
        // chooseClassifier gets the index only after the key is found among the menu's classifier
        // items.
        const int index = findClassifier(request.value);
        if (!classifierItem(request.value)) {
            m_ws.ui.error(
                QStringLiteral("Классификатор «%1» не подключен.").arg(classifierName(request.value)));
            return;
        }
        chooseClassifier(index);
        return;
    }
    case StartRequest::Kind::List:
        openListFile(request.value);
        return;
    }
}

// Finds the menu item by its object name; null means the key is not among the classifiers the menu
// lists.
QAction *TVornForm::classifierItem(const QString &key) const
{
    for (QAction *item : m_classifierItems->actions())
        if (item->objectName() == QStringLiteral("MClassifier_") + key)
            return item;
    return nullptr;
}

// The caption when findClassifier's result has this very key, otherwise the key itself.
QString TVornForm::classifierName(const QString &key) const
{
    const int index = findClassifier(key);
    return knownClassifiers()[size_t(index)].key == key ? m_ws.config.classifierInfo(index).caption : key;
}

// Reads the list's classifier key first. A different connected classifier is switched to through
// chooseClassifier, which may ask to save, and the list is loaded only if that classifier is open
// afterwards. An empty key goes straight to the load.
void TVornForm::openListFile(const QString &path)
{
    const QString kept = QStringLiteral("Рабочий список не изменен.");
    const Result<QString> base = ListFile::readBase(path);
    if (!base.ok()) {
        m_ws.ui.error(base.error() + QLatin1Char('\n') + kept);
        return;
    }
    // A list without its classifier's name is refused by the load itself, with the load's message.
    const QString key = base.value();
    // The same classifier, or no key: no switch.
    if (!key.isEmpty() && key != m_ws.config.classifierTable) {
        const int index = findClassifier(key);
        if (!classifierItem(key)) {
            m_ws.ui.error(
                QStringLiteral("Список %1 сохранен для классификатора «%2», который не подключен.\n%3")
                    .arg(path, classifierName(key), kept));
            return;
        }
        chooseClassifier(index);
        // The user stayed, or the classifier did not open: told, and the list is not loaded.
        if (m_ws.config.classifierTable != key)
            return;
    }
    // The load itself is done by the openListFile hook, when one is set.
    if (m_ws.hooks.openListFile)
        m_ws.hooks.openListFile(path);
    m_grid->setFocus();
}

// ---------------------------------------------------------------------------------------------- commands

void TVornForm::run(const std::function<void()> &command)
{
    // Hooks and grid commands may be unset; an empty function is skipped.
    if (command)
        command();
}

void TVornForm::refreshForCurrentRow()
{
    m_ws.currentMoved();
}

void TVornForm::showHelp(const QString &file, int context)
{
    // openHelp returns false when the file is missing or nothing can open it; the user then sees
    // the file's name.
    if (!openHelp(file, context, this))
        m_ws.ui.information(QStringLiteral("Файл справки не найден: %1").arg(file));
}

// ---------------------------------------------------------------------------------------------- grid

bool TVornForm::gridKeyDown(QKeyEvent *event)
{
    // Returns true when the key is handled here. The asterisk, plus and minus act only with the
    // keypad flag, so the main keyboard's keys go on to the grid.
    const bool keypad = event->modifiers() & Qt::KeypadModifier;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        m_navigator.goLevelDown();
        return true;
    case Qt::Key_Backspace:
        m_navigator.goLevelUp();
        return true;
    case Qt::Key_Escape:
        run(m_ws.hooks.endSearch);
        return true;
    case Qt::Key_Insert:
        run(m_gridCommands.toggleMarkAdvance);
        return true;
    case Qt::Key_Delete:
        m_actions.MDel->trigger();
        return true;
    case Qt::Key_F3:
        m_actions.MFCont->trigger();
        return true;
    case Qt::Key_Asterisk:
        if (!keypad)
            return false;
        run(m_gridCommands.invertMarks);
        return true;
    case Qt::Key_Plus:
        if (!keypad)
            return false;
        run(m_gridCommands.markAll);
        return true;
    case Qt::Key_Minus:
        if (!keypad)
            return false;
        run(m_gridCommands.unmarkAll);
        return true;
    default:
        return false;
    }
}

// Runs after the grid has moved: navigation keys refresh what follows the new current row, and
// Ctrl+Up goes to the top level instead.
void TVornForm::gridKeyUp(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_End:
    case Qt::Key_Home:
    case Qt::Key_Down:
        refreshForCurrentRow();
        break;
    case Qt::Key_Up:
        // The keypad flag is masked off, so Ctrl+Up on the keypad counts; Ctrl with Shift does
        // not.
        if ((event->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier)
            m_navigator.goTop();
        else
            refreshForCurrentRow();
        break;
    default:
        break;
    }
}

// Right button: Ctrl toggles the mark, Shift toggles a range, anything else goes one level up.
// Left button with Ctrl alone toggles the mark. Only Shift, Ctrl and Alt are compared, so Ctrl
// with Meta counts as Ctrl. Every click ends with a refresh.
void TVornForm::gridMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers)
{
    const Qt::KeyboardModifiers state =
        modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    if (button == Qt::RightButton) {
        if (state == Qt::ControlModifier)
            run(m_gridCommands.toggleMark);
        else if (state == Qt::ShiftModifier)
            run(m_gridCommands.toggleMarkRange);
        else
            m_navigator.goLevelUp();
    } else if (button == Qt::LeftButton && state == Qt::ControlModifier) {
        run(m_gridCommands.toggleMark);
    }
    refreshForCurrentRow();
}

} // namespace vorn
