/*
 * Builds the SQLite classifier and catalogue databases from CSV files and Access tables, and reads
 * Access tables whole for callers that only want to look at them. Each classifier import reads its
 * source record by record and turns each record into the five values in K_O_D, INTERPRET, REL_KOD,
 * NUM_UR, PRIM order. ClassifierWriter takes these values, checks the code, level and parent, and
 * inserts the row. The shown callers call begin, then addRow for every row, then addUnit for every
 * unit, then finish, and only then commit the TempDatabase. Progress is split into shares: the
 * main table takes 0..80 (0..95 without units), the units take the rest up to 95, and 100 is sent
 * only after commit. Each failure is an ImportError naming the file and either the CSV line or, in
 * its reason, the Access table and row.
 */
#include "importer.h"

#include "csvreader.h"
#include "mdbreader.h"
#include "sqlitedb.h"

#include "data/stemtokenizer.h"

#include <QDateTime>
#include <QHash>

#include <sqlite3.h>

namespace vorn::import {

QString ImportError::toString() const
{
    if (line > 0)
        return file + u':' + QString::number(line) + QStringLiteral(": ") + reason;
    return file + QStringLiteral(": ") + reason;
}

namespace {

// The order of these names is the order of the values each record hands on: 0 code, 1 name, 2
// parent, 3 level, 4 note. The classifier importers read the values by these fixed positions.
const QStringList kClassifierColumns = {QStringLiteral("K_O_D"), QStringLiteral("INTERPRET"),
                                        QStringLiteral("REL_KOD"), QStringLiteral("NUM_UR"),
                                        QStringLiteral("PRIM")};
const QStringList kUnitColumns = {QStringLiteral("K_O_D"), QStringLiteral("UNIT")};
// importCatalogueMdb relies on these positions: CreateDate is 4, CreateTime 5, CodeNum 7 and
// SelCodeNum 8.
const QStringList kCatalogueColumns = {QStringLiteral("Keyword"),    QStringLiteral("Name"),
                                       QStringLiteral("Ext"),        QStringLiteral("Path"),
                                       QStringLiteral("CreateDate"), QStringLiteral("CreateTime"),
                                       QStringLiteral("Comment"),    QStringLiteral("CodeNum"),
                                       QStringLiteral("SelCodeNum"), QStringLiteral("Type")};

// Reports each percentage once.
class ProgressReporter
{
public:
    // Holds the callback by reference, so the Progress must outlive the reporter; the importers
    // pass their own parameter, which does. An empty callback makes every report do nothing.
    explicit ProgressReporter(const Progress &progress) : m_progress(progress) {}
    void report(int percent)
    {
        // Clamping comes first, so 130 is sent as 100 and every later value is then dropped. A
        // repeated or smaller value is never passed on, which keeps the rising, once-each promise
        // of Progress.
        percent = qBound(0, percent, 100);
        if (m_progress && percent > m_last) {
            m_last = percent;
            m_progress(percent);
        }
    }

private:
    const Progress &m_progress;
    // Starts below 0 so that a first report of 0 is passed on.
    int m_last = -1;
};

// Scales the progress of one step into its share of the whole import.
int share(int from, int to, qint64 done, qint64 total)
{
    // With no total, as for an empty table, the step counts as done and its end is returned.
    if (total <= 0)
        return to;
    // The product is formed in 64 bits before the division, so large row counts cannot overflow
    // int. For example, from 0, to 80, done 512 and total 1024 give 80*512/1024 = 40.
    return from + int((to - from) * done / total);
}

// Whitespace around the number is allowed, but a fraction or other text is not: " 3 " gives 3,
// while "3.0", "x" and the empty text fail.
[[nodiscard]] bool parseLevel(const QString &text, qint64 *level)
{
    bool ok = false;
    *level = text.trimmed().toLongLong(&ok);
    return ok;
}

// The classifier table and its unit table in a new database, filled row by row, with the duplicate
// check done here so that the message can name the line of the first occurrence.
class ClassifierWriter
{
public:
    // The writer holds the database by reference and must not outlive it. The table name enters
    // SQL only through quoteIdentifier.
    ClassifierWriter(TempDatabase &db, const QString &table) : m_db(db), m_table(table) {}

