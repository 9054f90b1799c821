// The SQLite dialects of the system's Oracle texts.
//  - The native driver registers TO_CHAR, TO_DATE, CONCAT and date helpers
//    of its own on every connection; its texts keep those calls and the
//    ":bN" names (SQLite binds named parameters itself).
//  - sqliteodbc cannot register functions, so its texts are written in
//    SQLite's own functions (strftime, datetime, ifnull and ||), TO_DATE of a
//    bind value is converted by the driver, and binds are "?" markers.
#pragma once

#include <string>

#include "db/engine/sql/SqlStatement.h"
#include "db/engine/sql/SqlText.h"

// The text the native driver prepares for an analysed statement. A
// single-row select that compares a day as text, TO_CHAR(column,'yyyymmdd')
// with "=", "<=" or ">=" and a bind, gets the range of that day on the
// column beside the comparison: WF_DAY_FROM(text) is the day's stored form
// 'YYYY-MM-DD' (every stored date of that day starts with it, so it sorts at
// or after it), WF_DAY_UNTIL(text) the next day's; for a text that names no
// day they are '' and an empty blob (below and above every text), so the
// comparison alone decides.
std::string Sqlite_Dialect(const SqlShape& shape);

// The text for sqliteodbc, rendered with "?" markers; false when the text
// cannot be analysed or uses a construct SQLite's own functions cannot
// express.
bool SqlitePlain_Translate(const char* sql, SqlStatement* out);

// Oracle's status number for a failure of SQLite, however it was reached:
// SQLite's result code (extended: the extended code, or the result code
// when none is known), its error text, and through ODBC the SQLSTATE
// (nullptr natively). A foreign-key violation depends on whether the
// statement deletes.
int Sqlite_MapStatus(int code, int extended, const char* message, const char* state, SqlKind kind);

// Oracle's status number for a diagnostic of sqliteodbc: its native code is
// SQLite's result code, its message SQLite's error text.
int SqlitePlain_MapStatus(const char* state, long native, const char* message, SqlKind kind);

// Milliseconds a statement waits for another program's write lock before it
// fails with ORA_RESOURCE_BUSY.
constexpr int SQLITE_BUSY_TIMEOUT_MS = 5000;

// The run lock (DbDriver::LockRun) of a database file PATH is an exclusive
// lock on the file PATH plus this suffix, next to it; the file is created
// when missing and never removed (removing it could let two runs lock two
// different files of one name).
constexpr const char* SQLITE_RUN_LOCK_SUFFIX = "-runlock";

// Folds the WAL into the database file and empties it.
constexpr const char* SQLITE_WAL_FOLD_SQL = "PRAGMA wal_checkpoint(TRUNCATE)";
