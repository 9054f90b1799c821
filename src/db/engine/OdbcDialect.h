// The dialects an ODBC data source may speak, chosen by the DBMS name its
// driver reports: the system's own Oracle texts, PostgreSQL (psqlODBC) and
// SQLite (sqliteodbc). A statement is translated once into a text with "?"
// markers, one per occurrence of a bind name. Nothing here needs the ODBC
// headers, so the translations are tested without a driver manager.
#pragma once

#include <string>
#include <vector>

#include "db/engine/SqlText.h"

enum class OdbcDialect : int { Oracle, Postgres, Sqlite };

struct OdbcStatement {
  SqlShape shape;                        // the system's text, analysed (bind names are shape.names)
  std::string text;                      // the text the data source runs, with "?" markers
  // Per marker (in text order): the bind name it takes its value from (index
  // into shape.names), and for a TO_DATE(:bN,'format') the driver converts
  // itself the Oracle format it applies (empty for a value bound as it is).
  std::vector<int> source;
  std::vector<std::string> dateFormat;
  // TO_DATE of a literal that does not fit its format: the status every run
  // of the statement returns (0 otherwise).
  int error = 0;
};

// The dialect of a DBMS name (SQL_DBMS_NAME): "PostgreSQL" and "SQLite" are
// recognised, every other name speaks the system's Oracle texts.
OdbcDialect Odbc_DialectOf(const char* dbmsName);

// Translates a statement text for the dialect; false for a text that cannot
// be analysed.
bool Odbc_Translate(OdbcDialect dialect, const char* sql, OdbcStatement* out);

// Oracle's status number for a diagnostic record of the data source
// (SQLSTATE, native error code, message text) of a statement of `kind`.
int Odbc_MapStatus(OdbcDialect dialect, const char* state, long native, const char* message, SqlKind kind);

// The markers of `shape` (a text with ":name" binds) as "?", each taking its
// value from its own name; dateFormat stays empty for all of them.
void Odbc_MarkBinds(const SqlShape& shape, OdbcStatement* out);

// The run lock on Oracle (DbDriver::LockRun): an anonymous PL/SQL block that
// allocates the lock handle of the name "WELFRAST_RUN" and requests it in
// exclusive mode, waiting up to 5 seconds, held across commits until the
// session ends. Its one marker is an output: DBMS_LOCK.REQUEST's result.
// (ALLOCATE_UNIQUE commits: the lock is taken before the run's first write.)
constexpr const char* ODBC_ORA_RUN_LOCK_SQL =
    "DECLARE h VARCHAR2(128); BEGIN DBMS_LOCK.ALLOCATE_UNIQUE('WELFRAST_RUN', h); "
    "? := DBMS_LOCK.REQUEST(h, DBMS_LOCK.X_MODE, 5, FALSE); END;";

// The status of DBMS_LOCK.REQUEST's result: 0 (granted) and 4 (held by this
// session already) DB_OK, 1 (timeout) ORA_RESOURCE_BUSY, 2 (deadlock), 3
// (parameter error), 5 (illegal handle) and anything else ORA_INTERNAL.
int Odbc_OraRunLockStatus(long result);
