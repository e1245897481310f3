/*
 * Reads back the first worksheet of an .xlsx file by running a short Python script that uses
 * openpyxl, then parsing the JSON it prints into XlsxSheet. readXlsx first asks pythonWithOpenpyxl
 * for an interpreter, then passes the workbook path to the script as argv[1]. For each cell it
 * keeps the value, the number format and the data type. Failures are reported in XlsxSheet::error
 * instead of being thrown, so callers check that field before using the rest.
 */
#pragma once

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace vorn::test {

// A workbook's first sheet as a spreadsheet reader sees it (Debian's python3-openpyxl).
struct XlsxCell
{
    QString value; // the text; empty for an empty cell
    // Stays true only when openpyxl reported None for the cell's value.
    bool empty = true;
    QString format; // number format
    QString type;   // "s" text, "n" number, ...
};

struct XlsxSheet
{
    QString error; // empty when read
    QString title;
    int rows = 0;
    int columns = 0;
    QList<QList<XlsxCell>> cells;
};

// The Python of the system, which has openpyxl; empty when none has it.
inline QString pythonWithOpenpyxl()
{
    // The absolute interpreter path is tried before a PATH lookup; a candidate counts as usable
    // only if "import openpyxl" exits normally with code 0 within 30 seconds.
    for (const QString &candidate : {QStringLiteral("/usr/bin/python3"), QStringLiteral("python3")}) {
        QProcess p;
        p.start(candidate, {QStringLiteral("-c"), QStringLiteral("import openpyxl")});
        if (p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
            return candidate;
    }
    return {};
}

inline XlsxSheet readXlsx(const QString &path)
{
    XlsxSheet sheet;
    const QString python = pythonWithOpenpyxl();
    if (python.isEmpty()) {
        sheet.error = QStringLiteral("python3 with openpyxl (package python3-openpyxl) is needed");
        return sheet;
    }
    const QString script = QStringLiteral(R"(
import json, sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
ws = wb.worksheets[0]
cells = [[{"v": c.value, "f": c.number_format, "t": c.data_type} for c in row] for row in ws.iter_rows()]
sys.stdout.write(json.dumps({"title": ws.title, "rows": ws.max_row, "cols": ws.max_column, "cells": cells}))
)");
    QProcess p;
    // The script goes in through -c and the workbook path as a separate argument, so the path
    // never needs quoting inside the script.
    p.start(python, {QStringLiteral("-c"), script, path});
    // On a non-zero exit, or when the process does not finish within 120 seconds, the error is
    // whatever the process wrote to standard error.
    if (!p.waitForFinished(120000) || p.exitCode() != 0) {
        sheet.error = QString::fromUtf8(p.readAllStandardError());
        return sheet;
    }
    // Output that is not a JSON object gives an empty object here, which leaves zero rows, zero
    // columns and no cells.
    const QJsonObject o = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
    sheet.title = o.value(QStringLiteral("title")).toString();
    sheet.rows = o.value(QStringLiteral("rows")).toInt();
    sheet.columns = o.value(QStringLiteral("cols")).toInt();
    for (const QJsonValue &row : o.value(QStringLiteral("cells")).toArray()) {
        QList<XlsxCell> cells;
        for (const QJsonValue &c : row.toArray()) {
            const QJsonObject cell = c.toObject();
            XlsxCell x;
            x.empty = cell.value(QStringLiteral("v")).isNull();
            // toVariant().toString() turns JSON numbers and booleans into text, and JSON null into
            // an empty string.
            x.value = cell.value(QStringLiteral("v")).toVariant().toString();
            x.format = cell.value(QStringLiteral("f")).toString();
            x.type = cell.value(QStringLiteral("t")).toString();
            cells << x;
        }
        sheet.cells << cells;
    }
    return sheet;
}

} // namespace vorn::test
