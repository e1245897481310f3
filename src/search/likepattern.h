#pragma once

#include <QString>

namespace vorn {

// A LIKE clause tail that makes the escape character below work; every search pattern is written with it.
inline QString likeEscapeClause()
{
    return QStringLiteral(" ESCAPE '\\'");
}

// The text with the LIKE wildcards and the escape character escaped, so that a typed "%" or "_" is
// searched as that character.
inline QString escapeLike(const QString &text)
{
    QString out;
    out.reserve(text.size() + 8);
    for (const QChar c : text) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_'))
            out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

// Pattern for "contains the text".
inline QString likeContains(const QString &text)
{
    return QLatin1Char('%') + escapeLike(text) + QLatin1Char('%');
}

} // namespace vorn
