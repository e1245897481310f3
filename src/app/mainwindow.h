#pragma once

#include "app/instancechannel.h"
#include "browse/navigator.h"
#include "data/interaction.h"
#include "workspace/workspace.h"

#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class QAction;
class QActionGroup;
class QGroupBox;
class QLabel;
class QMenu;
class QProgressBar;
class QSplitter;
class QTableWidget;
class QTextBrowser;
class QTimer;
class QToolBar;
class QTreeWidget;

namespace vorn {

class CodeGrid;
class GroupNamesView;
struct MdbSource;
class QuickSearchPanel;
class SearchCommands;
class TCodeTree;
class TextView;
class TPanels;
class WorkingListModel;

// The main window's menu items and toolbar buttons. Each member bears the object name of its action, by
// which tests and accessibility tools find it; the program's own code reaches them only through here, so
// that a renamed item fails to compile rather than at run time.
struct MainActions
{
    // The report view's own items at the left of the menu bar, hidden while the view is closed.
    QAction *MReturn = nullptr, *MWord = nullptr, *MRSave = nullptr;
    // "Выполнить"
    QAction *MFind = nullptr, *MContext = nullptr, *MGNFind = nullptr, *MGNIFind = nullptr, *MFCont = nullptr;
    QAction *MSearch = nullptr, *MSearchC = nullptr, *MQuickSearch = nullptr;
    QAction *MDel = nullptr, *MSDel = nullptr, *MUDel = nullptr;
    QAction *MASel = nullptr, *MNSel = nullptr, *MISel = nullptr;
    QAction *MGDown = nullptr, *MGUp = nullptr, *MGTop = nullptr;
    QAction *MAllDownSel = nullptr, *MAllDownUn = nullptr, *MAllDownCodes = nullptr;
    QAction *MUndo = nullptr, *MExit = nullptr;
    // "Отчет", "Список"
    QAction *MReportForm = nullptr, *MReportCatalog = nullptr;
    QAction *MLSave = nullptr, *MLLoad = nullptr;
    // "Вид"
    QAction *MVI = nullptr, *MVO = nullptr, *MVE = nullptr, *MTreeView = nullptr;
    QAction *MOptions = nullptr, *MFont = nullptr;
    // "Классификатор": connecting one; the items of the installed ones are made from the settings
    QAction *MConnect = nullptr;
    // "Помощь"
    QAction *MContent = nullptr, *MKeyboard = nullptr, *MDoc = nullptr, *MAbout = nullptr;
    // Toolbar buttons; those with a menu item follow it (enabled with it, triggering it).
    QAction *TBOpen = nullptr, *TBSave = nullptr, *TBPrint = nullptr, *TBClip = nullptr;
    QAction *TBTop = nullptr, *TBPrior = nullptr, *TBNext = nullptr, *TBAllDown = nullptr,
            *TBAllDownUn = nullptr;
    QAction *TBFind = nullptr, *TBContext = nullptr, *TBF3 = nullptr, *TBCSearch = nullptr;
    QAction *TBSelect = nullptr, *TBUnselect = nullptr, *TBReverse = nullptr;
    QAction *TBDelete = nullptr, *TBSelDel = nullptr, *TBUnSelDel = nullptr, *TBExit = nullptr;
};

// The menus of the menu bar, by object name.
struct MainMenus
{
    QMenu *MAction = nullptr, *MReport = nullptr, *MList = nullptr, *MClassifier = nullptr, *MView = nullptr,
          *MHelp = nullptr;
};

// The window's parts that the subsystems fill and show, by object name.
struct MainWidgets
{
    QWidget *Panel2 = nullptr;             // the list's side
    QWidget *Panel1 = nullptr;             // the panels' side
    QTableWidget *StringGrid1 = nullptr;   // hierarchy panel
    QTableWidget *StringGrid2 = nullptr;   // description panel
    QGroupBox *GBTree = nullptr;           // frame of the code tree
    QTreeWidget *TreeView1 = nullptr;      // code tree
    QGroupBox *GroupBox2 = nullptr;        // frame of the names panel
    GroupNamesView *RichEdit1 = nullptr;   // names panel
    QSplitter *RxSplitterTree = nullptr;   // between the tree and the names panel
    QTextBrowser *OleContainer1 = nullptr; // report document view
    QToolBar *ToolBar1 = nullptr;
    QLabel *StatusPanel0 = nullptr; // "Кодов: n"
    QLabel *StatusPanel1 = nullptr; // "Выделено: n"
    QLabel *StatusPanel2 = nullptr; // wait text, unit of measure
    QProgressBar *ProgressBar1 = nullptr;
};

// What the grid's keys and clicks run that no menu item stands for; the working list's part fills them
// in. An empty one does nothing.
struct GridCommands
{
    std::function<void()> toggleMark;        // Ctrl+click, Ctrl+right click
    std::function<void()> toggleMarkAdvance; // Insert: toggle and go to the next row
    std::function<void()> toggleMarkRange;   // Shift+right click
    std::function<void()> invertMarks;       // keypad *
    std::function<void()> markAll;           // keypad +
    std::function<void()> unmarkAll;         // keypad -
};

// The parts of the program installed into the window that other parts call: the code tree is switched
// by the panels, and the font reaches the context search window.
struct InstalledParts
{
    TPanels *panels = nullptr;
    TCodeTree *codeTree = nullptr;
    SearchCommands *search = nullptr;
    QuickSearchPanel *quickSearch = nullptr;
};

// The main window: a shell that lays out the grid and the panels, builds the menus, the toolbar and the
// status bar, and wires keys, mouse and commands to the window-free classes that do the work.
class TVornForm : public QMainWindow, public Feedback
{
    Q_OBJECT
public:
    struct StartOptions
    {
        bool showSplash = true;
        // The key of the classifier to start on with its own save; empty: that of the last run.
        QString classifier = {};
    };

