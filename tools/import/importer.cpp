#include "importer.h"

#include "csvreader.h"
#include "mdbreader.h"
#include "sqlitedb.h"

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

const QStringList kClassifierColumns = {QStringLiteral("K_O_D"), QStringLiteral("INTERPRET"),
                                        QStringLiteral("REL_KOD"), QStringLiteral("NUM_UR"),
                                        QStringLiteral("PRIM")};
const QStringList kUnitColumns = {QStringLiteral("K_O_D"), QStringLiteral("UNIT")};
const QStringList kCatalogueColumns = {QStringLiteral("Keyword"),    QStringLiteral("Name"),
                                       QStringLiteral("Ext"),        QStringLiteral("Path"),
                                       QStringLiteral("CreateDate"), QStringLiteral("CreateTime"),
                                       QStringLiteral("Comment"),    QStringLiteral("CodeNum"),
                                       QStringLiteral("SelCodeNum"), QStringLiteral("Type")};

// Reports each percentage once.
class ProgressReporter
{
public:
    explicit ProgressReporter(const Progress &progress) : m_progress(progress) {}
    void report(int percent)
    {
        percent = qBound(0, percent, 100);
        if (m_progress && percent > m_last) {
            m_last = percent;
            m_progress(percent);
        }
    }

private:
    const Progress &m_progress;
    int m_last = -1;
};

// Scales the progress of one step into its share of the whole import.
int share(int from, int to, qint64 done, qint64 total)
{
    if (total <= 0)
        return to;
    return from + int((to - from) * done / total);
}

bool parseLevel(const QString &text, qint64 *level)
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
    ClassifierWriter(TempDatabase &db, const QString &table) : m_db(db), m_table(table) {}

    bool begin(bool withUnits, ImportError *error)
    {
        const QString t = quoteIdentifier(m_table);
        if (!m_db.exec(
                QStringLiteral("CREATE TABLE ") + t +
                    QStringLiteral(" (K_O_D TEXT NOT NULL, INTERPRET TEXT, REL_KOD TEXT, NUM_UR INTEGER, "
                                   "PRIM TEXT)"),
                error))
            return false;
        if (!m_insert.prepare(
                m_db.handle(),
                QStringLiteral("INSERT INTO ") + t +
                    QStringLiteral(" (K_O_D, INTERPRET, REL_KOD, NUM_UR, PRIM) VALUES (?, ?, ?, ?, ?)"),
                error))
            return false;
        if (withUnits) {
            const QString u = quoteIdentifier(m_table + QStringLiteral("_UNIT"));
            if (!m_db.exec(QStringLiteral("CREATE TABLE ") + u +
                               QStringLiteral(" (K_O_D TEXT NOT NULL, UNIT TEXT)"),
                           error))
                return false;
            if (!m_insertUnit.prepare(m_db.handle(),
                                      QStringLiteral("INSERT INTO ") + u +
                                          QStringLiteral(" (K_O_D, UNIT) VALUES (?, ?)"),
                                      error))
                return false;
        }
        m_withUnits = withUnits;
        return true;
    }

    // where: the file and line (or row) the values come from, for messages.
    bool addRow(const QString &code, const QString &name, const QString &parent, qint64 level,
                const QString &note, const ImportError &where, ImportError *error)
    {
        if (!checkCode(code, m_codes, where, error))
            return false;
        // Empty texts are stored as empty texts, not NULL: the program compares REL_KOD with "=".
        if (!m_insert.run({code, name, parent, level, note}, error)) {
            error->file = where.file;
            error->line = where.line;
            return false;
        }
        return true;
    }

    bool addUnit(const QString &code, const QString &unit, const ImportError &where, ImportError *error)
    {
        if (!checkCode(code, m_unitCodes, where, error))
            return false;
        if (!m_insertUnit.run({code, unit}, error)) {
            error->file = where.file;
            error->line = where.line;
            return false;
        }
        return true;
    }

    bool finish(ImportError *error)
    {
        m_insert.finalize();
        m_insertUnit.finalize();
        const QString t = quoteIdentifier(m_table);
        auto index = [&](const QString &suffix) { return quoteIdentifier(m_table + suffix); };
        if (!m_db.exec(QStringLiteral("CREATE UNIQUE INDEX ") + index(QStringLiteral("_K_O_D")) +
                           QStringLiteral(" ON ") + t + QStringLiteral("(K_O_D)"),
                       error) ||
            !m_db.exec(QStringLiteral("CREATE INDEX ") + index(QStringLiteral("_REL_KOD")) +
                           QStringLiteral(" ON ") + t + QStringLiteral("(REL_KOD)"),
                       error) ||
            !m_db.exec(QStringLiteral("CREATE INDEX ") + index(QStringLiteral("_NUM_UR")) +
                           QStringLiteral(" ON ") + t + QStringLiteral("(NUM_UR, K_O_D)"),
                       error))
            return false;
        if (m_withUnits &&
            !m_db.exec(QStringLiteral("CREATE UNIQUE INDEX ") + index(QStringLiteral("_UNIT_K_O_D")) +
                           QStringLiteral(" ON ") + quoteIdentifier(m_table + QStringLiteral("_UNIT")) +
                           QStringLiteral("(K_O_D)"),
                       error))
            return false;
        return true;
    }

    qint64 rows() const { return m_codes.size(); }

