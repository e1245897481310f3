#pragma once

#include <QString>
#include <QVariantList>

#include <string>
#include <vector>

struct sqlite3;

namespace vorn::bench {

// The baseline: the same statements through the sqlite3 C API, every column of every row read into memory.
class RawSqlite
{
public:
    explicit RawSqlite(const QString &path);
    ~RawSqlite();
    // Runs the statement with text or integer parameters (int or qint64) and reads all rows; returns the row
    // count.
    size_t readAll(const QString &sql, const QVariantList &params = {});
    sqlite3 *handle() const { return m_db; }

    std::vector<std::vector<std::string>> rows;

private:
    sqlite3 *m_db = nullptr;
};

} // namespace vorn::bench
