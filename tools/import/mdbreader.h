// Reading Access (Jet 3 and Jet 4) databases through libmdb, with the text decoded to Unicode.
#pragma once

#include "importer.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <memory>

namespace vorn::import {

class MdbReader
{
public:
    enum class Step { Row, End };
    struct Column
    {
        QString name;
        int type = 0; // libmdb's MDB_* column type
        bool isInteger = false;
        bool isDate = false;
    };

    MdbReader();
    ~MdbReader();
    MdbReader(const MdbReader &) = delete;
    MdbReader &operator=(const MdbReader &) = delete;

    ImportStatus open(const QString &path);
    // The user tables with their row counts, each walked to check the count (no further than one row
    // past it): a table whose pages disagree with its count fails.
    ImportResult<QList<MdbTableInfo>> tables();
    // The names of the user tables from the catalogue, without reading any table.
    QStringList tableNames() const;
    // The name of a user table as the file spells it: an exact match first, else one that differs in
    // case only (Access names ignore case); empty when there is none. Reads no table.
    QString findTable(const QString &name) const;

    ImportStatus openTable(const QString &name);
    const QList<Column> &columns() const { return m_columns; }
    // Index of a column by name, ignoring case; -1 when missing.
    int columnIndex(const QString &name) const;
    qint64 rowCount() const { return m_rowCount; }
    qint64 rowsRead() const { return m_rowsRead; }
    // The next row of the open table. A table whose pages give fewer or more rows than its header
    // counts, or whose pages lead round in a circle, is reported as damaged.
    ImportResult<Step> next(QVariantList *row);

    const QString &path() const { return m_path; }

private:
    enum class Damage { Endless, TooManyRows, TooFewRows, ImpossibleCount };
    ImportError damaged(const QString &table, Damage damage, qint64 counted, qint64 read) const;
    // Whether a table can hold `rows` rows in a file of this size.
    bool countPossible(qint64 rows) const;
    ImportStatus readCatalog();
    // Fails when libmdb was sent to a page beyond the end of the file.
    ImportStatus checkEnd() const;
    ImportStatus failure(const QString &reason) const;

    struct Private;
    std::unique_ptr<Private> d;
    QString m_path;
    QList<Column> m_columns;
    qint64 m_pages = 0;
    qint64 m_rowCount = 0;
    qint64 m_rowsRead = 0;
};

} // namespace vorn::import
