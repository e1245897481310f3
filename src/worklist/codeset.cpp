/*
 * A set of distinct codes that keeps them in order of insertion. Codes are stored in an items
 * vector; an open-addressing table with linear probing maps each hash to a position in that
 * vector. The data is shared between copies and is copied only by mutableData before a change.
 * Removal shifts later slots back into the hole instead of leaving tombstones, and compact closes
 * up the items once enough of them are dead. toText and fromText write and read the form
 * ('a','b'), with quotes inside a code doubled.
 */
#include "worklist/codeset.h"

#include <QHashFunctions>

#include <algorithm>

namespace vorn {

namespace {

quint32 codeHash(QStringView code)
{
    // Folds a 64-bit hash into 32 bits. Where size_t is 32 bits, the shift gives 0 and the hash
    // stays as it is.
    const size_t h = qHash(code, 0);
    return quint32(h ^ (quint64(h) >> 32));
}

} // namespace

CodeSet::CodeSet(std::initializer_list<QString> codes)
{
    for (const QString &c : codes)
        append(c);
}

// UTF-16 units compare otherwise for the letters above the surrogates.
bool codeOrderLess(QStringView a, QStringView b)
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        char16_t x = a.at(i).unicode(), y = b.at(i).unicode();
        if (x == y)
            continue;
        // Only when both units are at or above 0xD800: surrogates move up by 0x2000 and units from
        // 0xE000 move down by 0x800. For example, 0xE000 against a high surrogate 0xD800 becomes
        // 0xD800 against 0xF800, so the character from the basic plane sorts first, as its code
        // point does.
        if (x >= 0xD800 && y >= 0xD800) {
            x = x >= 0xE000 ? x - 0x800 : x + 0x2000;
            y = y >= 0xE000 ? y - 0x800 : y + 0x2000;
        }
        return x < y;
    }
    return a.size() < b.size();
}

quint32 CodeSet::hashOf(QStringView code)
{
    return codeHash(code);
}

size_t CodeSet::slotsFor(size_t count)
{
    // The smallest power of two that is at least 16 and at least twice count, so the table is
    // never more than half full. For example, 20 codes give 16, then 32, then 64.
    size_t size = 16;
    while (size < count * 2)
        size *= 2;
    return size;
}

size_t CodeSet::find(QStringView code, quint32 hash) const
{
    const Data &d = *m_d;
    const size_t mask = d.table.size() - 1;
    // Linear probing from the home slot. It returns either the slot holding the code or the first
    // empty slot, where the code would go; it ends because the table always has an empty slot.
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        const Slot &slot = d.table[i];
        if (slot.position < 0)
            return i;
        if (slot.hash == hash) {
            const QString &held = d.items[size_t(slot.position)];
            // Codes taken from one another share their text: no need to compare it.
            if (held.size() == code.size() && (held.constData() == code.data() || QStringView(held) == code))
                return i;
        }
    }
}

// Moves only the occupied slots into a table of the new size. Positions in items are unchanged, so
// items is not touched.
void CodeSet::rehash(size_t size)
{
    Data &d = *m_d;
    std::vector<Slot> table(size);
    const size_t mask = size - 1;
    for (const Slot &slot : d.table) {
        if (slot.position < 0)
            continue;
        size_t i = slot.hash & mask;
        while (table[i].position >= 0)
            i = (i + 1) & mask;
        table[i] = slot;
    }
    d.table = std::move(table);
}

// hashes must have one entry per code in the same order; buildIndex takes its count from hashes.
CodeSet CodeSet::fromCodes(std::vector<QString> codes, const std::vector<quint32> &hashes)
{
    CodeSet set;
    if (codes.empty())
        return set;
    set.mutableData().items = std::move(codes);
    set.buildIndex(hashes);
    return set;
}

