#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QVariantList>

struct pg_result;

namespace vorn::serverdb {

// The rows a statement gave, each value as the text the server sent.
class Rows
{
public:
    explicit Rows(pg_result *result) : m_result(result) {}
    ~Rows();
    Rows(Rows &&other) noexcept : m_result(other.m_result) { other.m_result = nullptr; }
    Rows(const Rows &) = delete;
    Rows &operator=(const Rows &) = delete;
    Rows &operator=(Rows &&) = delete;

    int count() const;
    // A NULL reads as the empty text and as 0.
    QString text(int row, int column) const;
    int number(int row, int column) const;

private:
    pg_result *m_result;
};

// Runs a statement whose "?" placeholders take `params` in order, each bound as a parameter, through
// libpq on a connection that serverdb::open made, and reads all its rows in one answer. The driver's own
// queries prepare and execute the statement in SQL and make a variant of every value, which costs more
// than the server's work on a long listing. Throws DatabaseError with the server's reason.
Rows select(const QSqlDatabase &db, const QString &sql, const QVariantList &params);

} // namespace vorn::serverdb
