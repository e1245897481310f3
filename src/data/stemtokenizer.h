#pragma once

#include <QStringList>

#include <functional>

struct sqlite3;
struct sb_stemmer;

namespace vorn {

// The name under which the word-form tokenizer is known to full-text tables: "tokenize = 'vorn_stem'".
inline constexpr char kStemTokenizerName[] = "vorn_stem";

// Registers the word-form tokenizer on a connection, so that full-text tables created with it can be read
// and written there. Returns false when the engine has no full-text module or refuses the tokenizer.
[[nodiscard]] bool registerStemTokenizer(sqlite3 *db);

// Registers too, for the index and its queries:
//  - vorn_code_keys(code): the spellings of a code the index keeps (codeKeys() below);
//  - vorn_word_count(text): the number of words the tokenizer finds in a text;
//  - vorn_name_rank(index, column): for a row found by words, how well they meet the column's text, as a
//    number to sort by, smaller first: words at the start of the text first, then fewer other words, then
//    the earlier the first matched word stands; NULL when a word is not in that column. It reads the word
//    count of the name from the row number, so the column must be the name's (kFullTextNameColumn);
//  - vorn_spans(parent, id): an aggregate over the index's parent links that gives, as a JSON array of
//    [ID, LO, HI, DEEPEST], the rows of fullTextSpanTable() below.

// A code, or text typed as one, with every sign but letters and digits dropped, a Cyrillic letter that looks
// like a Latin one read as that Latin letter, in lower case: "С.28.41", "c 28-41" and "C.28.41" give "c2841".
QString codeKey(const QString &text);
// The keys under which the index finds a code: its key, and when the key starts with letters followed by a
// digit, the key without them too, since "28.41" is typed for the code "C.28.41" of section C.
QString codeKeys(const QString &code);

// The full-text table of a classifier table: `<table>_FTS`.
QString fullTextTable(const QString &table);
// Beside it, ordinary tables of the index: every key of every code (codeKeys()) with the code's row number
// in the index, for code prefixes through a B-tree; every code with its row number; and the parent links
// by row numbers (PARENT, ID), for the walk below a code.
QString fullTextKeyTable(const QString &table);
QString fullTextCodeTable(const QString &table);
QString fullTextTreeTable(const QString &table);
// The row numbers with more than one parent link (a code listed twice, under two parents or under a
// parent listed twice): only through them can the walk below a code reach a row twice.
QString fullTextSharedTable(const QString &table);
// The descendants of each code that has any, when they are exactly the index's rows LO..HI (ID, LO, HI,
// DEEPEST: how many levels they reach below it), so that a search below the code reads a range of rows
// instead of walking the parent links. A code whose descendants lie apart, or include a row with two parent
// links or a cycle, has no span and is walked.
QString fullTextSpanTable(const QString &table);
// All the tables of the index as this version writes them: a cached index that lacks one is built anew.
QStringList fullTextIndexTables(const QString &table);
// The tables a search cannot do without: an index that lacks one (made by an earlier version) is no index.
// An index that has these but no span table (the version before it) is searched with the walk.
QStringList fullTextSearchTables(const QString &table);
// The statements that create and fill the full-text index of `table` on a connection with the tokenizer
// registered: the FTS5 table (columns K_O_D unindexed, INTERPRET and PRIM) and the tables above. Its rows are
// numbered in code order, each number times kFullTextWordMask + 1 plus the count of words in the name (at
// most kFullTextWordMask), so that ranking needs neither the code nor the name. `source`, when given, is the
// classifier table ready for SQL text (an attached database's, say) that the rows are read from; the index is
// then made in `main`.
QStringList fullTextIndexSql(const QString &table, const QString &source = {});
// The full-text table's column numbers, for vorn_name_rank().
inline constexpr int kFullTextNameColumn = 1;
inline constexpr int kFullTextNoteColumn = 2;
inline constexpr qint64 kFullTextWordMask = 1023;

// Splits text into words the way the full-text index sees them: runs of letters and digits, lower case, ё
// read as е (й stays й), Russian and English words cut to their stems; a word with a digit in it, or one
// mixing alphabets, is kept whole, since codes and model names must be found as written.
class WordStemmer
{
public:
    WordStemmer();
    ~WordStemmer();
    WordStemmer(const WordStemmer &) = delete;
    WordStemmer &operator=(const WordStemmer &) = delete;

    // False when the stemming library could not give its Russian or English stemmer.
    bool isValid() const { return m_russian && m_english; }

    // Calls `token` with each word's indexed form (UTF-8) and its byte range in `text`; stops and returns
    // the callback's non-zero value.
    using TokenCallback = std::function<int(const char *token, int tokenBytes, int start, int end)>;
    int tokenize(const char *text, int textBytes, const TokenCallback &token);

    // The indexed forms of the words of `text`.
    QStringList tokens(const QString &text);

private:
    ::sb_stemmer *m_russian = nullptr;
    ::sb_stemmer *m_english = nullptr;
    QByteArray m_word;
};

} // namespace vorn
