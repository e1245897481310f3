#include "workspace/workspace.h"

#include "data/errorlog.h"
#include "platform/atomicfile.h"

#include <QDataStream>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QThread>
#include <QTimer>

#include <exception>
#include <memory>
#include <optional>

namespace vorn {

namespace {
const QString kListTooLarge = QStringLiteral("Операции с таким большим списком невозможны...");
} // namespace

bool Workspace::rebuildWorkingList(const CodeSet &selected, const CodeSet &unselected)
{
    try {
        // Read while the window goes on painting; shown in one step.
        RowSet rows;
        readInBackground(selected.size() + unselected.size(),
                         [&selected, &unselected, &rows](const Classifier &reader) {
                             rows = reader.rowsOf(selected, unselected);
                         });
        list.replaceRows(rows, selected);
        return true;
    } catch (const DatabaseError &e) {
        ErrorLog::append(e.message());
        refuse(kListTooLarge);
        return false;
    }
}

RowSet Workspace::readMissingRows(const CodeSet &missing)
{
    RowSet rows;
    if (!missing.isEmpty())
        readInBackground(missing.size(), [&missing, &rows](const Classifier &reader) {
            rows = reader.rowsOf(CodeSet(), missing);
        });
    return rows;
}

Workspace::PickShown Workspace::rebuildFromPick(const RowPick &pick)
{
    try {
        return list.applyPick(pick, [this](const CodeSet &missing) { return readMissingRows(missing); })
                   ? PickShown::Shown
                   : PickShown::NotOfTheseRows;
    } catch (const DatabaseError &e) {
        ErrorLog::append(e.message());
        refuse(kListTooLarge);
        return PickShown::Refused;
    }
}

bool Workspace::rebuildKeepingHeldRows(const CodeSet &selected, const CodeSet &unselected)
{
    if (selected.isEmpty() && unselected.isEmpty())
        return rebuildWorkingList(selected, unselected);
    try {
        if (list.rebuildFromHeldRows(selected, unselected,
                                     [this](const CodeSet &missing) { return readMissingRows(missing); }))
            return true;
    } catch (const DatabaseError &e) {
        ErrorLog::append(e.message());
        refuse(kListTooLarge);
        return false;
    }
    return rebuildWorkingList(selected, unselected);
}

void Workspace::refreshPanels(const std::function<void()> &refresh)
{
    if (!refresh)
        return;
    try {
        refresh();
    } catch (const DatabaseError &e) {
        ErrorLog::append(e.message());
    }
}

Status Workspace::saveWorkState()
{
    const QString kept = QStringLiteral("Список, сохраненный ранее, не изменен.");
    // Exit.db goes first and carries the digest of the work-state text written after it. A crash between
    // the two leaves a digest that does not match, and the next start keeps to the earlier work state
    // rather than show the new rows with the old marks. A refused work-state write puts Exit.db back.
    const QString stateFile = config.workStateFile;
    const QString exitFile = config.exitFile();
    const QByteArray state =
        config.workStateText(list.unselectedCodes().toText(), list.selectedCodes().toText());
    std::optional<QByteArray> previous;
    if (QFileInfo(exitFile).isFile()) {
        QFile file(exitFile);
        if (!file.open(QIODevice::ReadOnly))
            return Status::failure(QStringLiteral("Не удалось прочитать файл %1: %2\n%3")
                                       .arg(exitFile, file.errorString(), kept));
        previous = file.readAll();
    }
    try {
        BusyScope busy(feedback);
        list.rows().saveToFile(exitFile, Configuration::workStateLink(state), &list.marks());
    } catch (const DatabaseError &e) {
        return Status::failure(e.message() + QLatin1Char('\n') + kept);
    }
    if (const Status written = writeFileAtomically(stateFile, state); !written.ok()) {
        const QString failed =
            QStringLiteral("Не удалось записать файл %1: %2").arg(stateFile, written.error());
        Status restored = Status::success();
        if (previous)
            restored = writeFileAtomically(exitFile, *previous);
        else if (!QFile::remove(exitFile))
            restored = Status::failure(QStringLiteral("файл не удаляется"));
        if (!restored.ok())
            return Status::failure(
                QStringLiteral("%1\nНе удалось восстановить файл %2: %3\n"
                               "При следующем запуске список будет восстановлен по файлу %4.")
                    .arg(failed, exitFile, restored.error(), stateFile));
        return Status::failure(failed + QLatin1Char('\n') + kept);
    }
    return Status::success();
}

bool Workspace::restoreWorkState()
{
    const bool bothFiles = QFileInfo::exists(config.workStateFile) && QFileInfo::exists(config.exitFile());
    SavedRowSet saved;
    std::optional<QString> unreadable;
    if (bothFiles) {
        try {
            saved = RowSet::loadSaved(config.exitFile(), &Classifier::hashOrderedCodes);
        } catch (const DatabaseError &e) {
            unreadable = e.message();
        }
    }
    // Exit.db carries the digest of the work-state text saved with it: when the text on disk is that
    // one, its two sets are the rows and marks of Exit.db, which are shown without reading the sets.
    const bool paired = bothFiles && !unreadable && saved.link && saved.link == config.workStateLinkOnDisk();
    if (paired && saved.marks) {
        list.replaceRows(saved.rows, std::move(*saved.marks));
        return true;
    }

    const auto readCodes = [&](const QString &text, const QString &key) {
        std::optional<CodeSet> codes = CodeSet::fromText(text);
        if (!codes)
            ui.error(QStringLiteral("В файле %1 поврежден список кодов (%2)\nКоды из него не восстановлены.")
                         .arg(config.workStateFile, key));
        return codes;
    };
    const std::optional<CodeSet> marked = readCodes(config.selectedCodes, QStringLiteral("Select"));
    // The unmarked codes are the rows of Exit.db; their text is read for the case the two files were not
    // saved together, and to tell the user it is damaged.
    const std::optional<CodeSet> unmarked = readCodes(config.unselectedCodes, QStringLiteral("List"));
    // The rows come from Exit.db; without them the top level is shown and the sets describe it.
    if (!bothFiles)
        return false;
    if (unreadable) {
        ErrorLog::append(*unreadable);
        ui.error(*unreadable +
                 QStringLiteral("\nСписок не восстановлен, показан верхний уровень классификатора."));
        return false;
    }
    // A file of an earlier version carries no link and is taken as the pair it always was.
    if (!saved.link || paired) {
        list.replaceRows(saved.rows, marked.value_or(CodeSet()));
        return true;
    }
    // Not one save (a crash between the two files, or a work-state file edited since): the work-state
    // file alone is whole, as its two sets are the rows and the marks.
    QString message = QStringLiteral("Файлы %1 и %2 сохранены не вместе: сохранение списка было прервано "
                                     "или файл %2 изменен.")
                          .arg(config.exitFile(), config.workStateFile);
    bool restored = false;
    if (marked || unmarked) {
        try {
            list.replaceRows(classifier->rowsOf(marked.value_or(CodeSet()), unmarked.value_or(CodeSet())),
                             marked.value_or(CodeSet()));
            restored = true;
        } catch (const DatabaseError &e) {
            ErrorLog::append(e.message());
        }
    }
    message += restored ? QStringLiteral("\nСписок восстановлен по файлу %1.").arg(config.workStateFile)
                        : QStringLiteral("\nПоказан верхний уровень классификатора.");
    ErrorLog::append(message);
    ui.error(message);
    return restored;
}

namespace {
// The code sets ride in the row-set file's link field, so that the rows and their sets are one file
// written at once.
const QString kClassifierListFormat = QStringLiteral("vorn-classifier-list-1");
} // namespace

Status Workspace::saveClassifierList()
{
    QByteArray sets;
    {
        QDataStream out(&sets, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_6_4);
        out << kClassifierListFormat << list.unselectedCodes().toText() << list.selectedCodes().toText();
    }
    try {
        BusyScope busy(feedback);
        list.rows().saveToFile(config.classifierSaveFile(config.classifierTable), sets);
    } catch (const DatabaseError &e) {
        return Status::failure(e.message());
    }
    return Status::success();
}

bool Workspace::restoreClassifierList()
{
    const QString file = config.classifierSaveFile(config.classifierTable);
    if (!QFileInfo::exists(file))
        return false;
    SavedRowSet saved = RowSet::loadSaved(file, &Classifier::hashOrderedCodes);
    QString format, unselected, selected;
    if (saved.link) {
        QDataStream in(*saved.link);
        in.setVersion(QDataStream::Qt_6_4);
        in >> format >> unselected >> selected;
        if (in.status() != QDataStream::Ok)
            format.clear();
    }
    const std::optional<CodeSet> marked = CodeSet::fromText(selected);
    const std::optional<CodeSet> unmarked = CodeSet::fromText(unselected);
    if (format != kClassifierListFormat || !marked || !unmarked ||
        marked->size() + unmarked->size() != saved.rows.recordCount())
        throw DatabaseError(QStringLiteral("Файл %1 поврежден: коды не сходятся со списком").arg(file));
    list.replaceRows(saved.rows, *marked);
    return true;
}

bool Workspace::listCommandRefused()
{
    if (m_longCommands == 0)
        return false;
    ui.beep();
    return true;
}

Workspace::LongCommand::~LongCommand()
{
    if (--m_ws.m_longCommands == 0 && m_ws.hooks.longCommandEnded)
        m_ws.hooks.longCommandEnded();
}

void Workspace::inBackground(qsizetype rows, const std::function<void()> &work,
                             const std::function<void()> &tick)
{
    const LongCommand command(*this);
    if (rows < backgroundRows) {
        work();
        return;
    }
    std::exception_ptr failure;
    const std::function<void()> hold = backgroundHold;
    std::unique_ptr<QThread> worker(QThread::create([&work, &failure, &hold]() {
        try {
            if (hold)
                hold();
            work();
        } catch (...) {
            failure = std::current_exception();
        }
    }));
    QEventLoop loop;
    // Queued: the loop is left by its own turn, even when the worker ends before it starts.
    QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    QTimer ticks;
    if (tick) {
        QObject::connect(&ticks, &QTimer::timeout, &loop, tick);
        ticks.start(50);
    }
    worker->start();
    loop.exec();
    ticks.stop();
    if (tick)
        tick();
    worker->wait();
    if (failure)
        std::rethrow_exception(failure);
}

void Workspace::readInBackground(qsizetype rows, const std::function<void(const Classifier &)> &work,
                                 const std::function<void()> &tick)
{
    if (rows < backgroundRows) {
        const LongCommand command(*this);
        work(*classifier);
        return;
    }
    const QString path = classifierDb.path();
    const QString table = classifier->table();
    // Tests inject failures into the classifier's connection and count its statements: the worker's
    // connection carries both on.
    int failAfter = classifierDb.failureInjection();
    int statements = 0;
    const auto read = [&]() {
        Database db;
        db.open(path, Database::Mode::ReadOnly);
        db.setFailureInjection(failAfter);
        // Those of the opening are not the work's.
        const int opening = db.statementCount();
        const auto handBack = qScopeGuard([&]() {
            failAfter = db.failureInjection();
            statements = db.statementCount() - opening;
        });
        work(Classifier(db, table));
    };
    const auto takeBack = qScopeGuard([&]() {
        classifierDb.setFailureInjection(failAfter);
        classifierDb.countStatements(statements);
    });
    inBackground(rows, read, tick);
}

void Workspace::readListSets()
{
    const std::shared_ptr<const RowData> rows = list.rows().data();
    if (list.codeSetsRead() || !rows)
        return;
    const std::vector<char> marks = list.marks();
    CodeSet selected;
    CodeSet unselected;
    inBackground(qsizetype(marks.size()),
                 [&]() { WorkingList::readCodeSets(*rows, marks, selected, unselected); });
    list.takeCodeSets(rows, marks, std::move(selected), std::move(unselected));
}

void Workspace::refuse(const QString &message)
{
    ui.error(message);
    if (hooks.rollback)
        hooks.rollback();
}

} // namespace vorn
