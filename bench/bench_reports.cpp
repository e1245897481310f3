#include "bench.h"
#include "reports/reportgenerator.h"
#include "session.h"

#include <QDir>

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
        generator.openFile = [](const QString &) { return true; };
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
        if (codes == ReportCodes::All)
            b.session.raw.readAll(rowsOfCodesSql(), {b.codesJson});
        else
            b.session.raw.readAll(b.markedStatement, {b.codesJson});
    };
    return c;
}
} // namespace

void registerReports(std::vector<Comparison> &out)
{
    // A report of the most rows allowed, three columns (code, name, note), from the rows to the written
    // workbook. With all codes of all levels the rows are the working list's own; with the marked codes
    // they are selected again by the report's statement. Raw: reading the same rows.
    out.push_back(reportLine(QStringLiteral("report_65534_list_rows"), ReportCodes::All));
    out.push_back(reportLine(QStringLiteral("report_65534_marked_query"), ReportCodes::Marked));
}

} // namespace vorn::bench
