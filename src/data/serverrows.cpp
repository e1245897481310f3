/*
 * Runs a query straight through libpq on the connection that Qt's PostgreSQL driver opened, and
 * keeps the raw result for reading. select borrows the driver's PGconn, rewrites '?' placeholders
 * as '$n' and binds each parameter as text. It hands the result to Rows, which owns it and frees
 * it with PQclear. A failed statement is cleared and thrown as DatabaseError.
 */
#include "data/serverrows.h"

#include "data/databaseerror.h"

#include <QSqlDriver>

#include <libpq-fe.h>

#include <charconv>
#include <vector>

namespace vorn::serverdb {

namespace {
// libpq's handle of a connection the driver opened; null when it is not one.
PGconn *nativeHandle(const QSqlDatabase &db)
{
    const QVariant v = db.driver() ? db.driver()->handle() : QVariant();
    // The driver hands out its handle as a variant whose type name is "pg_conn*"; any other
    // variant yields null.
    if (v.isValid() && qstrcmp(v.typeName(), "pg_conn*") == 0)
        return *static_cast<PGconn *const *>(v.constData());
    return nullptr;
}

// "?" placeholders numbered as the server wants them ("$1", "$2", ...); a "?" inside a quoted literal or
// name stays.
QByteArray numbered(const QString &sql)
{
    QString out;
    out.reserve(sql.size() + 16);
    int n = 0;
    // quote holds the open quote character, so the other kind of quote inside it is plain text.
    // For "a = ? and b = '?'" the result is "a = $1 and b = '?'".
    QChar quote;
    for (const QChar c : sql) {
        if (quote.isNull() && (c == QLatin1Char('\'') || c == QLatin1Char('"')))
            quote = c;
        else if (c == quote)
            quote = QChar();
        if (c == QLatin1Char('?') && quote.isNull())
            out += QLatin1Char('$') + QString::number(++n);
        else
            out += c;
    }
    return out.toUtf8();
}
} // namespace

Rows::~Rows()
{
    PQclear(m_result);
}

int Rows::count() const
{
    return PQntuples(m_result);
}

QString Rows::text(int row, int column) const
{
    return QString::fromUtf8(PQgetvalue(m_result, row, column), PQgetlength(m_result, row, column));
}

int Rows::number(int row, int column) const
{
    const char *value = PQgetvalue(m_result, row, column);
    int n = 0;
    (void)std::from_chars(value, value + PQgetlength(m_result, row, column), n); // a NULL is 0
    return n;
}

Rows select(const QSqlDatabase &db, const QString &sql, const QVariantList &params)
{
    PGconn *conn = db.isOpen() ? nativeHandle(db) : nullptr;
    if (!conn)
        throw DatabaseError(QStringLiteral("Каталог на сервере не открыт"));
    std::vector<QByteArray> texts;
    std::vector<const char *> values;
    texts.reserve(size_t(params.size()));
    for (const QVariant &p : params) {
        // texts owns the UTF-8 bytes that values points into and lives until PQexecParams returns.
        // A null parameter goes in as a null pointer, which libpq sends as SQL NULL.
        texts.push_back(p.isNull() ? QByteArray() : p.toString().toUtf8());
        values.push_back(p.isNull() ? nullptr : texts.back().constData());
    }
    PGresult *result = PQexecParams(conn, numbered(sql).constData(), int(values.size()), nullptr,
                                    values.data(), nullptr, nullptr, 0);
    // Only a statement that returns rows passes. With a null result this check also fails, and the
    // message then comes from the connection.
    if (PQresultStatus(result) != PGRES_TUPLES_OK) {
        const char *message = result ? PQresultErrorMessage(result) : PQerrorMessage(conn);
        const QString why = QString::fromUtf8(message).simplified();
        PQclear(result);
        throw DatabaseError(why + QStringLiteral(" (") + sql + QLatin1Char(')'));
    }
    return Rows(result);
}

} // namespace vorn::serverdb
