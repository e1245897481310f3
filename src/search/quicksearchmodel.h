#pragma once

#include "search/quicksearchengine.h"

#include <QAbstractListModel>
#include <QList>
#include <QPair>

namespace vorn {

// The results of the search field, one row per code found: what the results list shows and reads aloud.
// Window-free; the list's delegate draws the roles below.
class QuickSearchModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role {
        CodeRole = Qt::UserRole + 1,
        NameRole,
        LevelNameRole,
        PathRole,       // "A › A.01 › …", the parents' codes from the top down
        HighlightsRole, // QVariantList of start, length pairs of the name's matched words
    };

    explicit QuickSearchModel(QObject *parent = nullptr);

    // New results for the typed `text`; `levelNames` are the classifier's, from level 1 on.
    void setResults(const QList<QuickSearchEngine::Row> &rows, const QString &text,
                    const QStringList &levelNames);
    void clear();
    QString codeAt(int row) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // The words of `name` that the typed text's words match, as (start, length) in `name`: a name word
    // matches a typed word of the same stem, or, the last typed word being still typed, one whose stem
    // begins with it.
    static QList<QPair<int, int>> matchedWords(const QString &name, const QString &typed);

private:
    struct Shown
    {
        QuickSearchEngine::Row row;
        QString levelName;
        QList<QPair<int, int>> highlights;
    };
    QList<Shown> m_rows;
};

} // namespace vorn
