#pragma once

#include "platform/result.h"

#include <QString>

#include <functional>

namespace vorn {

// The full-text index of a classifier database that has none of its own (one made elsewhere, an Access
// copy), built once into a file of the per-user cache folder and kept while the database's size and
// modification time stay as they were when it was built. Window-free; the builder may run on any thread.
class FullTextCache
{
public:
    // The cache file for a classifier database: named by the hash of its path.
    static QString fileFor(const QString &databasePath);

    // Whether `cacheFile` holds the index of `table` built from the database as it is now.
    [[nodiscard]] static bool isFresh(const QString &cacheFile, const QString &databasePath,
                                      const QString &table);

    // Builds the index into a temporary file beside `cacheFile` and puts it in its place in one rename, so
    // that a half-built index is never read. `progress` gets a percentage now and then. Fails with the
    // reason, in Russian.
    [[nodiscard]] static Status build(const QString &databasePath, const QString &table,
                                      const QString &cacheFile,
                                      const std::function<void(int)> &progress = {});

    // The table that records which database, table, size and time the index was built from.
    static constexpr char kSourceTable[] = "VORN_INDEX_SOURCE";
};

} // namespace vorn