private:
    static bool checkCode(const QString &code, QHash<QString, qint64> &seen, const ImportError &where,
                          ImportError *error)
    {
        if (code.isEmpty()) {
            *error = {where.file, where.line, where.reason + QStringLiteral("the code (K_O_D) is empty")};
            return false;
        }
        const auto it = seen.constFind(code);
        if (it != seen.constEnd()) {
            *error = {where.file, where.line,
                      where.reason +
                          QStringLiteral("duplicate code \"%1\" (first at %2 %3)")
                              .arg(code, where.line > 0 ? QStringLiteral("line") : QStringLiteral("row"))
                              .arg(it.value())};
            return false;
        }
        seen.insert(code, where.line > 0 ? where.line : seen.size() + 1);
        return true;
    }

    TempDatabase &m_db;
    QString m_table;
    Statement m_insert;
    Statement m_insertUnit;
    bool m_withUnits = false;
    QHash<QString, qint64> m_codes;
    QHash<QString, qint64> m_unitCodes;
};

bool checkTableName(const QString &table, const QString &file, ImportError *error)
{
    if (table.trimmed().isEmpty() || table.contains(QChar(0))) {
        *error = {file, 0, QStringLiteral("the table name is empty or not valid")};
        return false;
    }
    return true;
}

// Maps the header of a CSV file to the positions of the wanted columns.
bool readHeader(CsvReader &csv, const QStringList &wanted, QList<int> *positions, int *fieldCount,
                ImportError *error)
{
    QStringList header;
    qint64 line = 0;
    switch (csv.next(&header, &line, error)) {
    case CsvReader::Step::Error:
        return false;
    case CsvReader::Step::End:
        *error = {csv.path(), 1,
                  QStringLiteral("the file is empty; expected the header ") + wanted.join(u',')};
        return false;
    case CsvReader::Step::Record:
        break;
    }
    positions->clear();
    for (const QString &name : wanted) {
        int found = -1;
        for (int i = 0; i < header.size(); ++i) {
            if (header.at(i).trimmed().compare(name, Qt::CaseInsensitive) == 0) {
                found = i;
                break;
            }
        }
        if (found < 0) {
            *error = {
                csv.path(), line,
                QStringLiteral("missing column %1 (the header must hold %2)").arg(name, wanted.join(u','))};
            return false;
        }
        positions->append(found);
    }
    *fieldCount = int(header.size());
    return true;
}

// Runs f for each data record of a CSV file with the wanted columns in the wanted order.
template <typename F>
bool forEachCsvRecord(CsvReader &csv, const QStringList &wanted, ProgressReporter &progress, int from, int to,
                      F f, ImportError *error)
{
    QList<int> positions;
    int fieldCount = 0;
    if (!readHeader(csv, wanted, &positions, &fieldCount, error))
        return false;
    QStringList fields;
    QStringList values;
    qint64 line = 0;
    for (qint64 n = 0;; ++n) {
        switch (csv.next(&fields, &line, error)) {
        case CsvReader::Step::Error:
            return false;
        case CsvReader::Step::End:
            return true;
        case CsvReader::Step::Record:
            break;
        }
        if (fields.size() != fieldCount) {
            *error = {
                csv.path(), line,
                QStringLiteral("the record has %1 fields, the header %2").arg(fields.size()).arg(fieldCount)};
            return false;
        }
        values.clear();
        for (int p : positions)
            values.append(fields.at(p));
        if (!f(values, line))
            return false;
        if ((n & 1023) == 0)
            progress.report(share(from, to, csv.percent(), 100));
    }
}

