#include "reports/reportbuilder.h"

#include "workspace/workspace.h"

namespace vorn {

namespace {
const QString kLineEnd = QStringLiteral("\r\n");
const QChar kTab = QLatin1Char('\t');
const QChar kBlank = QLatin1Char(' ');
} // namespace

ReportBuilder::ReportBuilder(const Workspace &ws, const ReportSettings &settings, const Classifier *reader)
    : m_ws(ws), m_reader(reader ? reader : ws.classifier.get()), m_settings(settings)
{
}

bool ReportBuilder::buildReportQuery()
{
    m_rows = RowSet();
    m_statement.clear();
    m_shared = false;
    const WorkingList &list = m_ws.list;

    // Every level of the classifier, not only the first six: a deeper list shared whole would bring
    // rows of levels the user left out, and a report filtered to six levels would lose the deeper ones.
    bool allLevels = true;
    for (int level = 1; level <= m_ws.maxLevel; ++level)
        allLevels = allLevels && m_settings.levels.value(level - 1, false);
    if ((m_ws.reportAllCodes || allLevels) && m_settings.codes == ReportCodes::All) {
        m_rows = list.rows().clone();
        m_rows.first();
        m_shared = true;
    } else {
        // The code sets go in as one bound JSON array; the levels are the program's own numbers.
        QStringList codes;
        switch (m_settings.codes) {
        case ReportCodes::All:
            codes = list.selectedCodes().codes() + list.unselectedCodes().codes();
            break;
        case ReportCodes::Marked:
            codes = list.selectedCodes().codes();
            break;
        case ReportCodes::Unmarked:
            codes = list.unselectedCodes().codes();
            break;
        }
        QStringList lines{QStringLiteral("SELECT * FROM ") + m_reader->sqlTable() +
                          QStringLiteral(" WHERE ")};
        QVariantList params;
        if (!codes.isEmpty()) {
            lines << QStringLiteral("(") + inCodeSet(QStringLiteral("K_O_D")) + QStringLiteral(") and ");
            params << Database::jsonArray(codes);
        }
        lines << QStringLiteral("(");
        bool anyLevel = false;
        if (!codes.isEmpty()) {
            for (qsizetype i = 0; i < m_settings.levels.size(); ++i) {
                if (!m_settings.levels.at(i))
                    continue;
                lines << (anyLevel ? QStringLiteral(" or ") : QString()) + QStringLiteral("NUM_UR = ") +
                             QString::number(i + 1);
                anyLevel = true;
            }
        }
        if (!anyLevel)
            lines << QStringLiteral("NUM_UR = 0");
        lines << QStringLiteral(")") << QStringLiteral(" ORDER BY K_O_D");
        m_statement = lines.join(QLatin1Char('\n'));
        m_rows = m_reader->database().query(m_statement, params);
    }
    m_codeField = m_rows.fieldIndex(QStringLiteral("K_O_D"));
    m_nameField = m_rows.fieldIndex(QStringLiteral("INTERPRET"));
    m_noteField = m_rows.fieldIndex(QStringLiteral("PRIM"));
    return !m_rows.isEmpty();
}

QString ReportBuilder::headerLine() const
{
    return m_settings.titles.join(kTab) + kLineEnd;
}

QString ReportBuilder::noteValue() const
{
    if (!m_settings.noteChecked || m_noteField < 0)
        return {};
    return m_rows.value(m_noteField).toString();
}

namespace {
// Appends a field with its tabs and CR LF pairs made blanks, so that the text splits back into exactly
// its cells.
void appendField(QString &text, QStringView value)
{
    const qsizetype n = value.size();
    qsizetype from = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = value[i];
        if (c == kTab || (c == QLatin1Char('\r') && i + 1 < n && value[i + 1] == QLatin1Char('\n'))) {
            text += value.sliced(from, i - from);
            text += kBlank;
            if (c != kTab)
                ++i;
            from = i + 1;
        }
    }
    text += value.sliced(from);
}
} // namespace

void ReportBuilder::appendReportRow(QString &text) const
{
    bool first = true;
    for (const QString &parameter : m_settings.parameters) {
        if (!first)
            text += kTab;
        first = false;
        if (parameter == kParameterCode) {
            appendField(text, m_rows.value(m_codeField).toString());
        } else if (parameter == kParameterName) {
            const QString value = m_rows.value(m_nameField).toString();
            // A leading "-" would be read as a formula by a spreadsheet.
            if (value.startsWith(QLatin1Char('-')))
                text += kBlank;
            appendField(text, value);
        } else if (parameter == kParameterNote) {
            appendField(text, noteValue());
        }
    }
    text += kLineEnd;
}

QString ReportBuilder::buildReportRow() const
{
    QString line;
    appendReportRow(line);
    return line;
}

QString ReportBuilder::buildText(const std::function<void(int)> &progress)
{
    QString text = headerLine();
    const int count = rowCount();
    int shown = -1;
    m_rows.first();
    for (int i = 1; i <= count && !m_rows.eof(); ++i) {
        appendReportRow(text);
        const int percent = int(qint64(i) * 100 / count);
        if (progress && percent != shown) {
            shown = percent;
            progress(percent);
        }
        m_rows.next();
    }
    return text;
}

} // namespace vorn
