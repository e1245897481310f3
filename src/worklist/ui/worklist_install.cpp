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
    QObject::connect(undo, &QAction::triggered, journal, [journal]() { journal->rollback(); });
    QObject::connect(journal, &UndoJournal::rolledBack, &form, [&form]() { form.grid()->setFocus(); });

    const auto wire = [&form](QAction *item, std::function<void()> command) {
        QObject::connect(item, &QAction::triggered, &form, std::move(command));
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
    grid.toggleMarkAdvance = [marking]() { marking->toggleMark(true); };
    grid.toggleMark = [marking]() { marking->toggleMark(false); };
    grid.toggleMarkRange = [marking]() { marking->toggleMarkRange(); };
    grid.invertMarks = [marking]() { marking->invertMarks(); };
    grid.markAll = [marking]() { marking->markAll(); };
    grid.unmarkAll = [marking]() { marking->unmarkAll(); };
}

} // namespace vorn
