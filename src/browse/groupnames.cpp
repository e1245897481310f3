#include "browse/groupnames.h"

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

void GroupNamesText::clear()
{
    m_codes.clear();
    m_index.clear();
    m_indexValid = true;
}

void GroupNamesText::append(const QString &code)
{
    if (m_indexValid && !m_index.contains(code))
        m_index.insert(code, int(m_codes.size()));
    m_codes.append(code);
}

int GroupNamesText::lineOf(const QString &code) const
{
    if (!m_indexValid) {
        m_index.clear();
        m_index.reserve(m_codes.size());
        // Backwards, so that a code listed twice keeps its first entry.
        for (int i = int(m_codes.size()) - 1; i >= 0; --i)
            m_index.insert(m_codes.at(i), i);
        m_indexValid = true;
    }
    const auto it = m_index.constFind(code);
    return it == m_index.cend() ? -1 : 2 * *it;
}

GroupNamesText::Cut GroupNamesText::remove(const QString &removed, const QString &current)
{
    const int a = lineOf(removed);
    if (a < 0)
        return {};
    int b = lineOf(current);
    if (b < a)
        b = lineCount();
    if (b <= a)
        return {};
    m_codes.remove(a / 2, (b - a) / 2);
    m_indexValid = false;
    return {a, b - a};
}

} // namespace vorn
