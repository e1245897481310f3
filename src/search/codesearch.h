#pragma once

#include "data/rowset.h"
#include "platform/result.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace vorn {

class DatabaseError;
class Workspace;

// Finding a code, a part of a code or a text in the grouping names: first in the working list, where the
// cursor is moved to the code found, then in the whole classifier, whose codes are added to the list one
// by one as unmarked codes. F3 continues the last search, Esc ends it. Window-free: the search text and
// the messages go through the workspace's Interaction.
class CodeSearch
{
public:
    enum Mode { Ended = -1, ExactCode = 0, PartOfCode = 1, GroupNames = 2 };

    explicit CodeSearch(Workspace &ws);

    // Commands
    void findCode();                     // "Найти код"
    void findPartOfCode();               // "Найти часть кода"
    void searchGroupNames(bool fromTop); // in all grouping names, or below the current code
    void continueSearch();               // F3
    void endSearch();                    // Esc

    // Steps
    // The code as the classifier writes it: a blank before the 4th character when the classifier's codes
    // have that form ("NNN NNNNNNN") and the text has no blank; otherwise the text as it is.
    QString normalizeCodeText(const QString &text);
    // True when the text has more characters than the longest code of the classifier.
    bool longerThanAnyCode(const QString &text) const;
    static QString insertCodeBlank(const QString &text);
    // Whether the current classifier's codes have the blank form; read once from the top-level codes.
    bool codesHaveBlankForm();

    // Fills the classifier matches: the code itself, or the codes containing the text (in code order).
    [[nodiscard]] bool queryClassifierCodes(const QString &text, bool exact);
    // Fills the classifier matches: the codes whose names contain the text, in the whole classifier or
    // below the current code of the list. Whether any matched; fails when the codes below cannot be told.
    [[nodiscard]] Result<bool> queryGroupNames(const QString &text, bool fromTop);
    [[nodiscard]] bool locateInList(const QString &code);
    void addCodeToList(const QString &code);
    [[nodiscard]] bool nextCodeInList(const QString &text);
    [[nodiscard]] bool nextNameInList(const QString &text);
    void nextClassifierCode();

    // State
    const QString &searchText() const { return m_text; }
    Mode mode() const { return m_mode; }
    // Codes of the list the continuation has not examined yet.
    QStringList remainingListScan() const { return m_scan.mid(m_scanPos); }
    const RowSet &classifierMatches() const { return m_matches; }

private:
    void startListScan();
    void setMatches(const RowSet &rows);
    int matchRowOf(const QString &code);
    int listRowOf(const QString &code) const;
    void moveToListRow(int row);
    void failed(const DatabaseError &e);

    Workspace &m_ws;
    QString m_text;
    Mode m_mode = ExactCode;
    QStringList m_scan;
    qsizetype m_scanPos = 0;
    RowSet m_matches;
    QHash<QString, int> m_matchIndex; // upper-case code -> row of the matches, built when first needed
    bool m_matchIndexBuilt = false;
    QString m_blankFormTable; // the classifier the blank form was read for
    bool m_blankForm = false;
};

} // namespace vorn
