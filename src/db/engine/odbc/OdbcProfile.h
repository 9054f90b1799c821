// What a data source's database does differently, as one table of functions
// per database, the way SQLite's sqlite3_io_methods hold a file's
// behaviour: the driver asks the profile, never the database's name. The
// profile is chosen by the DBMS name the data source's driver reports:
// "PostgreSQL" (psqlODBC) and "SQLite" (sqliteodbc) are recognised, every
// other name speaks the system's own Oracle texts.
#pragma once

#include <string>

#include "db/engine/kit/RunLockFile.h"
#include "db/engine/kit/Savepoints.h"
#include "db/engine/odbc/OdbcHandles.h"
#include "db/engine/sql/SqlStatement.h"

enum class OdbcDialect : int { Oracle, Postgres, Sqlite };

// The run lock a session holds.
struct OdbcRunLock {
  bool held = false;                  // a lock of the server's, held by the session
  RunLockHandle file = NO_RUN_LOCK;   // a lock file's handle
};

struct OdbcProfile {
  OdbcDialect dialect;

  // The statement text as the data source runs it, rendered with "?"
  // markers; false for a text that cannot be analysed.
  bool (*translate)(const char* sql, SqlStatement* out);
  // Oracle's status number for a diagnostic record (SQLSTATE, native error
  // code, message text) of a statement of `kind`.
  int (*mapStatus)(const char* state, long native, const char* message, SqlKind kind);

  // Options added to the connect string of the data source `dsn` (those its
  // own entry does not set): of the session's connection (a missing
  // database file created only with `create`), and of a cursor's own
  // connection.
  std::string (*sessionOptions)(const std::string& dsn, bool create);
  std::string (*cursorOptions)(const std::string& dsn);
  // Sets up the session's connection once it is connected; *sessionCursors
  // tells whether cursors may run on it (they survive a commit).
  int (*setUpSession)(OdbcConn& c, OdbcStatus& status, bool* sessionCursors);
  // Sets up a cursor's own connection: it reads in a transaction of its
  // own, in a snapshot taken at the open.
  int (*setUpCursor)(OdbcConn& c, OdbcStatus& status);

  // The session is always in a transaction (until each commit) and its
  // savepoints are the engine's own; otherwise the session is in autocommit
  // and the driver keeps the savepoints (Savepoints).
  bool keepsTransaction;
  // A failed statement would abort the transaction: statements inside one
  // are guarded by a savepoint.
  bool guardsStatements;

  // The run lock (DbDriver::LockRun) on the session's connection.
  int (*lockRun)(OdbcConn& c, OdbcStatus& status, Savepoints& sps, OdbcRunLock* lock);
  // The text a check prepares for a statement, so that the data source
  // compiles it without running it.
  std::string (*checkText)(const SqlStatement& p);
  // The kind a result column of an SQL type is read in.
  RowValKind (*columnKind)(SQLSMALLINT type);
  // After the session's connection has ended (nullptr: nothing to do):
  // `connect` is the data source's connect string.
  void (*closed)(SQLHENV env, const std::string& connect);
  // The database is reached over a network: every call's wait for its
  // answer is bounded (OdbcWatch.h).
  bool overNetwork;
};

// The profile of a DBMS name (SQL_DBMS_NAME).
const OdbcProfile& OdbcProfile_Of(const char* dbmsName);
// The profile of a dialect.
const OdbcProfile& OdbcProfile_For(OdbcDialect dialect);

// Milliseconds a statement waits for another program's lock (sqliteodbc,
// and PostgreSQL's lock_timeout) before it fails with ORA_RESOURCE_BUSY.
constexpr int ODBC_LOCK_TIMEOUT_MS = 5000;
// Rows a PostgreSQL cursor takes from the server at a time.
constexpr int ODBC_FETCH_ROWS = 100;
