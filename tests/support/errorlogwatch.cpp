#include "errorlogwatch.h"

#include <QFile>
#include <QHash>

#include <algorithm>

namespace vorn::test {

namespace {
struct State
{
    QList<QRegularExpression> expected;
    QHash<QString, qint64> watched; // path -> bytes already read
    QStringList released;           // texts of logs whose folders are gone, not read yet
};

State &state()
{
    static State s;
    return s;
}

// What the log at `path` has beyond `offset`; moves the offset on.
QString readOn(const QString &path, qint64 &offset)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    if (f.size() < offset) // rewritten by the test: read it again
        offset = 0;
    f.seek(offset);
    const QByteArray bytes = f.readAll();
    offset += bytes.size();
    return QString::fromUtf8(bytes);
}
} // namespace

void ErrorLogWatch::expect(const QString &text)
{
    state().expected << QRegularExpression(QRegularExpression::escape(text));
}

void ErrorLogWatch::expect(const QRegularExpression &pattern)
{
    state().expected << pattern;
}

void ErrorLogWatch::watch(const QString &path)
{
    state().watched.insert(path, 0);
}

void ErrorLogWatch::release(const QString &path)
{
    State &s = state();
    const auto it = s.watched.find(path);
    if (it == s.watched.end())
        return;
    const QString text = readOn(path, *it);
    if (!text.isEmpty())
        s.released << text;
    s.watched.erase(it);
}

QStringList ErrorLogWatch::takeUnexpected()
{
    State &s = state();
    QStringList texts = s.released;
    s.released.clear();
    for (auto it = s.watched.begin(); it != s.watched.end(); ++it)
        texts << readOn(it.key(), it.value());

    QStringList unexpected;
    for (const QString &text : std::as_const(texts)) {
        // Two lines an entry: the time stamp, then the message on one line.
        QStringList lines = text.split(QLatin1Char('\n'));
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        for (int i = 0; i < lines.size(); i += 2) {
            const QString stamp = lines.at(i);
            const QString message = lines.value(i + 1);
            const bool expected =
                std::any_of(s.expected.cbegin(), s.expected.cend(),
                            [&](const QRegularExpression &p) { return p.match(message).hasMatch(); });
            if (!expected)
                unexpected << stamp + QStringLiteral(" | ") + message;
        }
    }
    s.expected.clear();
    return unexpected;
}

} // namespace vorn::test
