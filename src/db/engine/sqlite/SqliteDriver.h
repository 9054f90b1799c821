// The embedded engine: one SQLite file holds every table, the calendar of
// the KzSystem schema included.
#pragma once

#include "db/engine/DbDriver.h"
#include "db/engine/sql/SqliteDialect.h"  // the engine's constants

// Opens the SQLite file at path (relative to the working directory or
// absolute). With create, a missing file is created; otherwise it must exist.
DbDriver* SqliteDriver_Open(const char* path, bool create, int* status);

// Registers the Oracle functions the statements use as SQLite runs them
// (TO_CHAR, TO_DATE, CONCAT and the driver's own date helpers) on a
// connection.
struct sqlite3;
void SqliteDriver_Functions(sqlite3* db);