// The values of one Access row by the wanted column names; fails naming the first missing column.
bool mapColumns(const MdbReader &mdb, const QString &table, const QStringList &wanted, QList<int> *positions,
                ImportError *error)
{
    positions->clear();
    for (const QString &name : wanted) {
        const int i = mdb.columnIndex(name);
        if (i < 0) {
            *error = {mdb.path(), 0,
                      QStringLiteral("the table %1 has no column %2 (it must have %3)")
                          .arg(table, name, wanted.join(QStringLiteral(", ")))};
            return false;
        }
        positions->append(i);
    }
    return true;
}

QString textOf(const QVariant &v)
{
    return v.isNull() ? QString() : v.toString();
}

ImportError rowWhere(const QString &file, const QString &table, qint64 row)
{
    // Access rows have no line: the reason prefix names the table and row instead.
    return {file, 0, QStringLiteral("table %1, row %2: ").arg(table).arg(row)};
}

} // namespace

bool importClassifierCsv(const QString &csvPath, const QString &unitsCsvPath, const QString &table,
                         const QString &outputPath, const Progress &progress, ImportError *error)
{
    *error = {};
    if (!checkTableName(table, csvPath, error))
        return false;
    ProgressReporter reporter(progress);
    reporter.report(0);

    CsvReader csv;
    if (!csv.open(csvPath, error))
        return false;
    CsvReader units;
    const bool withUnits = !unitsCsvPath.isEmpty();
    if (withUnits && !units.open(unitsCsvPath, error))
        return false;

    TempDatabase db;
    if (!db.create(outputPath, error))
        return false;
    ClassifierWriter writer(db, table);
    if (!writer.begin(withUnits, error))
        return false;

    const int split = withUnits ? 80 : 95;
    auto addRow = [&](const QStringList &v, qint64 line) {
        qint64 level = 0;
        if (!parseLevel(v.at(3), &level)) {
            *error = {csvPath, line,
                      QStringLiteral("the level (NUM_UR) \"%1\" is not a number").arg(v.at(3))};
            return false;
        }
        return writer.addRow(v.at(0), v.at(1), v.at(2), level, v.at(4), {csvPath, line, {}}, error);
    };
    if (!forEachCsvRecord(csv, kClassifierColumns, reporter, 0, split, addRow, error))
        return false;
    if (writer.rows() == 0) {
        *error = {csvPath, 2, QStringLiteral("the file holds no codes")};
        return false;
    }
    if (withUnits) {
        auto addUnit = [&](const QStringList &v, qint64 line) {
            return writer.addUnit(v.at(0), v.at(1), {unitsCsvPath, line, {}}, error);
        };
        if (!forEachCsvRecord(units, kUnitColumns, reporter, split, 95, addUnit, error))
            return false;
    }
    if (!writer.finish(error) || !db.commit(error)) {
        error->file = outputPath;
        return false;
    }
    reporter.report(100);
    return true;
}

