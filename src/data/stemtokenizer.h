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
