/*
 * Reads and writes text files that may be in UTF-8 or Windows-1251. guessEncoding walks the bytes
 * once: it skips ASCII, uses validSequence to count valid and invalid UTF-8 sequences, and keeps
 * the line and byte of the first invalid one. decodeText and decodeAnsiOrUtf8 drop a UTF-8 BOM,
 * then decode according to the guess. decodeText refuses damaged UTF-8, while decodeAnsiOrUtf8
 * reads it as UTF-8. encodeAnsi and fitsAnsi each make a fresh Windows-1251 encoder.
 */
#include "platform/textcodec.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace vorn {

namespace {

// The length of the valid UTF-8 sequence at `i`, 0 when none starts there (RFC 3629: no overlong
// forms, no surrogates, nothing above U+10FFFF).
qsizetype validSequence(QByteArrayView b, qsizetype i)
{
    // Past the end, at() gives 0, which no continuation range accepts, so a sequence cut off by
    // the end of the buffer counts as invalid and nothing is read out of bounds.
    const auto at = [&](qsizetype k) { return k < b.size() ? quint8(b[k]) : quint8(0); };
    const quint8 c = at(i);
    const auto cont = [&](qsizetype k, quint8 low = 0x80, quint8 high = 0xBF) {
        return at(k) >= low && at(k) <= high;
    };
    // C0 and C1 are left out because they could only start overlong forms of ASCII.
    if (c >= 0xC2 && c <= 0xDF)
        return cont(i + 1) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        // After E0 the second byte must be A0..BF, which rules out overlong forms; after ED it
        // must be at most 9F, which rules out surrogates. For example, ED A0 80 gives 0.
        const quint8 low = c == 0xE0 ? 0xA0 : 0x80;
        const quint8 high = c == 0xED ? 0x9F : 0xBF;
        return cont(i + 1, low, high) && cont(i + 2) ? 3 : 0;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        // After F0 the second byte must be at least 90, which rules out overlong forms; after F4
        // it must be at most 8F, which keeps the result at U+10FFFF or below.
        const quint8 low = c == 0xF0 ? 0x90 : 0x80;
        const quint8 high = c == 0xF4 ? 0x8F : 0xBF;
        return cont(i + 1, low, high) && cont(i + 2) && cont(i + 3) ? 4 : 0;
    }
    return 0;
}

QByteArrayView withoutBom(QByteArrayView bytes)
{
    return bytes.startsWith("\xEF\xBB\xBF") ? bytes.sliced(3) : bytes;
}

QString fromAnsi(QByteArrayView bytes)
{
    QStringDecoder ansi("windows-1251");
    return ansi.decode(bytes);
}

} // namespace

EncodingGuess guessEncoding(QByteArrayView bytes)
{
    EncodingGuess guess;
    qint64 valid = 0;
    qint64 invalid = 0;
    qint64 line = 1;
    qsizetype lineStart = 0;
    for (qsizetype i = 0; i < bytes.size();) {
        const quint8 c = quint8(bytes[i]);
        if (c < 0x80) {
            if (c == '\n') {
                ++line;
                lineStart = i + 1;
            }
            ++i;
            continue;
        }
        if (const qsizetype n = validSequence(bytes, i); n > 0) {
            ++valid;
            i += n;
            continue;
        }
        // Only the first invalid byte is located; its byte number counts from 1 at the start of
        // its line.
        if (invalid++ == 0) {
            guess.line = line;
            guess.byte = i - lineStart + 1;
        }
        // An invalid lead byte moves the scan on by one byte, so the next byte can still start a
        // valid sequence.
        ++i;
    }
    // For example, 8 valid and 2 invalid gives 8 >= 8, so the file is damaged UTF-8; 7 valid and 2
    // invalid gives Windows-1251.
    if (invalid == 0)
        guess.kind = EncodingGuess::Kind::Utf8;
    // Damage leaves a byte or two in a file of valid sequences; Windows-1251 text makes valid pairs only
    // now and then among many invalid bytes.
    else if (valid >= 4 * invalid)
        guess.kind = EncodingGuess::Kind::DamagedUtf8;
    else
        guess.kind = EncodingGuess::Kind::Ansi;
    return guess;
}

Result<QString> decodeText(QByteArrayView bytes)
{
    const QByteArrayView view = withoutBom(bytes);
    const EncodingGuess guess = guessEncoding(view);
    switch (guess.kind) {
    case EncodingGuess::Kind::Utf8:
        return Result<QString>::success(QString::fromUtf8(view));
    case EncodingGuess::Kind::Ansi:
        return Result<QString>::success(fromAnsi(view));
    case EncodingGuess::Kind::DamagedUtf8:
        break;
    }
    return Result<QString>::failure(
        QStringLiteral("файл в кодировке UTF-8 поврежден: неверная последовательность байтов в строке %1, "
                       "байт %2")
            .arg(guess.line)
            .arg(guess.byte));
}

QString decodeAnsiOrUtf8(const QByteArray &bytes)
{
    const QByteArrayView view = withoutBom(bytes);
    if (guessEncoding(view).kind == EncodingGuess::Kind::Ansi)
        return fromAnsi(view);
    return QString::fromUtf8(view);
}

QByteArray encodeAnsi(const QString &text)
{
    QStringEncoder ansi("windows-1251");
    return ansi.encode(text);
}

bool fitsAnsi(const QString &text)
{
    QStringEncoder ansi("windows-1251");
    (void)QByteArray(ansi.encode(text));
    return !ansi.hasError();
}

} // namespace vorn