void CodeSet::buildIndex(const std::vector<quint32> &hashes)
{
    Data &d = *m_d;
    const size_t n = hashes.size();
    const size_t size = slotsFor(n);
    const size_t mask = size - 1;
    // The codes in the order of their home slots, counted out by the slot's leading bits. Codes of one
    // home keep their order, so the first copy of a code is met first.
    unsigned bits = 0;
    while ((size_t(1) << bits) < size)
        ++bits;
    // Buckets are the top bits of the home slot, at most 16 bits. For a table of 2^20 slots the
    // shift is 4, so home slot 0x12345 falls in bucket 0x1234. Filling the table in slot order
    // makes successive inserts land near one another.
    const unsigned bucketBits = std::min(bits, 16u);
    const unsigned shift = bits - bucketBits;
    std::vector<quint32> starts((size_t(1) << bucketBits) + 1, 0);
    for (size_t j = 0; j < n; ++j)
        ++starts[((hashes[j] & mask) >> shift) + 1];
    // A prefix sum turns the counts into the first index of each bucket in order.
    for (size_t b = 1; b < starts.size(); ++b)
        starts[b] += starts[b - 1];
    std::vector<quint32> order(n);
    for (size_t j = 0; j < n; ++j)
        order[starts[(hashes[j] & mask) >> shift]++] = quint32(j);
    std::vector<Slot> table(size);
    d.live.assign(n, 1);
    bool secondCopies = false;
    for (size_t k = 0; k < n; ++k) {
        const quint32 j = order[k];
        const quint32 hash = hashes[j];
        for (size_t i = hash & mask;; i = (i + 1) & mask) {
            Slot &slot = table[i];
            if (slot.position < 0) {
                slot = {hash, qint32(j)};
                break;
            }
            // A later copy of a code already placed is marked dead. Because the sort is stable,
            // the earliest copy is the one kept.
            if (slot.hash == hash && d.items[size_t(slot.position)] == d.items[j]) {
                d.live[j] = 0;
                secondCopies = true;
                break;
            }
        }
    }
    d.table = std::move(table);
    m_alive = int(std::count(d.live.begin(), d.live.end(), char(1)));
    // The items close up over the second copies, which no slot names.
    if (secondCopies)
        compact();
}

void CodeSet::append(const QString &code)
{
    Data &d = mutableData();
    // Grows before the table would become more than half full. For example, 8 live codes in 16
    // slots: 9*2 = 18 > 16, so the new size is slotsFor(8+1+4) = 32.
    if (size_t(m_alive + 1) * 2 > d.table.size())
        rehash(slotsFor(size_t(m_alive) + 1 + size_t(m_alive) / 2));
    insert(code, hashOf(code));
}

void CodeSet::insert(const QString &code, quint32 hash)
{
    Data &d = *m_d;
    Slot &slot = d.table[find(code, hash)];
    // A code that is already present is left where it is, so duplicates are ignored.
    if (slot.position >= 0)
        return;
    slot = {hash, qint32(d.items.size())};
    d.items.push_back(code);
    d.live.push_back(1);
    ++m_alive;
}

bool CodeSet::remove(const QString &code)
{
    // An empty set may have no table to probe.
    if (m_alive == 0)
        return false;
    size_t hole = find(code, hashOf(code));
    const qint32 position = m_d->table[hole].position;
    if (position < 0)
        return false;
    // A copy sharing the codes gets its own only now that one goes; the slots stay where they were.
    Data &d = mutableData();
    const size_t mask = d.table.size() - 1;
    // The slots after the hole that would not be found past it move into it: no tombstones, so probes
    // stay as short after many removals as in a set just built.
    for (size_t next = (hole + 1) & mask;; next = (next + 1) & mask) {
        const Slot &slot = d.table[next];
        if (slot.position < 0)
            break;
        const size_t home = slot.hash & mask;
        // The slot at next is still reachable if its home lies in the cyclic range (hole, next].
        // With mask 15, hole 3 and next 5: home 4 stays, while home 2 moves into slot 3 and slot 5
        // becomes the hole. With hole 14 and next 1, home 15 stays.
        const bool reachable = hole <= next ? (hole < home && home <= next) : (hole < home || home <= next);
        if (reachable)
            continue;
        d.table[hole] = slot;
        hole = next;
    }
    d.table[hole] = Slot();
    d.live[size_t(position)] = 0;
    // Dead items keep their place until compact but release their text.
    d.items[size_t(position)].clear();
    --m_alive;
    // Compacts once more than 64 items exist and fewer than half of them are live.
    if (d.items.size() > 64 && size_t(m_alive) * 2 < d.items.size())
        compact();
    return true;
}

void CodeSet::appendAll(const QString *codes, size_t count)
{
    appendEach(count, [codes](size_t j) -> const QString & { return codes[j]; });
}

// found must have at least count entries. An entry is set to mark when its code is in the set and
// is never cleared; the second callable reports which entries are already nonzero.
void CodeSet::lookUp(const QString *codes, size_t count, std::vector<char> &found, char mark) const
{
    if (m_alive == 0)
        return;
    const Data &d = *m_d;
    probeAhead(
        d.table, d.items, count, [codes](size_t j) -> const QString & { return codes[j]; },
        [&found](size_t j) { return found[j] != 0; },
        [&](size_t j, quint32 hash) {
            if (d.table[find(codes[j], hash)].position >= 0)
                found[j] = mark;
        });
}

