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
// CONCAT, TO_CHAR and the KzSystem qualifier are PostgreSQL's own; a day
// compared as text, TO_CHAR(column,'yyyymmdd') with a bind, gets the day's
// range on the column beside it, its bounds two more timestamp parameters
// (SQL_DAY_FROM, SQL_DAY_UNTIL, see SqlDayRange.h). False for a text that
// cannot be analysed.
// The text comes rendered with PostgreSQL's "$n" markers, one per bind name
// of the translation.
bool Pg_Translate(const char* sql, SqlStatement* out);

// Oracle's status number for a PostgreSQL SQLSTATE; a foreign-key violation
// (23503) depends on whether the statement deletes.
int Pg_MapSqlState(const char* state, SqlKind kind);

// Milliseconds a statement waits for a lock held by another session before it
// fails with ORA_RESOURCE_BUSY.
constexpr int PG_LOCK_TIMEOUT_MS = 5000;

// The statements that set up a session on PostgreSQL, whichever client
// reaches the server, in one text (one round trip): locks are waited for
// `lockTimeoutMs` (PG_LOCK_TIMEOUT_MS), not for ever; numbers come back
// exactly, timestamps as 'YYYY-MM-DD HH:MM:SS'; the server probes the client
// (tcp_keepalives_idle `idleS`, _interval `intervalS`, _count `count`) and
// ends a session left idle, in a transaction or not, after `idleMs`
// (idle_session_timeout only where the server has it), each unless the
// connection's own startup options set it. Its last statement answers one
// row: the session's server process, its start as text, the number of
// settings made, and the settings welfrast.answer_timeout,
// welfrast.reconnect_window and welfrast.pipeline (NULL when not set).
std::string Pg_SessionSetup(int lockTimeoutMs, int idleS, int intervalS, int count, int idleMs);
// A boolean setting's text as the server reads one: "off", "false", "no",
// "0" (any case, blanks around) and the prefixes "of", "f", "n" are off,
// everything else on.
bool Pg_SettingOn(const char* text);
// The settings of a connection of a cursor of its own, which keeps its
// snapshot in a transaction while it is open.
constexpr const char* PG_CURSOR_SETTINGS =
    "SET idle_in_transaction_session_timeout = 0; SET extra_float_digits = 3; SET DateStyle = 'ISO, YMD'";

// The bounds of a session on a network, whichever client reaches the
// server; each is a default that the connection's own set-up overrides.
// The client's TCP keepalives: an idle connection is probed after 30 s, then
// every 10 s, and given up after 6 unanswered probes.
constexpr int PG_KEEPALIVES_IDLE_S = 30;
constexpr int PG_KEEPALIVES_INTERVAL_S = 10;
constexpr int PG_KEEPALIVES_COUNT = 6;
// Milliseconds data sent may stay unacknowledged before the kernel gives the
// connection up (libpq keyword tcp_user_timeout).
constexpr int PG_TCP_USER_TIMEOUT_MS = 90000;
// The server's side, asked for per session, so that a session whose client is
// gone ends within minutes and frees its locks and the run lock: the server's
// keepalive probes (tcp_keepalives_idle/_interval/_count, seconds), and the
// end of a session that stays idle, in a transaction or not
// (idle_in_transaction_session_timeout, idle_session_timeout where the server
// has it, milliseconds). A living batch is never idle for more than moments.
constexpr int PG_SERVER_KEEPALIVES_IDLE_S = 60;
constexpr int PG_SERVER_KEEPALIVES_INTERVAL_S = 10;
constexpr int PG_SERVER_KEEPALIVES_COUNT = 6;
constexpr int PG_SERVER_IDLE_TIMEOUT_MS = 300000;

// The run lock (DbDriver::LockRun): the advisory lock of the key pair
// ('WELF', 561), one per database; pg_locks shows it as an advisory lock
// with classid 1464159302 and objid 561. Waited for as any lock is
// (PG_LOCK_TIMEOUT_MS), then refused.
constexpr const char* PG_RUN_LOCK_SQL = "SELECT pg_advisory_lock(1464159302, 561)";
