#pragma once

#include "platform/result.h"

#include <QByteArrayView>
#include <QString>

#include <span>

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

namespace vorn {

// The longest text a cell holds, in UTF-16 units as spreadsheets count it.
inline constexpr qsizetype kMaxCellText = 32767;

// A report workbook written row by row, rows in order, so that the library keeps only one row in
// memory: one sheet, filled from the first cell, and every cell of the range of the rows written by
// `columnCount` columns formatted as text ("@"), empty ones included. A field longer than a cell holds is
// cut on a character boundary and ends in "…" within the limit.
class ReportWorkbook
{
public:
    explicit ReportWorkbook(int columnCount) : m_columnCount(columnCount) {}
    ~ReportWorkbook();
    ReportWorkbook(const ReportWorkbook &) = delete;
    ReportWorkbook &operator=(const ReportWorkbook &) = delete;

    // Starts the workbook at `path`, which is written directly.
    [[nodiscard]] Status create(const QString &path);
    // A report text in UTF-8, lines ending in CR LF and fields separated by tabs: line k fills the k-th
    // row from the next one and field j column j.
    [[nodiscard]] Status writeText(QByteArray utf8);
    // One row from the next one, field j in column j; a row of no fields is one empty cell, as an empty
    // line of a text is. Each field is UTF-8 with a NUL byte after it unless it is empty.
    [[nodiscard]] Status writeRow(std::span<const QByteArrayView> fields);
    // Ends the file. Returns the number of cells cut, or why the file is not whole (the first failure of
    // any step).
    [[nodiscard]] Result<int> close();

private:
    // Writes one cell of the row being written: the field's bytes, a NUL after them.
    [[nodiscard]] bool writeCell(int column, const char *field, qsizetype size);
    // Blank cells from `column` to the last of the range.
    [[nodiscard]] bool pad(int column);
    [[nodiscard]] bool startRow();
    bool fail(const QString &reason);

    int m_columnCount;
    lxw_workbook *m_workbook = nullptr;
    lxw_worksheet *m_sheet = nullptr;
    lxw_format *m_text = nullptr;
    unsigned m_row = 0; // the row being written
    int m_cut = 0;
    QString m_failure;
};

// Writes a report text (lines ending in CR LF, fields separated by tabs) as a workbook of one sheet, as
// ReportWorkbook writes it. The file at `path` is written directly; callers that need a whole file or
// none use NewReportWorkbook. Returns the number of cells cut, or fails with the reason.
Result<int> writeReportWorkbook(const QString &path, const QString &text, int columnCount);

// A workbook saved by NewReportWorkbook.
struct SavedWorkbook
{
    QString path;
    int cutCells = 0; // cells whose text was cut to the cell limit
};

// A new workbook in a folder (made when missing): written under a temporary name and given, once whole,
// a name that no file in the folder has, so that an earlier report is never overwritten and no
// half-written workbook is left. A workbook not saved leaves nothing behind.
class NewReportWorkbook
{
public:
    explicit NewReportWorkbook(int columnCount) : m_book(columnCount) {}
    ~NewReportWorkbook();
    NewReportWorkbook(const NewReportWorkbook &) = delete;
    NewReportWorkbook &operator=(const NewReportWorkbook &) = delete;

    [[nodiscard]] Status create(const QString &folder);
    // The workbook to write into once created.
    ReportWorkbook &book() { return m_book; }
    // Ends the workbook and names it. Returns the new file, or fails with the reason.
    [[nodiscard]] Result<SavedWorkbook> save();

private:
    ReportWorkbook m_book;
    QString m_folder;
    QString m_partName; // the temporary file while it is ours
};

// Saves the report text as a new workbook in `folder` (see NewReportWorkbook).
Result<SavedWorkbook> saveNewReportWorkbook(const QString &folder, const QString &text, int columnCount);

} // namespace vorn
