#include "app/codegrid.h"
#include "app/mainwindow.h"
#include "app/subsystems.h"
#include "worklist/marking.h"
#include "worklist/undojournal.h"

#include <QAction>
#include <QActionGroup>

namespace vorn {

void installWorklistCommands(TVornForm &form)
{
    Workspace &ws = form.workspace();
    auto *journal = new UndoJournal(ws, &form);
    journal->setObjectName(QStringLiteral("UndoJournal"));
    journal->install();
    auto *marking = new Marking(ws, form.rangeAnchor, &form);
    marking->setObjectName(QStringLiteral("Marking"));

    // The undo command: the journal says when it is available; parts that switch the item themselves
    // (keeping it off across a capture) are followed back.
    const MainActions &a = form.actions();
    QAction *undo = a.MUndo;
    undo->setEnabled(journal->isAvailable());
    QObject::connect(journal, &UndoJournal::availableChanged, undo, &QAction::setEnabled);
    QObject::connect(undo, &QAction::changed, journal, [journal, undo]() {
        // A group that switches its items off for a while (the report view) leaves the snapshot as it is.
        if (const QActionGroup *group = undo->actionGroup(); group && !group->isEnabled())
            return;
        journal->setAvailable(undo->isEnabled());
    });
    QObject::connect(undo, &QAction::triggered, journal, [journal, &ws]() {
        if (!ws.listCommandRefused())
            journal->rollback();
    });
    QObject::connect(journal, &UndoJournal::rolledBack, &form, [&form]() { form.grid()->setFocus(); });

    // Every command here changes the list: none runs while a long one does.
    const auto guarded = [&ws](std::function<void()> command) {
        return [&ws, command = std::move(command)]() {
            if (!ws.listCommandRefused())
                command();
        };
    };
    const auto wire = [&form, &guarded](QAction *item, std::function<void()> command) {
        QObject::connect(item, &QAction::triggered, &form, guarded(std::move(command)));
        item->setEnabled(true);
    };
    // Del as a shortcut reaches the item wherever the focus is in the window; it deletes only from the grid.
    wire(a.MDel, [&form, marking]() {
        if (form.focusWidget() == form.grid())
            marking->deleteCurrentCode();
    });
    wire(a.MSDel, [marking]() { marking->deleteMarkedCodes(); });
    wire(a.MUDel, [marking]() { marking->deleteUnmarkedCodes(); });
    wire(a.MASel, [marking]() { marking->markAll(); });
    wire(a.MNSel, [marking]() { marking->unmarkAll(); });
    wire(a.MISel, [marking]() { marking->invertMarks(); });

    GridCommands &grid = form.gridCommands();
    grid.toggleMarkAdvance = guarded([marking]() { marking->toggleMark(true); });
    grid.toggleMark = guarded([marking]() { marking->toggleMark(false); });
    grid.toggleMarkRange = guarded([marking]() { marking->toggleMarkRange(); });
    grid.invertMarks = guarded([marking]() { marking->invertMarks(); });
    grid.markAll = guarded([marking]() { marking->markAll(); });
    grid.unmarkAll = guarded([marking]() { marking->unmarkAll(); });
}

} // namespace vorn
