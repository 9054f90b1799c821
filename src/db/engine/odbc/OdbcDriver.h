// The site's own database through ODBC 3 (unixODBC's driver manager on
// POSIX, odbc32 on Windows). The service "odbc:NAME" names a data source
// (DSN) of the driver manager; the login becomes its UID and PWD
// (OdbcConnect.h). What the database does differently is its profile
// (OdbcProfile.h), chosen by the DBMS name the driver reports: Oracle runs
// the system's texts as written, PostgreSQL (psqlODBC) and SQLite
// (sqliteodbc) get their translations. The options a data source needs for
// the batch are added to the connect string by the profile, so a plain data
// source (driver, server, port and database, or a file) is enough.
//
// Cursors read as of their open and stay open across the session's
// commits: on Oracle, when the driver reports that cursors are preserved
// across commit, as statements of the session itself; otherwise each on a
// connection of its own, in a transaction of its own (repeatable read). In a
// trial they run on the session and take their rows whole at the open, into
// their stores (RowStore.h).
#pragma once

#include "db/engine/DbDriver.h"
#include "db/engine/odbc/OdbcConnect.h"
#include "db/engine/odbc/OdbcProfile.h"

// Opens a session on the data source `dsn`. login and password, when not
// empty, are passed as UID and PWD. On failure returns nullptr with *status
// set: ORA_CANT_RESOLVE for an unknown data source, ORA_LOGON_DENIED for a
// refused login, ORA_NO_LISTENER for a server that does not answer. A
// SQLite data source's missing file is created only with `create`.
DbDriver* OdbcDriver_Open(const char* dsn, const char* login, const char* password, int* status,
                          bool create = false);

// The dialect of an ODBC session; false when `driver` is not one.
bool OdbcDriver_Dialect(DbDriver* driver, OdbcDialect* dialect);