    // A statement that cannot be prepared names no file (the caller's to name); the rest name the output.
    ImportStatus begin(bool withUnits)
    {
        const QString t = quoteIdentifier(m_table);
        if (ImportStatus done = m_db.exec(
                QStringLiteral("CREATE TABLE ") + t +
                QStringLiteral(
                    " (K_O_D TEXT NOT NULL, INTERPRET TEXT, REL_KOD TEXT, NUM_UR INTEGER, PRIM TEXT)"));
            !done.ok())
            return done;
        if (ImportStatus done = m_insert.prepare(
                m_db.handle(),
                QStringLiteral("INSERT INTO ") + t +
                    QStringLiteral(" (K_O_D, INTERPRET, REL_KOD, NUM_UR, PRIM) VALUES (?, ?, ?, ?, ?)"));
            !done.ok())
            return done;
        // The unit table takes the classifier table's name with "_UNIT" appended and is made only
        // when asked for.
        if (withUnits) {
            const QString u = quoteIdentifier(m_table + QStringLiteral("_UNIT"));
            if (ImportStatus done = m_db.exec(QStringLiteral("CREATE TABLE ") + u +
                                              QStringLiteral(" (K_O_D TEXT NOT NULL, UNIT TEXT)"));
                !done.ok())
                return done;
            if (ImportStatus done =
                    m_insertUnit.prepare(m_db.handle(), QStringLiteral("INSERT INTO ") + u +
                                                            QStringLiteral(" (K_O_D, UNIT) VALUES (?, ?)"));
                !done.ok())
                return done;
        }
        // This is set only after every unit statement succeeded, so finish indexes the unit table
        // only when it exists.
        m_withUnits = withUnits;
        return ImportStatus::success();
    }

    // where: the file and line (or row) the values come from, for messages.
    ImportStatus addRow(const QString &code, const QString &name, const QString &parent, qint64 level,
                        const QString &note, const ImportError &where)
    {
        // A bad or repeated code is refused before anything else, so m_levels below never has an
        // entry overwritten.
        if (ImportStatus checked = checkCode(code, m_codes, where); !checked.ok())
            return checked;
        // NUM_UR 0 or 10 is refused here. where.reason is empty for CSV rows and "table T, row N:
        // " for Access rows, so the message reads right in both cases.
        if (level < 1 || level > kMaxLevel)
            return ImportStatus::failure(
                {where.file, where.line,
                 where.reason +
                     QStringLiteral("the level (NUM_UR) %1 is outside 1..%2").arg(level).arg(kMaxLevel)});
        // The row's own level is stored before its parent is looked up. A row whose REL_KOD is its
        // own code therefore finds itself and fails checkLevel.
        m_levels.insert(code, int(level));
        // A child stands exactly one level below its parent; a parent further down the file is checked
        // when it comes.
        if (!parent.isEmpty()) {
            // With "A" already read at level 1, a child at level 2 passes and a child at level 3
            // fails at once. If "A" comes later in the file, the child is queued with its own
            // location so that finish reports the child's line.
            const auto it = m_levels.constFind(parent);
            if (it == m_levels.constEnd())
                m_laterParents.append({parent, int(level), where});
            else if (ImportStatus checked = checkLevel(parent, it.value(), level, where); !checked.ok())
                return checked;
        }
        // Empty texts are stored as empty texts, not NULL: the program compares REL_KOD with "=".
        return at(m_insert.run({code, name, parent, level, note}), where);
    }

    // Unit codes have their own seen-set: a unit code may equal a classifier code but not another
    // unit code.
    ImportStatus addUnit(const QString &code, const QString &unit, const ImportError &where)
    {
        if (ImportStatus checked = checkCode(code, m_unitCodes, where); !checked.ok())
            return checked;
        return at(m_insertUnit.run({code, unit}), where);
    }

