// The site's own database through ODBC 3 (unixODBC's driver manager on
// POSIX, odbc32 on Windows). The service "odbc:NAME" names a data source
// (DSN) of the driver manager; the login becomes its UID and PWD. The dialect
// follows the DBMS name the driver reports (see OdbcDialect.h): Oracle runs
// the system's texts as written, PostgreSQL (psqlODBC) and SQLite
// (sqliteodbc) get their translations.
//
// The options a data source needs for the batch are added to the connect
// string by the driver itself, so a plain data source (driver, server, port
// and database, or a file) is enough:
//  - psqlODBC, session: "Protocol=7.4-0" (no savepoint of psqlODBC's own
//    around each statement, which would release the batch's savepoints; the
//    driver guards a failed statement itself) and no declare/fetch (a failed
//    select would leave an aborted transaction);
//  - psqlODBC, cursors: "UseDeclareFetch=1" with ODBC_FETCH_ROWS rows per
//    fetch, so a cursor's memory does not grow with its result;
//  - sqliteodbc: a lock wait of ODBC_LOCK_TIMEOUT_MS.
//
// Cursors read as of their open and stay open across the session's
// commits: on Oracle, when the driver reports that cursors are preserved
// across commit, as statements of the session itself; otherwise each on a
// connection of its own, in a transaction of its own (repeatable read).
#pragma once

#include <string>

#include "db/engine/DbDriver.h"
#include "db/engine/OdbcDialect.h"

// Opens a session on the data source `dsn`. login and password, when not
// empty, are passed as UID and PWD. On failure returns nullptr with *status
// set: ORA_CANT_RESOLVE for an unknown data source, ORA_LOGON_DENIED for a
// refused login, ORA_NO_LISTENER for a server that does not answer. A
// SQLite data source's missing file is created only with `create`.
DbDriver* OdbcDriver_Open(const char* dsn, const char* login, const char* password, int* status,
                          bool create = false);

// The dialect of an ODBC session; false when `driver` is not one.
bool OdbcDriver_Dialect(DbDriver* driver, OdbcDialect* dialect);

// The connect string "DSN=...;UID=...;PWD=..." (UID and PWD only when not
// empty) followed by `options`. A value is braced only when it needs it (a
// character the connect string gives a meaning, or a blank at either end);
// a '}' inside braces is doubled.
std::string Odbc_ConnectString(const char* dsn, const char* login, const char* password, const char* options);

// Milliseconds a statement waits for another program's lock (sqliteodbc,
// and PostgreSQL's lock_timeout) before it fails with ORA_RESOURCE_BUSY.
constexpr int ODBC_LOCK_TIMEOUT_MS = 5000;
// Rows a PostgreSQL cursor takes from the server at a time.
constexpr int ODBC_FETCH_ROWS = 100;
