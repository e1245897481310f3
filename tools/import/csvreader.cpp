/*
 * Reads a whole CSV file into memory and hands it out record by record. open() loads the bytes,
 * decides between UTF-8 and Windows-1251, decodes them into m_text and resets the position and
 * line counter. Each call to next() then parses one record from m_pos, keeping m_line in step, and
 * percent() reports how far m_pos has got. open() must succeed before next() or percent() give
 * meaningful results.
 */
#include "csvreader.h"

#include "platform/textcodec.h"

#include <QFile>
#include <QStringDecoder>

namespace vorn::import {

ImportStatus CsvReader::open(const QString &path, TextEncoding encoding)
{
    // The state is reset before anything can fail, so after a failed open next() sees empty text
    // and returns End.
    m_path = path;
    m_text.clear();
    m_pos = 0;
    m_line = 1;

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return ImportStatus::failure(
            {path, 0, QStringLiteral("cannot read the file: ") + file.errorString()});
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return ImportStatus::failure(
            {path, 0, QStringLiteral("cannot read the file: ") + file.errorString()});
    // The UTF-8 byte order mark is kept when Windows-1251 is forced, because its bytes then decode
    // as ordinary characters.
    if (bytes.startsWith("\xEF\xBB\xBF") && encoding != TextEncoding::Windows1251)
        bytes.remove(0, 3);

    // When Windows-1251 is forced there is no guess; the default guess is treated as Ansi and
    // skips the UTF-8 check below.
    const EncodingGuess guess =
        encoding == TextEncoding::Windows1251 ? EncodingGuess{} : guessEncoding(bytes);
    const bool told = encoding != TextEncoding::Auto;
    // An explicit encoding wins over the guess. With utf-8 forced and bytes that the guess did not
    // call UTF-8, the check below fails and names the option; with Auto, any guess other than Ansi
    // or Utf8 fails too.
    EncodingGuess::Kind kind = encoding == TextEncoding::Windows1251 ? EncodingGuess::Kind::Ansi
                               : encoding == TextEncoding::Utf8      ? EncodingGuess::Kind::Utf8
                                                                     : guess.kind;
    // Nearly all UTF-8, or told it is: one bad byte would otherwise garble every name.
    if (kind != EncodingGuess::Kind::Ansi && guess.kind != EncodingGuess::Kind::Utf8)
        return ImportStatus::failure(
            {path, guess.line,
             QStringLiteral(
                 "invalid UTF-8 at byte %1 of the line (%2; --encoding windows-1251 reads the file "
                 "as Windows-1251)")
                 .arg(guess.byte)
                 .arg(told ? QStringLiteral("--encoding utf-8") : QStringLiteral("a damaged UTF-8 file"))});
    // Ansi means every byte is taken as Windows-1251.
    if (kind == EncodingGuess::Kind::Ansi) {
        // Files saved by Windows programs of our users are in the Cyrillic ANSI code page.
        QStringDecoder cp1251("windows-1251");
        if (!cp1251.isValid())
            return ImportStatus::failure(
                {path, 0, QStringLiteral("the file is not UTF-8 and no Windows-1251 decoder is available")});
        // Windows-1251 maps every byte to a character, so this decode never refuses input.
        m_text = cp1251.decode(bytes);
    } else {
        m_text = QString::fromUtf8(bytes);
    }
    return ImportStatus::success();
}

int CsvReader::percent() const
{
    // Widening to qint64 keeps m_pos * 100 from overflowing on large texts; for example, position
    // 250 of 1000 characters gives 25. Empty text counts as done.
    return m_text.isEmpty() ? 100 : int(qint64(m_pos) * 100 / m_text.size());
}

ImportResult<CsvReader::Step> CsvReader::next(QStringList *fields, qint64 *line)
{
    using Next = ImportResult<Step>;
    // On failure, fields may still hold the fields read before the error.
    fields->clear();
    const qsizetype n = m_text.size();
    const QChar *s = m_text.constData();

    // Skip empty lines.
    while (m_pos < n && (s[m_pos] == u'\r' || s[m_pos] == u'\n')) {
        // A CR directly followed by LF is counted once, at the LF; a lone CR or LF each ends a
        // line.
        if (s[m_pos] == u'\n' || m_pos + 1 >= n || s[m_pos + 1] != u'\n')
            ++m_line;
        ++m_pos;
    }
    // A file that ends with only line breaks yields End and no empty record.
    if (m_pos >= n)
        return Next::success(Step::End);

    *line = m_line;
    // *line has already been set to the line the record starts on, which matters when a quoted
    // field spans several lines.
    QString field;
    for (;;) {
        field.clear();
        if (m_pos < n && s[m_pos] == u'"') {
            // An unclosed quote is reported at the line where it opened, not at the end of the
            // file.
            const qint64 quoteLine = m_line;
            ++m_pos;
            for (;;) {
                if (m_pos >= n)
                    return Next::failure({m_path, quoteLine, QStringLiteral("a quoted field is not closed")});
                const QChar c = s[m_pos];
                if (c == u'"') {
                    // A doubled quote inside quotes stands for one quote character, so "b""c"
                    // gives b"c.
                    if (m_pos + 1 < n && s[m_pos + 1] == u'"') {
                        field += u'"';
                        m_pos += 2;
                        continue;
                    }
                    ++m_pos;
                    break;
                }
                // Line breaks inside quotes stay in the field but still advance m_line, using the
                // same CRLF rule as above.
                if (c == u'\n' || (c == u'\r' && (m_pos + 1 >= n || s[m_pos + 1] != u'\n')))
                    ++m_line;
                field += c;
                ++m_pos;
            }
            // After the closing quote only a comma, a line break or the end of the text may
            // follow, so "ab"c is refused.
            if (m_pos < n && s[m_pos] != u',' && s[m_pos] != u'\r' && s[m_pos] != u'\n')
                return Next::failure(
                    {m_path, m_line, QStringLiteral("unexpected character after a closing quote")});
        } else {
            const qsizetype start = m_pos;
            while (m_pos < n && s[m_pos] != u',' && s[m_pos] != u'\r' && s[m_pos] != u'\n')
                ++m_pos;
            // An unquoted field keeps any quote characters it contains literally and is not
            // trimmed.
            field = m_text.mid(start, m_pos - start);
        }
        fields->append(field);

        // A trailing comma at the end of the text loops once more and adds an empty last field: a,
        // gives two fields.
        if (m_pos >= n)
            return Next::success(Step::Record);
        if (s[m_pos] == u',') {
            ++m_pos;
            continue;
        }
        // End of record: CRLF, LF or a lone CR.
        if (s[m_pos] == u'\r' && m_pos + 1 < n && s[m_pos + 1] == u'\n')
            ++m_pos;
        // After this, m_pos sits past the line break, ready for the next call, and m_line counts
        // that break once.
        ++m_pos;
        ++m_line;
        return Next::success(Step::Record);
    }
}

} // namespace vorn::import