    ImportStatus finish()
    {
        // Parents are looked up once every code is known. A REL_KOD that names no code at all is
        // passed over here, and only the first level mismatch is returned.
        for (const LaterParent &child : std::as_const(m_laterParents)) {
            const auto it = m_levels.constFind(child.parent);
            if (it == m_levels.constEnd())
                continue;
            if (ImportStatus checked = checkLevel(child.parent, it.value(), child.level, child.where);
                !checked.ok())
                return checked;
        }
        // The inserts end here, before the index and full-text statements run on the filled
        // tables.
        m_insert.finalize();
        m_insertUnit.finalize();
        const QString t = quoteIdentifier(m_table);
        auto index = [&](const QString &suffix) { return quoteIdentifier(m_table + suffix); };
        // The unique index on K_O_D meets no duplicates, because checkCode already refused them
        // with a line number. The NUM_UR index carries the code as its second key, so the codes of
        // one level are ordered within it.
        QStringList statements = {QStringLiteral("CREATE UNIQUE INDEX ") + index(QStringLiteral("_K_O_D")) +
                                      QStringLiteral(" ON ") + t + QStringLiteral("(K_O_D)"),
                                  QStringLiteral("CREATE INDEX ") + index(QStringLiteral("_REL_KOD")) +
                                      QStringLiteral(" ON ") + t + QStringLiteral("(REL_KOD)"),
                                  QStringLiteral("CREATE INDEX ") + index(QStringLiteral("_NUM_UR")) +
                                      QStringLiteral(" ON ") + t + QStringLiteral("(NUM_UR, K_O_D)")};
        if (m_withUnits)
            statements << QStringLiteral("CREATE UNIQUE INDEX ") + index(QStringLiteral("_UNIT_K_O_D")) +
                              QStringLiteral(" ON ") + quoteIdentifier(m_table + QStringLiteral("_UNIT")) +
                              QStringLiteral("(K_O_D)");
        // The full-text index of names and notes keeps the code beside them, so that it finds its rows by
        // code even if the file is ever rebuilt with other row numbers.
        statements << fullTextIndexSql(m_table);
        // The statements run in list order, and the first failure stops the rest with the
        // database's reason.
        for (const QString &sql : statements) {
            if (ImportStatus done = m_db.exec(sql); !done.ok())
                return done;
        }
        return ImportStatus::success();
    }

    // The callers use this after reading to refuse a source that held no codes.
    qint64 rows() const { return m_codes.size(); }

private:
    // A statement's failure at the file and line the values come from.
    static ImportStatus at(ImportStatus done, const ImportError &where)
    {
        // The database's reason is kept, but the file and line are replaced by the row's own, so
        // an insert failure points at the source rather than the output.
        if (done.ok())
            return done;
        return ImportStatus::failure({where.file, where.line, done.error().reason});
    }

    static ImportStatus checkCode(const QString &code, QHash<QString, qint64> &seen, const ImportError &where)
    {
        if (code.isEmpty())
            return ImportStatus::failure(
                {where.file, where.line, where.reason + QStringLiteral("the code (K_O_D) is empty")});
        // A line break, tab or NUL in a code would break the one-line texts lists and the work state
        // keep codes in; names and notes keep theirs.
        for (qsizetype i = 0; i < code.size(); ++i) {
            // The control category covers tab, line feed and NUL. For "A\tB" the tab at index 1 is
            // reported as "U+0009 at position 2": upper-case hex padded to four digits, and
            // positions counted from 1.
            if (code.at(i).category() == QChar::Other_Control)
                return ImportStatus::failure(
                    {where.file, where.line,
                     where.reason +
                         QStringLiteral("the code (K_O_D) holds a control character (U+%1) at "
                                        "position %2")
                             .arg(QString::number(code.at(i).unicode(), 16).toUpper().rightJustified(4, u'0'))
                             .arg(i + 1)});
        }
        const auto it = seen.constFind(code);
        if (it != seen.constEnd())
            return ImportStatus::failure(
                {where.file, where.line,
                 where.reason +
                     QStringLiteral("duplicate code \"%1\" (first at %2 %3)")
                         .arg(code, where.line > 0 ? QStringLiteral("line") : QStringLiteral("row"))
                         .arg(it.value())});
        seen.insert(code, where.line > 0 ? where.line : seen.size() + 1);
        return ImportStatus::success();
    }

    static ImportStatus checkLevel(const QString &parent, int parentLevel, qint64 level,
                                   const ImportError &where)
    {
        // Only a step of exactly one passes: a parent at level 2 allows a child at level 3 and
        // refuses 2, 4 or any deeper level.
        if (level == parentLevel + 1)
            return ImportStatus::success();
        return ImportStatus::failure(
            {where.file, where.line,
             where.reason + QStringLiteral("the level (NUM_UR) %1 is not one below the level %2 of the "
                                           "parent \"%3\" (REL_KOD)")
                                .arg(level)
                                .arg(parentLevel)
                                .arg(parent)});
    }

