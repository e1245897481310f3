#pragma once

#include "platform/result.h"

#include <QSqlDatabase>
#include <QString>

namespace vorn {

// A PostgreSQL database named by a connection URI, "postgresql://host[:port]/dbname?key=value&...",
// opened through Qt SQL's PostgreSQL driver. No password is taken from the URI: the connection signs in
// the way libpq does by itself (~/.pgpass, a service file, Kerberos or peer).
namespace serverdb {

// True when a catalogue path names a server rather than a file.
bool isAddress(const QString &path);

// Opens a connection under `connectionName` (which the caller removes with QSqlDatabase::removeDatabase
// when done). Fails with the reason in one line: a URI that cannot be used, or the server's own words.
Result<QSqlDatabase> open(const QString &address, const QString &connectionName);

// The last error of a query or connection in one line, the server's words first.
QString reason(const QSqlError &error);

} // namespace serverdb
} // namespace vorn
