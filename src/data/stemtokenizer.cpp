#include "data/stemtokenizer.h"

#include <QChar>
#include <QHash>
#include <QVarLengthArray>

#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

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

namespace {

// The number of words tokenize() finds in a text, without stemming them.
int countWords(const char *text, int textBytes)
{
    const auto *p = reinterpret_cast<const unsigned char *>(text);
    const unsigned char *end = p + textBytes;
    int words = 0;
    bool inWord = false;
    while (p < end) {
        int length = 0;
        const bool letter = QChar::isLetterOrNumber(decode(p, end, &length));
        words += letter && !inWord;
        inWord = letter;
        p += length;
    }
    return words;
}

} // namespace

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

// Sort key of a row found by words in the column given as the function's argument; NULL when a word of
// the query is not in that column. The name's word count is the low bits of the row number, so that no
// row's sizes or text are read.
void nameRank(const Fts5ExtensionApi *api, Fts5Context *fts, sqlite3_context *ctx, int argc,
              sqlite3_value **argv)
{
    if (argc != 1) {
        sqlite3_result_error(ctx, "vorn_name_rank: one column number expected", -1);
        return;
    }
    const int column = sqlite3_value_int(argv[0]);
    const int phrases = api->xPhraseCount(fts);
    int first = -1;
    for (int p = 0; p < phrases; ++p) {
        Fts5PhraseIter it;
        int col = 0, offset = 0;
        const int rc = api->xPhraseFirst(fts, p, &it, &col, &offset);
        if (rc != SQLITE_OK) {
            sqlite3_result_error_code(ctx, rc);
            return;
        }
        // Instances come in column order, then by offset: the first one in the column is its earliest.
        while (col >= 0 && col < column)
            api->xPhraseNext(fts, &it, &col, &offset);
        if (col != column) {
            sqlite3_result_null(ctx);
            return;
        }
        if (first < 0 || offset < first)
            first = offset;
    }
    if (first < 0) {
        sqlite3_result_null(ctx);
        return;
    }
    const int words = int(api->xRowid(fts) & kFullTextWordMask);
    const int others = std::max(0, words - phrases);
    sqlite3_result_int64(ctx, sqlite3_int64(first > 0) * 1000000 + std::min(others, 999) * 1000 +
                                  std::min(first, 999));
}

void wordCountFunction(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(argv[0]));
    sqlite3_result_int(ctx, text ? countWords(text, sqlite3_value_bytes(argv[0])) : 0);
}

void codeKeysFunction(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(argv[0]));
    if (!text) {
        sqlite3_result_null(ctx);
        return;
    }
    const int bytes = sqlite3_value_bytes(argv[0]);
    // Most codes are ASCII: their keys are made here, byte by byte, as codeKeys() makes them.
    if (std::all_of(text, text + bytes, [](char c) { return (unsigned char)c < 0x80; })) {
        QVarLengthArray<char, 64> key;
        int letters = 0;
        for (int i = 0; i < bytes; ++i) {
            const char c = text[i];
            const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
            if (!letter && !(c >= '0' && c <= '9'))
                continue;
            if (letter && letters == key.size())
                ++letters;
            key.append(letter ? char(c | 0x20) : c);
        }
        const int n = int(key.size());
        if (letters > 0 && letters < n) {
            key.append(' ');
            key.append(key.constData() + letters, n - letters);
        }
        sqlite3_result_text(ctx, key.constData(), int(key.size()), SQLITE_TRANSIENT);
        return;
    }
    const QByteArray keys = codeKeys(QString::fromUtf8(text, bytes)).toUtf8();
    sqlite3_result_text(ctx, keys.constData(), int(keys.size()), SQLITE_TRANSIENT);
}

// vorn_spans(PARENT, ID): the parent links of the index's rows, gathered, then each row's descendants
// found in one pass over the tree, as a JSON array of [ID, LO, HI, DEEPEST]: the rows that have
// descendants and whose descendants are exactly the rows LO..HI, DEEPEST levels deep at most.
struct SpanLinks
{
    std::vector<std::pair<sqlite3_int64, sqlite3_int64>> *links;
};

