#include "layers.h"

#include <QDir>
#include <QRegularExpression>

namespace vorn::layers {

namespace {

bool isIdentifierChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

// Whether the R at `i` begins a raw string literal: R"(...)", or with the prefix u8, u, U or L.
bool startsRawLiteral(const QString &text, qsizetype i)
{
    qsizetype start = i;
    for (QStringView prefix : {u"u8", u"u", u"U", u"L"})
        if (QStringView(text).left(i).endsWith(prefix)) {
            start = i - prefix.size();
            break;
        }
    return start == 0 || !isIdentifierChar(text.at(start - 1));
}

// The text with every comment turned into blanks, line breaks kept, so that line numbers stay. String and
// character literals are skipped so that "//" or "/*" inside them starts nothing; a literal ends at the
// end of its line at the latest, which keeps a digit separator (1'000) from swallowing the file. With
// `blankLiterals` the literals' contents turn into blanks as well, leaving only code.
QString withoutComments(const QString &text, bool blankLiterals = false)
{
    QString out = text;
    enum class State { Code, LineComment, BlockComment, Literal, RawLiteral } state = State::Code;
    QChar quote;
    QString rawEnd;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const QChar c = out.at(i);
        const QChar next = i + 1 < out.size() ? out.at(i + 1) : QChar();
        switch (state) {
        case State::Code:
            if (c == u'/' && next == u'/') {
                state = State::LineComment;
                out[i] = u' ';
            } else if (c == u'/' && next == u'*') {
                state = State::BlockComment;
                out[i] = u' ';
                out[++i] = u' ';
            } else if (c == u'R' && next == u'"' && startsRawLiteral(out, i)) {
                const qsizetype open = out.indexOf(u'(', i + 2);
                if (open > 0 && !out.mid(i + 2, open - i - 2).contains(u'\n')) {
                    rawEnd = u')' + out.mid(i + 2, open - i - 2) + u'"';
                    state = State::RawLiteral;
                    i = open;
                }
            } else if (c == u'"' || c == u'\'') {
                state = State::Literal;
                quote = c;
            }
            break;
        case State::LineComment:
            if (c == u'\n')
                state = State::Code;
            else
                out[i] = u' ';
            break;
        case State::BlockComment:
            if (c == u'*' && next == u'/') {
                out[i] = u' ';
                out[++i] = u' ';
                state = State::Code;
            } else if (c != u'\n') {
                out[i] = u' ';
            }
            break;
        case State::Literal:
            if (c == u'\\' && next != u'\n') {
                if (blankLiterals)
                    out[i] = out[i + 1] = u' ';
                ++i;
            } else if (c == quote || c == u'\n') {
                state = State::Code;
            } else if (blankLiterals) {
                out[i] = u' ';
            }
            break;
        case State::RawLiteral:
            if (out.mid(i, rawEnd.size()) == rawEnd) {
                i += rawEnd.size() - 1;
                state = State::Code;
            } else if (blankLiterals && c != u'\n') {
                out[i] = u' ';
            }
            break;
        }
    }
    return out;
}

bool startsWithAny(const QString &path, const QStringList &folders)
{
    for (const QString &folder : folders)
        if (path.startsWith(folder))
            return true;
    return false;
}

bool isUiPath(const QString &path)
{
    // A ui/ folder at any depth below src/.
    return path.startsWith(u"src/") && path.section(u'/', 0, -2).split(u'/').contains(u"ui");
}

} // namespace

