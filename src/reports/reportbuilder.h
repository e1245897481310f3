#pragma once

#include "data/rowset.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>
#include <span>

namespace vorn {

class Classifier;
class Workspace;

// The report parameters the dialog offers, and the classifier field each stands for.
inline const QString kParameterCode = QStringLiteral("Код");                      // K_O_D
inline const QString kParameterName = QStringLiteral("Наименование группировки"); // INTERPRET
inline const QString kParameterNote = QStringLiteral("Примечание");               // PRIM

// Which codes of the working list a report takes.
enum class ReportCodes { All, Marked, Unmarked };

// What the report dialog hands to the builder.
struct ReportSettings
{
    // One flag per level item, NUM_UR 1 and on; a level past the last item is not wanted.
    QList<bool> levels = QList<bool>(9, true);
    bool noteChecked = true; // the level item "Примечание"
    ReportCodes codes = ReportCodes::All;
    QStringList parameters; // one per column, in column order
    QStringList titles;     // the column titles, as edited
};

// Selects the rows of a report and turns them into the report text: a header line of the titles, then
// one line per row, fields separated by tabs, every line ending in CR LF. No field holds a tab or a
// CR LF pair, so the text splits back into exactly the cells it was made of.
class ReportBuilder
{
public:
    // 65536 rows of a sheet, less the header and one spare: more data rows are refused.
    static constexpr int kMaxDataRows = 65534;

    // The statement runs on `reader`'s connection when given (a worker's own), else on the workspace's.
    ReportBuilder(const Workspace &ws, const ReportSettings &settings, const Classifier *reader = nullptr);

    // Opens the report rows. When every level is wanted (or the option to report all codes is on) and
    // all codes are wanted, the rows are the working list's own, shared without a new query. Otherwise
    // the statement is built with the code sets bound as parameters. Returns true when there are rows.
    // Throws DatabaseError when the database refuses the statement.
    [[nodiscard]] bool buildReportQuery();

    // The report's rows as they are read, none of them kept: `row` gets each row's fields in column
    // order as the report line holds them (UTF-8, a NUL byte after each that is not empty) and returns
    // false to stop early. The rows are those buildReportQuery() would open; rows past kMaxDataRows are
    // counted but not handed over. `progress` gets the percentage of rows done whenever it changes.
    // Returns the number of rows. Throws DatabaseError when the database refuses the statement.
    int readReportRows(const std::function<bool(std::span<const QByteArrayView>)> &row,
                       const std::function<void(int)> &progress = {});

    const RowSet &rows() const { return m_rows; }
    int rowCount() const { return m_rows.recordCount(); }
    // The statement of the last query; empty when the working list's rows were taken.
    const QString &statement() const { return m_statement; }
    bool sharedWorkingList() const { return m_shared; }

    QString headerLine() const;
    // The report line of the current row, ending in CR LF.
    QString buildReportRow() const;
    // The note of the current row while the note item is checked; empty otherwise.
    QString noteValue() const;
    // The header and every row from the first; `progress` gets the percentage of rows done whenever it
    // changes.
    QString buildText(const std::function<void(int)> &progress = {});

private:
    // The statement and its values, or the working list's rows when they are the report's.
    void prepareQuery(QVariantList &params, qsizetype &expectedRows);
    void appendReportRow(QString &text) const;

    const Workspace &m_ws;
    const Classifier *m_reader;
    ReportSettings m_settings;
    RowSet m_rows;
    QString m_statement;
    bool m_shared = false;
    int m_codeField = -1;
    int m_nameField = -1;
    int m_noteField = -1;
};

} // namespace vorn
