// The catalogue on a PostgreSQL server: its schema, made once by the importer for a team.
#pragma once

#include "importer.h"

namespace vorn::import {

// Makes the Catalogue table in the database named by `address` ("postgresql://..."), with the
// collation that compares Type without regard to letter case (ICU: the server needs no Russian locale)
// and a unique key on the four values that name a file, in one transaction. A database that has the
// table already is refused and left as it was.
ImportStatus createServerCatalogue(const QString &address);

} // namespace vorn::import
