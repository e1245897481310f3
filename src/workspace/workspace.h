#pragma once

#include "browse/classifier.h"
#include "data/configuration.h"
#include "data/database.h"
#include "data/interaction.h"
#include "lists/catalogue.h"
#include "lists/servercatalogue.h"
#include "worklist/workinglist.h"

#include <algorithm>
#include <functional>
#include <memory>

namespace vorn {

// Calls that a command makes into parts of the program that may or may not be there: the panels, the
// undo journal. Empty ones are skipped.
struct ListHooks
{
    // After the working list was replaced: the hierarchy panel, then the names panel.
    std::function<void()> listReplaced;
    // After the current row moved within the same list.
    std::function<void()> currentMoved;
    // The undo snapshot; the conditional form is taken only when the undo option is on. A snapshot that
    // cannot be written does not stop the command: the journal tells the user and offers no rollback.
    std::function<void()> saveUndoPoint;
    std::function<void()> saveUndo;
    // Puts back the list of the last snapshot.
    std::function<void()> rollback;
    // Services one part of the program offers another.
    std::function<void()> showHierarchy;  // hierarchy panel for the current row
    std::function<void()> showGroupNames; // names panel filled again
    // Takes a deleted code's lines out of the names panel without filling it again.
    std::function<void(const QString &code)> removeGroupNames;
    // Writes a list file of the two sets (the save dialog, the comment, the catalogue row); false when
    // the user cancelled or it failed.
    std::function<bool(const CodeSet &unselected, const CodeSet &selected)> saveListToFile;
    // Shows a registered report document in the main window; false when it could not be shown, which the
    // user has been told.
    std::function<bool(const QString &file)> showReportFile;
    // Opens a list file of the current classifier into the working list as "Загрузить" with "Заменить"
    // does, the undo snapshot included; a refused file has been told to the user.
    std::function<void(const QString &file)> openListFile;
    // Ends the continuation of the last search, so that F3 then finds nothing.
    std::function<void()> endSearch;
    // Forgets the undo snapshot: it holds another classifier's list.
    std::function<void()> dropUndo;
    // After the last long command ended: the window closes then if the user asked it to meanwhile.
    std::function<void()> longCommandEnded;
};

// What the main window owns and the commands of every subsystem share: the configuration, the two
// connections, the classifier, the working list, the option flags and the way to the user.
class Workspace
{
public:
    Workspace(Interaction &ui, SettingsStore &store, const QString &workStateFolder)
        : config(store, workStateFolder), ui(ui)
    {
    }

    Configuration config;
    Database classifierDb;
    Database catalogueDb;
    // Set when the product key's Path names a server: the catalogue is kept there, not in catalogueDb.
    std::unique_ptr<ServerCatalogue> catalogueServer;
    std::unique_ptr<Classifier> classifier;
    WorkingList list;
    Interaction &ui;
    Feedback *feedback = nullptr;
    ListHooks hooks;

    int maxLevel = 0;
    // The levels the hierarchy panel and the report offer: the six every classifier had, or more down to
    // the deepest level of this one.
    int levelCount() const { return std::max(kDefaultLevelCount, maxLevel); }
    QStringList levelNames() const { return config.levelNames(config.classifierTable, levelCount()); }
    static constexpr int kDefaultLevelCount = 6;
    bool catalogueAvailable = false;
    // The catalogue in use: the server's when one is set, else the file's.
    const CatalogueStore &catalogue() const
    {
        if (catalogueServer)
            return *catalogueServer;
        return m_fileCatalogue;
    }
    bool catalogueOpen() const
    {
        return catalogueAvailable && (catalogueServer ? catalogueServer->isOpen() : catalogueDb.isOpen());
    }
    // Option flags
    bool namesQuickMode = true;
    bool undoEnabled = true;
    bool reportAllCodes = false;

    // The panel refreshes run after a command has changed the list; a statement they cannot run is logged
    // and leaves the panel as it is, and never undoes the command.
    void listReplaced() { refreshPanels(hooks.listReplaced); }
    void currentMoved() { refreshPanels(hooks.currentMoved); }
    void saveUndoPoint()
    {
        if (hooks.saveUndoPoint)
            hooks.saveUndoPoint();
    }
    void saveUndo()
    {
        if (hooks.saveUndo)
            hooks.saveUndo();
    }

