#pragma once

#include "browse/classifier.h"

#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace vorn {

// Search as the user types, through the classifier's full-text index: codes in any spelling of their
// separators, words in any grammatical form. Window-free; the caller decides on which thread it runs.
class InstantSearch
{
public:
    // How a row was found, in the order the results are ranked.
    enum class Match { ExactCode, CodePrefix, Name, Note };

    struct Query
    {
        QString text;
        // The descendants of this code only (not the code itself); the whole classifier when empty.
        std::optional<QString> below;
        // Words may stand in the note as well as in the name.
        bool inNotes = false;
        int limit = 50;
    };

    struct Hit
    {
        QString code;
        QString name;
        int level = 0;
        Match match = Match::Name;
    };

    struct Results
    {
        QList<Hit> best;
        qint64 total = 0;
    };

    // Whether the index keeps the span of rows below each code (fullTextSpanTable()); one made by the
    // version before has none, and every search below a code walks the parent links there.
    enum class Spans { Kept, Missing };

    // `indexTable` is the full-text table ready for SQL text (fullTextTable() of the classifier's table,
    // quoted, with its schema if need be); the tables beside it are named from it, as fullTextKeyTable()
    // and the others name them. `maxLevel` is the classifier's deepest level, which bounds the walk below a
    // code.
    InstantSearch(const Classifier &classifier, QString indexTable, int maxLevel, Spans spans);

    // The best matches and how many there are in all. Throws DatabaseError.
    Results run(const Query &query) const;

    // The one statement run() runs for a query, with its parameters; an empty text when the query has
    // nothing to search for, or nothing is below the code it searches below. Below a code it first reads
    // the code's span from the index. For the benchmark, which runs it on a plain connection. Throws
    // DatabaseError.
    struct Statement
    {
        QString sql;
        QVariantList params;
    };
    Statement statement(const Query &query) const;

    // The words of a typed text as the full-text query takes them: each as typed, split as the tokenizer
    // splits, as a quoted string that the index's tokenizer reduces to its form, joined by AND, the last
    // one as a prefix; empty when the text has no word. At most kMaxWords words are taken: more cannot
    // narrow a result further.
    static QString wordsExpression(const QString &text);
    static constexpr int kMaxWords = 16;

private:
    // Below a code, from the index's spans: the rows that are exactly its descendants, or that it has
    // none; neither when the descendants must be walked.
    struct Scope
    {
        std::optional<std::pair<qint64, qint64>> rows;
        bool empty = false;
    };
    [[nodiscard]] Scope keptScope(const QString &below) const;

    const Classifier &m_classifier;
    QString m_index;
    int m_maxLevel;
    Spans m_spans;
};

} // namespace vorn
