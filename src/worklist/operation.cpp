#include "worklist/operation.h"

#include "worklist/workinglist.h"
#include "workspace/workspace.h"

#include <algorithm>

namespace vorn {

TOperation::TOperation(const WorkingList &list) : m_list(list) {}

void TOperation::setOtherUnselected(const CodeSet &codes)
{
    m_otherUnselected = codes.codes();
    m_other = codes;
    if (!m_other.positionsAreIndices()) {
        m_other = CodeSet();
        m_other.appendAll(m_otherUnselected.constData(), size_t(m_otherUnselected.size()));
    }
    m_next = 0;
}

void TOperation::setOtherSelected(const CodeSet &codes)
{
    m_otherSelected = codes;
}

bool TOperation::takeFirstCode(QString &code)
{
    if (m_next >= m_otherUnselected.size()) {
        code.clear();
        return false;
    }
    code = m_otherUnselected.at(m_next++);
    return m_next < m_otherUnselected.size();
}

bool TOperation::replace()
{
    CodeSet unselected;
    for (qsizetype i = m_next; i < m_otherUnselected.size(); ++i)
        unselected.append(m_otherUnselected.at(i));
    m_pick.reset();
    m_unsettled.reset();
    m_unselected = std::move(unselected);
    m_selected = m_otherSelected;
    return true;
}

std::shared_ptr<const RowData> TOperation::listRows() const
{
    std::shared_ptr<const RowData> rows = m_list.rows().data();
    if (!rows || rows->rows.empty() || m_list.marks().size() != rows->rows.size())
        return nullptr;
    return rows;
}

namespace {

// Looks the codes of the rows up in `set`, calling found(r, position) for each row r in order with the
// position CodeSet::findAll gives. The texts are gathered a block of rows at a time, so that they stay in
// the nearest caches until they are looked up, whatever the size of the list. False when the rows are of
// no use to a combination: a code that is not a text, or codes that are not distinct and in code order.
template <typename Found> bool findRowCodes(const RowData &rows, const CodeSet &set, Found found)
{
    const size_t n = rows.rows.size();
    if (rows.codeHashes.size() == n) {
        // Rows whose codes are known to be distinct and in code order, with their hashes.
        WorkingList::findHashedRowCodes(rows, set, found);
        return true;
    }
    constexpr size_t kBlock = 4096;
    std::vector<QStringView> codes;
    QStringView previous;
    bool ordered = true;
    for (size_t first = 0; first < n && ordered; first += kBlock) {
        codes.resize(std::min(kBlock, n - first));
        if (!WorkingList::codeTexts(rows, first, codes))
            return false;
        set.findAll(
            codes.size(), [&codes](size_t j) { return codes[j]; },
            [&](size_t j, qint32 position) {
                if ((first + j > 0 && !codeOrderLess(previous, codes[j])) || !ordered) {
                    ordered = false;
                    return;
                }
                previous = codes[j];
                found(first + j, position);
            });
    }
    return ordered;
}

} // namespace

void TOperation::keepResult(RowPick pick, Combine combination, qsizetype start)
{
    m_unsettled =
        Unsettled{combination, pick.rows, m_list.marks(), m_otherUnselected, start, m_otherSelected};
    m_pick = std::move(pick);
    m_unselected = CodeSet();
    m_selected = CodeSet();
}

void TOperation::forgetResult()
{
    m_pick.reset();
    m_unsettled.reset();
    m_selected = CodeSet();
    m_unselected = CodeSet();
}

void TOperation::settle() const
{
    if (!m_unsettled)
        return;
    Unsettled u = std::move(*m_unsettled);
    m_unsettled.reset();
    CodeSet listSelected, listUnselected;
    WorkingList::readCodeSets(*u.rows, u.marks, listSelected, listUnselected);
    const QString *other = u.other.constData() + u.start;
    const auto count = size_t(u.other.size() - u.start);
    if (u.combination == &TOperation::unite)
        uniteSets(listSelected, listUnselected, other, count, u.otherSelected, m_selected, m_unselected);
    else
        (void)intersectSets(listSelected, listUnselected, other, count, m_selected, m_unselected);
}

void TOperation::uniteSets(const CodeSet &listSelected, const CodeSet &listUnselected, const QString *other,
                           size_t count, const CodeSet &otherSelected, CodeSet &selected, CodeSet &unselected)
{
    unselected = listUnselected;
    selected = listSelected;
    unselected.appendAll(other, count);
    const QStringList otherMarked = otherSelected.codes();
    selected.appendAll(otherMarked.constData(), size_t(otherMarked.size()));
}

bool TOperation::unite()
{
    const qsizetype start = m_next;
    const auto others = size_t(m_otherUnselected.size() - start);
    if (const std::shared_ptr<const RowData> rows = listRows()) {
        // One pass over the rows: every row stays, marked when the other list marks its code too; the
        // other list's codes no row holds are added.
        const size_t n = rows->rows.size();
        RowPick pick;
        pick.rows = rows;
        pick.kept.resize(n);
        pick.marks.resize(n);
        const std::vector<char> &marks = m_list.marks();
        for (size_t r = 0; r < n; ++r) {
            pick.kept[r] = qint32(r);
            pick.marks[r] = marks[r] ? 1 : 0;
        }
        std::vector<char> held(others, 0);
        bool usable = findRowCodes(*rows, m_other, [&](size_t, qint32 position) {
            if (position >= start)
                held[size_t(position - start)] = 1;
        });
        CodeSet otherMarked = m_otherSelected;
        if (!otherMarked.positionsAreIndices()) {
            const QStringList list = otherMarked.codes();
            otherMarked = CodeSet();
            otherMarked.appendAll(list.constData(), size_t(list.size()));
        }
        std::vector<char> heldMarked(size_t(otherMarked.size()), 0);
        if (usable && !otherMarked.isEmpty())
            usable = findRowCodes(*rows, otherMarked, [&](size_t r, qint32 position) {
                if (position >= 0) {
                    pick.marks[r] = 1;
                    heldMarked[size_t(position)] = 1;
                }
            });
        if (usable) {
            std::vector<QString> notHeld;
            for (size_t i = 0; i < others; ++i)
                if (!held[i])
                    notHeld.push_back(m_otherUnselected.at(start + qsizetype(i)));
            qsizetype i = 0;
            otherMarked.forEach([&](const QString &code) {
                if (!heldMarked[size_t(i++)])
                    notHeld.push_back(code);
            });
            pick.added.appendAll(notHeld.data(), notHeld.size());
            pick.addedMarked = m_otherSelected;
            keepResult(std::move(pick), &TOperation::unite, start);
            return true;
        }
    }
    m_pick.reset();
    m_unsettled.reset();
    uniteSets(m_list.selectedCodes(), m_list.unselectedCodes(), m_otherUnselected.constData() + start, others,
              m_otherSelected, m_selected, m_unselected);
    return true;
}

CodeSet TOperation::exclusion(const CodeSet &codes)
{
    CodeSet rest = codes;
    QString code;
    bool more = true;
    while (more) {
        more = takeFirstCode(code);
        rest.remove(code);
    }
    return rest;
}

bool TOperation::combine(CodeSet (TOperation::*step)(const CodeSet &))
{
    CodeSet unselected = m_list.unselectedCodes();
    CodeSet selected = m_list.selectedCodes();
    if (!unselected.isEmpty()) {
        // The unmarked pass must leave the other list whole for the marked one.
        const qsizetype start = m_next;
        unselected = (this->*step)(unselected);
        m_next = start;
    }
    if (!selected.isEmpty())
        selected = (this->*step)(selected);
    if (unselected.isEmpty() && selected.isEmpty())
        return false;
    m_pick.reset();
    m_unsettled.reset();
    m_unselected = std::move(unselected);
    m_selected = std::move(selected);
    return true;
}

bool TOperation::intersectSets(const CodeSet &listSelected, const CodeSet &listUnselected,
                               const QString *other, size_t count, CodeSet &selected, CodeSet &unselected)
{
    // One pass over the other list, each code looked up in the list's larger set first. The other list
    // holds each code once, so a code is taken once, in the other list's order.
    const bool selectedFirst = listSelected.size() > listUnselected.size();
    const CodeSet &first = selectedFirst ? listSelected : listUnselected;
    const CodeSet &second = selectedFirst ? listUnselected : listSelected;
    // An exhausted other list is looked up as its empty code, which takeFirstCode gives then.
    const QString none;
    const QString *codes = count ? other : &none;
    count = std::max<size_t>(count, 1);
    std::vector<char> found(count, 0);
    first.lookUp(codes, count, found, 1);
    second.lookUp(codes, count, found, 2);
    std::vector<QString> inFirstCodes, inSecondCodes;
    inFirstCodes.reserve(std::min(size_t(first.size()), count));
    inSecondCodes.reserve(std::min(size_t(second.size()), count));
    for (size_t i = 0; i < count; ++i) {
        if (found[i] == 1)
            inFirstCodes.push_back(codes[i]);
        else if (found[i] == 2)
            inSecondCodes.push_back(codes[i]);
    }
    CodeSet inFirst, inSecond;
    inFirst.appendAll(inFirstCodes.data(), inFirstCodes.size());
    inSecond.appendAll(inSecondCodes.data(), inSecondCodes.size());
    // Let go with the texts fetched ahead: each release counts down a reference in the text's memory.
    for (std::vector<QString> *taken : {&inFirstCodes, &inSecondCodes})
        for (size_t i = 0; i < taken->size(); ++i) {
            if (i + 8 < taken->size())
                __builtin_prefetch((*taken)[i + 8].constData() - 4);
            (*taken)[i] = QString();
        }
    if (inFirst.isEmpty() && inSecond.isEmpty())
        return false;
    unselected = std::move(selectedFirst ? inSecond : inFirst);
    selected = std::move(selectedFirst ? inFirst : inSecond);
    return true;
}

bool TOperation::intersect()
{
    const qsizetype start = m_next;
    const auto others = size_t(m_otherUnselected.size() - start);
    // The other list is left whole when the list has no marked codes to look for, as it always was.
    const qsizetype next = m_list.markedCount() == 0 ? start : m_otherUnselected.size();
    if (const std::shared_ptr<const RowData> rows = others > 0 ? listRows() : nullptr) {
        // One pass over the rows, each code looked up among the other list's codes not taken yet: the rows
        // found stay, with their marks.
        const std::vector<char> &marks = m_list.marks();
        RowPick pick;
        pick.rows = rows;
        // The result is only rows of the list: each is copied as it is found, while its memory is at hand.
        auto keptRows = std::make_shared<RowData>();
        keptRows->columns = rows->columns;
        const bool hashed = rows->codeHashes.size() == rows->rows.size();
        const size_t most = std::min(rows->rows.size(), others); // each code kept is one of the others
        pick.kept.reserve(most);
        pick.marks.reserve(most);
        keptRows->rows.reserve(most);
        if (hashed)
            keptRows->codeHashes.reserve(most);
        const bool usable = findRowCodes(*rows, m_other, [&](size_t r, qint32 position) {
            if (position >= start) {
                pick.kept.push_back(qint32(r));
                pick.marks.push_back(marks[r] ? 1 : 0);
                keptRows->rows.push_back(rows->rows[r]);
                if (hashed)
                    keptRows->codeHashes.push_back(rows->codeHashes[r]);
            }
        });
        pick.keptRows = std::move(keptRows);
        if (usable) {
            m_next = next;
            if (pick.kept.empty())
                return false;
            keepResult(std::move(pick), &TOperation::intersect, start);
            return true;
        }
    }
    const CodeSet &listUnselected = m_list.unselectedCodes();
    const CodeSet &listSelected = m_list.selectedCodes();
    if (listUnselected.isEmpty() && listSelected.isEmpty())
        return false;
    CodeSet selected, unselected;
    const bool found = intersectSets(listSelected, listUnselected, m_otherUnselected.constData() + start,
                                     others, selected, unselected);
    m_next = next;
    if (!found)
        return false;
    m_pick.reset();
    m_unsettled.reset();
    m_selected = std::move(selected);
    m_unselected = std::move(unselected);
    return true;
}

bool TOperation::exclude()
{
    return combine(&TOperation::exclusion);
}

bool executeCombine(Workspace &ws, TOperation &op, TOperation::Combine combine)
{
    BusyScope busy(ws.feedback);
    ws.saveUndo();
    if (!(op.*combine)())
        return false;
    if (!showCombination(ws, op))
        return false;
    ws.listReplaced();
    return true;
}

bool showCombination(Workspace &ws, TOperation &op)
{
    bool shown = false;
    bool settled = false;
    if (const RowPick *pick = op.pick()) {
        switch (ws.rebuildFromPick(*pick)) {
        case Workspace::PickShown::Shown:
            shown = settled = true;
            break;
        case Workspace::PickShown::Refused:
            settled = true;
            break;
        case Workspace::PickShown::NotOfTheseRows:
            break;
        }
    }
    if (!settled)
        shown = ws.rebuildKeepingHeldRows(op.selected(), op.unselected());
    // A result by rows holds the rows the list had before; shown, they need not stay in memory.
    op.forgetResult();
    return shown;
}

} // namespace vorn
