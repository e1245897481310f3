#pragma once

#include "platform/result.h"
#include "reports/reportbuilder.h"

#include <QString>

#include <functional>

namespace vorn {

class Workspace;

// Report generation: selects the rows and writes them as they are read into a new workbook in the
// reports folder, then hands the workbook to the spreadsheet application. Every refusal is told to
// the user; the wait cursor, the wait text and the progress bar are given back on every path.
class ReportGenerator
{
public:
    explicit ReportGenerator(Workspace &ws);

    // Opens a written workbook, or says why nothing did. The program uses the desktop's default
    // application.
    std::function<Status(const QString &path)> openFile;

    // "Отчеты" in the work folder.
    QString reportsFolder() const;

    // Makes the report; true when the workbook was written and opened, so that the dialog can close.
    [[nodiscard]] bool generate(const ReportSettings &settings);

    // The number of rows of the last report query of this run (0 before the first); it stays after the
    // report is made.
    int reportRowCount() const { return m_rowCount; }
    // The workbook of the last report made; empty before the first.
    QString lastWorkbook() const { return m_lastWorkbook; }

private:
    Workspace &m_ws;
    int m_rowCount = 0;
    QString m_lastWorkbook;
};

} // namespace vorn
