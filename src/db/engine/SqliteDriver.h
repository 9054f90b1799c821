// The embedded engine: one SQLite file holds every table, the calendar of
// the KzSystem schema included.
#pragma once

#include "db/engine/DbDriver.h"

// Opens the SQLite file at path (relative to the working directory or
// absolute). With create, a missing file is created; otherwise it must exist.
DbDriver* SqliteDriver_Open(const char* path, bool create, int* status);

// Registers the Oracle functions the statements use as SQLite runs them
// (TO_CHAR, TO_DATE, CONCAT and the driver's own date helpers) on a
// connection.
struct sqlite3;
void SqliteDriver_Functions(sqlite3* db);

// Milliseconds a statement waits for another program's write lock before it
// fails with ORA_RESOURCE_BUSY.
constexpr int SQLITE_BUSY_TIMEOUT_MS = 5000;

// The run lock (DbDriver::LockRun) of a database file PATH is an exclusive
// lock on the file PATH plus this suffix, next to it; the file is created
// when missing and never removed (removing it could let two runs lock two
// different files of one name).
constexpr const char* SQLITE_RUN_LOCK_SUFFIX = "-runlock";