    TVornForm(Interaction &ui, SettingsStore &store, const QString &workStateFolder,
              QWidget *parent = nullptr);
    ~TVornForm() override;

    // Start-up: configuration, databases, the working list of the last run. False when the program must
    // end (the classifier could not be opened).
    [[nodiscard]] bool formCreate(const StartOptions &options);
    // Runs on every activation; the first one applies the options and fills the names panel.
    void formActivate();

    Workspace &workspace() { return m_ws; }
    Navigator &navigator() { return m_navigator; }
    CodeGrid *grid() const { return m_grid; }
    const MainActions &actions() const { return m_actions; }
    const MainMenus &menus() const { return m_menus; }
    const MainWidgets &widgets() const { return m_widgets; }
    GridCommands &gridCommands() { return m_gridCommands; }
    InstalledParts &parts() { return m_parts; }
    const InstalledParts &parts() const { return m_parts; }
    TextView *hierarchyTextView() const { return m_textView; }
    TextView *noteTextView() const { return m_noteTextView; }

    // A request of the command line or of a later start of the program: the window comes to the front at
    // once, and the requests are done in the order they came when the window is free (no modal window,
    // menu or report view open, no command running), so that none breaks into another.
    void request(const vorn::StartRequest &request);
    // Brings the panels to the current row.
    void refreshForCurrentRow();
    // Opens the help file at a context number; says so when it cannot.
    void showHelp(const QString &file, int context);

    bool firstActivation() const { return m_firstActivation; }
    int rangeAnchor = -1;

    // Feedback
    void pushBusyCursor() override;
    void popBusyCursor() override;
    QString waitText() const override;
    void setWaitText(const QString &text) override;
    void setProgress(int percent) override;
    void setBackgroundProgress(const QString &text, int percent) override;
    void endBackgroundProgress() override;
    void setMarksStatus();

signals:
    // After the first activation's set-up: options applied, names panel filled.
    void firstActivationDone();
    // Another classifier was opened in the window; its working list is shown next.
    void classifierChanged();

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void buildLayout();
    void buildMenus();
    void buildToolBar();
    void buildStatusBar();
    QAction *addAction(QMenu *menu, const QString &name, const QString &caption,
                       const QKeySequence &shortcut = {});
    static void run(const std::function<void()> &command);

    void readRootSettings();
    // The catalogue, the work folder and the lists folder of the per-user data folder, where the settings
    // name no other.
    void createUserFiles();
    // Opens the classifier the configuration names. On failure `m_classifierProblem` holds what the user
    // is told beside the classifier's name (empty when the database itself cannot be read).
    [[nodiscard]] bool openClassifierDatabase();
    // At start, with the classifier of the last run unusable: another installed one, or none.
    [[nodiscard]] bool openAnotherClassifier();
    // At start, with no classifier installed: connecting one; false when the user declines.
    [[nodiscard]] bool offerConnect();
    // "Подключить классификатор…": the dialog, the question before a replacement, the import. The key of
    // the classifier connected; nothing when the user cancelled or it failed (the user has been told).
    std::optional<QString> connectClassifier();
    void rebuildClassifierMenu();
    // A classifier chosen in the menu: the exit question for the list left, then the other one opens
    // with its own list. `again`: the current one was connected anew and opens again.
    void chooseClassifier(int index, bool again = false);
    [[nodiscard]] bool switchClassifier(int index);
    void useClassifier(int index);
    // The list the current classifier had when it was last left, or its top level.
    void restoreClassifierList();
    // The window's caption and the depth of the classifier opened.
    void showClassifier();
    // The SQLite file to open for a database path of the settings: the path itself, or for an Access
    // file its imported copy. Throws DatabaseError with the reason when the import fails.
    QString databaseFile(const MdbSource &source);
    void restoreWorkingList();
    [[nodiscard]] bool formClose();
    void runRequests();
    void runRequest(const StartRequest &request);
    // A list file from outside: its classifier is chosen first as from the menu when it is another
    // installed one; then the file is opened as "Загрузить" with "Заменить" opens it.
    void openListFile(const QString &path);
    bool busyWithUser() const;
    // The "Классификатор" menu's item of an installed classifier; none for another key.
    QAction *classifierItem(const QString &key) const;
    // A classifier's caption for the user; the key itself when it names no known classifier.
    QString classifierName(const QString &key) const;

    bool gridKeyDown(QKeyEvent *event);
    void gridKeyUp(QKeyEvent *event);
    void gridMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers);

    Workspace m_ws;
    Navigator m_navigator;
    WorkingListModel *m_model = nullptr;
    CodeGrid *m_grid = nullptr;
    TextView *m_textView = nullptr;
    TextView *m_noteTextView = nullptr;
    MainActions m_actions;
    MainMenus m_menus;
    MainWidgets m_widgets;
    GridCommands m_gridCommands;
    InstalledParts m_parts;
    QLabel *m_clock = nullptr;
    QActionGroup *m_classifierItems = nullptr;
    QString m_classifierProblem;
    QPointer<QWidget> m_splash;
    QList<StartRequest> m_requests;
    QTimer *m_requestTimer = nullptr;
    bool m_runningRequest = false;
    // The user closed the window while a long command ran.
    bool m_closeAfterCommand = false;
    int m_busyDepth = 0;
    // Background work's text and progress, shown only while nothing is busy, with what it covered.
    struct Background
    {
        bool active = false;
        bool shown = false;
        QString text;
        int percent = 0;
        QString textBefore;
        int percentBefore = 0;
    } m_background;
    void showBackground();
    void hideBackground();
    bool m_firstActivation = false;
    bool m_created = false;
};

} // namespace vorn
