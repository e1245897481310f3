#include "app/codegrid.h"
#include "app/mainwindow.h"
#include "app/subsystems.h"
#include "worklist/marking.h"
#include "worklist/undojournal.h"

#include <QAction>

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
    QAction *undo = form.action(QStringLiteral("MUndo"));
    undo->setEnabled(journal->isAvailable());
    QObject::connect(journal, &UndoJournal::availableChanged, undo, &QAction::setEnabled);
    QObject::connect(undo, &QAction::changed, journal,
                     [journal, undo]() { journal->setAvailable(undo->isEnabled()); });
    QObject::connect(undo, &QAction::triggered, journal, [journal]() { journal->rollback(); });
    QObject::connect(journal, &UndoJournal::rolledBack, &form, [&form]() { form.grid()->setFocus(); });

    const auto wire = [&form](const char *name, std::function<void()> command) {
        QAction *a = form.action(QString::fromLatin1(name));
        QObject::connect(a, &QAction::triggered, &form, std::move(command));
        a->setEnabled(true);
    };
    // Del as a shortcut reaches the item wherever the focus is in the window; it deletes only from the grid.
    wire("MDel", [&form, marking]() {
        if (form.focusWidget() == form.grid())
            marking->deleteCurrentCode();
    });
    wire("MSDel", [marking]() { marking->deleteMarkedCodes(); });
    wire("MUDel", [marking]() { marking->deleteUnmarkedCodes(); });
    wire("MASel", [marking]() { marking->markAll(); });
    wire("MNSel", [marking]() { marking->unmarkAll(); });
    wire("MISel", [marking]() { marking->invertMarks(); });

    form.registerCommand(QStringLiteral("ToggleMarkAdvance"), [marking]() { marking->toggleMark(true); });
    form.registerCommand(QStringLiteral("ToggleMark"), [marking]() { marking->toggleMark(false); });
    form.registerCommand(QStringLiteral("ToggleMarkRange"), [marking]() { marking->toggleMarkRange(); });
    form.registerCommand(QStringLiteral("InvertMarks"), [marking]() { marking->invertMarks(); });
    form.registerCommand(QStringLiteral("MarkAll"), [marking]() { marking->markAll(); });
    form.registerCommand(QStringLiteral("UnmarkAll"), [marking]() { marking->unmarkAll(); });
}

} // namespace vorn
