/*
 * Keeps an INI file as its list of text lines, so reading and editing leave comments, blank lines
 * and order as they were. Each lookup scans the lines again: sectionLine finds a header,
 * sectionEnd finds the next header, and keyLine finds a key between them, all matched by name
 * without regard to case. Edits change lines in place, and toText joins the lines with CRLF for
 * the atomic save.
 */
#include "platform/inidocument.h"

#include "platform/atomicfile.h"
#include "platform/textcodec.h"

#include <QFile>

namespace vorn {

IniDocument IniDocument::fromText(const QString &text)
{
    IniDocument doc;
    QString normalized = text;
    // Only CRLF pairs are folded, so a file with LF endings reads the same as one with CRLF.
    normalized.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    doc.m_lines = normalized.split(QLatin1Char('\n'));
    // Splitting "a\n" gives "a" and an empty last line; dropping that line keeps toText from
    // adding a blank line on each load and save.
    if (!doc.m_lines.isEmpty() && doc.m_lines.last().isEmpty())
        doc.m_lines.removeLast();
    return doc;
}

Result<IniDocument> IniDocument::load(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Result<IniDocument>::failure(file.errorString());
    Result<QString> text = decodeText(file.readAll());
    if (!text.ok())
        return Result<IniDocument>::failure(text.error());
    return Result<IniDocument>::success(fromText(text.value()));
}

QString IniDocument::sectionName(const QString &line)
{
    const QString t = line.trimmed();
    // A line "[]" or "[ ]" gives an empty name, so it counts neither as a header nor as the end of
    // a section.
    if (t.size() >= 2 && t.startsWith(QLatin1Char('[')) && t.endsWith(QLatin1Char(']')))
        return t.mid(1, t.size() - 2).trimmed();
    return {};
}

QString IniDocument::keyName(const QString &line)
{
    const QString t = line.trimmed();
    if (t.isEmpty() || t.startsWith(QLatin1Char(';')) || t.startsWith(QLatin1Char('[')))
        return {};
    // The '=' is looked up in the untrimmed line, and a missing one or one at the start names no
    // key, so "=x" and "x" give nothing while "  a = b" gives "a".
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq <= 0)
        return {};
    return line.left(eq).trimmed();
}

int IniDocument::sectionLine(const QString &section) const
{
    for (int i = 0; i < m_lines.size(); ++i) {
        const QString name = sectionName(m_lines.at(i));
        // When a section appears twice only the first is found, so the keys and values of later
        // copies are never reached.
        if (!name.isEmpty() && name.compare(section, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

int IniDocument::sectionEnd(int headerLine) const
{
    for (int i = headerLine + 1; i < m_lines.size(); ++i)
        if (!sectionName(m_lines.at(i)).isEmpty())
            return i;
    return int(m_lines.size());
}

int IniDocument::keyLine(const QString &section, const QString &key) const
{
    const int header = sectionLine(section);
    if (header < 0)
        return -1;
    const int end = sectionEnd(header);
    for (int i = header + 1; i < end; ++i)
        if (keyName(m_lines.at(i)).compare(key, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

bool IniDocument::hasSection(const QString &section) const
{
    return sectionLine(section) >= 0;
}

bool IniDocument::hasKey(const QString &section, const QString &key) const
{
    return keyLine(section, key) >= 0;
}

QString IniDocument::value(const QString &section, const QString &key, const QString &fallback) const
{
    const int line = keyLine(section, key);
    if (line < 0)
        return fallback;
    const QString &text = m_lines.at(line);
    // Everything after the first '=' is kept untrimmed: "a = b" gives " b".
    return text.mid(text.indexOf(QLatin1Char('=')) + 1);
}

QStringList IniDocument::sections() const
{
    QStringList result;
    for (const QString &line : m_lines) {
        const QString name = sectionName(line);
        if (!name.isEmpty())
            result << name;
    }
    return result;
}

QStringList IniDocument::keys(const QString &section) const
{
    QStringList result;
    const int header = sectionLine(section);
    if (header < 0)
        return result;
    const int end = sectionEnd(header);
    for (int i = header + 1; i < end; ++i) {
        const QString name = keyName(m_lines.at(i));
        if (!name.isEmpty())
            result << name;
    }
    return result;
}

void IniDocument::addSection(const QString &section)
{
    if (sectionLine(section) < 0)
        m_lines << QLatin1Char('[') + section + QLatin1Char(']');
}

void IniDocument::setValue(const QString &section, const QString &key, const QString &value)
{
    const QString entry = key + QLatin1Char('=') + value;
    const int existing = keyLine(section, key);
    if (existing >= 0) {
        m_lines[existing] = entry;
        return;
    }
    addSection(section);
    const int header = sectionLine(section);
    // After the last non-blank line of the section, so blank separators stay between sections.
    int insertAt = sectionEnd(header);
    // For example, with lines [A], x=1, a blank and [B], the end is 3; the blank moves it to 2, so
    // y=2 lands right after x=1.
    while (insertAt - 1 > header && m_lines.at(insertAt - 1).trimmed().isEmpty())
        --insertAt;
    m_lines.insert(insertAt, entry);
}

void IniDocument::removeSection(const QString &section)
{
    const int header = sectionLine(section);
    if (header < 0)
        return;
    const int end = sectionEnd(header);
    // Any blank lines before the next header are removed along with the section.
    m_lines.remove(header, end - header);
}

QString IniDocument::toText() const
{
    QString text;
    for (const QString &line : m_lines)
        text += line + QLatin1String("\r\n");
    return text;
}

Status IniDocument::saveAnsi(const QString &path) const
{
    return writeFileAtomically(path, encodeAnsi(toText()));
}

Status IniDocument::saveUtf8(const QString &path) const
{
    return writeFileAtomically(path, toText().toUtf8());
}

} // namespace vorn
