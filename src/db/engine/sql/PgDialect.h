// The PostgreSQL dialect of the system's Oracle texts: the translation and
// the mapping of SQLSTATEs onto Oracle's status numbers. It needs no libpq,
// so every driver that reaches a PostgreSQL server (libpq, ODBC) shares it.
#pragma once

#include <string>
#include <vector>

#include "db/engine/sql/SqlStatement.h"
#include "db/engine/sql/SqlText.h"

// Translates the system's Oracle text: the into list is split off; every
// TO_DATE(:bN,'format') becomes a timestamp parameter that the driver fills
// from the bind value (an empty or all-blank text gives NULL, the time of day
// is kept); TO_DATE of a literal becomes a timestamp literal; a date plus a
// number of days adds whole (or fractional) days as an interval; sysdate is
// the server's local time to the second, trunc(sysdate) today at 00:00;
// CONCAT, TO_CHAR and the KzSystem qualifier are PostgreSQL's own. False for
// a text that cannot be analysed.
// The text comes rendered with PostgreSQL's "$n" markers, one per bind name
// of the translation.
bool Pg_Translate(const char* sql, SqlStatement* out);

// Oracle's status number for a PostgreSQL SQLSTATE; a foreign-key violation
// (23503) depends on whether the statement deletes.
int Pg_MapSqlState(const char* state, SqlKind kind);

// Milliseconds a statement waits for a lock held by another session before it
// fails with ORA_RESOURCE_BUSY.
constexpr int PG_LOCK_TIMEOUT_MS = 5000;

// The settings of a session's connection, whichever client reaches the
// server: a lock held by another session makes a statement wait, but not for
// ever; numbers come back exactly, timestamps as 'YYYY-MM-DD HH:MM:SS'.
std::string Pg_SessionSettings();
// The settings of a connection of a cursor of its own, which keeps its
// snapshot in a transaction while it is open.
constexpr const char* PG_CURSOR_SETTINGS =
    "SET idle_in_transaction_session_timeout = 0; SET extra_float_digits = 3; SET DateStyle = 'ISO, YMD'";

// The run lock (DbDriver::LockRun): the advisory lock of the key pair
// ('WELF', 561), one per database; pg_locks shows it as an advisory lock
// with classid 1464159302 and objid 561. Waited for as any lock is
// (PG_LOCK_TIMEOUT_MS), then refused.
constexpr const char* PG_RUN_LOCK_SQL = "SELECT pg_advisory_lock(1464159302, 561)";
