#include "worklist/undojournal.h"

#include "browse/classifier.h"
#include "data/errorlog.h"
#include "workspace/workspace.h"

#include <QFile>
#include <QScopedValueRollback>

#include <algorithm>

namespace vorn {

namespace {
const QString kRollingBack = QStringLiteral("Откат списка. Ждите...");
const QString kSavingList = QStringLiteral("Сохранение списка. Ждите...");
const QString kListTooLarge = QStringLiteral("Операции с таким большим списком невозможны...");
} // namespace

UndoJournal::UndoJournal(Workspace &ws, QObject *parent) : QObject(parent), m_ws(ws)
{
    connect(&m_ws.list, &WorkingList::codeSetsCaptured, this,
            [this]() { setAvailable(m_ws.undoEnabled && !m_snapshotFailed); });
}

void UndoJournal::install()
{
    m_ws.hooks.saveUndo = [this]() { return saveUndo(); };
    m_ws.hooks.saveUndoPoint = [this]() { return saveUndoPoint(); };
    m_ws.hooks.rollback = [this]() { rollback(true); };
    m_ws.hooks.dropUndo = [this]() { forget(); };
}

void UndoJournal::forget()
{
    QFile::remove(m_ws.config.undoFile());
    m_snapshotRows.reset();
    m_haveSnapshot = false;
    // The copies of the sets would rebuild the other classifier's codes.
    m_ws.list.undoSelectedCodes = CodeSet();
    m_ws.list.undoUnselectedCodes = CodeSet();
    setAvailable(false);
}

void UndoJournal::setAvailable(bool available)
{
    if (m_available == available)
        return;
    m_available = available;
    emit availableChanged(available);
}

void UndoJournal::saveUndo()
{
    const QString path = m_ws.config.undoFile();
    BusyScope busy(m_ws.feedback, kSavingList);
    try {
        // Made and written by the worker from the rows and marks: the list does not change meanwhile.
        const std::shared_ptr<const RowData> rows = m_ws.list.rows().data();
        const std::vector<char> marks = m_ws.list.marks();
        // The list's sets, when not read yet, are read in the same pass: each code's memory is visited
        // once for both.
        const bool readSets = !m_ws.list.codeSetsRead();
        std::vector<QString> markedCodes, unmarkedCodes;
        std::vector<quint32> markedHashes, unmarkedHashes;
        bool inCodeOrder = true;
        m_ws.inBackground(qsizetype(marks.size()), [&]() {
            if (!rows) {
                UndoSnapshot().save(path);
                return;
            }
            const std::vector<QVector<QVariant>> &all = rows->rows;
            const bool hashed = rows->codeHashes.size() == all.size(); // worked out when the rows were read
            QString converted;    // a code that is not a text in the rows
            QStringView previous; // the code before, to see whether the rows are in code order
            UndoSnapshot::write(
                path, all.size(),
                [&](size_t r) -> QStringView {
                    // The rows and their codes lie all over memory: those further on are fetched meanwhile.
                    if (r + 16 < all.size())
                        __builtin_prefetch(all[r + 16].constData() + Classifier::kCodeColumn);
                    if (r + 8 < all.size())
                        if (const QString *ahead = Classifier::codeTextOf(all[r + 8]))
                            __builtin_prefetch(ahead->constData());
                    const QString *text = Classifier::codeTextOf(all[r]);
                    if (!text) {
                        converted = all[r].at(Classifier::kCodeColumn).toString();
                        text = &converted;
                        inCodeOrder = false; // its text is not kept to compare with the next
                    }
                    if (r > 0 && inCodeOrder && codeOrderLess(*text, previous))
                        inCodeOrder = false;
                    previous = *text;
                    if (readSets) {
                        const bool marked = r < marks.size() && marks[r];
                        (marked ? markedCodes : unmarkedCodes).push_back(*text);
                        (marked ? markedHashes : unmarkedHashes)
                            .push_back(hashed ? rows->codeHashes[r] : CodeSet::hashOf(*text));
                    }
                    return *text;
                },
                marks);
        });
        if (rows)
            m_ws.list.noteCodeOrder(rows, inCodeOrder);
        if (readSets && rows)
            m_ws.list.takeCodeSets(rows, marks, CodeSet::fromCodes(std::move(markedCodes), markedHashes),
                                   CodeSet::fromCodes(std::move(unmarkedCodes), unmarkedHashes));
        m_ws.readListSets();
    } catch (const DatabaseError &e) {
        // An older snapshot left in place would not match the copies the command has just taken.
        QFile::remove(path);
        m_snapshotRows.reset();
        m_haveSnapshot = false;
        m_snapshotFailed = true;
        setAvailable(false);
        if (e.message() != m_toldFailure) {
            m_toldFailure = e.message();
            m_ws.ui.error(e.message());
        }
        return;
    }
    m_snapshotFailed = false;
    m_toldFailure.clear();
    m_haveSnapshot = true;
    m_snapshotRows = m_ws.list.rows().data();
    // Both copies describe the snapshot, so a rollback without its file rebuilds the same list.
    m_ws.list.undoSelectedCodes = m_ws.list.selectedCodes();
    m_ws.list.undoUnselectedCodes = m_ws.list.unselectedCodes();
    if (m_ws.undoEnabled)
        setAvailable(true);
}

void UndoJournal::saveUndoPoint()
{
    if (m_ws.undoEnabled)
        saveUndo();
}

bool UndoJournal::snapshotOfShownRows() const
{
    const auto shown = m_ws.list.rows().data();
    return shown && m_snapshotRows.lock() == shown;
}

void UndoJournal::rollback(bool afterRefusal)
{
    // A rebuild refused inside the rollback must not start the rollback again.
    if (m_rollingBack)
        return;
    QScopedValueRollback guard(m_rollingBack, true);
    const Workspace::LongCommand held(m_ws);
    WorkingList &list = m_ws.list;
    BusyScope busy(m_ws.feedback, kRollingBack);
    const QString path = m_ws.config.undoFile();
    if (afterRefusal && !snapshotOfShownRows()) {
        // The refused command took no snapshot of the list shown (level changes with the undo option
        // off), and its statement failed before the rows changed: an older file would bring back a list
        // older than the one shown. The list stays as it is.
    } else {
        bool restored = false;
        // The rows are read by a worker while the window goes on painting, and shown in one step.
        if (m_haveSnapshot && QFile::exists(path)) {
            try {
                RowSet rows;
                std::vector<char> marks;
                // The copies of the sets describe the snapshot's list.
                const qsizetype size = list.undoSelectedCodes.size() + list.undoUnselectedCodes.size();
                m_ws.readInBackground(std::max<qsizetype>(size, list.count()),
                                      [&path, &rows, &marks](const Classifier &classifier) {
                                          UndoSnapshot snapshot = UndoSnapshot::load(path);
                                          rows = classifier.rowsInOrder(snapshot.codes);
                                          marks = std::move(snapshot.marks);
                                      });
                list.replaceRows(rows, std::move(marks));
                restored = true;
            } catch (const DatabaseError &e) {
                ErrorLog::append(e.message());
            }
        }
        if (!restored) {
            try {
                const CodeSet selected = list.undoSelectedCodes;
                const CodeSet unselected = list.undoUnselectedCodes;
                RowSet rows;
                m_ws.readInBackground(selected.size() + unselected.size(), [&](const Classifier &classifier) {
                    rows = classifier.rowsOf(selected, unselected);
                });
                list.replaceRows(rows, selected);
            } catch (const DatabaseError &e) {
                // The rows shown stay; a refused command has said so already.
                ErrorLog::append(e.message());
                if (!afterRefusal)
                    m_ws.ui.error(kListTooLarge);
            }
        }
    }
    QFile::remove(path);
    m_snapshotRows.reset();
    m_haveSnapshot = false;
    m_ws.listReplaced();
    setAvailable(false);
    emit rolledBack();
}

} // namespace vorn
