/*
 * Keeps the names panel's text as runs of rows in shared RowData, not as text. show sets one run,
 * and remove cuts entries out of the runs and renumbers them. Each line's text is read from the
 * rows on demand through rowOf. lineOf finds a code's entry at the hint or through an index built
 * lazily, and every change to the runs drops that index.
 */
#include "browse/groupnames.h"

#include "browse/classifier.h"

#include <algorithm>

namespace vorn {

QString GroupNamesText::codeLine(const QString &code)
{
    return QStringLiteral("  •  ") + code;
}

QString GroupNamesText::nameLine(const QString &name)
{
    return QStringLiteral("   ") + name;
}

int GroupNamesText::entriesThatFit(int height, int fontHeight)
{
    if (height <= 0 || fontHeight <= 0)
        return 0;
    int lines = height / fontHeight;
    const int rest = height % fontHeight;
    // Rounds a partial line to the nearest, with halves to even: height 70 in font 20 gives 3
    // lines with 10 left, odd, so 4 lines and 2 entries; height 50 gives 2 lines with 10 left,
    // even, so it stays 2 lines and 1 entry.
    if (2 * rest > fontHeight || (2 * rest == fontHeight && lines % 2 == 1))
        ++lines;
    return lines / 2;
}

int GroupNamesText::quickCount(int rowCount, int currentRow, int fit)
{
    if (currentRow < 0 || currentRow >= rowCount || fit <= 0)
        return 0;
    return std::min(fit, rowCount - currentRow);
}

void GroupNamesText::show(const RowSet &rows, int first, int count)
{
    clear();
    const int total = rows.recordCount();
    first = std::clamp(first, 0, total);
    // A first past the end or a negative count leaves nothing to show, and the panel stays
    // cleared.
    count = std::clamp(count, 0, total - first);
    if (count == 0)
        return;
    m_rows = rows.data();
    m_runs.push_back({first, count, 0});
    m_count = count;
}

void GroupNamesText::clear()
{
    m_rows.reset();
    m_runs.clear();
    m_count = 0;
    dropIndex();
}

void GroupNamesText::dropIndex()
{
    m_index.clear();
    m_indexValid = false;
}

int GroupNamesText::rowOf(int entry) const
{
    if (entry < 0 || entry >= m_count)
        return -1;
    // The last run that starts at or before the entry.
    const auto after = std::upper_bound(m_runs.begin(), m_runs.end(), entry,
                                        [](int e, const Run &run) { return e < run.firstEntry; });
    const Run &run = *(after - 1);
    return run.firstRow + (entry - run.firstEntry);
}

QVariant GroupNamesText::cell(int entry, int column) const
{
    const int row = rowOf(entry);
    if (row < 0)
        return {};
    const QVector<QVariant> &cells = m_rows->rows[size_t(row)];
    return column < cells.size() ? cells.at(column) : QVariant();
}

QString GroupNamesText::codeAt(int entry) const
{
    return cell(entry, Classifier::kCodeColumn).toString();
}

QString GroupNamesText::nameAt(int entry) const
{
    return cell(entry, Classifier::kNameColumn).toString();
}

QString GroupNamesText::lineText(int line) const
{
    if (line < 0 || line >= lineCount())
        return {};
    return line % 2 == 0 ? codeLine(codeAt(line / 2)) : nameLine(nameAt(line / 2));
}

QStringList GroupNamesText::codes() const
{
    QStringList out;
    out.reserve(m_count);
    for (int i = 0; i < m_count; ++i)
        out << codeAt(i);
    return out;
}

QString GroupNamesText::plainText() const
{
    QString text;
    for (int line = 0; line < lineCount(); ++line) {
        if (line > 0)
            text += QLatin1Char('\n');
        text += lineText(line);
    }
    return text;
}

int GroupNamesText::lineOf(const QString &code, int hint) const
{
    // A hit at the hint returns without building the index, which costs a read of every entry.
    if (hint >= 0 && hint < m_count && codeAt(hint) == code)
        return 2 * hint;
    if (!m_indexValid) {
        m_index.clear();
        m_index.reserve(m_count);
        // Backwards, so that a code listed twice keeps its first entry.
        for (int i = m_count - 1; i >= 0; --i)
            m_index.insert(codeAt(i), i);
        m_indexValid = true;
    }
    const auto it = m_index.constFind(code);
    return it == m_index.cend() ? -1 : 2 * *it;
}

GroupNamesText::Cut GroupNamesText::remove(const QString &removed, const QString &current, int hint)
{
    // The removed code stood where the current row is now (the next code took its place) or just below
    // it (it was the last code); the current code just after it, or just above.
    int a = lineOf(removed, hint);
    if (a != 2 * hint)
        a = lineOf(removed, hint + 1);
    if (a < 0)
        return {};
    int b = lineOf(current, a / 2 + 1);
    if (b != a + 2)
        b = lineOf(current, a / 2 - 1);
    if (b < a)
        b = lineCount();
    if (b <= a)
        return {};
    const int first = a / 2;
    const int cut = (b - a) / 2;
    // The runs lose the entries first .. first + cut - 1; a run cut in the middle splits in two.
    std::vector<Run> kept;
    kept.reserve(m_runs.size() + 1);
    for (const Run &run : m_runs) {
        const int runEnd = run.firstEntry + run.count;
        const int before = std::clamp(first - run.firstEntry, 0, run.count);
        // For a run at entries 0..4 and a cut of entry 2, before is 2 and after is 2, so the run
        // keeps rows firstRow..firstRow+1 and firstRow+3..firstRow+4.
        const int after = std::clamp(runEnd - (first + cut), 0, run.count);
        if (before > 0)
            kept.push_back({run.firstRow, before, 0});
        if (after > 0)
            kept.push_back({run.firstRow + run.count - after, after, 0});
    }
    m_runs = std::move(kept);
    renumber();
    dropIndex();
    return {a, b - a};
}

void GroupNamesText::renumber()
{
    int entry = 0;
    for (Run &run : m_runs) {
        run.firstEntry = entry;
        entry += run.count;
    }
    m_count = entry;
    // An empty panel lets go of the shared rows instead of holding them.
    if (m_count == 0)
        m_rows.reset();
}

} // namespace vorn
