// The SQLite dialects of the system's Oracle texts.
//  - The native driver registers TO_CHAR, TO_DATE, CONCAT and date helpers
//    of its own on every connection; its texts keep those calls and the
//    ":bN" names (SQLite binds named parameters itself).
//  - sqliteodbc cannot register functions, so its texts are written in
//    SQLite's own functions (strftime, datetime, ifnull and ||), TO_DATE of a
//    bind value is converted by the driver, and binds are "?" markers.
#pragma once

#include <string>

#include "db/engine/OdbcDialect.h"
#include "db/engine/SqlText.h"

// The text the native driver prepares for an analysed statement.
std::string Sqlite_Dialect(const SqlShape& shape);

// The text for sqliteodbc; false when the text cannot be analysed or uses a
// construct SQLite's own functions cannot express.
bool SqlitePlain_Translate(const char* sql, OdbcStatement* out);

// Oracle's status number for a diagnostic of sqliteodbc: its native code is
// SQLite's result code, its message SQLite's error text.
int SqlitePlain_MapStatus(const char* state, long native, const char* message, SqlKind kind);
