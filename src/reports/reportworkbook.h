#pragma once

#include "platform/result.h"

#include <QString>

namespace vorn {

// The longest text a cell holds, in UTF-16 units as spreadsheets count it.
inline constexpr qsizetype kMaxCellText = 32767;

// Writes a report text (lines ending in CR LF, fields separated by tabs) as a workbook of one sheet:
// line k fills row k and field j column j, from the first cell, and every cell of the range of all
// lines by `columnCount` columns is formatted as text ("@"), empty ones included. A field longer than a
// cell holds is cut on a character boundary and ends in "…" within the limit. The file at `path` is written
// directly; callers that need a whole file or none use saveNewReportWorkbook. Returns the number of cells
// cut, or fails with the reason.
Result<int> writeReportWorkbook(const QString &path, const QString &text, int columnCount);

// A workbook saved by saveNewReportWorkbook.
struct SavedWorkbook
{
    QString path;
    int cutCells = 0; // cells whose text was cut to the cell limit
};

// Saves the report text as a new workbook in `folder` (made when missing). The file is written under a
// temporary name and then given a name that no file in the folder has, so an earlier report is never
// overwritten and no half-written workbook is left. Returns the new file, or fails with the reason.
Result<SavedWorkbook> saveNewReportWorkbook(const QString &folder, const QString &text, int columnCount);

} // namespace vorn
