/*
 * Replaces SQLite's LIKE with a case-insensitive match over Unicode characters and adds the
 * UNICODE_NOCASE collation. Both decode UTF-8 into code points and lower-case each one with fold.
 * LIKE compiles its pattern into literal, any-one and any-run tokens, and match walks the folded
 * text against them. The compiled pattern is stored with the statement so that later rows can
 * reuse it. registerUnicodeText installs both on a connection.
 */
#include "data/sqlitetext.h"

#include <QChar>

#include <sqlite3.h>

#include <string>
#include <vector>

namespace vorn {

namespace {

// Decodes one UTF-8 character; malformed bytes are taken one at a time as themselves.
char32_t decodeUtf8(const unsigned char *&p, const unsigned char *end)
{
    const unsigned char c = *p++;
    if (c < 0x80)
        return c;
    int extra = 0;
    char32_t cp = 0;
    // The lead byte sets how many continuation bytes follow and gives their high bits. A stray
    // continuation byte, an invalid lead byte, or a truncated or broken sequence yields only the
    // lead byte, with one byte consumed.
    if ((c & 0xE0) == 0xC0) {
        extra = 1;
        cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        extra = 2;
        cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        extra = 3;
        cp = c & 0x07;
    } else {
        return c;
    }
    if (end - p < extra)
        return c;
    for (int i = 0; i < extra; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return c;
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    p += extra;
    return cp;
}

// Lower case of one character; the common alphabets inline, the rest through Qt's tables.
inline char32_t fold(char32_t c)
{
    if (c < 0x80)
        return (c >= 'A' && c <= 'Z') ? c + 32 : c;
    if (c >= 0x0410 && c <= 0x042F) // А..Я
        return c + 0x20;
    // Lower-case Cyrillic stays as it is. The 0x0400 block moves up 0x50 to its lower-case
    // partner, so Ё 0x0401 becomes ё 0x0451.
    if (c >= 0x0430 && c <= 0x045F)
        return c;
    if (c >= 0x0400 && c <= 0x040F) // Ѐ..Џ, Ё among them
        return c + 0x50;
    return QChar::toLower(c);
}

std::u32string foldedText(const char *text, int bytes)
{
    std::u32string out;
    out.reserve(size_t(bytes));
    auto p = reinterpret_cast<const unsigned char *>(text);
    const auto end = p + bytes;
    while (p < end)
        out.push_back(fold(decodeUtf8(p, end)));
    return out;
}

// A compiled pattern: folded characters, with literal marks for escaped ones.
struct Pattern
{
    enum Kind : char { Literal, AnyOne, AnyRun };
    std::vector<char32_t> chars;
    std::vector<Kind> kinds;
};

Pattern compile(const char *pattern, int bytes, char32_t escape)
{
    Pattern compiled;
    auto p = reinterpret_cast<const unsigned char *>(pattern);
    const auto end = p + bytes;
    while (p < end) {
        char32_t c = decodeUtf8(p, end);
        // An escape at the very end of the pattern has nothing after it and is read by the
        // branches below like any other character.
        if (escape != 0 && c == escape && p < end) {
            compiled.chars.push_back(fold(decodeUtf8(p, end)));
            compiled.kinds.push_back(Pattern::Literal);
        } else if (c == U'%') {
            // Adjacent '%' collapse into one AnyRun, so "a%%b" compiles as "a%b" and match keeps a
            // single backtrack point.
            if (compiled.kinds.empty() || compiled.kinds.back() != Pattern::AnyRun) {
                compiled.chars.push_back(0);
                compiled.kinds.push_back(Pattern::AnyRun);
            }
        } else if (c == U'_') {
            // Wildcards store 0 in chars so that chars and kinds stay the same length.
            compiled.chars.push_back(0);
            compiled.kinds.push_back(Pattern::AnyOne);
        } else {
            compiled.chars.push_back(fold(c));
            compiled.kinds.push_back(Pattern::Literal);
        }
    }
    return compiled;
}

// Iterative matching with one backtrack point per '%': linear for the usual "%word%" patterns.
bool match(const Pattern &pat, const std::u32string &text)
{
    size_t p = 0, t = 0;
    size_t starP = std::string::npos, starT = 0;
    const size_t pn = pat.chars.size(), tn = text.size();
    while (t < tn) {
        // A '%' records where it was seen and first matches nothing. On a later mismatch the text
        // resumes one character past starT, which gives the run one more character.
        if (p < pn && pat.kinds[p] == Pattern::AnyRun) {
            starP = p++;
            starT = t;
        } else if (p < pn && (pat.kinds[p] == Pattern::AnyOne || pat.chars[p] == text[t])) {
            ++p;
            ++t;
        } else if (starP != std::string::npos) {
            // For "%ab" against "xab", the run first takes nothing and 'a' fails on 'x'. The run
            // then takes "x", and "ab" matches.
            p = starP + 1;
            t = ++starT;
        } else {
            return false;
        }
    }
    // Once the text is consumed, the match holds only if just '%' tokens remain, so "ab%" matches
    // "ab".
    while (p < pn && pat.kinds[p] == Pattern::AnyRun)
        ++p;
    return p == pn;
}

void deletePattern(void *p)
{
    delete static_cast<Pattern *>(p);
}

void likeFunction(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    // A NULL pattern or text makes LIKE yield NULL. argv[0] is the pattern and argv[1] the text,
    // the order in which SQLite calls like for "text LIKE pattern".
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    char32_t escape = 0;
    if (argc == 3) {
        const auto esc = reinterpret_cast<const char *>(sqlite3_value_text(argv[2]));
        const int escBytes = sqlite3_value_bytes(argv[2]);
        auto p = reinterpret_cast<const unsigned char *>(esc);
        // ESCAPE must decode to exactly one character. Empty text, or bytes left over after the
        // first character, is an error.
        if (!esc || escBytes == 0) {
            sqlite3_result_error(ctx, "ESCAPE expression must be a single character", -1);
            return;
        }
        escape = decodeUtf8(p, p + escBytes);
        if (p != reinterpret_cast<const unsigned char *>(esc) + escBytes) {
            sqlite3_result_error(ctx, "ESCAPE expression must be a single character", -1);
            return;
        }
    }
    // The pattern is the same for every row of a statement: compile it once.
    auto *pattern = static_cast<Pattern *>(sqlite3_get_auxdata(ctx, 0));
    // A pattern SQLite still holds for argument 0 is reused. Otherwise it is compiled and handed
    // to SQLite, which frees it with deletePattern.
    if (!pattern) {
        const auto text = reinterpret_cast<const char *>(sqlite3_value_text(argv[0]));
        pattern = new Pattern(compile(text, sqlite3_value_bytes(argv[0]), escape));
        sqlite3_set_auxdata(ctx, 0, pattern, deletePattern);
        pattern = static_cast<Pattern *>(sqlite3_get_auxdata(ctx, 0));
        if (!pattern) {
            // The engine did not keep it (it already freed it); match with a local copy.
            const Pattern local = compile(text, sqlite3_value_bytes(argv[0]), escape);
            const auto subject = reinterpret_cast<const char *>(sqlite3_value_text(argv[1]));
            sqlite3_result_int(ctx, match(local, foldedText(subject, sqlite3_value_bytes(argv[1]))));
            return;
        }
    }
    const auto subject = reinterpret_cast<const char *>(sqlite3_value_text(argv[1]));
    sqlite3_result_int(ctx, match(*pattern, foldedText(subject, sqlite3_value_bytes(argv[1]))));
}

int collateNoCase(void *, int aBytes, const void *a, int bBytes, const void *b)
{
    // Both sides are folded whole and compared code point by code point, so the order is that of
    // lower-cased code points, not of a locale.
    const std::u32string fa = foldedText(static_cast<const char *>(a), aBytes);
    const std::u32string fb = foldedText(static_cast<const char *>(b), bBytes);
    return fa.compare(fb);
}

} // namespace

bool unicodeLike(const char *pattern, int patternBytes, const char *text, int textBytes, char32_t escape)
{
    return match(compile(pattern, patternBytes, escape), foldedText(text, textBytes));
}

bool registerUnicodeText(sqlite3 *db)
{
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    // The two- and three-argument like cover LIKE without and with ESCAPE. The result is true only
    // if all three registrations succeed, and it stops at the first failure.
    return sqlite3_create_function_v2(db, "like", 2, flags, nullptr, likeFunction, nullptr, nullptr,
                                      nullptr) == SQLITE_OK &&
           sqlite3_create_function_v2(db, "like", 3, flags, nullptr, likeFunction, nullptr, nullptr,
                                      nullptr) == SQLITE_OK &&
           sqlite3_create_collation_v2(db, "UNICODE_NOCASE", SQLITE_UTF8, nullptr, collateNoCase, nullptr) ==
               SQLITE_OK;
}

} // namespace vorn
