// The PostgreSQL dialect of the system's Oracle texts: the translation and
// the mapping of SQLSTATEs onto Oracle's status numbers. It needs no libpq,
// so every driver that reaches a PostgreSQL server (libpq, ODBC) shares it.
#pragma once

#include <string>
#include <vector>

#include "db/engine/SqlText.h"

// A statement text as PostgreSQL runs it.
struct PgStatement {
  SqlShape shape;                 // the system's text, analysed (bind names are shape.names)
  std::string text;               // the translated text with $1..$n
  // Per parameter $k (index k-1): the bind name it takes its value from
  // (index into shape.names), and for a TO_DATE(:bN,'format') the format the
  // driver applies to the value itself (empty for a plain value).
  std::vector<int> source;
  std::vector<std::string> dateFormat;
  // TO_DATE of a literal that does not fit its format: the status every run
  // of the statement returns (0 otherwise).
  int error = 0;
};

// Translates the system's Oracle text: the into list is split off; every
// TO_DATE(:bN,'format') becomes a timestamp parameter that the driver fills
// from the bind value (an empty or all-blank text gives NULL, the time of day
// is kept); TO_DATE of a literal becomes a timestamp literal; a date plus a
// number of days adds whole (or fractional) days as an interval; sysdate is
// the server's local time to the second, trunc(sysdate) today at 00:00;
// CONCAT, TO_CHAR and the KzSystem qualifier are PostgreSQL's own. False for
// a text that cannot be analysed.
bool Pg_Translate(const char* sql, PgStatement* out);

// Oracle's status number for a PostgreSQL SQLSTATE; a foreign-key violation
// (23503) depends on whether the statement deletes.
int Pg_MapSqlState(const char* state, SqlKind kind);

// The statements that set up a session on PostgreSQL, in one text (one round
// trip): locks are waited for PG_LOCK_TIMEOUT_MS-like `lockTimeoutMs`, not
// for ever; numbers come back exactly, timestamps as 'YYYY-MM-DD HH:MM:SS';
// the server probes the client (tcp_keepalives_idle `idleS`, _interval
// `intervalS`, _count `count`) and ends a session left idle, in a
// transaction or not, after `idleMs` (idle_session_timeout only where the
// server has it), each unless the connection's own startup options set it.
// Its last statement answers one row: the session's server process, its
// start as text, the number of settings made, and the settings
// welfrast.answer_timeout and welfrast.reconnect_window (NULL when not set).
std::string Pg_SessionSetup(int lockTimeoutMs, int idleS, int intervalS, int count, int idleMs);