void spanLinksStep(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    auto *state = static_cast<SpanLinks *>(sqlite3_aggregate_context(ctx, sizeof(SpanLinks)));
    if (!state) {
        sqlite3_result_error_nomem(ctx);
        return;
    }
    // A link left out would give a span that is not the descendants: the index is not made at all.
    if (sqlite3_value_type(argv[0]) != SQLITE_INTEGER || sqlite3_value_type(argv[1]) != SQLITE_INTEGER) {
        sqlite3_result_error(ctx, "vorn_spans: a row number that is not a whole number", -1);
        return;
    }
    try {
        if (!state->links)
            state->links = new std::vector<std::pair<sqlite3_int64, sqlite3_int64>>();
        state->links->emplace_back(sqlite3_value_int64(argv[0]), sqlite3_value_int64(argv[1]));
    } catch (const std::bad_alloc &) {
        sqlite3_result_error_nomem(ctx);
    }
}

std::string spansOf(std::vector<std::pair<sqlite3_int64, sqlite3_int64>> &links)
{
    // Rows by number: every row that is a parent or a child, numbered as first met. Links come grouped by
    // parent, so a parent is mostly the one before.
    std::unordered_map<sqlite3_int64, size_t> number;
    number.reserve(links.size() + 1);
    std::vector<sqlite3_int64> ids;
    ids.reserve(links.size() + 1);
    const auto at = [&](sqlite3_int64 id) {
        const auto [it, added] = number.try_emplace(id, ids.size());
        if (added)
            ids.push_back(id);
        return it->second;
    };
    std::vector<std::pair<size_t, size_t>> numbered;
    numbered.reserve(links.size());
    size_t lastParent = 0;
    for (size_t i = 0; i < links.size(); ++i) {
        const size_t parent = i > 0 && links[i].first == links[i - 1].first ? lastParent : at(links[i].first);
        lastParent = parent;
        numbered.emplace_back(parent, at(links[i].second));
    }
    const size_t n = ids.size();
    // Children by parent; how many parent links each row has.
    std::vector<size_t> first(n + 1, 0), parents(n, 0), kids(links.size());
    for (const auto &[parent, child] : numbered) {
        ++first[parent + 1];
        ++parents[child];
    }
    for (size_t i = 0; i < n; ++i)
        first[i + 1] += first[i];
    std::vector<size_t> fill(first.begin(), first.end() - 1);
    for (const auto &[parent, child] : numbered)
        kids[fill[parent]++] = child;

    // Depth first from each row without a parent link, children before their parent. A row reached
    // through two parent links, or round a cycle, spoils the span of every row above it; rows that only a
    // cycle leads to are never reached, and get none.
    struct Below
    {
        sqlite3_int64 count = 0, lo = 0, hi = 0;
        int deepest = 0;
        bool spoilt = false;
    };
    enum : char { Unseen, Open, Done };
    std::vector<char> state(n, Unseen);
    std::vector<Below> below(n);
    std::vector<std::pair<size_t, size_t>> stack; // row, next child
    std::string out = "[";
    for (size_t root = 0; root < n; ++root) {
        if (parents[root] != 0 || state[root] != Unseen)
            continue;
        stack.emplace_back(root, first[root]);
        state[root] = Open;
        while (!stack.empty()) {
            auto &[row, next] = stack.back();
            if (next < first[row + 1]) {
                const size_t kid = kids[next++];
                if (state[kid] == Unseen) {
                    state[kid] = Open;
                    stack.emplace_back(kid, first[kid]);
                } else if (state[kid] == Open) {
                    below[row].spoilt = true;
                }
                continue;
            }
            Below &b = below[row];
            for (size_t k = first[row]; k < first[row + 1]; ++k) {
                const size_t kid = kids[k];
                const Below &c = below[kid];
                const sqlite3_int64 id = ids[kid];
                b.spoilt = b.spoilt || c.spoilt || parents[kid] > 1 || state[kid] != Done;
                b.lo = b.count ? std::min(b.lo, id) : id;
                b.hi = b.count ? std::max(b.hi, id) : id;
                if (c.count) {
                    b.lo = std::min(b.lo, c.lo);
                    b.hi = std::max(b.hi, c.hi);
                }
                b.count += 1 + c.count;
                b.deepest = std::max(b.deepest, c.deepest + 1);
            }
            state[row] = Done;
            constexpr sqlite3_int64 step = kFullTextWordMask + 1;
            if (b.count > 0 && !b.spoilt && b.count == b.hi / step - b.lo / step + 1) {
                if (out.size() > 1)
                    out += ',';
                out += '[' + std::to_string(ids[row]) + ',' + std::to_string(b.lo) + ',' +
                       std::to_string(b.hi) + ',' + std::to_string(b.deepest) + ']';
            }
            stack.pop_back();
        }
    }
    out += ']';
    return out;
}