CodeSet::Data &CodeSet::mutableData()
{
    // Copy-on-write: data shared with another CodeSet is duplicated before any change, so the
    // other copy keeps the old data.
    if (!m_d)
        m_d = std::make_shared<Data>();
    else if (m_d.use_count() > 1)
        m_d = std::make_shared<Data>(*m_d);
    return *m_d;
}

void CodeSet::clear()
{
    // Releases only this set's share, so other copies keep their codes.
    m_d.reset();
    m_alive = 0;
}

void CodeSet::reserve(int count)
{
    Data &d = mutableData();
    d.items.reserve(size_t(count));
    d.live.reserve(size_t(count));
    if (size_t(count) * 2 > d.table.size())
        rehash(slotsFor(size_t(count)));
}

void CodeSet::compact()
{
    Data &d = *m_d;
    // The live codes close up in order; the slots keep their places and only their positions change.
    std::vector<qint32> moved(d.items.size(), -1);
    size_t kept = 0;
    for (size_t i = 0; i < d.items.size(); ++i) {
        if (!d.live[i])
            continue;
        moved[i] = qint32(kept);
        if (kept != i)
            d.items[kept] = std::move(d.items[i]);
        ++kept;
    }
    d.items.resize(kept);
    d.live.assign(kept, 1);
    for (Slot &slot : d.table)
        if (slot.position >= 0)
            slot.position = moved[size_t(slot.position)];
}

QStringList CodeSet::codes() const
{
    QStringList result;
    result.reserve(m_alive);
    forEach([&result](const QString &c) { result << c; });
    return result;
}

QString CodeSet::toText() const
{
    if (isEmpty())
        return {};
    QString text;
    // Only an estimate for reserve: 2 for the parentheses, then 3 per code for the two quotes and
    // the comma; doubled quotes can exceed it.
    qsizetype length = 2;
    forEach([&length](const QString &c) { length += c.size() + 3; });
    text.reserve(length);
    text += QLatin1Char('(');
    bool first = true;
    forEach([&](const QString &c) {
        if (!first)
            text += QLatin1Char(',');
        first = false;
        text += QLatin1Char('\'');
        // For example, {"01", "a'b"} is written as ('01','a''b').
        if (c.contains(QLatin1Char('\'')))
            text += QString(c).replace(QLatin1Char('\''), QLatin1String("''"));
        else
            text += c;
        text += QLatin1Char('\'');
    });
    text += QLatin1Char(')');
    return text;
}

std::optional<CodeSet> CodeSet::fromText(const QString &text)
{
    CodeSet set;
    const QString t = text.trimmed();
    // Trimmed text shorter than 3 characters, such as "()", gives an empty set rather than a
    // failure.
    if (t.size() < 3)
        return set;
    const auto fail = []() -> std::optional<CodeSet> { return std::nullopt; };
    if (t.front() != QLatin1Char('(') || t.back() != QLatin1Char(')'))
        return fail();
    qsizetype i = 1;
    const qsizetype end = t.size() - 1;
    // Work-state and list files are edited by hand too: blanks between the items are no damage.
    const auto skipBlanks = [&]() {
        while (i < end && t.at(i).isSpace())
            ++i;
    };
    skipBlanks();
    while (i < end) {
        if (t.at(i) != QLatin1Char('\''))
            return fail();
        ++i;
        QString code;
        for (;;) {
            if (i >= end)
                return fail();
            if (t.at(i) == QLatin1Char('\'')) {
                // A doubled quote stands for one quote inside the code; a single quote ends the
                // code.
                if (i + 1 < end && t.at(i + 1) == QLatin1Char('\'')) {
                    code += QLatin1Char('\'');
                    i += 2;
                    continue;
                }
                ++i;
                break;
            }
            code += t.at(i++);
        }
        // Duplicate codes collapse into one, since append ignores codes already present.
        set.append(code);
        skipBlanks();
        if (i < end) {
            if (t.at(i) != QLatin1Char(','))
                return fail();
            ++i;
            skipBlanks();
            // A trailing comma, as in ('a',), fails, as does a missing comma, as in ('a' 'b').
            if (i >= end)
                return fail();
        }
    }
    return set;
}

} // namespace vorn
