#include "bench.h"
#include "reports/reportgenerator.h"
#include "session.h"

#include <QDir>
#include <QFile>

#include <sqlite3.h>
#include <xlsxwriter.h>

#include <cstring>
#include <memory>
#include <stdexcept>

namespace vorn::bench {

namespace {
// The most rows a report may have.
constexpr int kReportRows = ReportBuilder::kMaxDataRows;

struct ReportBench
{
    BenchWorkspace session{false};
    ReportGenerator generator{session.ws};
    QString codesJson;
    QString markedStatement; // the builder's statement for the marked codes

    ReportBench()
    {
        // Every code of the list marked, so that the same rows come from the list itself and from the
        // statement for the marked codes.
        const QStringList codes = firstCodes(kReportRows);
        (void)session.ws.rebuildWorkingList(setOf(codes), CodeSet()); // generated codes: known to build
        codesJson = Database::jsonArray(codes);
        // The application that would open the workbook: none, the benchmark ends at the written file.
        generator.openFile = [](const QString &) { return Status::success(); };
        ReportBuilder builder(session.ws, settings(ReportCodes::Marked));
        (void)builder.buildReportQuery(); // wanted for its statement; every code is in the list
        markedStatement = builder.statement();
    }

    static ReportSettings settings(ReportCodes codes)
    {
        ReportSettings s;
        s.codes = codes;
        s.parameters = {kParameterCode, kParameterName, kParameterNote};
        s.titles = s.parameters;
        return s;
    }
    void clearReports() const { QDir(generator.reportsFolder()).removeRecursively(); }
};

// The limit of the format: libxlsxwriter by itself writing the cells the report writes, in the same
// mode (rows in order, constant memory), one sheet of the same name, one text format on every cell of
// the range, the header of the titles first. The rows are the raw query's; a name beginning with "-"
// gets the blank the report puts before it.
void writeRawWorkbook(const QString &path, const std::vector<std::vector<std::string>> &rows,
                      const std::vector<int> &columns, const QStringList &titles)
{
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    lxw_workbook *workbook = workbook_new_opt(QFile::encodeName(path).constData(), &options);
    if (!workbook)
        throw std::runtime_error("cannot create the raw workbook");
    lxw_worksheet *sheet = workbook_add_worksheet(workbook, "Отчет");
    lxw_format *text = workbook_add_format(workbook);
    format_set_num_format(text, "@");
    bool ok = true;
    const auto cell = [&](lxw_row_t r, lxw_col_t c, const char *value) {
        const lxw_error rc = *value ? worksheet_write_string(sheet, r, c, value, text)
                                    : worksheet_write_blank(sheet, r, c, text);
        ok = ok && rc == LXW_NO_ERROR;
    };
    for (qsizetype c = 0; c < titles.size(); ++c)
        cell(0, lxw_col_t(c), titles.at(c).toUtf8().constData());
    std::string dashed;
    lxw_row_t r = 1;
    for (const std::vector<std::string> &row : rows) {
        for (size_t c = 0; c < columns.size(); ++c) {
            const std::string &value = row.at(size_t(columns[c]));
            if (!value.empty() && value.front() == '-' && c == 1) {
                dashed = ' ' + value;
                cell(r, lxw_col_t(c), dashed.c_str());
            } else {
                cell(r, lxw_col_t(c), value.c_str());
            }
        }
        ++r;
    }
    if (workbook_close(workbook) != LXW_NO_ERROR || !ok)
        throw std::runtime_error("the raw workbook was not written");
}

std::unique_ptr<ReportBench> g_reports;

ReportBench &reportBench()
{
    if (!g_reports) {
        g_reports = std::make_unique<ReportBench>();
        atExit([]() {
            g_reports->clearReports();
            g_reports.reset();
        });
    }
    return *g_reports;
}

Comparison reportLine(const QString &name, ReportCodes codes)
{
    Comparison c;
    c.name = name;
    c.repeats = 2;
    c.setup = []() { reportBench().clearReports(); };
    c.app = [codes]() {
        ReportBench &b = reportBench();
        if (!b.generator.generate(ReportBench::settings(codes)) ||
            b.generator.reportRowCount() != kReportRows)
            throw std::runtime_error("the benchmark report was not written");
    };
    c.raw = [codes]() {
        ReportBench &b = reportBench();
        RawSqlite &raw = b.session.raw;
        if (codes == ReportCodes::All)
            raw.readAll(rowsOfCodesSql(), {b.codesJson});
        else
            raw.readAll(b.markedStatement, {b.codesJson});
        if (raw.rows.size() != size_t(kReportRows))
            throw std::runtime_error("the raw query did not read the report rows");
        // Columns code, name, note of the classifier table, found by name as the report finds them.
        static const std::vector<int> columns = [&raw]() {
            std::vector<int> found;
            sqlite3_stmt *stmt = nullptr;
            if (sqlite3_prepare_v2(raw.handle(), rowsOfCodesSql().toUtf8().constData(), -1, &stmt, nullptr) !=
                SQLITE_OK)
                throw std::runtime_error("cannot read the columns");
            for (const char *name : {"K_O_D", "INTERPRET", "PRIM"})
                for (int c = 0; c < sqlite3_column_count(stmt); ++c)
                    if (std::strcmp(sqlite3_column_name(stmt, c), name) == 0)
                        found.push_back(c);
            sqlite3_finalize(stmt);
            if (found.size() != 3)
                throw std::runtime_error("the classifier lacks a report column");
            return found;
        }();
        QDir().mkpath(b.generator.reportsFolder());
        writeRawWorkbook(b.generator.reportsFolder() + QStringLiteral("/raw.xlsx"), raw.rows, columns,
                         ReportBench::settings(codes).titles);
    };
    return c;
}
} // namespace

void registerReports(std::vector<Comparison> &out)
{
    // A report of the most rows allowed, three columns (code, name, note), from the rows to the written
    // workbook. With all codes of all levels the rows are the working list's own; with the marked codes
    // they are selected again by the report's statement. Raw: reading the same rows and libxlsxwriter
    // writing the same cells by itself.
    out.push_back(reportLine(QStringLiteral("report_65534_list_rows"), ReportCodes::All));
    out.push_back(reportLine(QStringLiteral("report_65534_marked_query"), ReportCodes::Marked));
}

} // namespace vorn::bench
