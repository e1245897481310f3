#include "browse/hierarchy.h"

#include "data/errorlog.h"

namespace vorn {

HierarchyWalker::HierarchyWalker(const Database &db, const QString &table)
    : m_db(db), m_fourColumnSql(QStringLiteral("SELECT K_O_D,INTERPRET,REL_KOD,NUM_UR FROM ") +
                                Database::quoteIdentifier(table) + QStringLiteral(" WHERE K_O_D = ?")),
      m_twoColumnSql(QStringLiteral("SELECT K_O_D,INTERPRET FROM ") + Database::quoteIdentifier(table) +
                     QStringLiteral(" WHERE K_O_D = ?"))
{
}

HierarchyWalker::Fetched HierarchyWalker::fetch(const QString &code, bool fourColumns,
                                                HierarchyPath &path) const
{
    path.lookups.push_back({fourColumns, code});
    const RowSet rows = m_db.query(fourColumns ? m_fourColumnSql : m_twoColumnSql, {code});
    Fetched row;
    // A code that is not there reads as an empty row of level 0.
    if (rows.isEmpty())
        return row;
    row.code = rows.valueAt(0, 0).toString();
    row.name = rows.valueAt(0, 1).toString();
    if (fourColumns) {
        row.parent = rows.valueAt(0, 2).toString();
        row.level = rows.valueAt(0, 3).toInt();
    }
    return row;
}

HierarchyPath HierarchyWalker::walk(const QString &code, const QString &name, const QString &parent,
                                    int level) const
{
    HierarchyPath path;
    path.level = level;
    if (!path.hasLevel())
        return path;
    path.entries[size_t(level - 1)] = {code, name};
    if (level == 1 || parent.isEmpty())
        return path;

    Fetched fetched;
    if (level == 2) {
        fetched = fetch(parent, false, path);
    } else {
        fetched = fetch(parent, true, path);
        // Each level from the parent's up to 2 takes the fetched row when it stands at that level; a row
        // at another level waits for the next level up, so a skipped level stays empty.
        for (int k = level - 1; k >= 2; --k) {
            if (fetched.level == k) {
                path.entries[size_t(k - 1)] = {fetched.code, fetched.name};
                fetched = fetch(fetched.parent, k > 2, path);
            }
        }
    }
    // The top slot takes whatever the last look-up found, whatever its level.
    path.entries[0] = {fetched.code, fetched.name};
    return path;
}

UnitLookup::UnitLookup(const Database &db, const QString &table) : m_db(db), m_table(table) {}

bool UnitLookup::applies(int level) const
{
    // In ТН ВЭД the ten-digit codes that carry a unit stand at level 4 and at every level below it: a
    // subheading's subdivisions are indented further.
    return (m_table == QLatin1String("TNVD") && level >= 4) ||
           (m_table == QLatin1String("TNVDR") && level == 6);
}

QString UnitLookup::text(const QString &code, int level)
{
    if (!applies(level) || m_tableMissing)
        return {};
    const QString unitTable = m_table + QStringLiteral("_UNIT");
    RowSet rows;
    try {
        rows = m_db.query(QStringLiteral("SELECT * FROM ") + Database::quoteIdentifier(unitTable) +
                              QStringLiteral(" WHERE K_O_D = ?"),
                          {code});
    } catch (const DatabaseError &e) {
        if (m_db.tableExists(unitTable))
            throw;
        // Installations without the side table: say so once in the log, then stop asking.
        m_tableMissing = true;
        ErrorLog::append(e.message());
        return {};
    }
    if (rows.isEmpty())
        return {};
    return QStringLiteral("Доп. ед. изм.: ") + rows.valueAt(0, 1).toString();
}

} // namespace vorn
