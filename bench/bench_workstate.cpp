/*
 * Times saving and restoring the work state of a 200,000-code working list against plain SQLite
 * doing comparable work. WorkStateBench is built once, on first use, and torn down at exit. It
 * holds the list's codes split into marked and unmarked halves, the column names of the classifier
 * rows, and the file paths both sides write. The restore comparison needs the files a save leaves,
 * so its setup saves first. The save comparison removes those files first, so each run writes
 * fresh ones, and its raw side copies the rows and both code sets into a new database.
 */
#include "bench.h"
#include "platform/inidocument.h"
#include "session.h"

#include <QFile>

#include <sqlite3.h>

#include <memory>
#include <stdexcept>

namespace vorn::bench {

namespace {
// Both comparisons use this size: checkList compares the restored row count to it, and the raw
// reads are checked against it.
constexpr int kListCodes = 200000;

// A working list of 200,000 codes with every second one marked, and the work-state files its exit
// writes, in the benchmark's work folder.
struct WorkStateBench
{
    BenchWorkspace session{false};
    // Declared before codesJson so that it is initialized first, since codesJson is built from it.
    QStringList codes = firstCodes(kListCodes);
    CodeSet marked;
    CodeSet unmarked;
    QString codesJson = Database::jsonArray(codes);
    QString rawFile = data().folder + QStringLiteral("/work/raw-exit.sqlite");
    // Names of the columns of rowsOfCodesSql's result, in order; rawSave creates its rows table
    // with exactly these columns.
    QStringList columns;

    WorkStateBench()
    {
        // Even positions go to marked and odd ones to unmarked, so 200,000 codes give 100,000 of
        // each.
        for (int i = 0; i < codes.size(); ++i)
            (i % 2 ? unmarked : marked).append(codes.at(i));
        session.ws.config.workStateFile = data().folder + QStringLiteral("/work/bench-state.ini");
        session.ws.config.classifierTable = data().table;
        showList();
        // Leaves the rows in session.raw.rows, so rawSave has them even when no other raw read has
        // run before it.
        session.raw.readAll(rowsOfCodesSql(), {codesJson});
        // The statement is only prepared, never stepped: preparing is enough to learn the names of
        // the result's columns.
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v2(session.raw.handle(), rowsOfCodesSql().toUtf8().constData(), -1, &stmt,
                               nullptr) != SQLITE_OK)
            throw std::runtime_error("cannot read the columns");
        for (int c = 0; c < sqlite3_column_count(stmt); ++c)
            columns << QString::fromUtf8(sqlite3_column_name(stmt, c));
        sqlite3_finalize(stmt);
    }
    void showList()
    {
        // The list is rebuilt from the two sets with the marked ones selected, so both comparisons
        // start from the same list.
        if (!session.ws.rebuildWorkingList(marked, unmarked))
            throw std::runtime_error("the benchmark list was not built");
    }
    void checkList() const
    {
        const WorkingList &list = session.ws.list;
        // Only sizes are compared: the row count and both code sets must match what showList put
        // in.
        if (list.rows().recordCount() != kListCodes || list.selectedCodes().size() != marked.size() ||
            list.unselectedCodes().size() != unmarked.size())
            throw std::runtime_error("the benchmark list came back wrong");
    }
    void save()
    {
        if (!session.ws.saveWorkState().ok())
            throw std::runtime_error("the work state was not saved");
    }
    void removeFiles() const
    {
        QFile::remove(session.ws.config.workStateFile);
        QFile::remove(session.ws.config.exitFile());
        QFile::remove(rawFile);
    }
};

std::unique_ptr<WorkStateBench> g_state;

WorkStateBench &stateBench()
{
    if (!g_state) {
        g_state = std::make_unique<WorkStateBench>();
        // The files are removed first, while the object still holds their paths.
        atExit([]() {
            g_state->removeFiles();
            g_state.reset();
        });
    }
    return *g_state;
}

void exec(sqlite3 *db, const char *sql)
{
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(db));
}

