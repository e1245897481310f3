#pragma once

#include "platform/result.h"

#include <QString>
#include <QStringList>

namespace vorn {

// A small INI reader and writer that keeps a file as the user or another program left it: every line,
// comment and order stays, values are taken verbatim after the first "=" (no quoting, no escaping, no
// length limit), and a changed key is replaced in place. Section and key names compare without regard to
// case, as in the profile files of the platform these files come from.
class IniDocument
{
public:
    static IniDocument fromText(const QString &text);
    // Reads a file in UTF-8 or Windows-1251. A missing or unreadable file fails with the reason.
    static Result<IniDocument> load(const QString &path);

    bool hasSection(const QString &section) const;
    bool hasKey(const QString &section, const QString &key) const;
    QString value(const QString &section, const QString &key, const QString &fallback = {}) const;
    QStringList sections() const;
    QStringList keys(const QString &section) const;

    // Replaces the value of the first line of the key in place; a new key goes after the last entry of
    // its section, a new section at the end of the document.
    void setValue(const QString &section, const QString &key, const QString &value);
    void removeSection(const QString &section);
    void addSection(const QString &section);

    // Lines joined by CR LF, with a final line break.
    QString toText() const;
    // Atomic writes; fail with the reason.
    Status saveAnsi(const QString &path) const;
    Status saveUtf8(const QString &path) const;

private:
    int sectionLine(const QString &section) const; // index of the header line, -1 when missing
    int sectionEnd(int headerLine) const;          // index of the next header, or the line count
    int keyLine(const QString &section, const QString &key) const;
    static QString sectionName(const QString &line); // empty when the line is not a header
    static QString keyName(const QString &line);     // empty when the line holds no key

    QStringList m_lines;
};

} // namespace vorn
