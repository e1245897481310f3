#include "worklist/workinglist.h"

#include "browse/classifier.h"

#include <algorithm>

namespace vorn {

WorkingList::WorkingList(QObject *parent) : QObject(parent) {}

QString WorkingList::codeAt(int row) const
{
    return m_rows.valueAt(row, Classifier::kCodeColumn).toString();
}

int WorkingList::levelAt(int row) const
{
    return m_rows.valueAt(row, Classifier::kLevelColumn).toInt();
}

QString WorkingList::nameAt(int row) const
{
    return m_rows.valueAt(row, Classifier::kNameColumn).toString();
}

void WorkingList::replaceRows(const RowSet &rows, const CodeSet &marked)
{
    m_rows = rows.clone();
    m_marks.assign(size_t(m_rows.recordCount()), 0);
    m_markedCount = 0;
    const RowData *data = m_rows.data().get();
    if (!marked.isEmpty() && data && data->codeHashes.size() == data->rows.size()) {
        findHashedRowCodes(*data, marked, [this](size_t r, qint32 position) {
            if (position >= 0) {
                m_marks[r] = 1;
                ++m_markedCount;
            }
        });
    } else if (!marked.isEmpty()) {
        const int n = count();
        for (int r = 0; r < n; ++r) {
            if (marked.contains(codeAt(r))) {
                m_marks[size_t(r)] = 1;
                ++m_markedCount;
            }
        }
    }
    // `marked` may be this list's own set: it is read again only now that it is no longer used.
    m_setsRead = false;
    m_inCodeOrder = false;
    emit rowsReplaced();
    emit marksChanged();
    emit currentRowChanged(currentRow());
}

void WorkingList::replaceRows(const RowSet &rows, std::vector<char> marks)
{
    m_rows = rows.clone();
    marks.resize(size_t(m_rows.recordCount()), 0);
    m_marks = std::move(marks);
    m_markedCount = int(std::count_if(m_marks.begin(), m_marks.end(), [](char mark) { return mark != 0; }));
    m_setsRead = false;
    m_inCodeOrder = false;
    emit rowsReplaced();
    emit marksChanged();
    emit currentRowChanged(currentRow());
}

namespace {

// The code of row r, for r counting up. The rows of a large list and their codes' texts lie all over
// memory: the rows further on are fetched meanwhile, and the texts of those fetched already.
QString codeOf(const RowData &rows, size_t r)
{
    constexpr size_t kAhead = 8;
    const size_t n = rows.rows.size();
    if (r + 2 * kAhead < n)
        __builtin_prefetch(rows.rows[r + 2 * kAhead].constData() + Classifier::kCodeColumn);
    if (r + kAhead < n) {
        // The copy of a text counts a reference in the words just before its characters.
        if (const QString *code = Classifier::codeTextOf(rows.rows[r + kAhead]))
            __builtin_prefetch(code->constData() - 4);
    }
    return rows.rows[r].at(Classifier::kCodeColumn).toString();
}

// Lets the codes go. Each release counts a reference down in the text's own memory, one locked step
// after the other, which a large list no longer holds in the caches: the next texts are fetched ahead.
void release(std::vector<QString> &codes)
{
    for (size_t i = 0; i < codes.size(); ++i) {
        if (i + 8 < codes.size())
            __builtin_prefetch(codes[i + 8].constData() - 4);
        codes[i] = QString();
    }
    codes.clear();
}

// Whether code(0), code(1), ... are in code order. The codes lie all over memory: the next ones are
// fetched while two are compared.
template <typename Code> bool inCodeOrder(size_t count, Code code)
{
    for (size_t i = 1; i < count; ++i) {
        if (i + 8 < count)
            __builtin_prefetch(QStringView(code(i + 8)).data());
        if (codeOrderLess(code(i), code(i - 1)))
            return false;
    }
    return true;
}

} // namespace

bool WorkingList::rebuildFromHeldRows(const CodeSet &selected, const CodeSet &unselected,
                                      const std::function<RowSet(const CodeSet &missing)> &read)
{
    if (!m_rows.data())
        return false;
    readCodeSets();
    const RowData &held = *m_rows.data();
    // One pass over the held rows finds those that stay and their marks. A code in both sets (a union
    // brings the marked codes again) is marked.
    struct Entry
    {
        QString code;
        const QVector<QVariant> *row;
        char mark;
    };
    std::vector<Entry> entries;
    entries.reserve(size_t(selected.size() + unselected.size()));
    std::vector<QString> heldCodes(held.rows.size());
    for (size_t r = 0; r < held.rows.size(); ++r)
        heldCodes[r] = codeOf(held, r);
    std::vector<char> found(heldCodes.size(), 0);
    selected.lookUp(heldCodes.data(), heldCodes.size(), found, 1);
    unselected.lookUp(heldCodes.data(), heldCodes.size(), found, 2);
    for (size_t r = 0; r < held.rows.size(); ++r)
        if (found[r])
            entries.push_back({std::move(heldCodes[r]), &held.rows[r], char(found[r] == 1)});
    release(heldCodes);
    // Rows of distinct codes that number the sets' codes are all of them: nothing is left to read. (A
    // code in both sets counts twice, and the codes are then looked for one by one.)
    const bool distinctRows = size_t(m_selected.size() + m_unselected.size()) == held.rows.size();
    const size_t keptRows = entries.size();
    RowSet added;
    if (!distinctRows || keptRows != size_t(selected.size() + unselected.size())) {
        CodeSet missing;
        const auto addNotHeld = [this, &missing](const CodeSet &set) {
            const QStringList codes = set.codes();
            std::vector<char> isHeld(size_t(codes.size()), 0);
            m_selected.lookUp(codes.constData(), isHeld.size(), isHeld, 1);
            m_unselected.lookUp(codes.constData(), isHeld.size(), isHeld, 1);
            std::vector<QString> notHeld;
            for (size_t i = 0; i < isHeld.size(); ++i)
                if (!isHeld[i])
                    notHeld.push_back(codes.at(qsizetype(i)));
            missing.appendAll(notHeld.data(), notHeld.size());
        };
        addNotHeld(selected);
        addNotHeld(unselected);
        if (!missing.isEmpty()) {
            added = read(missing);
            if (added.columns() != held.columns)
                return false;
            for (const QVector<QVariant> &row : added.data()->rows) {
                QString code = row.at(Classifier::kCodeColumn).toString();
                const char mark = selected.contains(code) ? 1 : 0;
                entries.push_back({std::move(code), &row, mark});
            }
        }
    }
    const auto byCode = [](const Entry &x, const Entry &y) { return codeOrderLess(x.code, y.code); };
    const bool inOrder =
        inCodeOrder(entries.size(), [&entries](size_t i) -> const QString & { return entries[i].code; });
    // The same rows in the same order with the same marks: the list stays as it is, current row included.
    if (inOrder && entries.size() == held.rows.size() && keptRows == held.rows.size()) {
        bool sameMarks = true;
        for (size_t r = 0; r < entries.size() && sameMarks; ++r)
            sameMarks = bool(entries[r].mark) == bool(m_marks[r]);
        if (sameMarks)
            return true;
    }
    if (!inOrder)
        std::sort(entries.begin(), entries.end(), byCode);
    auto data = std::make_shared<RowData>();
    data->columns = held.columns;
    data->rows.reserve(entries.size());
    std::vector<char> marks;
    marks.reserve(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        // Each row's copy counts a reference in the row's own memory: the next ones are fetched ahead.
        if (i + 8 < entries.size())
            __builtin_prefetch(entries[i + 8].row->constData());
        data->rows.push_back(*entries[i].row);
        marks.push_back(entries[i].mark);
        if (i + 8 < entries.size())
            __builtin_prefetch(entries[i + 8].code.constData() - 4);
        entries[i].code = QString();
    }
    replaceRows(RowSet(std::move(data)), std::move(marks));
    m_inCodeOrder = true;
    return true;
}

bool WorkingList::codeTexts(const RowData &rows, size_t first, std::vector<QStringView> &texts)
{
    const size_t end = first + texts.size();
    for (size_t r = first; r < end; ++r) {
        // The rows lie all over memory: those further on are fetched meanwhile.
        if (r + 8 < rows.rows.size())
            __builtin_prefetch(rows.rows[r + 8].constData() + Classifier::kCodeColumn);
        const QString *code = Classifier::codeTextOf(rows.rows[r]);
        if (!code)
            return false;
        texts[r - first] = *code;
    }
    return true;
}

bool WorkingList::applyPick(const RowPick &pick, const std::function<RowSet(const CodeSet &missing)> &read)
{
    if (!m_rows.data() || m_rows.data() != pick.rows || pick.kept.size() != pick.marks.size())
        return false;
    const RowData &held = *pick.rows;
    RowSet added;
    if (!pick.added.isEmpty()) {
        added = read(pick.added);
        if (added.columns() != held.columns)
            return false;
    }
    const std::vector<QVector<QVariant>> noRows;
    const std::vector<QVector<QVariant>> &addedRows = added.data() ? added.data()->rows : noRows;
    // The same rows with the same marks: the list stays as it is, current row included.
    if (addedRows.empty() && pick.kept.size() == held.rows.size()) {
        bool sameMarks = true;
        for (size_t r = 0; r < pick.kept.size() && sameMarks; ++r)
            sameMarks = bool(pick.marks[r]) == bool(m_marks[r]);
        if (sameMarks)
            return true;
    }
    if (addedRows.empty() && pick.keptRows && pick.keptRows->rows.size() == pick.kept.size()) {
        replaceRows(RowSet(pick.keptRows), pick.marks);
        m_inCodeOrder = true;
        return true;
    }
    // The rows read are few beside those kept, and go in among them by code.
    std::vector<QString> addedCodes(addedRows.size());
    for (size_t i = 0; i < addedRows.size(); ++i)
        addedCodes[i] = addedRows[i].at(Classifier::kCodeColumn).toString();
    std::vector<size_t> order(addedRows.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    if (!inCodeOrder(order.size(), [&addedCodes](size_t i) -> const QString & { return addedCodes[i]; }))
        std::sort(order.begin(), order.end(),
                  [&addedCodes](size_t x, size_t y) { return codeOrderLess(addedCodes[x], addedCodes[y]); });
    auto data = std::make_shared<RowData>();
    data->columns = held.columns;
    data->rows.reserve(pick.kept.size() + addedRows.size());
    std::vector<char> marks;
    marks.reserve(pick.kept.size() + addedRows.size());
    // The codes' hashes go along when both kinds of rows have them and no code is both kept and read.
    const std::vector<quint32> noHashes;
    const std::vector<quint32> &addedHashes = added.data() ? added.data()->codeHashes : noHashes;
    bool hashed = held.codeHashes.size() == held.rows.size() && addedHashes.size() == addedRows.size();
    if (hashed)
        data->codeHashes.reserve(data->rows.capacity());
    size_t a = 0;
    const auto addRead = [&](size_t i) {
        data->rows.push_back(addedRows[i]);
        marks.push_back(pick.addedMarked.contains(addedCodes[i]) ? 1 : 0);
        if (hashed)
            data->codeHashes.push_back(addedHashes[i]);
    };
    for (size_t k = 0; k < pick.kept.size(); ++k) {
        // Each row's copy counts a reference in the row's own memory: the next ones are fetched ahead.
        if (k + 8 < pick.kept.size())
            __builtin_prefetch(held.rows[size_t(pick.kept[k + 8])].constData());
        const QVector<QVariant> &row = held.rows[size_t(pick.kept[k])];
        if (a < order.size()) {
            const QString code = row.at(Classifier::kCodeColumn).toString();
            while (a < order.size() && codeOrderLess(addedCodes[order[a]], code))
                addRead(order[a++]);
            if (a < order.size() && addedCodes[order[a]] == code)
                hashed = false;
        }
        data->rows.push_back(row);
        marks.push_back(pick.marks[k] ? 1 : 0);
        if (hashed)
            data->codeHashes.push_back(held.codeHashes[size_t(pick.kept[k])]);
    }
    while (a < order.size())
        addRead(order[a++]);
    if (!hashed)
        data->codeHashes.clear();
    replaceRows(RowSet(std::move(data)), std::move(marks));
    m_inCodeOrder = true;
    return true;
}

void WorkingList::keepRows(bool marked)
{
    if (!m_rows.data())
        return;
    const RowData &rows = *m_rows.data();
    std::vector<size_t> kept;
    kept.reserve(size_t(marked ? m_markedCount : count() - m_markedCount));
    for (size_t r = 0; r < m_marks.size(); ++r)
        if (bool(m_marks[r]) == marked)
            kept.push_back(r);
    // The codes are only compared: views of the rows' texts spare counting a reference up and down in
    // every code's memory. Rows known to be in code order keep their order without a look at their codes.
    const bool hashed = rows.codeHashes.size() == rows.rows.size();
    const bool ordered = m_inCodeOrder || hashed;
    std::vector<QStringView> codes(ordered ? 0 : kept.size());
    std::vector<QString> converted; // codes that are not texts in the rows
    for (size_t i = 0; i < codes.size(); ++i) {
        if (i + 8 < kept.size())
            __builtin_prefetch(rows.rows[kept[i + 8]].constData() + Classifier::kCodeColumn);
        if (const QString *code = Classifier::codeTextOf(rows.rows[kept[i]])) {
            codes[i] = *code;
        } else {
            if (converted.capacity() == 0)
                converted.reserve(kept.size()); // never grows: the views of it stay valid
            converted.push_back(rows.rows[kept[i]].at(Classifier::kCodeColumn).toString());
            codes[i] = converted.back();
        }
    }
    if (!ordered && !inCodeOrder(codes.size(), [&codes](size_t i) { return codes[i]; })) {
        std::vector<size_t> order(kept.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        std::sort(order.begin(), order.end(),
                  [&codes](size_t x, size_t y) { return codeOrderLess(codes[x], codes[y]); });
        std::vector<size_t> sorted(kept.size());
        for (size_t i = 0; i < order.size(); ++i)
            sorted[i] = kept[order[i]];
        kept = std::move(sorted);
    }
    auto data = std::make_shared<RowData>();
    data->columns = rows.columns;
    data->rows.reserve(kept.size());
    for (size_t i = 0; i < kept.size(); ++i) {
        // Each row's copy counts a reference in the row's own memory: the next ones are fetched ahead.
        if (i + 8 < kept.size())
            __builtin_prefetch(rows.rows[kept[i + 8]].constData());
        data->rows.push_back(rows.rows[kept[i]]);
    }
    if (hashed) {
        data->codeHashes.resize(kept.size());
        for (size_t i = 0; i < kept.size(); ++i)
            data->codeHashes[i] = rows.codeHashes[kept[i]];
    }
    replaceRows(RowSet(std::move(data)), std::vector<char>(kept.size(), marked ? 1 : 0));
    m_inCodeOrder = true;
}

UndoSnapshot WorkingList::snapshot() const
{
    UndoSnapshot snapshot;
    snapshot.codes = codes();
    snapshot.marks = m_marks;
    return snapshot;
}

void WorkingList::setCurrentRow(int row)
{
    if (isEmpty() || row == currentRow())
        return;
    m_rows.setRecNo(row + 1);
    emit currentRowChanged(currentRow());
}

bool WorkingList::locate(const QString &code, bool partialKey)
{
    const int before = currentRow();
    if (!m_rows.locate(QStringLiteral("K_O_D"), code, partialKey ? RowSet::PartialKey : RowSet::NoOptions))
        return false;
    if (currentRow() != before)
        emit currentRowChanged(currentRow());
    return true;
}

bool WorkingList::isMarked(int row) const
{
    return row >= 0 && size_t(row) < m_marks.size() && m_marks[size_t(row)];
}

void WorkingList::setMarked(int row, bool marked)
{
    if (row < 0 || size_t(row) >= m_marks.size() || bool(m_marks[size_t(row)]) == marked)
        return;
    m_marks[size_t(row)] = marked;
    m_markedCount += marked ? 1 : -1;
    marksTouched();
}

void WorkingList::clearMarks()
{
    m_marks.assign(m_marks.size(), 0);
    m_markedCount = 0;
    marksTouched();
}

void WorkingList::markAll()
{
    m_marks.assign(size_t(count()), 1);
    m_markedCount = count();
    marksTouched();
}

void WorkingList::invertMarks()
{
    for (char &mark : m_marks)
        mark = !mark;
    m_markedCount = count() - m_markedCount;
    marksTouched();
}

void WorkingList::toggleMarks(int first, int last)
{
    first = std::max(first, 0);
    last = std::min(last, count() - 1);
    if (first > last)
        return;
    for (int r = first; r <= last; ++r) {
        char &mark = m_marks[size_t(r)];
        mark = !mark;
        m_markedCount += mark ? 1 : -1;
    }
    marksTouched();
}

void WorkingList::marksTouched()
{
    m_setsRead = false;
    emit marksChanged();
}

const CodeSet &WorkingList::selectedCodes() const
{
    readCodeSets();
    return m_selected;
}

const CodeSet &WorkingList::unselectedCodes() const
{
    readCodeSets();
    return m_unselected;
}

bool WorkingList::holds(const QString &code) const
{
    readCodeSets();
    return m_selected.contains(code) || m_unselected.contains(code);
}

QStringList WorkingList::codes() const
{
    QStringList result;
    const int n = count();
    result.reserve(n);
    for (int r = 0; r < n; ++r)
        result << codeAt(r);
    return result;
}

void WorkingList::readCodeSets() const
{
    if (m_setsRead)
        return;
    m_selected.clear();
    m_unselected.clear();
    if (m_rows.data())
        readCodeSets(*m_rows.data(), m_marks, m_selected, m_unselected);
    m_setsRead = true;
}

void WorkingList::readCodeSets(const RowData &rows, const std::vector<char> &marks, CodeSet &selected,
                               CodeSet &unselected)
{
    const size_t n = rows.rows.size();
    const auto marked = size_t(std::count_if(marks.begin(), marks.end(), [](char m) { return m != 0; }));
    // The sets take their copies straight from the rows: a copy of its own here would count a reference
    // up and down once more in every code's memory.
    std::vector<const QString *> selectedCodes, unselectedCodes;
    selectedCodes.reserve(marked);
    unselectedCodes.reserve(n - std::min(marked, n));
    std::vector<QString> converted; // codes that are not texts in the rows
    for (size_t r = 0; r < n; ++r) {
        if (r + 8 < n)
            __builtin_prefetch(rows.rows[r + 8].constData() + Classifier::kCodeColumn);
        const QString *text = Classifier::codeTextOf(rows.rows[r]);
        if (!text) {
            if (converted.capacity() == 0)
                converted.reserve(n); // never grows: the pointers into it stay valid
            converted.push_back(rows.rows[r].at(Classifier::kCodeColumn).toString());
            text = &converted.back();
        }
        (r < marks.size() && marks[r] ? selectedCodes : unselectedCodes).push_back(text);
    }
    selected.appendEach(selectedCodes.size(),
                        [&selectedCodes](size_t j) -> const QString & { return *selectedCodes[j]; });
    unselected.appendEach(unselectedCodes.size(),
                          [&unselectedCodes](size_t j) -> const QString & { return *unselectedCodes[j]; });
}

void WorkingList::takeCodeSets(const std::shared_ptr<const RowData> &rows, const std::vector<char> &marks,
                               CodeSet selected, CodeSet unselected)
{
    if (m_setsRead || m_rows.data() != rows || m_marks != marks)
        return;
    m_selected = std::move(selected);
    m_unselected = std::move(unselected);
    m_setsRead = true;
}

void WorkingList::noteCodeOrder(const std::shared_ptr<const RowData> &rows, bool inCodeOrder)
{
    if (m_rows.data() == rows)
        m_inCodeOrder = inCodeOrder;
}

void WorkingList::captureCodeSets()
{
    undoSelectedCodes = selectedCodes();
    undoUnselectedCodes = unselectedCodes();
    emit codeSetsCaptured();
}

} // namespace vorn