// The raw save: a fresh database, the rows of the list and its two code sets inserted in one transaction.
void rawSave(const WorkStateBench &b)
{
    // Removing the old file makes sqlite3_open create an empty database, so CREATE TABLE does not
    // meet the tables of an earlier run.
    QFile::remove(b.rawFile);
    sqlite3 *db = nullptr;
    if (sqlite3_open(b.rawFile.toUtf8().constData(), &db) != SQLITE_OK)
        throw std::runtime_error("cannot create the raw file");
    try {
        QStringList quoted, marks;
        for (const QString &c : b.columns) {
            quoted << Database::quoteIdentifier(c);
            marks << QStringLiteral("?");
        }
        // All inserts sit in one transaction; without it, each INSERT would commit on its own.
        exec(db, "BEGIN");
        exec(db,
             QStringLiteral("CREATE TABLE rows(%1)").arg(quoted.join(QLatin1Char(','))).toUtf8().constData());
        exec(db, "CREATE TABLE sets(name TEXT, codes TEXT)");
        sqlite3_stmt *insert = nullptr;
        if (sqlite3_prepare_v2(db,
                               QStringLiteral("INSERT INTO rows VALUES(%1)")
                                   .arg(marks.join(QLatin1Char(',')))
                                   .toUtf8()
                                   .constData(),
                               -1, &insert, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db));
        for (const std::vector<std::string> &row : b.session.raw.rows) {
            for (size_t c = 0; c < row.size(); ++c)
                sqlite3_bind_text(insert, int(c) + 1, row[c].data(), int(row[c].size()), SQLITE_STATIC);
            if (sqlite3_step(insert) != SQLITE_DONE)
                throw std::runtime_error(sqlite3_errmsg(db));
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        sqlite3_stmt *sets = nullptr;
        if (sqlite3_prepare_v2(db, "INSERT INTO sets VALUES(?, ?)", -1, &sets, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db));
        for (const CodeSet *set : {&b.unmarked, &b.marked}) {
            const QByteArray text = set->toText().toUtf8();
            // These names match the keys the restore reads from the Work section: List for the
            // unmarked codes, Select for the marked ones.
            sqlite3_bind_text(sets, 1, set == &b.marked ? "Select" : "List", -1, SQLITE_STATIC);
            // text stays alive until the step below, which the static binding requires.
            sqlite3_bind_text(sets, 2, text.constData(), int(text.size()), SQLITE_STATIC);
            if (sqlite3_step(sets) != SQLITE_DONE)
                throw std::runtime_error(sqlite3_errmsg(db));
            sqlite3_reset(sets);
        }
        sqlite3_finalize(sets);
        exec(db, "COMMIT");
    } catch (...) {
        sqlite3_close(db);
        throw;
    }
    sqlite3_close(db);
}
} // namespace

void registerWorkState(std::vector<Comparison> &out)
{
    // Start-up: from the work-state text and Exit.db of a 200,000-code list with 100,000 marks to the list
    // shown with its marks. Raw: reading the same rows by key from the classifier.
    Comparison restore;
    restore.name = QStringLiteral("start_restore_200000");
    restore.setup = []() {
        WorkStateBench &b = stateBench();
        // Saves from a freshly built list and then empties it, so the timed restore rebuilds
        // everything from the saved files.
        b.showList();
        b.save();
        b.session.ws.list.replaceRows(RowSet());
    };
    restore.app = []() {
        WorkStateBench &b = stateBench();
        Configuration &config = b.session.ws.config;
        // The sets as start-up reads them from the work-state text.
        const Result<IniDocument> state = IniDocument::load(config.workStateFile);
        if (!state.ok())
            throw std::runtime_error("the work-state text was not read");
        // The unmarked set comes from the List key and the marked set from the Select key, as
        // rawSave names them too.
        config.unselectedCodes = state.value().value(QStringLiteral("Work"), QStringLiteral("List"));
        config.selectedCodes = state.value().value(QStringLiteral("Work"), QStringLiteral("Select"));
        // The restore counts as failed if it reports any error to the UI, even when it returns
        // success.
        const int errors = b.session.ui.errors;
        if (!b.session.ws.restoreWorkState() || b.session.ui.errors != errors)
            throw std::runtime_error("the list was not restored from the saved pair");
        b.checkList();
    };
    restore.raw = []() {
        WorkStateBench &b = stateBench();
        if (b.session.raw.readAll(rowsOfCodesSql(), {b.codesJson}) != size_t(kListCodes))
            throw std::runtime_error("the raw rows were not read");
    };
    out.push_back(restore);

    // The exit's save of the same list: Exit.db and the work-state text. Raw: the same rows and both
    // code sets inserted into a fresh database in one transaction.
    Comparison save;
    save.name = QStringLiteral("exit_save_200000");
    save.setup = []() {
        WorkStateBench &b = stateBench();
        b.showList();
        // The files of the previous run are removed so that each timed save writes them anew.
        b.removeFiles();
    };
    save.app = []() {
        WorkStateBench &b = stateBench();
        b.save();
    };
    save.raw = []() {
        WorkStateBench &b = stateBench();
        // The rows the raw side holds, as the list holds its own.
        if (b.session.raw.rows.size() != size_t(kListCodes))
            b.session.raw.readAll(rowsOfCodesSql(), {b.codesJson});
        rawSave(b);
    };
    out.push_back(save);
}

} // namespace vorn::bench
