#include "data/stemtokenizer.h"

#include <QChar>
#include <QHash>

#include <algorithm>

#include <libstemmer.h>
#include <sqlite3.h>

namespace vorn {

namespace {

// Decodes one UTF-8 character at `p`; a broken sequence reads as one replacement character per byte, so
// that no input can stall or overrun the scan.
char32_t decode(const unsigned char *p, const unsigned char *end, int *length)
{
    const unsigned char c = p[0];
    int n = 0;
    char32_t cp = 0;
    if (c < 0x80) {
        *length = 1;
        return c;
    } else if ((c & 0xE0) == 0xC0) {
        n = 1;
        cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        n = 2;
        cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        n = 3;
        cp = c & 0x07;
    } else {
        *length = 1;
        return 0xFFFD;
    }
    if (end - p <= n) {
        *length = 1;
        return 0xFFFD;
    }
    for (int i = 1; i <= n; ++i) {
        if ((p[i] & 0xC0) != 0x80) {
            *length = 1;
            return 0xFFFD;
        }
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    *length = n + 1;
    return cp;
}

void appendUtf8(QByteArray &out, char32_t cp)
{
    if (cp < 0x80) {
        out.append(char(cp));
    } else if (cp < 0x800) {
        out.append(char(0xC0 | (cp >> 6)));
        out.append(char(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.append(char(0xE0 | (cp >> 12)));
        out.append(char(0x80 | ((cp >> 6) & 0x3F)));
        out.append(char(0x80 | (cp & 0x3F)));
    } else {
        out.append(char(0xF0 | (cp >> 18)));
        out.append(char(0x80 | ((cp >> 12) & 0x3F)));
        out.append(char(0x80 | ((cp >> 6) & 0x3F)));
        out.append(char(0x80 | (cp & 0x3F)));
    }
}

bool isCyrillic(char32_t cp)
{
    return cp >= 0x0400 && cp <= 0x04FF;
}

bool isLatin(char32_t cp)
{
    return (cp >= 'a' && cp <= 'z') || (cp >= 0x00DF && cp <= 0x024F);
}

// Russian spells a word with ё or е alike, so the index reads both as е.
char32_t fold(char32_t cp)
{
    cp = QChar::toLower(cp);
    return cp == 0x0451 ? char32_t(0x0435) : cp;
}

} // namespace

WordStemmer::WordStemmer()
    : m_russian(sb_stemmer_new("russian", "UTF_8")), m_english(sb_stemmer_new("english", "UTF_8"))
{
}

WordStemmer::~WordStemmer()
{
    if (m_russian)
        sb_stemmer_delete(m_russian);
    if (m_english)
        sb_stemmer_delete(m_english);
}

int WordStemmer::tokenize(const char *text, int textBytes, const TokenCallback &token)
{
    const auto *p = reinterpret_cast<const unsigned char *>(text);
    const unsigned char *end = p + textBytes;
    const unsigned char *at = p;
    while (at < end) {
        int length = 0;
        char32_t cp = decode(at, end, &length);
        if (!QChar::isLetterOrNumber(cp)) {
            at += length;
            continue;
        }
        const int start = int(at - p);
        m_word.clear();
        bool cyrillic = false, latin = false, other = false;
        while (at < end && QChar::isLetterOrNumber(cp)) {
            const char32_t f = fold(cp);
            if (isCyrillic(f))
                cyrillic = true;
            else if (isLatin(f))
                latin = true;
            else
                other = true; // a digit, or a letter of another alphabet
            appendUtf8(m_word, f);
            at += length;
            if (at < end)
                cp = decode(at, end, &length);
        }
        const int stop = int(at - p);
        sb_stemmer *stemmer = other || cyrillic == latin ? nullptr : cyrillic ? m_russian : m_english;
        const char *form = m_word.constData();
        int formBytes = int(m_word.size());
        if (stemmer) {
            const sb_symbol *stem =
                sb_stemmer_stem(stemmer, reinterpret_cast<const sb_symbol *>(form), formBytes);
            // The library returns null only when out of memory; the word is then indexed unstemmed.
            if (stem) {
                form = reinterpret_cast<const char *>(stem);
                formBytes = sb_stemmer_length(stemmer);
            }
        }
        if (const int rc = token(form, formBytes, start, stop))
            return rc;
    }
    return 0;
}

QStringList WordStemmer::tokens(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    QStringList out;
    (void)tokenize(utf8.constData(), int(utf8.size()), [&out](const char *t, int n, int, int) {
        out << QString::fromUtf8(t, n);
        return 0;
    }); // The callback never stops the scan.
    return out;
}

namespace {

struct Fts5Stemmer
{
    WordStemmer stemmer;
};

int createTokenizer(void *, const char **, int, Fts5Tokenizer **out)
{
    auto *t = new (std::nothrow) Fts5Stemmer;
    if (!t)
        return SQLITE_NOMEM;
    if (!t->stemmer.isValid()) {
        delete t;
        return SQLITE_ERROR;
    }
    *out = reinterpret_cast<Fts5Tokenizer *>(t);
    return SQLITE_OK;
}

void deleteTokenizer(Fts5Tokenizer *t)
{
    delete reinterpret_cast<Fts5Stemmer *>(t);
}

int tokenizeText(Fts5Tokenizer *t, void *context, int, const char *text, int textBytes,
                 int (*token)(void *, int, const char *, int, int, int))
{
    try {
        return reinterpret_cast<Fts5Stemmer *>(t)->stemmer.tokenize(
            text, textBytes, [&](const char *form, int formBytes, int start, int end) {
                return token(context, 0, form, formBytes, start, end);
            });
    } catch (const std::bad_alloc &) {
        return SQLITE_NOMEM;
    }
}

// Sort key of a row found by words in the column given as the function's argument.
void nameRank(const Fts5ExtensionApi *api, Fts5Context *fts, sqlite3_context *ctx, int argc,
              sqlite3_value **argv)
{
    if (argc != 1) {
        sqlite3_result_error(ctx, "vorn_name_rank: one column number expected", -1);
        return;
    }
    const int column = sqlite3_value_int(argv[0]);
    int instances = 0;
    int rc = api->xInstCount(fts, &instances);
    int first = -1;
    for (int i = 0; rc == SQLITE_OK && i < instances; ++i) {
        int phrase = 0, col = 0, offset = 0;
        rc = api->xInst(fts, i, &phrase, &col, &offset);
        if (rc == SQLITE_OK && col == column && (first < 0 || offset < first))
            first = offset;
    }
    int tokens = 0;
    if (rc == SQLITE_OK)
        rc = api->xColumnSize(fts, column, &tokens);
    if (rc != SQLITE_OK) {
        sqlite3_result_error_code(ctx, rc);
        return;
    }
    if (first < 0) {
        sqlite3_result_int64(ctx, 999999999);
        return;
    }
    const int others = std::max(0, tokens - api->xPhraseCount(fts));
    sqlite3_result_int64(ctx, sqlite3_int64(first > 0) * 1000000 + std::min(others, 999) * 1000 +
                                  std::min(first, 999));
}

void codeKeysFunction(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(argv[0]));
    if (!text) {
        sqlite3_result_null(ctx);
        return;
    }
    const QByteArray keys = codeKeys(QString::fromUtf8(text, sqlite3_value_bytes(argv[0]))).toUtf8();
    sqlite3_result_text(ctx, keys.constData(), int(keys.size()), SQLITE_TRANSIENT);
}

QString quoteName(const QString &name)
{
    QString q = name;
    q.replace(u'"', QStringLiteral("\"\""));
    return u'"' + q + u'"';
}

} // namespace

QString codeKey(const QString &text)
{
    // Cyrillic capitals and small letters that are drawn as Latin ones.
    static const QHash<char16_t, char16_t> lookalike = {
        {u'А', u'a'}, {u'В', u'b'}, {u'Е', u'e'}, {u'К', u'k'}, {u'М', u'm'}, {u'Н', u'h'},
        {u'О', u'o'}, {u'Р', u'p'}, {u'С', u'c'}, {u'Т', u't'}, {u'У', u'y'}, {u'Х', u'x'},
        {u'а', u'a'}, {u'в', u'b'}, {u'е', u'e'}, {u'к', u'k'}, {u'м', u'm'}, {u'н', u'h'},
        {u'о', u'o'}, {u'р', u'p'}, {u'с', u'c'}, {u'т', u't'}, {u'у', u'y'}, {u'х', u'x'}};
    QString key;
    key.reserve(text.size());
    for (const QChar c : text) {
        if (!c.isLetterOrNumber())
            continue;
        key += QChar(lookalike.value(c.unicode(), c.toLower().unicode()));
    }
    return key;
}

QString codeKeys(const QString &code)
{
    const QString key = codeKey(code);
    qsizetype letters = 0;
    while (letters < key.size() && key.at(letters).isLetter())
        ++letters;
    if (letters > 0 && letters < key.size())
        return key + u' ' + key.mid(letters);
    return key;
}

QString fullTextTable(const QString &table)
{
    return table + QStringLiteral("_FTS");
}

QStringList fullTextIndexSql(const QString &table, const QString &source)
{
    const QString fts = source.isEmpty() ? quoteName(fullTextTable(table))
                                         : QStringLiteral("main.") + quoteName(fullTextTable(table));
    return {QStringLiteral("CREATE VIRTUAL TABLE ") + fts +
                QStringLiteral(" USING fts5(K_O_D UNINDEXED, CODE_KEY, INTERPRET, PRIM, tokenize = '") +
                QString::fromLatin1(kStemTokenizerName) + QStringLiteral("')"),
            QStringLiteral("INSERT INTO ") + fts +
                QStringLiteral(" (K_O_D, CODE_KEY, INTERPRET, PRIM) SELECT K_O_D, vorn_code_keys(K_O_D), "
                               "INTERPRET, PRIM FROM ") +
                (source.isEmpty() ? quoteName(table) : source) + QStringLiteral(" ORDER BY K_O_D")};
}

bool registerStemTokenizer(sqlite3 *db)
{
    fts5_api *api = nullptr;
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT fts5(?1)", -1, &stmt, nullptr) != SQLITE_OK)
        return false;
    bool ok = sqlite3_bind_pointer(stmt, 1, &api, "fts5_api_ptr", nullptr) == SQLITE_OK &&
              sqlite3_step(stmt) == SQLITE_ROW;
    sqlite3_finalize(stmt);
    if (!ok || !api || api->iVersion < 2)
        return false;
    static fts5_tokenizer tokenizer = {createTokenizer, deleteTokenizer, tokenizeText};
    return api->xCreateTokenizer(api, kStemTokenizerName, nullptr, &tokenizer, nullptr) == SQLITE_OK &&
           api->xCreateFunction(api, "vorn_name_rank", nullptr, nameRank, nullptr) == SQLITE_OK &&
           sqlite3_create_function_v2(db, "vorn_code_keys", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                      codeKeysFunction, nullptr, nullptr, nullptr) == SQLITE_OK;
}

} // namespace vorn
