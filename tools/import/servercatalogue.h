// The catalogue on a PostgreSQL server: its schema, made once by the importer for a team.
#pragma once

#include "importer.h"

namespace vorn::import {

// Makes the Catalogue table in the database named by `address` ("postgresql://..."), with the
// collation that compares Type without regard to letter case (ICU: the server needs no Russian locale)
// and a unique key on the four values that name a file, in one transaction. A database that has the
// table already is refused and left as it was.
ImportStatus createServerCatalogue(const QString &address);

// Moves the rows of a catalogue database file (SQLite) into the server's empty-or-not Catalogue table as
// they are, comments whole, in one transaction: when any row is refused, nothing on the server changes.
// Returns the number of rows moved.
ImportResult<int> moveCatalogueToServer(const QString &sqlitePath, const QString &address);

} // namespace vorn::import