    // The deepest level the program shows.
    static constexpr int kMaxLevel = 9;

    // A child read before its parent: the parent's code, the child's level and the child's
    // location, so that finish can report the fault at the child.
    struct LaterParent
    {
        QString parent;
        int level = 0;
        ImportError where;
    };

    TempDatabase &m_db;
    QString m_table;
    Statement m_insert;
    Statement m_insertUnit;
    bool m_withUnits = false;
    // Classifier codes, each mapped to its first line or row.
    QHash<QString, qint64> m_codes;
    // Unit codes, kept apart from the classifier codes.
    QHash<QString, qint64> m_unitCodes;
    // The level of every accepted code, used to check children against their parents.
    QHash<QString, int> m_levels;
    QList<LaterParent> m_laterParents;
};

// A failure that names no file, charged to `file`.
ImportError inFile(ImportError error, const QString &file)
{
    // An error that already names a file is left as it is, so a row-level message keeps its source
    // file.
    if (error.file.isEmpty())
        error.file = file;
    return error;
}

ImportStatus checkTableName(const QString &table, const QString &file)
{
    if (table.trimmed().isEmpty() || table.contains(QChar(0)))
        return ImportStatus::failure({file, 0, QStringLiteral("the table name is empty or not valid")});
    return ImportStatus::success();
}

// Maps the header of a CSV file to the positions of the wanted columns.
ImportStatus readHeader(CsvReader &csv, const QStringList &wanted, QList<int> *positions, int *fieldCount)
{
    QStringList header;
    qint64 line = 0;
    const ImportResult<CsvReader::Step> step = csv.next(&header, &line);
    if (!step.ok())
        return ImportStatus::failure(step.error());
    if (step.value() == CsvReader::Step::End)
        return ImportStatus::failure(
            {csv.path(), 1, QStringLiteral("the file is empty; expected the header ") + wanted.join(u',')});
    positions->clear();
    for (const QString &name : wanted) {
        int found = -1;
        for (int i = 0; i < header.size(); ++i) {
            // Names match after trimming and without regard to case, and the first matching column
            // wins. Extra columns are allowed, so "k_o_d , UNIT, Note" satisfies the units header.
            if (header.at(i).trimmed().compare(name, Qt::CaseInsensitive) == 0) {
                found = i;
                break;
            }
        }
        if (found < 0)
            return ImportStatus::failure(
                {csv.path(), line,
                 QStringLiteral("missing column %1 (the header must hold %2)").arg(name, wanted.join(u','))});
        // positions lists header indexes in wanted order. For example, header "UNIT,K_O_D" with
        // wanted K_O_D,UNIT gives {1, 0}.
        positions->append(found);
    }
    *fieldCount = int(header.size());
    return ImportStatus::success();
}

// Runs f for each data record of a CSV file with the wanted columns in the wanted order; the first
// failure of f ends the walk.
template <typename F>
ImportStatus forEachCsvRecord(CsvReader &csv, const QStringList &wanted, ProgressReporter &progress, int from,
                              int to, F f)
{
    QList<int> positions;
    int fieldCount = 0;
    if (ImportStatus header = readHeader(csv, wanted, &positions, &fieldCount); !header.ok())
        return header;
    QStringList fields;
    QStringList values;
    qint64 line = 0;
    for (qint64 n = 0;; ++n) {
        const ImportResult<CsvReader::Step> step = csv.next(&fields, &line);
        if (!step.ok())
            return ImportStatus::failure(step.error());
        if (step.value() == CsvReader::Step::End)
            return ImportStatus::success();
        // Every record must have exactly as many fields as the header, extra columns included. A
        // short or long record fails at the line it starts on.
        if (fields.size() != fieldCount)
            return ImportStatus::failure({csv.path(), line,
                                          QStringLiteral("the record has %1 fields, the header %2")
                                              .arg(fields.size())
                                              .arg(fieldCount)});
        // values is refilled in wanted order, so f sees the code at index 0 whatever the file's
        // column order.
        values.clear();
        for (int p : positions)
            values.append(fields.at(p));
        if (ImportStatus done = f(values, line); !done.ok())
            return done;
        // Progress is reported on the first record and every 1024th after it, scaled from the
        // reader's 0..100 into from..to. For example, 50% through with from 0 and to 80 reports
        // 40.
        if ((n & 1023) == 0)
            progress.report(share(from, to, csv.percent(), 100));
    }
}

// The values of one Access row by the wanted column names; fails naming the first missing column.
ImportStatus mapColumns(const MdbReader &mdb, const QString &table, const QStringList &wanted,
                        QList<int> *positions)
{
    positions->clear();
    for (const QString &name : wanted) {
        // A negative index means the column is absent. The first missing column fails, naming the
        // table and every wanted column.
        const int i = mdb.columnIndex(name);
        if (i < 0)
            return ImportStatus::failure({mdb.path(), 0,
                                          QStringLiteral("the table %1 has no column %2 (it must have %3)")
                                              .arg(table, name, wanted.join(QStringLiteral(", ")))});
        positions->append(i);
    }
    return ImportStatus::success();
}

QString textOf(const QVariant &v)
{
    // NULL becomes the empty text, so a NULL REL_KOD or PRIM is stored like an empty CSV field.
    return v.isNull() ? QString() : v.toString();
}

// Example: table T, row 17 gives the prefix "table T, row 17: ", and the checks append their
// reason to it.
ImportError rowWhere(const QString &file, const QString &table, qint64 row)
{
    // Access rows have no line: the reason prefix names the table and row instead.
    return {file, 0, QStringLiteral("table %1, row %2: ").arg(table).arg(row)};
}

// The name of a table of the Access file as the file spells it; fails too when there is none.
ImportResult<QString> requireTable(MdbReader &mdb, const QString &table)
{
    // An empty name from findTable means there is no such table. Callers use the returned spelling
    // both to read the table and in messages.
    const QString name = mdb.findTable(table);
    if (name.isEmpty())
        return ImportResult<QString>::failure(
            {mdb.path(), 0, QStringLiteral("the database has no table %1").arg(table)});
    return ImportResult<QString>::success(name);
}

} // namespace

ImportStatus importClassifierCsv(const QString &csvPath, const QString &unitsCsvPath, const QString &table,
                                 const QString &outputPath, const Progress &progress, TextEncoding encoding)
{
    // The name is checked before any file is read, and a bad name is charged to the classifier
    // CSV.
    if (ImportStatus checked = checkTableName(table, csvPath); !checked.ok())
        return checked;
    ProgressReporter reporter(progress);
    reporter.report(0);

    CsvReader csv;
    // Both files are opened, and so decoded, before the output exists, so a units file that cannot
    // be decoded fails before anything is written.
    if (ImportStatus opened = csv.open(csvPath, encoding); !opened.ok())
        return opened;
    CsvReader units;
    const bool withUnits = !unitsCsvPath.isEmpty();
    if (withUnits) {
        if (ImportStatus opened = units.open(unitsCsvPath, encoding); !opened.ok())
            return opened;
    }

    TempDatabase db;
    if (ImportStatus created = db.create(outputPath); !created.ok())
        return created;
    // The writer holds db by reference; both live until this function returns.
    ClassifierWriter writer(db, table);
    if (ImportStatus begun = writer.begin(withUnits); !begun.ok())
        return begun;

    // The main file maps to 0..split percent and the units to split..95; finish and commit fill
    // the last share. Without units, halfway through the file reports 47.
    const int split = withUnits ? 80 : 95;
    auto addRow = [&](const QStringList &v, qint64 line) {
        qint64 level = 0;
        // The level is parsed here so that a non-number is reported with its raw text. The empty
        // reason in `where` lets the writer's messages begin without a table prefix.
        if (!parseLevel(v.at(3), &level))
            return ImportStatus::failure(
                {csvPath, line, QStringLiteral("the level (NUM_UR) \"%1\" is not a number").arg(v.at(3))});
        return writer.addRow(v.at(0), v.at(1), v.at(2), level, v.at(4), {csvPath, line, {}});
    };
    if (ImportStatus read = forEachCsvRecord(csv, kClassifierColumns, reporter, 0, split, addRow); !read.ok())
        return read;
    if (writer.rows() == 0)
        return ImportStatus::failure({csvPath, 2, QStringLiteral("the file holds no codes")});
    if (withUnits) {
        auto addUnit = [&](const QStringList &v, qint64 line) {
            return writer.addUnit(v.at(0), v.at(1), {unitsCsvPath, line, {}});
        };
        // Units are read only after every classifier row is stored, and they take the progress
        // share from split to 95.
        if (ImportStatus read = forEachCsvRecord(units, kUnitColumns, reporter, split, 95, addUnit);
            !read.ok())
            return read;
    }
    if (ImportStatus finished = writer.finish(); !finished.ok())
        return finished;
    if (ImportStatus committed = db.commit(); !committed.ok())
        return committed;
    reporter.report(100);
    return ImportStatus::success();
}

ImportStatus importClassifierMdb(const QString &mdbPath, const QString &table, const QString &password,
                                 const QString &outputPath, const Progress &progress)
{
    // libmdb reads password-protected files without the password; it is taken for the day a reader
    // needs it.
    Q_UNUSED(password);
    // The table name is checked before the Access file is opened, and a bad name is charged to
    // that file.
    if (ImportStatus checked = checkTableName(table, mdbPath); !checked.ok())
        return checked;
    ProgressReporter reporter(progress);
    reporter.report(0);

    MdbReader mdb;
    if (ImportStatus opened = mdb.open(mdbPath); !opened.ok())
        return opened;
    const ImportResult<QString> found = requireTable(mdb, table);
    if (!found.ok())
        return ImportStatus::failure(found.error());
    const QString &name = found.value();
    // The unit table is optional: it is looked up by the requested name plus "_UNIT", and the
    // import goes on without units when it is absent.
    const QString unitName = mdb.findTable(table + QStringLiteral("_UNIT"));
    const bool withUnits = !unitName.isEmpty();

    if (ImportStatus opened = mdb.openTable(name); !opened.ok())
        return opened;
    QList<int> pos;
    // The columns are mapped before the output is created, so a table that lacks a column writes
    // nothing.
    if (ImportStatus mapped = mapColumns(mdb, name, kClassifierColumns, &pos); !mapped.ok())
        return mapped;

    TempDatabase db;
    if (ImportStatus created = db.create(outputPath); !created.ok())
        return created;
    // The output keeps the name the caller asked for, whatever the case of the Access table.
    ClassifierWriter writer(db, table);
    if (ImportStatus begun = writer.begin(withUnits); !begun.ok())
        return ImportStatus::failure(inFile(begun.error(), mdbPath));

    const int split = withUnits ? 80 : 95;
    QVariantList row;
    for (;;) {
        const ImportResult<MdbReader::Step> step = mdb.next(&row);
        if (!step.ok())
            return ImportStatus::failure(step.error());
        if (step.value() == MdbReader::Step::End)
            break;
        const ImportError where = rowWhere(mdbPath, name, mdb.rowsRead());
        const QVariant &levelValue = row.at(pos[3]);
        qint64 level = 0;
        // An integer column gives qint64 directly. Any other value goes through parseLevel, so
        // NULL (empty text) or "2.5" fails as not a number, under the row's prefix.
        if (levelValue.typeId() == QMetaType::LongLong) {
            level = levelValue.toLongLong();
        } else if (!parseLevel(textOf(levelValue), &level)) {
            return ImportStatus::failure(
                {mdbPath, 0,
                 where.reason +
                     QStringLiteral("the level (NUM_UR) \"%1\" is not a number").arg(textOf(levelValue))});
        }
        if (ImportStatus added = writer.addRow(textOf(row.at(pos[0])), textOf(row.at(pos[1])),
                                               textOf(row.at(pos[2])), level, textOf(row.at(pos[4])), where);
            !added.ok())
            return added;
        // Reports when the row count reaches a multiple of 1024, scaled into 0..split. For
        // example, 1024 of 2048 rows with split 80 gives 40.
        if ((mdb.rowsRead() & 1023) == 0)
            reporter.report(share(0, split, mdb.rowsRead(), mdb.rowCount()));
    }
    // An empty table is refused, naming the table as the file spells it.
    if (writer.rows() == 0)
        return ImportStatus::failure({mdbPath, 0, QStringLiteral("the table %1 holds no codes").arg(name)});

    if (withUnits) {
        if (ImportStatus opened = mdb.openTable(unitName); !opened.ok())
            return opened;
        // The unit is the second column of the unit table, whatever its name.
        const int codeColumn = mdb.columnIndex(QStringLiteral("K_O_D"));
        // The unit table needs a K_O_D column and at least one other column.
        if (codeColumn < 0 || mdb.columns().size() < 2)
            return ImportStatus::failure(
                {mdbPath, 0,
                 QStringLiteral("the table %1 must have the column K_O_D and a unit column").arg(unitName)});
        // The unit is whichever of the first two columns is not the code: with K_O_D first the
        // unit is column 1, and with K_O_D second it is column 0.
        const int unitColumn = codeColumn == 1 ? 0 : 1;
        for (;;) {
            const ImportResult<MdbReader::Step> step = mdb.next(&row);
            if (!step.ok())
                return ImportStatus::failure(step.error());
            if (step.value() == MdbReader::Step::End)
                break;
            // Each unit row is located by the unit table's own name and row number.
            if (ImportStatus added = writer.addUnit(textOf(row.at(codeColumn)), textOf(row.at(unitColumn)),
                                                    rowWhere(mdbPath, unitName, mdb.rowsRead()));
                !added.ok())
                return added;
            if ((mdb.rowsRead() & 1023) == 0)
                reporter.report(share(split, 95, mdb.rowsRead(), mdb.rowCount()));
        }
    }
    if (ImportStatus finished = writer.finish(); !finished.ok())
        return finished;
    if (ImportStatus committed = db.commit(); !committed.ok())
        return committed;
    reporter.report(100);
    return ImportStatus::success();
}

namespace {

// The column order follows kCatalogueColumns, so values built in that order bind in place. CodeNum
// and SelCodeNum are INTEGER; the dates and times are TEXT.
ImportStatus createCatalogueTable(TempDatabase &db)
{
    return db.exec(QStringLiteral("CREATE TABLE Catalogue (Keyword TEXT, Name TEXT, Ext TEXT, Path TEXT, "
                                  "CreateDate TEXT, CreateTime TEXT, Comment TEXT, CodeNum INTEGER, "
                                  "SelCodeNum INTEGER, Type TEXT)"));
}

ImportStatus indexCatalogue(TempDatabase &db)
{
    return db.exec(QStringLiteral("CREATE INDEX Catalogue_Keyword ON Catalogue(Keyword, Type)"));
}

} // namespace

// Creates the table and its index on an empty table and commits. A failure at any step returns
// before the commit.
ImportStatus createCatalogue(const QString &outputPath)
{
    TempDatabase db;
    if (ImportStatus created = db.create(outputPath); !created.ok())
        return created;
    if (ImportStatus made = createCatalogueTable(db); !made.ok())
        return made;
    if (ImportStatus indexed = indexCatalogue(db); !indexed.ok())
        return indexed;
    return db.commit();
}

ImportStatus importCatalogueMdb(const QString &mdbPath, const QString &password, const QString &outputPath,
                                const Progress &progress)
{
    Q_UNUSED(password); // see importClassifierMdb
    ProgressReporter reporter(progress);
    reporter.report(0);

    MdbReader mdb;
    if (ImportStatus opened = mdb.open(mdbPath); !opened.ok())
        return opened;
    // The table is looked up as "Catalogue", and the spelling the file uses is the one read.
    const ImportResult<QString> found = requireTable(mdb, QStringLiteral("Catalogue"));
    if (!found.ok())
        return ImportStatus::failure(found.error());
    const QString &name = found.value();
    if (ImportStatus opened = mdb.openTable(name); !opened.ok())
        return opened;
    QList<int> pos;
    if (ImportStatus mapped = mapColumns(mdb, name, kCatalogueColumns, &pos); !mapped.ok())
        return mapped;

    TempDatabase db;
    if (ImportStatus created = db.create(outputPath); !created.ok())
        return created;
    // Unlike createCatalogue, the index here is made only after every row has been inserted.
    if (ImportStatus made = createCatalogueTable(db); !made.ok())
        return made;
    Statement insert;
    if (ImportStatus prepared = insert.prepare(
            db.handle(),
            QStringLiteral("INSERT INTO Catalogue (Keyword, Name, Ext, Path, CreateDate, CreateTime, "
                           "Comment, CodeNum, SelCodeNum, Type) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        !prepared.ok())
        return ImportStatus::failure(inFile(prepared.error(), outputPath));
    // These are indexes into kCatalogueColumns, not into the Access row; pos maps one to the
    // other.
    const int createDate = 4, createTime = 5, codeNum = 7, selCodeNum = 8;
    QVariantList row;
    QVariantList values;
    for (;;) {
        const ImportResult<MdbReader::Step> step = mdb.next(&row);
        if (!step.ok())
            return ImportStatus::failure(step.error());
        if (step.value() == MdbReader::Step::End)
            break;
        const ImportError where = rowWhere(mdbPath, name, mdb.rowsRead());
        values.clear();
        for (int i = 0; i < kCatalogueColumns.size(); ++i) {
            const QVariant &v = row.at(pos[i]);
            // In this import NULL stays NULL in every column, unlike the classifier import, which
            // stores NULL as empty text.
            if (v.isNull()) {
                values.append(QVariant());
            } else if (i == codeNum || i == selCodeNum) {
                // CodeNum and SelCodeNum must be integers. Integer columns pass as they are; other
                // values are trimmed and parsed, so " 12" becomes 12 and "12.5" ends the import
                // naming the column and the value.
                if (v.typeId() == QMetaType::LongLong) {
                    values.append(v);
                } else {
                    bool ok = false;
                    const qint64 n = v.toString().trimmed().toLongLong(&ok);
                    if (!ok)
                        return ImportStatus::failure(
                            {mdbPath, 0,
                             where.reason + QStringLiteral("%1 \"%2\" is not a number")
                                                .arg(kCatalogueColumns.at(i), v.toString())});
                    values.append(n);
                }
            } else if ((i == createDate || i == createTime) && mdb.columns().at(pos[i]).isDate) {
                // Date/time columns become the texts the program writes itself.
                const QDateTime dt =
                    QDateTime::fromString(v.toString(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
                // The reader writes dates as "yyyy-MM-dd HH:mm:ss". CreateDate keeps the day part
                // as "dd.MM.yyyy" and CreateTime keeps the "HH:mm:ss" part. A value that does not
                // parse in that pattern is kept as the reader gave it.
                values.append(!dt.isValid() ? v.toString()
                                            : dt.toString(i == createDate ? QStringLiteral("dd.MM.yyyy")
                                                                          : QStringLiteral("HH:mm:ss")));
            } else {
                // Every other column, numeric ones included, is stored as its text.
                values.append(v.toString());
            }
        }
        if (ImportStatus inserted = insert.run(values); !inserted.ok())
            return ImportStatus::failure(inFile(inserted.error(), outputPath));
        // Called on every row, but the reporter drops repeated values, so the callback runs at
        // most once per percent.
        reporter.report(share(0, 95, mdb.rowsRead(), mdb.rowCount()));
    }
    // The insert statement is finished before the index is built on the filled table.
    insert.finalize();
    if (ImportStatus indexed = indexCatalogue(db); !indexed.ok())
        return indexed;
    return db.commit();
}

// A failure to open is passed on as the reader's error; otherwise the reader's table list is
// returned as it stands.
ImportResult<QList<MdbTableInfo>> listMdbTables(const QString &mdbPath)
{
    MdbReader mdb;
    if (ImportStatus opened = mdb.open(mdbPath); !opened.ok())
        return ImportResult<QList<MdbTableInfo>>::failure(opened.error());
    return mdb.tables();
}

// The whole table is read into memory. Its columns are named in the reader's order, its name is
// spelled as the file spells it, and a read failure at any row discards everything read so far.
ImportResult<MdbTable> readMdbTable(const QString &mdbPath, const QString &table)
{
    using Read = ImportResult<MdbTable>;
    MdbReader mdb;
    if (ImportStatus opened = mdb.open(mdbPath); !opened.ok())
        return Read::failure(opened.error());
    const ImportResult<QString> found = requireTable(mdb, table);
    if (!found.ok())
        return Read::failure(found.error());
    if (ImportStatus opened = mdb.openTable(found.value()); !opened.ok())
        return Read::failure(opened.error());
    MdbTable out;
    out.name = found.value();
    for (const MdbReader::Column &c : mdb.columns())
        out.columns.append(c.name);
    QVariantList row;
    for (;;) {
        const ImportResult<MdbReader::Step> step = mdb.next(&row);
        if (!step.ok())
            return Read::failure(step.error());
        if (step.value() == MdbReader::Step::End)
            return Read::success(std::move(out));
        out.rows.append(row);
    }
}

} // namespace vorn::import
