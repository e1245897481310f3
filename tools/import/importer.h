// Turning classifier and catalogue data from outside (CSV files, Access .mdb databases) into the SQLite
// databases the program reads. Window-free: the program and the vorn-import tool both call it.
//
// Every import writes a temporary file beside the output and renames it over the output only when the
// whole import has succeeded, so a failed or interrupted import never leaves a file that looks complete.
#pragma once

#include "platform/result.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

namespace vorn::import {

// Why an import failed: the file, the line (CSV) or 0 when the fault is not on one line, and the reason.
struct ImportError
{
    QString file;
    qint64 line = 0;
    QString reason;

    // "file:line: reason", or "file: reason" when there is no line.
    QString toString() const;
};

using ImportStatus = BasicStatus<ImportError>;
template <typename T> using ImportResult = Result<T, ImportError>;

// Called with 0..100 as an import advances; each value at most once, in rising order.
using Progress = std::function<void(int percent)>;

inline constexpr auto kDefaultTable = "REVO_VI";

// The encoding of a CSV file: guessed from its bytes, or as the user says.
enum class TextEncoding { Auto, Utf8, Windows1251 };

// The classifier CSV (header K_O_D,INTERPRET,REL_KOD,NUM_UR,PRIM) and, when unitsCsvPath is not empty, the
// units CSV (header K_O_D,UNIT) become a new classifier database at outputPath with the table `table`
// and `table`_UNIT. Both files are read in `encoding`.
ImportStatus importClassifierCsv(const QString &csvPath, const QString &unitsCsvPath, const QString &table,
                                 const QString &outputPath, const Progress &progress,
                                 TextEncoding encoding = TextEncoding::Auto);

// The table `table` of an Access database and its `table`_UNIT table, when the file has one, become a
// new classifier database. The table must have the columns K_O_D, INTERPRET, REL_KOD, NUM_UR and PRIM.
// The password is accepted for files that carry one; the reader does not need it to read them.
ImportStatus importClassifierMdb(const QString &mdbPath, const QString &table, const QString &password,
                                 const QString &outputPath, const Progress &progress);

// The Catalogue table of an Access catalogue database becomes a new catalogue database.
ImportStatus importCatalogueMdb(const QString &mdbPath, const QString &password, const QString &outputPath,
                                const Progress &progress);

// A new catalogue database with the empty Catalogue table.
ImportStatus createCatalogue(const QString &outputPath);

struct MdbTableInfo
{
    QString name;
    qint64 rows = 0;
};

// The user tables of an Access database (not the MSys* system tables) with their row counts, in the
// order of the database's catalogue. Fails when the file cannot be read.
ImportResult<QList<MdbTableInfo>> listMdbTables(const QString &mdbPath);

// One whole table of an Access database. Values: null for NULL, qint64 for integer columns, QByteArray
// for binary and OLE columns, QString for the rest (dates as "yyyy-MM-dd HH:mm:ss", numbers as the
// database library writes them).
struct MdbTable
{
    QString name;
    QStringList columns;
    QList<QVariantList> rows;
};

ImportResult<MdbTable> readMdbTable(const QString &mdbPath, const QString &table);

} // namespace vorn::import
