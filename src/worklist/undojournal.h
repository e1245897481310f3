#pragma once

#include "data/rowset.h"
#include "worklist/codeset.h"

#include <QObject>

#include <memory>

namespace vorn {

class Workspace;

// The one-level undo journal of the working list. A snapshot writes the codes shown and their marks to the
// undo file (the marks with the snapshot, not from the list's undo copies, which a command that changes
// nothing takes again); the rollback reads those codes' rows from the classifier in the file's order (and
// deletes the file), or, without a usable file, rebuilds the list from the copies of the code sets. Whether
// the undo command is available follows the undo option, the snapshots, the captures of the code sets and the
// rollback.
class UndoJournal : public QObject
{
    Q_OBJECT
public:
    explicit UndoJournal(Workspace &ws, QObject *parent = nullptr);

    // Sets the workspace's snapshot and rollback hooks to this journal.
    void install();

    // Writes the snapshot whatever the undo option says. When the file cannot be written the command goes
    // on without it: the rollback is unavailable until the next snapshot, and the user is told what could
    // not be written, once until a snapshot is written again or the failure changes.
    void saveUndo();
    // The snapshot of level changes, taken only with the undo option on.
    void saveUndoPoint();
    // Puts back the list of the last snapshot. `afterRefusal`: run by a command whose statement the
    // database refused, after that command has said so.
    void rollback(bool afterRefusal = false);
    // Forgets the snapshot (another classifier's list); the rollback is unavailable until the next one.
    void forget();

    bool isAvailable() const { return m_available; }
    void setAvailable(bool available);

signals:
    void availableChanged(bool available);
    // After every rollback: the grid takes the focus.
    void rolledBack();

private:
    bool snapshotOfShownRows() const;

    Workspace &m_ws;
    bool m_available = false;
    bool m_rollingBack = false;
    // The undo file was written by this journal since its last rollback; a file left by an earlier run
    // does not describe this run's list.
    bool m_haveSnapshot = false;
    // The last snapshot could not be written: a capture of the sets does not offer the rollback then.
    bool m_snapshotFailed = false;
    // The failure the user was last told of, so that every command does not tell it again.
    QString m_toldFailure;
    // The rows the last snapshot was taken of, to tell whether the file describes the list shown.
    std::weak_ptr<const RowData> m_snapshotRows;
};

} // namespace vorn