bool importClassifierMdb(const QString &mdbPath, const QString &table, const QString &password,
                         const QString &outputPath, const Progress &progress, ImportError *error)
{
    // libmdb reads password-protected files without the password; it is taken for the day a reader
    // needs it.
    Q_UNUSED(password);
    *error = {};
    if (!checkTableName(table, mdbPath, error))
        return false;
    ProgressReporter reporter(progress);
    reporter.report(0);

    MdbReader mdb;
    if (!mdb.open(mdbPath, error))
        return false;
    const QString name = mdb.findTable(table, error);
    if (!error->reason.isEmpty())
        return false;
    if (name.isEmpty()) {
        *error = {mdbPath, 0, QStringLiteral("the database has no table %1").arg(table)};
        return false;
    }
    const QString unitName = mdb.findTable(table + QStringLiteral("_UNIT"), error);
    if (!error->reason.isEmpty())
        return false;
    const bool withUnits = !unitName.isEmpty();

    if (!mdb.openTable(name, error))
        return false;
    QList<int> pos;
    if (!mapColumns(mdb, name, kClassifierColumns, &pos, error))
        return false;

    TempDatabase db;
    if (!db.create(outputPath, error))
        return false;
    // The output keeps the name the caller asked for, whatever the case of the Access table.
    ClassifierWriter writer(db, table);
    if (!writer.begin(withUnits, error))
        return false;

    const int split = withUnits ? 80 : 95;
    QVariantList row;
    for (;;) {
        const MdbReader::Step step = mdb.next(&row, error);
        if (step == MdbReader::Step::Error)
            return false;
        if (step == MdbReader::Step::End)
            break;
        const ImportError where = rowWhere(mdbPath, name, mdb.rowsRead());
        const QVariant &levelValue = row.at(pos[3]);
        qint64 level = 0;
        if (levelValue.typeId() == QMetaType::LongLong) {
            level = levelValue.toLongLong();
        } else if (!parseLevel(textOf(levelValue), &level)) {
            *error = {
                mdbPath, 0,
                where.reason +
                    QStringLiteral("the level (NUM_UR) \"%1\" is not a number").arg(textOf(levelValue))};
            return false;
        }
        if (!writer.addRow(textOf(row.at(pos[0])), textOf(row.at(pos[1])), textOf(row.at(pos[2])), level,
                           textOf(row.at(pos[4])), where, error))
            return false;
        if ((mdb.rowsRead() & 1023) == 0)
            reporter.report(share(0, split, mdb.rowsRead(), mdb.rowCount()));
    }
    if (writer.rows() == 0) {
        *error = {mdbPath, 0, QStringLiteral("the table %1 holds no codes").arg(name)};
        return false;
    }

    if (withUnits) {
        if (!mdb.openTable(unitName, error))
            return false;
        // The unit is the second column of the unit table, whatever its name.
        const int codeColumn = mdb.columnIndex(QStringLiteral("K_O_D"));
        if (codeColumn < 0 || mdb.columns().size() < 2) {
            *error = {
                mdbPath, 0,
                QStringLiteral("the table %1 must have the column K_O_D and a unit column").arg(unitName)};
            return false;
        }
        const int unitColumn = codeColumn == 1 ? 0 : 1;
        for (;;) {
            const MdbReader::Step step = mdb.next(&row, error);
            if (step == MdbReader::Step::Error)
                return false;
            if (step == MdbReader::Step::End)
                break;
            if (!writer.addUnit(textOf(row.at(codeColumn)), textOf(row.at(unitColumn)),
                                rowWhere(mdbPath, unitName, mdb.rowsRead()), error))
                return false;
            if ((mdb.rowsRead() & 1023) == 0)
                reporter.report(share(split, 95, mdb.rowsRead(), mdb.rowCount()));
        }
    }
    if (!writer.finish(error) || !db.commit(error)) {
        error->file = outputPath;
        return false;
    }
    reporter.report(100);
    return true;
}

namespace {

bool createCatalogueTable(TempDatabase &db, ImportError *error)
{
    return db.exec(QStringLiteral("CREATE TABLE Catalogue (Keyword TEXT, Name TEXT, Ext TEXT, Path TEXT, "
                                  "CreateDate TEXT, CreateTime TEXT, Comment TEXT, CodeNum INTEGER, "
                                  "SelCodeNum INTEGER, Type TEXT)"),
                   error);
}

bool indexCatalogue(TempDatabase &db, ImportError *error)
{
    return db.exec(QStringLiteral("CREATE INDEX Catalogue_Keyword ON Catalogue(Keyword, Type)"), error);
}

} // namespace

bool createCatalogue(const QString &outputPath, ImportError *error)
{
    *error = {};
    TempDatabase db;
    if (!db.create(outputPath, error) || !createCatalogueTable(db, error) || !indexCatalogue(db, error) ||
        !db.commit(error)) {
        error->file = outputPath;
        return false;
    }
    return true;
}

