#pragma once

#include "browse/navigator.h"
#include "data/interaction.h"
#include "workspace/workspace.h"

#include <QHash>
#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <memory>

class QAction;
class QGroupBox;
class QLabel;
class QMenu;
class QProgressBar;
class QSplitter;
class QTableWidget;
class QTextBrowser;
class QTextEdit;
class QToolBar;
class QTreeWidget;

namespace vorn {

class CodeGrid;
struct MdbSource;
class TextView;
class WorkingListModel;

// The main window: a shell that lays out the grid and the panels, builds the menus, the toolbar and the
// status bar, and wires keys, mouse and commands to the window-free classes that do the work.
class TVornForm : public QMainWindow, public Feedback
{
    Q_OBJECT
public:
    struct StartOptions
    {
        bool showSplash = true;
    };

    TVornForm(Interaction &ui, SettingsStore &store, const QString &workStateFolder,
              QWidget *parent = nullptr);
    ~TVornForm() override;

    // Start-up: configuration, databases, the working list of the last run. False when the program must
    // end (the classifier could not be opened).
    bool formCreate(const StartOptions &options);
    // Runs on every activation; the first one applies the options and fills the names panel.
    void formActivate();

    Workspace &workspace() { return m_ws; }
    Navigator &navigator() { return m_navigator; }
    CodeGrid *grid() const { return m_grid; }
    QAction *action(const QString &name) const { return m_actions.value(name); }
    QMenu *menu(const QString &name) const { return m_menus.value(name); }
    TextView *hierarchyTextView() const { return m_textView; }
    TextView *noteTextView() const { return m_noteTextView; }

    // Commands that other parts of the program register by name (marking, searching); keys and gestures
    // of the grid run them when they are there.
    void registerCommand(const QString &name, std::function<void()> command);
    bool runCommand(const QString &name);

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
    void setMarksStatus();

signals:
    // After the first activation's set-up: options applied, names panel filled.
    void firstActivationDone();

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

    void readRootSettings();
    bool openClassifierDatabase();
    // The SQLite file to open for a database path of the settings: the path itself, or for an Access
    // file its imported copy. Throws DatabaseError with the reason when the import fails.
    QString databaseFile(const MdbSource &source);
    void restoreWorkingList();
    bool formClose();

    bool gridKeyDown(QKeyEvent *event);
    void gridKeyUp(QKeyEvent *event);
    void gridMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers);

    Workspace m_ws;
    Navigator m_navigator;
    WorkingListModel *m_model = nullptr;
    CodeGrid *m_grid = nullptr;
    TextView *m_textView = nullptr;
    TextView *m_noteTextView = nullptr;
    QHash<QString, QAction *> m_actions;
    QHash<QString, QMenu *> m_menus;
    QHash<QString, std::function<void()>> m_commands;
    QLabel *m_statusCodes = nullptr;
    QLabel *m_statusMarked = nullptr;
    QLabel *m_statusWait = nullptr;
    QProgressBar *m_progress = nullptr;
    QLabel *m_clock = nullptr;
    QPointer<QWidget> m_splash;
    int m_busyDepth = 0;
    bool m_firstActivation = false;
    bool m_created = false;
};

} // namespace vorn
