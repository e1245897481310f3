#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace vorn {

// Code order as the database sorts text: by code point.
bool codeOrderLess(QStringView a, QStringView b);

// A set of classifier codes with a stable order. Its text form, used wherever a set is stored or
// exchanged (work state, list files), is ('c1','c2',...) and the empty text for the empty set. In memory
// it keeps the codes in order with a hash index, so that membership, adding and removing cost O(1).
// The index is a flat table that keeps each code's hash beside its position: a probe compares numbers
// on one cache line, and a string only when the hashes agree, so that a set of 200,000 codes, which no
// longer fits in the caches, costs few trips to memory per code.
// A set never holds a code twice, whatever built it (a union, a list file, the work state): a second
// copy would outlive the removal of the first, and a mark taken off would come back.
class CodeSet
{
public:
    CodeSet() = default;
    CodeSet(std::initializer_list<QString> codes);

    // The set of `codes` in order, hashes[i] being hashOf(codes[i]): for a caller that has read the codes'
    // texts anyway. A second copy of a code is dropped, as append() drops it.
    [[nodiscard]] static CodeSet fromCodes(std::vector<QString> codes, const std::vector<quint32> &hashes);
    static quint32 hashOf(QStringView code);

    // Parses the text form. A text shorter than 3 characters is the empty set. A text that is not a
    // code set gives nothing; the caller tells whom it concerns.
    [[nodiscard]] static std::optional<CodeSet> fromText(const QString &text);
    // ('c1','c2'); a quote inside a code is doubled, so every code reads back whole.
    QString toText() const;

    bool isEmpty() const { return m_alive == 0; }
    int size() const { return m_alive; }
    bool contains(QStringView code) const
    {
        return m_alive != 0 && m_d->table[find(code, hashOf(code))].position >= 0;
    }
    bool contains(const QString &code) const { return contains(QStringView(code)); }
    // Whether every code's position is its place in codes(): true until a removal leaves a gap.
    bool positionsAreIndices() const { return !m_d || m_d->items.size() == size_t(m_alive); }

    // Appends the code unless the set holds it already (it then keeps its place).
    void append(const QString &code);
    // False when the code is not in the set.
    bool remove(const QString &code);
    void clear();
    // Room for `count` codes, so that filling a large set does not grow it step by step.
    void reserve(int count);

    // Appends the codes in order, as append() one by one would. On a large set this is several times
    // faster: the next codes' probes are started while the current one waits for memory.
    void appendAll(const QString *codes, size_t count);
    // The same for codeAt(0), codeAt(1), ... codeAt(count - 1), each a const QString &: the codes need
    // not be copied into an array first.
    template <typename CodeAt> void appendEach(size_t count, CodeAt codeAt)
    {
        if (count == 0)
            return;
        if (!m_d || m_d->items.empty()) {
            // A set filled from nothing: the codes are taken in one pass, and the index is built after
            // them in the order of their slots (see buildIndex).
            Data &d = mutableData();
            d.items.reserve(count);
            std::vector<quint32> hashes(count);
            for (size_t j = 0; j < count; ++j) {
                if (j + 16 < count)
                    __builtin_prefetch(&codeAt(j + 16));
                if (j + 8 < count)
                    __builtin_prefetch(codeAt(j + 8).constData());
                const QString &code = codeAt(j);
                hashes[j] = hashOf(code);
                d.items.push_back(code);
            }
            buildIndex(hashes);
            return;
        }
        // Room for all of them first, so that the table the probes were started in stays.
        reserve(int(m_d->items.size() + count));
        const Data &d = *m_d;
        probeAhead(
            d.table, d.items, count, codeAt, [](size_t) { return false; },
            [this, &codeAt](size_t j, quint32 hash) { insert(codeAt(j), hash); });
    }
    // For each code the set holds whose `found` entry is still 0, sets that entry to `mark`; `found` has
    // `count` entries. Looks ahead as appendAll does.
    void lookUp(const QString *codes, size_t count, std::vector<char> &found, char mark) const;
    // Calls found(j, position) for j = 0, 1, ... count - 1 in order, with the position of codeAt(j) (a
    // QStringView) in the set, or -1 when the set does not hold it. The position is the code's place in
    // codes() while positionsAreIndices(). Looks ahead as appendAll does; when found(j, ...) runs, the
    // text of codeAt(j) has just been read, and reading it again costs no trip to memory.
    template <typename CodeAt, typename Found> void findAll(size_t count, CodeAt codeAt, Found found) const
    {
        if (m_alive == 0) {
            for (size_t j = 0; j < count; ++j)
                found(j, qint32(-1));
            return;
        }
        const Data &d = *m_d;
        probeAhead(
            d.table, d.items, count, codeAt, [](size_t) { return false; },
            [&](size_t j, quint32 hash) { found(j, d.table[find(codeAt(j), hash)].position); });
    }