bool importCatalogueMdb(const QString &mdbPath, const QString &password, const QString &outputPath,
                        const Progress &progress, ImportError *error)
{
    Q_UNUSED(password); // see importClassifierMdb
    *error = {};
    ProgressReporter reporter(progress);
    reporter.report(0);

    MdbReader mdb;
    if (!mdb.open(mdbPath, error))
        return false;
    const QString name = mdb.findTable(QStringLiteral("Catalogue"), error);
    if (!error->reason.isEmpty())
        return false;
    if (name.isEmpty()) {
        *error = {mdbPath, 0, QStringLiteral("the database has no table Catalogue")};
        return false;
    }
    if (!mdb.openTable(name, error))
        return false;
    QList<int> pos;
    if (!mapColumns(mdb, name, kCatalogueColumns, &pos, error))
        return false;

    TempDatabase db;
    if (!db.create(outputPath, error) || !createCatalogueTable(db, error))
        return false;
    Statement insert;
    if (!insert.prepare(
            db.handle(),
            QStringLiteral("INSERT INTO Catalogue (Keyword, Name, Ext, Path, CreateDate, CreateTime, "
                           "Comment, CodeNum, SelCodeNum, Type) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            error)) {
        error->file = outputPath;
        return false;
    }
    const int createDate = 4, createTime = 5, codeNum = 7, selCodeNum = 8;
    QVariantList row;
    QVariantList values;
    for (;;) {
        const MdbReader::Step step = mdb.next(&row, error);
        if (step == MdbReader::Step::Error)
            return false;
        if (step == MdbReader::Step::End)
            break;
        const ImportError where = rowWhere(mdbPath, name, mdb.rowsRead());
        values.clear();
        for (int i = 0; i < kCatalogueColumns.size(); ++i) {
            const QVariant &v = row.at(pos[i]);
            if (v.isNull()) {
                values.append(QVariant());
            } else if (i == codeNum || i == selCodeNum) {
                if (v.typeId() == QMetaType::LongLong) {
                    values.append(v);
                } else {
                    bool ok = false;
                    const qint64 n = v.toString().trimmed().toLongLong(&ok);
                    if (!ok) {
                        *error = {mdbPath, 0,
                                  where.reason + QStringLiteral("%1 \"%2\" is not a number")
                                                     .arg(kCatalogueColumns.at(i), v.toString())};
                        return false;
                    }
                    values.append(n);
                }
            } else if ((i == createDate || i == createTime) && mdb.columns().at(pos[i]).isDate) {
                // Date/time columns become the texts the program writes itself.
                const QDateTime dt =
                    QDateTime::fromString(v.toString(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
                values.append(!dt.isValid() ? v.toString()
                                            : dt.toString(i == createDate ? QStringLiteral("dd.MM.yyyy")
                                                                          : QStringLiteral("HH:mm:ss")));
            } else {
                values.append(v.toString());
            }
        }
        if (!insert.run(values, error)) {
            error->file = outputPath;
            return false;
        }
        reporter.report(share(0, 95, mdb.rowsRead(), mdb.rowCount()));
    }
    insert.finalize();
    if (!indexCatalogue(db, error) || !db.commit(error)) {
        error->file = outputPath;
        return false;
    }
    reporter.report(100);
    return true;
}

QList<MdbTableInfo> listMdbTables(const QString &mdbPath, ImportError *error)
{
    *error = {};
    MdbReader mdb;
    if (!mdb.open(mdbPath, error))
        return {};
    return mdb.tables(error);
}

bool readMdbTable(const QString &mdbPath, const QString &table, MdbTable *out, ImportError *error)
{
    *error = {};
    *out = {};
    MdbReader mdb;
    if (!mdb.open(mdbPath, error))
        return false;
    const QString name = mdb.findTable(table, error);
    if (!error->reason.isEmpty())
        return false;
    if (name.isEmpty()) {
        *error = {mdbPath, 0, QStringLiteral("the database has no table %1").arg(table)};
        return false;
    }
    if (!mdb.openTable(name, error))
        return false;
    out->name = name;
    for (const MdbReader::Column &c : mdb.columns())
        out->columns.append(c.name);
    QVariantList row;
    for (;;) {
        const MdbReader::Step step = mdb.next(&row, error);
        if (step == MdbReader::Step::Error) {
            *out = {};
            return false;
        }
        if (step == MdbReader::Step::End)
            return true;
        out->rows.append(row);
    }
}

} // namespace vorn::import
