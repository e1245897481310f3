#include "reports/reportbuilder.h"

#include "workspace/workspace.h"

#include <algorithm>
#include <vector>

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

void ReportBuilder::prepareQuery(QVariantList &params, qsizetype &expectedRows)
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
        expectedRows = m_rows.recordCount();
        return;
    }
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
    expectedRows = codes.size();
    QStringList lines{QStringLiteral("SELECT * FROM ") + m_reader->sqlTable() + QStringLiteral(" WHERE ")};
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
}

bool ReportBuilder::buildReportQuery()
{
    QVariantList params;
    qsizetype expectedRows = 0;
    prepareQuery(params, expectedRows);
    if (!m_shared)
        m_rows = m_reader->database().query(m_statement, params);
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

namespace {
// A field's UTF-8 as the report line holds it (see appendField), with a blank before it when
// `blankFirst`: `value` itself when nothing changes, else `scratch`. Tabs and line ends are single bytes
// in UTF-8, so the bytes change as the characters do.
QByteArrayView reportField(QByteArrayView value, bool blankFirst, QByteArray &scratch)
{
    const qsizetype n = value.size();
    if (!blankFirst && !value.contains('\t') && !value.contains('\r'))
        return value;
    scratch.clear();
    scratch.reserve(n + 1);
    if (blankFirst)
        scratch += ' ';
    for (qsizetype i = 0; i < n; ++i) {
        const char c = value[i];
        if (c == '\t') {
            scratch += ' ';
        } else if (c == '\r' && i + 1 < n && value[i + 1] == '\n') {
            scratch += ' ';
            ++i;
        } else {
            scratch += c;
        }
    }
    return scratch;
}

// The parameters as the fields a row hands over.
enum class Field { Code, Name, Note, None };
} // namespace

int ReportBuilder::readReportRows(const std::function<bool(std::span<const QByteArrayView>)> &row,
                                  const std::function<void(int)> &progress)
{
    QVariantList params;
    qsizetype expected = 0;
    prepareQuery(params, expected);
    std::vector<Field> fields;
    for (const QString &parameter : m_settings.parameters)
        fields.push_back(parameter == kParameterCode   ? Field::Code
                         : parameter == kParameterName ? Field::Name
                         : parameter == kParameterNote ? Field::Note
                                                       : Field::None);
    std::vector<QByteArrayView> cells(fields.size());
    std::vector<QByteArray> changed(fields.size());
    int count = 0;
    int shown = -1;
    const auto reportProgress = [&](int percent) {
        if (progress && percent != shown) {
            shown = percent;
            progress(percent);
        }
    };
    // Hands over the row whose columns `text` gives; what it gives stays valid for the whole row.
    const auto handOver = [&](const auto &text) {
        for (size_t f = 0; f < fields.size(); ++f) {
            switch (fields[f]) {
            case Field::Code:
                cells[f] = reportField(text(m_codeField), false, changed[f]);
                break;
            case Field::Name: {
                const QByteArrayView name = text(m_nameField);
                // A leading "-" would be read as a formula by a spreadsheet.
                cells[f] = reportField(name, name.startsWith('-'), changed[f]);
                break;
            }
            case Field::Note:
                cells[f] = m_settings.noteChecked && m_noteField >= 0
                               ? reportField(text(m_noteField), false, changed[f])
                               : QByteArrayView();
                break;
            case Field::None:
                cells[f] = QByteArrayView();
                break;
            }
        }
        return row(cells);
    };
    if (m_shared) {
        m_codeField = m_rows.fieldIndex(QStringLiteral("K_O_D"));
        m_nameField = m_rows.fieldIndex(QStringLiteral("INTERPRET"));
        m_noteField = m_rows.fieldIndex(QStringLiteral("PRIM"));
        count = m_rows.recordCount();
        if (count > kMaxDataRows)
            return count;
        // One buffer per field, so that a column asked for twice keeps both.
        std::vector<QByteArray> values(fields.size());
        for (int r = 0; r < count; ++r) {
            size_t next = 0;
            const auto text = [&](int column) -> QByteArrayView {
                QByteArray &value = values[next++];
                value = m_rows.valueAt(r, column).toString().toUtf8();
                return value;
            };
            if (!handOver(text))
                return r + 1;
            reportProgress(int(qint64(r + 1) * 100 / count));
        }
        return count;
    }
    const auto onRow = [&](const RowText &text) {
        if (count == 0) {
            m_codeField = text.fieldIndex(QStringLiteral("K_O_D"));
            m_nameField = text.fieldIndex(QStringLiteral("INTERPRET"));
            m_noteField = text.fieldIndex(QStringLiteral("PRIM"));
        }
        ++count;
        if (count > kMaxDataRows)
            return true; // counted only
        if (!handOver([&text](int column) { return text.utf8(column); }))
            return false;
        // The codes bound are as many as the rows, unless a code has more rows than one.
        reportProgress(int(std::min<qint64>(99, qint64(count) * 100 / std::max<qsizetype>(expected, 1))));
        return true;
    };
    count = int(m_reader->database().forEachRow(m_statement, params, onRow));
    if (count > 0 && count <= kMaxDataRows)
        reportProgress(100);
    return count;
}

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