    // findAll for codes whose hashes are known already: hashAt(j) is hashOf(codeAt(j)). A code whose hash
    // no slot holds is not in the set, and its text is never read; before codeAt(j) is read for the
    // others, fetch(j) is called a few codes ahead, so that the caller can start fetching what codeAt
    // will read.
    template <typename HashAt, typename Fetch, typename CodeAt, typename Found>
    void findAllHashed(size_t count, HashAt hashAt, Fetch fetch, CodeAt codeAt, Found found) const
    {
        if (m_alive == 0) {
            for (size_t j = 0; j < count; ++j)
                found(j, qint32(-1));
            return;
        }
        const Data &d = *m_d;
        constexpr size_t kRing = 4 * kAhead;
        const size_t mask = d.table.size() - 1;
        qint32 candidates[kRing]; // the first slot holding the code's hash, or -1
        for (size_t i = 0; i < count + 3 * kAhead; ++i) {
            if (i < count)
                __builtin_prefetch(&d.table[hashAt(i) & mask]);
            if (i >= kAhead && i - kAhead < count) {
                const size_t j = i - kAhead;
                const quint32 hash = hashAt(j);
                qint32 candidate = -1;
                for (size_t s = hash & mask; d.table[s].position >= 0; s = (s + 1) & mask)
                    if (d.table[s].hash == hash) {
                        candidate = qint32(s);
                        break;
                    }
                candidates[j % kRing] = candidate;
                if (candidate >= 0) {
                    __builtin_prefetch(&d.items[size_t(d.table[size_t(candidate)].position)]);
                    fetch(j);
                }
            }
            if (i >= 2 * kAhead && i - 2 * kAhead < count) {
                const size_t j = i - 2 * kAhead;
                if (const qint32 candidate = candidates[j % kRing]; candidate >= 0) {
                    __builtin_prefetch(d.items[size_t(d.table[size_t(candidate)].position)].constData());
                    __builtin_prefetch(QStringView(codeAt(j)).data());
                }
            }
            if (i >= 3 * kAhead) {
                const size_t j = i - 3 * kAhead;
                const qint32 candidate = candidates[j % kRing];
                if (candidate < 0) {
                    found(j, qint32(-1));
                    continue;
                }
                const qint32 position = d.table[size_t(candidate)].position;
                const QStringView code = codeAt(j);
                // Two codes of one hash are rare: the whole run of slots is then looked through.
                found(j, QStringView(d.items[size_t(position)]) == code
                             ? position
                             : d.table[find(code, hashAt(j))].position);
            }
        }
    }

    // The codes in order.
    QStringList codes() const;
    // Calls f(code) for every code in order.
    template <typename F> void forEach(F &&f) const
    {
        if (!m_d)
            return;
        const Data &d = *m_d;
        for (size_t i = 0; i < d.items.size(); ++i)
            if (d.live[i])
                f(d.items[i]);
    }

    bool operator==(const CodeSet &other) const { return codes() == other.codes(); }

private:
    // How many codes apart the steps of the batch forms run: enough to cover a trip to memory.
    static constexpr size_t kAhead = 8;

    struct Slot
    {
        quint32 hash = 0;
        qint32 position = -1; // in items; -1 for a free slot
    };
    struct Data
    {
        std::vector<QString> items;
        std::vector<char> live;
        std::vector<Slot> table; // open addressing, linear probing; empty or a power of two in size
    };

    // Appends the code with its hash unless the set holds it; the table has room for it.
    void insert(const QString &code, quint32 hash);
    // The slot that holds the code, or the free slot where it would go.
    size_t find(QStringView code, quint32 hash) const;

    // Calls probe(j, hash) for the codes j in order, skipping those skip(j) names, with what each probe
    // reads fetched in steps ahead of it: the code's text, then its home slot, then the code held there
    // and that code's text. A large set's probes then overlap instead of waiting for memory one by one.
    template <typename CodeAt, typename Skip, typename Probe>
    static void probeAhead(const std::vector<Slot> &table, const std::vector<QString> &items, size_t count,
                           CodeAt codeAt, Skip skip, Probe probe)
    {
        constexpr size_t kRing = 4 * kAhead;
        const size_t mask = table.size() - 1;
        quint32 hashes[kRing];
        const auto home = [&](size_t j) -> const Slot & { return table[hashes[j % kRing] & mask]; };
        for (size_t i = 0; i < count + 4 * kAhead; ++i) {
            if (i < count && !skip(i))
                __builtin_prefetch(QStringView(codeAt(i)).data());
            if (i >= kAhead && i - kAhead < count && !skip(i - kAhead)) {
                const size_t j = i - kAhead;
                hashes[j % kRing] = hashOf(codeAt(j));
                __builtin_prefetch(&home(j));
            }
            if (i >= 2 * kAhead && i - 2 * kAhead < count && !skip(i - 2 * kAhead)) {
                const Slot &slot = home(i - 2 * kAhead);
                if (slot.position >= 0)
                    __builtin_prefetch(&items[size_t(slot.position)]);
            }
            if (i >= 3 * kAhead && i - 3 * kAhead < count && !skip(i - 3 * kAhead)) {
                const Slot &slot = home(i - 3 * kAhead);
                if (slot.position >= 0 && size_t(slot.position) < items.size())
                    __builtin_prefetch(items[size_t(slot.position)].constData());
            }
            if (i >= 4 * kAhead && !skip(i - 4 * kAhead))
                probe(i - 4 * kAhead, hashes[(i - 4 * kAhead) % kRing]);
        }
    }
    // The index of a set whose items, all live, were just put in, with their hashes: the slots are filled
    // in the order of their places in the table, so that filling it runs through memory once instead of
    // jumping about it for every code; a second copy of a code is taken out of the items.
    void buildIndex(const std::vector<quint32> &hashes);
    // A table of `size` slots (a power of two) holding the live codes.
    void rehash(size_t size);
    // Slots for `count` codes at most half full, so that a probe ends after a slot or two.
    static size_t slotsFor(size_t count);
    void compact();

    // The first change to a set that shares its codes with a copy copies them.
    Data &mutableData();

    // Shared between copies until one of them changes: the list's sets are copied for the undo journal
    // and for every combination, and most of those copies are never changed.
    std::shared_ptr<Data> m_d;
    int m_alive = 0;
};

} // namespace vorn
