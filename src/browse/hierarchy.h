#pragma once

#include "data/database.h"

#include <QString>

#include <array>
#include <vector>

namespace vorn {

// Where a code stands in the classifier: one slot per level (1 to 9), each with the code of the path at
// that level and its grouping name. Levels the path skips stay empty.
struct HierarchyPath
{
    static constexpr int kLevels = 9;

    struct Slot
    {
        QString code;
        QString name;
    };
    // One single-row look-up of the walk, in the order run: by code, with the parent and level
    // (four columns) or only the code and name (two columns, for the top of the path).
    struct Lookup
    {
        bool fourColumns = true;
        QString code;
        bool operator==(const Lookup &) const = default;
    };

    std::array<Slot, kLevels> entries;
    int level = 0; // of the current code; the path is empty when it is outside 1 to 9
    std::vector<Lookup> lookups;

    bool hasLevel() const { return level >= 1 && level <= kLevels; }
};

// Walks from a code up to the top of the classifier, one look-up per ancestor by its code, placing each
// ancestor in the slot of its own level. Nothing is cached: every walk reads the table again.
class HierarchyWalker
{
public:
    HierarchyWalker(const Database &db, const QString &table);

    // The path of the row (code, name, parent code, level).
    HierarchyPath walk(const QString &code, const QString &name, const QString &parent, int level) const;

private:
    struct Fetched
    {
        QString code;
        QString name;
        QString parent;
        int level = 0;
    };
    Fetched fetch(const QString &code, bool fourColumns, HierarchyPath &path) const;

    const Database &m_db;
    QString m_fourColumnSql;
    QString m_twoColumnSql;
};

// The additional unit of measure that some classifiers keep for the codes of one level in a side table
// named after the classifier with "_UNIT".
class UnitLookup
{
public:
    UnitLookup(const Database &db, const QString &table);

    // Whether codes of `level` of this classifier have a unit to look up.
    bool applies(int level) const;
    // The status text for the code ("Доп. ед. изм.: " and the unit), or empty when the code has none.
    // A missing side table is logged once and then gives empty texts; other failures are thrown.
    QString text(const QString &code, int level);

private:
    const Database &m_db;
    QString m_table;
    bool m_tableMissing = false;
};

} // namespace vorn
