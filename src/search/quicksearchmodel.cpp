/*
 * Holds the results of the search field and turns each engine row into what the list draws: the
 * level name for the row's level and the spans of the name's words that match the typed text.
 * setResults replaces every row in one model reset, and data() builds the tooltip and accessible
 * text from its other roles.
 */
#include "search/quicksearchmodel.h"

#include "data/stemtokenizer.h"

namespace vorn {

QuickSearchModel::QuickSearchModel(QObject *parent) : QAbstractListModel(parent) {}

void QuickSearchModel::setResults(const QList<QuickSearchEngine::Row> &rows, const QString &text,
                                  const QStringList &levelNames)
{
    beginResetModel();
    m_rows.clear();
    m_rows.reserve(rows.size());
    for (const QuickSearchEngine::Row &row : rows) {
        // The highlights are worked out once per row here, so painting a row never runs the
        // stemmer.
        Shown shown{row, {}, matchedWords(row.name, text)};
        // Levels count from 1 and levelNames from 0: level 3 takes levelNames[2], and a level
        // outside the list leaves the level name empty.
        if (row.level >= 1 && row.level <= levelNames.size())
            shown.levelName = levelNames.at(row.level - 1);
        m_rows << shown;
    }
    endResetModel();
}

void QuickSearchModel::clear()
{
    // An empty model is not reset again, so the view is not reset for nothing.
    if (m_rows.isEmpty())
        return;
    beginResetModel();
    m_rows.clear();
    endResetModel();
}

QString QuickSearchModel::codeAt(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows.at(row).row.code : QString();
}

int QuickSearchModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant QuickSearchModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Shown &s = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return QString(s.row.code + QStringLiteral("  ") + s.row.name);
    case Qt::ToolTipRole:
        // The whole name, which the list may cut.
        return QString(s.row.name + u'\n' + data(index, Qt::AccessibleDescriptionRole).toString());
    case Qt::AccessibleDescriptionRole:
        return s.row.path.isEmpty()
                   ? s.levelName
                   : QString(s.levelName + QStringLiteral(": ") + data(index, PathRole).toString());
    case CodeRole:
        return s.row.code;
    case NameRole:
        return s.row.name;
    case LevelNameRole:
        return s.levelName;
    case PathRole:
        return s.row.path.join(QStringLiteral(" › "));
    case HighlightsRole: {
        QVariantList out;
        // The pairs are flattened as start, length, start, length… and the delegate reads them
        // back two at a time.
        for (const auto &[start, length] : s.highlights)
            out << start << length;
        return out;
    }
    default:
        return {};
    }
}

QList<QPair<int, int>> QuickSearchModel::matchedWords(const QString &name, const QString &typed)
{
    // thread_local keeps one stemmer per thread between calls, so no two threads share it.
    thread_local WordStemmer stemmer;
    const QStringList words = stemmer.tokens(typed);
    if (words.isEmpty())
        return {};
    const QString last = words.last();
    const QByteArray utf8 = name.toUtf8();
    QList<QPair<int, int>> out;
    // Byte offsets of the tokenizer turned into character positions of the name.
    int bytePos = 0;
    int charPos = 0;
    // Turns a byte offset of the UTF-8 name into a character position, going on from the last
    // offset asked for, and starting over from 0 for an earlier one. Example: in "Лес 1", byte 7
    // (three two-byte letters and a space) gives 4.
    const auto charAt = [&](int byte) {
        if (byte < bytePos)
            bytePos = charPos = 0;
        charPos += int(QString::fromUtf8(utf8.constData() + bytePos, byte - bytePos).size());
        bytePos = byte;
        return charPos;
    };
    stemmer.tokenize(utf8.constData(), int(utf8.size()),
                     [&](const char *token, int bytes, int start, int end) {
                         const QString form = QString::fromUtf8(token, bytes);
                         // A name token is marked when it equals a typed token, or when it begins
                         // with the last typed token, which may still be half typed.
                         if (words.contains(form) || form.startsWith(last)) {
                             const int from = charAt(start);
                             const int to = charAt(end);
                             out.append({from, to - from});
                         }
                         return 0;
                     });
    return out;
}

} // namespace vorn
