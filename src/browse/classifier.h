#pragma once

#include "data/database.h"
#include "platform/result.h"
#include "worklist/codeset.h"

#include <QString>

#include <optional>

namespace vorn {

// The classifier table as the program reads it: columns K_O_D, INTERPRET, REL_KOD, NUM_UR, PRIM in this
// order, one row per code, every list ordered by K_O_D. All statements bind their values.
class Classifier
{
public:
    static constexpr int kCodeColumn = 0;
    static constexpr int kNameColumn = 1;
    static constexpr int kParentColumn = 2;
    static constexpr int kLevelColumn = 3;
    static constexpr int kNoteColumn = 4;

    // The code of a row read from the table, as the row holds it (no copy); null when it is not a text.
    static const QString *codeTextOf(const QVector<QVariant> &row)
    {
        const QVariant &code = row.at(kCodeColumn);
        return code.typeId() == QMetaType::QString ? static_cast<const QString *>(code.constData()) : nullptr;
    }

    // Gives rows whose codes are texts, distinct and in code order their codes' hashes (see RowData);
    // other rows are left without.
    static void hashOrderedCodes(RowData &rows);

    Classifier(Database &db, const QString &table);

    Database &database() const { return m_db; }
    const QString &table() const { return m_table; }
    // The table name ready for SQL text.
    const QString &sqlTable() const { return m_sqlTable; }
    QString unitTable() const { return m_table + QStringLiteral("_UNIT"); }

    // Whether the table has the columns above in their places (names compared without regard to case);
    // fails naming the first that is missing or out of place.
    [[nodiscard]] Status checkColumns() const;
    int readMaxLevel() const;
    RowSet topLevel() const;
    // The rows whose REL_KOD is `parent`; a null parent finds the rows without one.
    RowSet children(const QVariant &parent) const;
    // The parent's code (REL_KOD) of `code`; null when the code is missing or has none.
    QVariant parentOf(const QString &code) const;
    // The children of `parent` together with the codes of `extra`.
    RowSet childrenWith(const QVariant &parent, const CodeSet &extra) const;
    // The rows of the codes of both sets, each once; the top level when both are empty.
    RowSet rowsOf(const CodeSet &selected, const CodeSet &unselected) const;
    // The rows of `codes` (no code twice), in that order. Throws DatabaseError, also when one of them is
    // not in the classifier: the caller asked for rows it had seen.
    RowSet rowsInOrder(const QStringList &codes) const;

    // The code and every code below it, at every lower level, found by the parent link (REL_KOD) in one
    // statement: the code's own row first, then the others in code order. `where`, a condition on the
    // table's columns with its `params`, keeps only the rows that meet it. `maxLevel` is the classifier's
    // deepest level: no code lies more levels below another, so the walk goes no deeper, and fails with
    // kBrokenHierarchy when it finds codes that deep (parent links that form a cycle).
    [[nodiscard]] Result<RowSet> subtree(const QString &code, int maxLevel, const QString &where = {},
                                         const QVariantList &params = {}) const;
    // The statement subtree() runs, with the depth of each row as a last column; its parameters are the
    // code and maxLevel, then with a `where` maxLevel again and the condition's own.
    QString subtreeSql(const QString &where = {}) const;
    static const QString kBrokenHierarchy;

    // The length of the longest code, name and note in characters, read once: a search text longer than
    // every value of a field cannot be found in it, and is answered without a pass over the table.
    struct Longest
    {
        qsizetype code = 0;
        qsizetype name = 0;
        qsizetype note = 0;
    };
    const Longest &longest() const;
    // Characters as the text functions count them: a pair of surrogates is one.
    static qsizetype characterCount(const QString &text);

private:
    // The rows a SELECT of whole rows gives, with their codes' hashes when they are in code order.
    RowSet codeRows(const QString &sql, const QVariantList &params = {}) const;

    Database &m_db;
    QString m_table;
    QString m_sqlTable;
    mutable std::optional<Longest> m_longest;
};

} // namespace vorn
