#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace vorn {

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

    // Parses the text form. A text shorter than 3 characters is the empty set. A text that is not a
    // code set gives nothing; the caller tells whom it concerns.
    [[nodiscard]] static std::optional<CodeSet> fromText(const QString &text);
    // ('c1','c2'); a quote inside a code is doubled, so every code reads back whole.
    QString toText() const;

    bool isEmpty() const { return m_alive == 0; }
    int size() const { return m_alive; }
    bool contains(const QString &code) const
    {
        return m_alive != 0 && m_d->table[find(code, hashOf(code))].position >= 0;
    }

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
    // For each code the set holds whose `found` entry is still 0, sets that entry to `mark`; `found` has
    // `count` entries. Looks ahead as appendAll does.
    void lookUp(const QString *codes, size_t count, std::vector<char> &found, char mark) const;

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

    static quint32 hashOf(const QString &code);
    // The slot that holds the code, or the free slot where it would go.
    size_t find(const QString &code, quint32 hash) const;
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
