#include "worklist/codeset.h"

namespace vorn {

CodeSet::CodeSet(std::initializer_list<QString> codes)
{
    for (const QString &c : codes)
        append(c);
}

void CodeSet::append(const QString &code)
{
    // One probe finds the code or makes its entry: a set of 200,000 codes is filled on every command.
    const qsizetype before = m_index.size();
    int &position = m_index[code];
    if (m_index.size() == before)
        return;
    position = int(m_items.size());
    m_items.push_back(code);
    m_live.push_back(1);
    ++m_alive;
}

bool CodeSet::remove(const QString &code)
{
    const auto it = m_index.find(code);
    if (it == m_index.end())
        return false;
    const int position = it.value();
    m_index.erase(it);
    m_live[size_t(position)] = 0;
    m_items[size_t(position)].clear();
    --m_alive;
    if (m_items.size() > 64 && size_t(m_alive) * 2 < m_items.size())
        compact();
    return true;
}

void CodeSet::clear()
{
    m_items.clear();
    m_live.clear();
    m_index.clear();
    m_alive = 0;
}

void CodeSet::reserve(int count)
{
    m_items.reserve(size_t(count));
    m_live.reserve(size_t(count));
    m_index.reserve(count);
}

void CodeSet::compact()
{
    std::vector<QString> items;
    items.reserve(size_t(m_alive));
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_live[i])
            items.push_back(std::move(m_items[i]));
    clear();
    for (QString &c : items)
        append(c);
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
        set.append(code);
        skipBlanks();
        if (i < end) {
            if (t.at(i) != QLatin1Char(','))
                return fail();
            ++i;
            skipBlanks();
            if (i >= end)
                return fail();
        }
    }
    return set;
}

} // namespace vorn