    // Shows the rows of the two code sets, marking those of `selected`: the one way a command changes the
    // list by its sets (WorkingList's rule). Both empty show the top level. When the database refuses,
    // says so and rolls back to the last snapshot; returns false then.
    [[nodiscard]] bool rebuildWorkingList(const CodeSet &selected, const CodeSet &unselected);
    // The same, keeping the rows the list holds and reading only the codes it does not: for the
    // combinations with another list, whose results are mostly rows already shown.
    [[nodiscard]] bool rebuildKeepingHeldRows(const CodeSet &selected, const CodeSet &unselected);
    // The same from the rows a combination picked (WorkingList::applyPick), reading only the codes it adds.
    enum class PickShown { Shown, Refused, NotOfTheseRows };
    [[nodiscard]] PickShown rebuildFromPick(const RowPick &pick);
    void refreshPanels(const std::function<void()> &refresh);
    // Keeps the working list for the next run: the work-state file and Exit.db, which are read as a pair.
    // Fails with what could not be written and what became of the pair saved before.
    [[nodiscard]] Status saveWorkState();
    // Shows the list of the work-state file and Exit.db as the last run left it; a damaged or unpaired
    // file is told to the user. False when no list was shown and the caller shows the top level.
    [[nodiscard]] bool restoreWorkState();
    // Keeps the working list of the current classifier for when the user comes back to it from another
    // one: its rows and both code sets in one file of the work folder. Fails with the reason.
    [[nodiscard]] Status saveClassifierList();
    // Shows the list kept for the current classifier; false when it has none. Throws DatabaseError when
    // its file is damaged.
    [[nodiscard]] bool restoreClassifierList();
    // Replaces the list's rows after a refused statement: the error box with `message`, then the rollback.
    void refuse(const QString &message);

    // A long command on a large list keeps the window painting: its heavy part runs on a worker thread
    // while the event loop turns, and its result is applied here in one step. Meanwhile every command
    // that changes the list asks listCommandRefused() first and does nothing, so none runs on a list
    // that is about to change.
    bool longCommandRunning() const { return m_longCommands > 0; }
    // True, with a beep, while a long command runs.
    [[nodiscard]] bool listCommandRefused();
    // Runs `work` on a worker thread while the event loop turns, the list held as a long command, and
    // rethrows what `work` threw. `work` must not touch the window, the connections of this thread or
    // anything of the list it does not only read. `tick` runs here now and then meanwhile (progress).
    // Work on fewer than backgroundRows `rows` runs here at once, as a plain call.
    void inBackground(qsizetype rows, const std::function<void()> &work,
                      const std::function<void()> &tick = {});
    // The same with a read-only connection of the worker's own to the classifier (the workspace's own
    // for work run here).
    void readInBackground(qsizetype rows, const std::function<void(const Classifier &)> &work,
                          const std::function<void()> &tick = {});
    // A step on fewer rows takes a few milliseconds: not worth a thread, nor the event loop turning in
    // the middle of a command. Tests set 0 to see every step on the worker.
    qsizetype backgroundRows = 20000;
    // Reads the list's two sets on a worker when they are not read yet, so that a command that starts by
    // taking them does not hold the window on a large list.
    void readListSets();
    // The undo copies of the sets (WorkingList::captureCodeSets), the sets read as above.
    void captureCodeSets()
    {
        readListSets();
        list.captureCodeSets();
    }
    // Tests hold the worker here, before its work, to act while a long command runs.
    std::function<void()> backgroundHold;

    // Holds the list as a long command for its lifetime.
    class LongCommand
    {
    public:
        [[nodiscard]] explicit LongCommand(Workspace &ws) : m_ws(ws) { ++m_ws.m_longCommands; }
        ~LongCommand();
        LongCommand(const LongCommand &) = delete;
        LongCommand &operator=(const LongCommand &) = delete;

    private:
        Workspace &m_ws;
    };

private:
    // The rows of codes the list does not hold, read while the window goes on painting.
    RowSet readMissingRows(const CodeSet &missing);

    int m_longCommands = 0;
    Catalogue m_fileCatalogue{catalogueDb};
};

} // namespace vorn