void spanLinksFinal(sqlite3_context *ctx)
{
    auto *state = static_cast<SpanLinks *>(sqlite3_aggregate_context(ctx, 0));
    std::vector<std::pair<sqlite3_int64, sqlite3_int64>> none;
    std::vector<std::pair<sqlite3_int64, sqlite3_int64>> *links =
        state && state->links ? state->links : &none;
    try {
        const std::string spans = spansOf(*links);
        sqlite3_result_text64(ctx, spans.data(), spans.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    } catch (const std::bad_alloc &) {
        sqlite3_result_error_nomem(ctx);
    }
    if (state)
        delete state->links;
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

QString fullTextKeyTable(const QString &table)
{
    return fullTextTable(table) + QStringLiteral("_KEYS");
}

QString fullTextCodeTable(const QString &table)
{
    return fullTextTable(table) + QStringLiteral("_CODES");
}

QString fullTextTreeTable(const QString &table)
{
    return fullTextTable(table) + QStringLiteral("_TREE");
}

QString fullTextSharedTable(const QString &table)
{
    return fullTextTable(table) + QStringLiteral("_SHARED");
}

QString fullTextSpanTable(const QString &table)
{
    return fullTextTable(table) + QStringLiteral("_SPANS");
}

QStringList fullTextIndexTables(const QString &table)
{
    return fullTextSearchTables(table) << fullTextSpanTable(table);
}

QStringList fullTextSearchTables(const QString &table)
{
    return {fullTextTable(table), fullTextKeyTable(table), fullTextCodeTable(table), fullTextTreeTable(table),
            fullTextSharedTable(table)};
}

QStringList fullTextIndexSql(const QString &table, const QString &source)
{
    // With a source elsewhere (an attached database's table), the index is made in `main`.
    const QString schema = source.isEmpty() ? QString() : QStringLiteral("main.");
    const QString from = source.isEmpty() ? quoteName(table) : source;
    const QString fts = schema + quoteName(fullTextTable(table));
    const QString keys = schema + quoteName(fullTextKeyTable(table));
    const QString codes = schema + quoteName(fullTextCodeTable(table));
    const QString tree = schema + quoteName(fullTextTreeTable(table));
    const QString shared = schema + quoteName(fullTextSharedTable(table));
    const QString spans = schema + quoteName(fullTextSpanTable(table));
    // A code's keys, split: its first key, and the second one when there is one.
    const QString split =
        QStringLiteral("WITH s AS MATERIALIZED (SELECT ID AS id, k, instr(k, ' ') AS i FROM "
                       "(SELECT ID, vorn_code_keys(K_O_D) AS k FROM ") +
        codes + QStringLiteral(")) ");
    return {
        // Codes are found through the key table, not by words; ranking reads the name's word count from
        // the row number, so the index keeps no sizes.
        QStringLiteral("CREATE VIRTUAL TABLE ") + fts +
            QStringLiteral(" USING fts5(K_O_D UNINDEXED, INTERPRET, PRIM, tokenize = '") +
            QString::fromLatin1(kStemTokenizerName) + QStringLiteral("', columnsize = 0)"),
        QStringLiteral("INSERT INTO ") + fts +
            QStringLiteral(
                " (rowid, K_O_D, INTERPRET, PRIM) SELECT (row_number() OVER (ORDER BY K_O_D)) * %1 "
                "+ min(vorn_word_count(INTERPRET), %2), K_O_D, INTERPRET, PRIM FROM ")
                .arg(kFullTextWordMask + 1)
                .arg(kFullTextWordMask) +
            from + QStringLiteral(" ORDER BY K_O_D"),
        QStringLiteral("CREATE TABLE ") + codes +
            QStringLiteral(
                " (K_O_D TEXT NOT NULL, ID INTEGER NOT NULL, PRIMARY KEY (K_O_D, ID)) WITHOUT ROWID"),
        // The index's rows come in code order already.
        QStringLiteral("INSERT INTO ") + codes + QStringLiteral(" SELECT K_O_D, rowid FROM ") + fts +
            QStringLiteral(" WHERE K_O_D IS NOT NULL"),
        QStringLiteral("CREATE TABLE ") + keys +
            QStringLiteral(" (KEY TEXT NOT NULL, ID INTEGER NOT NULL, PRIMARY KEY (KEY, ID)) WITHOUT ROWID"),
        // Rows come in code order, near enough to the order of keys and of parents that sorting them
        // first costs more than it saves.
        split + QStringLiteral("INSERT INTO ") + keys +
            QStringLiteral(" SELECT iif(i > 0, substr(k, 1, i - 1), k), id FROM s UNION ALL SELECT substr(k, "
                           "i + 1), id FROM s WHERE i > 0"),
        QStringLiteral("CREATE TABLE ") + tree +
            QStringLiteral(
                " (PARENT INTEGER NOT NULL, ID INTEGER NOT NULL, PRIMARY KEY (PARENT, ID)) WITHOUT ROWID"),
        // A code listed twice gives the same pair twice.
        QStringLiteral("INSERT OR IGNORE INTO ") + tree + QStringLiteral(" SELECT p.ID, c.ID FROM ") + from +
            QStringLiteral(" s JOIN ") + codes + QStringLiteral(" c ON c.K_O_D = s.K_O_D JOIN ") + codes +
            QStringLiteral(" p ON p.K_O_D = s.REL_KOD"),
        QStringLiteral("CREATE TABLE ") + shared + QStringLiteral(" (ID INTEGER PRIMARY KEY)"),
        QStringLiteral("INSERT INTO ") + shared + QStringLiteral(" SELECT ID FROM ") + tree +
            QStringLiteral(" GROUP BY ID HAVING count(*) > 1"),
        QStringLiteral("CREATE TABLE ") + spans +
            QStringLiteral(" (ID INTEGER PRIMARY KEY, LO INTEGER NOT NULL, HI INTEGER NOT NULL, DEEPEST "
                           "INTEGER NOT NULL)"),
        // Worked out in one pass over the parent links (vorn_spans): in SQL the links would be walked up
        // from every row to every ancestor.
        QStringLiteral("INSERT INTO ") + spans +
            QStringLiteral(
                " SELECT value ->> 0, value ->> 1, value ->> 2, value ->> 3 FROM json_each((SELECT "
                "vorn_spans(PARENT, ID) FROM ") +
            tree + QStringLiteral("))")};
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
                                      codeKeysFunction, nullptr, nullptr, nullptr) == SQLITE_OK &&
           sqlite3_create_function_v2(db, "vorn_word_count", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                      wordCountFunction, nullptr, nullptr, nullptr) == SQLITE_OK &&
           sqlite3_create_function_v2(db, "vorn_spans", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                      nullptr, spanLinksStep, spanLinksFinal, nullptr) == SQLITE_OK;
}

} // namespace vorn
