/*
 * Gives the benchmarks a read-only SQLite connection that runs a statement directly through the C
 * API. readAll binds the parameters, copies every column of every result row as a std::string into
 * `rows`, and returns the row count, replacing whatever an earlier call left there.
 */
#include "rawsqlite.h"

#include <sqlite3.h>

#include <stdexcept>

namespace vorn::bench {

RawSqlite::RawSqlite(const QString &path)
{
    if (sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        throw std::runtime_error("cannot open");
}

RawSqlite::~RawSqlite()
{
    sqlite3_close(m_db);
}

size_t RawSqlite::readAll(const QString &sql, const QVariantList &params)
{
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &stmt, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(m_db));
    std::vector<QByteArray> keep;
    for (int i = 0; i < params.size(); ++i) {
        const QVariant &p = params.at(i);
        // Int and LongLong values are bound as 64-bit integers. Every other variant, a double for
        // example, is bound as its text.
        if (p.typeId() == QMetaType::Int || p.typeId() == QMetaType::LongLong) {
            sqlite3_bind_int64(stmt, i + 1, p.toLongLong());
        } else {
            // The encoded texts stay in `keep` until the statement is finalized, because
            // SQLITE_STATIC makes SQLite read them in place rather than copy them.
            keep.push_back(p.toString().toUtf8());
            sqlite3_bind_text(stmt, i + 1, keep.back().constData(), int(keep.back().size()), SQLITE_STATIC);
        }
    }
    rows.clear();
    const int columns = sqlite3_column_count(stmt);
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        std::vector<std::string> row(static_cast<size_t>(columns));
        for (int c = 0; c < columns; ++c) {
            const auto text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, c));
            // A NULL column yields a null pointer and stays an empty string. Otherwise the byte
            // count is used, so text with embedded zero bytes is kept whole.
            if (text)
                row[size_t(c)].assign(text, size_t(sqlite3_column_bytes(stmt, c)));
        }
        rows.push_back(std::move(row));
    }
    sqlite3_finalize(stmt);
    return rows.size();
}

} // namespace vorn::bench
