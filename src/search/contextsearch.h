#pragma once

#include "worklist/codeset.h"
#include "worklist/operation.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <array>
#include <functional>

namespace vorn {

class Workspace;

// The logic of the context search window: finds the classifier codes whose grouping name and/or note
// contain a text, in the whole classifier or among the unmarked codes of the working list, and combines
// the working list with them or saves them as a list. Window-free; messages go through the workspace's
// Interaction.
class ContextSearch
{
public:
    // The search regions of the window's menu, in its order. Only the first two are fields of the
    // classifier; the others are hidden and add no condition.
    enum Region { GroupNames, Note, Includes, Post, Exclusions };
    static constexpr int kRegionCount = 5;

    enum class SearchResult { EmptyText, Found, NothingFound, Failed };
    enum class CombineResult { Done, EmptyResult };

    struct Statement
    {
        QString sql;
        QVariantList params;
        bool hasCondition = false; // false: only hidden regions are checked, nothing can match
    };

    explicit ContextSearch(Workspace &ws);

    // The window lends this to show the codes found and their count; called whenever they change, before
    // any message about them, so that the message never stands over an old result.
    std::function<void()> foundChanged;

    // Each opening: the results emptied, "Выполнить" disabled, only the names region checked. The method
    // is kept.
    void open(bool wholeClassifier);
    bool wholeClassifier() const { return m_wholeClassifier; }

    bool isChecked(Region region) const { return m_regions[size_t(region)]; }
    // Checks an unchecked region; unchecks a checked one only while another stays checked.
    void toggleRegion(Region region);
    void checkAllRegions();
    int countCheckedRegions() const;
    bool unionMethod() const { return m_union; }
    void setUnionMethod(bool on) { m_union = on; }

    Statement statement(const QString &text) const;
    // Runs the search for the text (trimmed); the codes found replace the results.
    [[nodiscard]] SearchResult search(const QString &text);
    const QStringList &found() const { return m_found; }
    bool executeEnabled() const { return m_executeEnabled; }

    CodeSet buildFoundSet() const;
    // Replace, unite, intersect or exclude the working list with the codes found.
    [[nodiscard]] CombineResult executeCombine(TOperation::Combine combine);
    // Writes the codes found as a list file; the working list is not changed. False when there is no
    // way to save lists (nothing was done).
    [[nodiscard]] bool saveFound();

private:
    // Whether the text is longer than every name or note it could be found in, given the regions and
    // the method: then nothing can match, and a pasted page of text is answered without a pass over
    // the table. Throws DatabaseError.
    bool longerThanEveryValue(const QString &text) const;
    // `combined`: the list shows the operation's result; otherwise it is shown again as it is.
    [[nodiscard]] CombineResult finishCombine(bool combined);
    void notifyFoundChanged();

    Workspace &m_ws;
    TOperation m_operation;
    std::array<bool, kRegionCount> m_regions{true, false, false, false, false};
    bool m_union = true;
    bool m_wholeClassifier = true;
    bool m_executeEnabled = false;
    bool m_result = false;
    QStringList m_found;
};

} // namespace vorn
