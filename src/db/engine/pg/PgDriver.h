// The server engine: PostgreSQL through libpq. The calendar lives in the
// schema kzsystem (KzSystem.Kzt133Bak folds to it), every other table in the
// login's default schema.
#pragma once

#include "db/engine/DbDriver.h"
#include "db/engine/sql/PgDialect.h"  // the engine's constants

// Opens a session on `service`: a libpq URI ("postgresql://..." or
// "postgres://...") or "pgservice:NAME" (a service of pg_service.conf).
// login and password, when not empty, are handed to libpq as connection
// keywords of their own. On failure returns nullptr with *status set:
// ORA_LOGON_DENIED for a refused login, ORA_NO_LISTENER for a server that
// does not answer, ORA_CANT_RESOLVE for an unknown service or database or a
// service text libpq cannot read.
DbDriver* PgDriver_Open(const char* service, const char* login, const char* password, int* status);

// Seconds a connect may take.
constexpr int PG_CONNECT_TIMEOUT_S = 10;
