#pragma once

#include "bench.h"
#include "rawsqlite.h"
#include "silentinteraction.h"
#include "worklist/undojournal.h"
#include "workspace/workspace.h"

#include <QDir>

#include <memory>

namespace vorn::bench {

// A workspace on the large generated classifier as the main window holds it, without the window, with a
// raw connection to the same file beside it. With `undo` the undo journal is installed and writes its
// snapshots into a work folder of the benchmark.
struct BenchWorkspace
{
    SilentInteraction ui;
    SettingsStore store{QString(), QString()};
    Workspace ws{ui, store, QString()};
    std::unique_ptr<UndoJournal> journal;
    RawSqlite raw;

    // On the large generated classifier, or on the one in `file`.
    explicit BenchWorkspace(bool undo, const QString &file = data().classifierFile) : raw(file)
    {
        const QString work = data().folder + QStringLiteral("/work/");
        QDir().mkpath(work);
        ws.config.upgradeFolder = work;
        ws.config.classifierTable = data().table;
        ws.classifierDb.open(file, Database::Mode::ReadOnly);
        ws.classifier = std::make_unique<Classifier>(ws.classifierDb, data().table);
        ws.maxLevel = ws.classifier->readMaxLevel();
        ws.undoEnabled = undo;
        if (undo) {
            journal = std::make_unique<UndoJournal>(ws);
            journal->install();
        }
    }
};

inline CodeSet setOf(const QStringList &codes)
{
    CodeSet set;
    for (const QString &c : codes)
        set.append(c);
    return set;
}

inline QString sqlTable()
{
    return Database::quoteIdentifier(data().table);
}

// The statement that rebuilds a working list from its code sets, bound to the codes as one JSON array.
inline QString rowsOfCodesSql()
{
    return QStringLiteral("SELECT * FROM ") + sqlTable() +
           QStringLiteral(" WHERE\n K_O_D IN (SELECT value FROM json_each(?))\n ORDER BY K_O_D");
}

// The first `n` codes of the classifier in code order.
inline QStringList firstCodes(int n)
{
    return data().allCodes.mid(0, n);
}

} // namespace vorn::bench
