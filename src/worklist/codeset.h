#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace vorn {

// A set of classifier codes with a stable order. Its text form, used wherever a set is stored or
// exchanged (work state, list files), is ('c1','c2',...) and the empty text for the empty set. In memory
// it keeps the codes in order with a hash index, so that membership, adding and removing cost O(1).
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
    bool contains(const QString &code) const { return m_alive != 0 && m_index.contains(code); }

    // Appends the code unless the set holds it already (it then keeps its place).
    void append(const QString &code);
    // False when the code is not in the set.
    bool remove(const QString &code);
    void clear();
    // Room for `count` codes, so that filling a large set does not grow it step by step.
    void reserve(int count);

    // The codes in order.
    QStringList codes() const;
    // Calls f(code) for every code in order.
    template <typename F> void forEach(F &&f) const
    {
        for (size_t i = 0; i < m_items.size(); ++i)
            if (m_live[i])
                f(m_items[i]);
    }

    bool operator==(const CodeSet &other) const { return codes() == other.codes(); }

private:
    void compact();

    std::vector<QString> m_items;
    std::vector<char> m_live;
    QHash<QString, int> m_index; // position of each live code in m_items
    int m_alive = 0;
};

} // namespace vorn