QList<Include> parseIncludes(const QString &text)
{
    static const QRegularExpression directive(QStringLiteral(
        R"re(^\s*(?:#|%:)\s*(?:include|include_next|import)\s*(?:<([^>\n]*)>|"([^"\n]*)"))re"));
    QList<Include> includes;
    const QStringList lines = withoutComments(text).split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const int first = int(i) + 1;
        QString line = lines.at(i);
        // A backslash at the end of a line joins the next one to it.
        while (line.endsWith(u'\\') && i + 1 < lines.size()) {
            line.chop(1);
            line += lines.at(++i);
        }
        const QRegularExpressionMatch m = directive.match(line);
        if (!m.hasMatch())
            continue;
        const bool angled = m.capturedStart(1) >= 0;
        includes.append({first, angled ? m.captured(1) : m.captured(2), angled});
    }
    return includes;
}

bool isWindowCode(const QString &path)
{
    return path.startsWith(u"src/app/") || isUiPath(path);
}

bool isWindowFree(const QString &path)
{
    return (path.startsWith(u"src/") || path.startsWith(u"tools/")) && !isWindowCode(path);
}

bool isGroundFloor(const QString &path)
{
    return startsWithAny(path, {QStringLiteral("src/platform/"), QStringLiteral("src/data/")});
}

QString resolve(const Context &context, const QString &file, const Include &include)
{
    // As the compiler looks: a quoted name first beside the including file, then along the include roots.
    QStringList candidates;
    if (!include.angled)
        candidates << file.section(u'/', 0, -2) + u'/' + include.name;
    for (const QString &root : context.includeRoots)
        candidates << root + u'/' + include.name;
    for (const QString &candidate : std::as_const(candidates)) {
        const QString clean = QDir::cleanPath(candidate);
        if (context.projectFiles.contains(clean))
            return clean;
    }
    return {};
}

namespace {

struct Target
{
    const Context &context;
    const Include &include;
    QString resolved;
};

bool isQtWidgetsHeader(const Target &t)
{
    const QString &name = t.include.name;
    const QString module = name.section(u'/', 0, 0);
    if (name.contains(u'/'))
        return module == u"QtWidgets" || module == u"QtPrintSupport";
    // QtWidgets keeps a few forwarding headers of classes that moved to QtGui (qaction.h); unqualified, the
    // name is QtGui's.
    return t.context.widgetHeaders.contains(name) && !t.context.guiHeaders.contains(name);
}

bool isWindowHeader(const Target &t)
{
    return isWindowCode(t.resolved);
}

bool isAboveGroundFloor(const Target &t)
{
    return t.resolved.startsWith(u"src/") && !isGroundFloor(t.resolved);
}

struct Rule
{
    const char *id;
    bool (*applies)(const QString &file); // to the including file
    bool (*breaks)(const Target &target); // by the included header
    const char *what;
};

// Window-free code is everything below src/ but src/app/ and the ui/ folders, and tools/; the ground floor
// is src/platform/ and src/data/, below every other folder of src/.
// clang-format off
const Rule rules[] = {
    {"widgets", isWindowFree,  isQtWidgetsHeader,  "a QtWidgets or QtPrintSupport header in window-free code"},
    {"window",  isWindowFree,  isWindowHeader,     "a header of the windows (src/app/, a ui/ folder) in window-free code"},
    {"floor",   isGroundFloor, isAboveGroundFloor, "a header of a floor above in the ground floor (src/platform/, src/data/)"},
};
// clang-format on

} // namespace

QList<Violation> widgetTypes(const Context &context, const QString &file, const QString &text)
{
    QList<Violation> found;
    if (!isWindowFree(file))
        return found;
    static const QRegularExpression name(QStringLiteral(R"re((?<![\w:])Q[A-Z]\w*)re"));
    const QStringList lines = withoutComments(text, true).split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i)
        for (const QRegularExpressionMatch &m : name.globalMatch(lines.at(i))) {
            const QString type = m.captured();
            // A class whose header is QtWidgets' or QtPrintSupport's and not QtGui's (QAction moved there).
            if (context.widgetHeaders.contains(type) && !context.guiHeaders.contains(type))
                found.append(
                    {QStringLiteral("widget type"),
                     QStringLiteral("%1: %2, a widget class in window-free code").arg(i + 1).arg(type)});
        }
    return found;
}

QList<Violation> check(const Context &context, const QString &file, const Include &include)
{
    const Target target{context, include, resolve(context, file, include)};
    const QString spelled = include.angled ? u'<' + include.name + u'>' : u'"' + include.name + u'"';
    QList<Violation> found;
    for (const Rule &rule : rules)
        if (rule.applies(file) && rule.breaks(target)) {
            QString text = QStringLiteral("#include %1: %2").arg(spelled, QString::fromLatin1(rule.what));
            if (!target.resolved.isEmpty() && target.resolved != include.name)
                text += QStringLiteral(" (%1)").arg(target.resolved);
            found.append({QString::fromLatin1(rule.id), text});
        }
    return found;
}

} // namespace vorn::layers
