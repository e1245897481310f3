// Classifiers connected from the program: a CSV, Access or SQLite file made into a classifier database in
// the per-user data folder and registered in the per-user settings store.
#pragma once

#include "data/configuration.h"
#include "data/mdbcache.h"
#include "platform/result.h"

#include <QString>
#include <QStringList>

namespace vorn {

class ClassifierInstaller
{
public:
    enum class Format { Csv, Access, Sqlite };

    // `importer` turns a CSV or Access file into a classifier database (the program runs vorn-import);
    // `executable` is the importer run to list an Access file's tables.
    ClassifierInstaller(Configuration &config, MdbCache::Importer importer, QString executable);

    // By the file's first bytes (SQLite) and its extension (Access); a CSV file otherwise.
    static Format formatOf(const QString &file);
    // The tables of an Access or SQLite file that may hold a classifier; none for a CSV file, whose rows
    // are the classifier. Fails with the reason when the file cannot be read.
    Result<QStringList> tablesIn(const QString &file) const;
    // Where the database of the classifier `key` is kept.
    static QString databaseFileFor(const QString &key);

    // Makes the table `table` of `file` (the whole file for a CSV one) the classifier `key` and registers
    // it. Fails with the reason; nothing is registered then and a database made earlier stays as it was.
    [[nodiscard]] Status install(const QString &file, const QString &table, const QString &key,
                                 const MdbCache::Progress &progress);

private:
    Configuration &m_config;
    MdbCache::Importer m_importer;
    QString m_executable;
};

} // namespace vorn
