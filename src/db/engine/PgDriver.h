// The server engine: PostgreSQL through libpq. The calendar lives in the
// schema kzsystem (KzSystem.Kzt133Bak folds to it), every other table in the
// login's default schema.
#pragma once

#include "db/engine/DbDriver.h"

// Opens a session on `service`: a libpq URI ("postgresql://..." or
// "postgres://...") or "pgservice:NAME" (a service of pg_service.conf).
// login and password, when not empty, are handed to libpq as connection
// keywords of their own. On failure returns nullptr with *status set:
// ORA_LOGON_DENIED for a refused login, ORA_NO_LISTENER for a server that
// does not answer, ORA_CANT_RESOLVE for an unknown service or database or a
// service text libpq cannot read.
DbDriver* PgDriver_Open(const char* service, const char* login, const char* password, int* status);

// Milliseconds a statement waits for a lock held by another session before it
// fails with ORA_RESOURCE_BUSY.
constexpr int PG_LOCK_TIMEOUT_MS = 5000;
// Rows a cursor takes from the server at a time.
constexpr int PG_FETCH_ROWS = 100;
// Seconds a connect may take.
constexpr int PG_CONNECT_TIMEOUT_S = 10;
// The run lock (DbDriver::LockRun): the advisory lock of the key pair
// ('WELF', 561), one per database; pg_locks shows it as an advisory lock
// with classid 1464159302 and objid 561. Waited for as any lock is
// (PG_LOCK_TIMEOUT_MS), then refused.
constexpr const char* PG_RUN_LOCK_SQL = "SELECT pg_advisory_lock(1464159302, 561)";
