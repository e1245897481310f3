#pragma once

#include "platform/result.h"

#include <QString>

namespace vorn {

// Writes a report text (lines ending in CR LF, fields separated by tabs) as a workbook of one sheet:
// line k fills row k and field j column j, from the first cell, and every cell of the range of all
// lines by `columnCount` columns is formatted as text ("@"), empty ones included. The file at `path` is
// written directly; callers that need a whole file or none use saveNewReportWorkbook. Fails with the
// reason.
Status writeReportWorkbook(const QString &path, const QString &text, int columnCount);

// Saves the report text as a new workbook in `folder` (made when missing). The file is written under a
// temporary name and then given a name that no file in the folder has, so an earlier report is never
// overwritten and no half-written workbook is left. Returns the new file's path, or fails with the
// reason.
Result<QString> saveNewReportWorkbook(const QString &folder, const QString &text, int columnCount);

} // namespace vorn
