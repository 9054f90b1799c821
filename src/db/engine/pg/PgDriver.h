// The server engine: PostgreSQL through libpq. The calendar lives in the
// schema kzsystem (KzSystem.Kzt133Bak folds to it), every other table in the
// login's default schema.
#pragma once

#include "db/engine/DbDriver.h"
#include "db/engine/sql/PgDialect.h"  // the engine's constants

// Opens a session on `service`: a libpq URI ("postgresql://..." or
// "postgres://...") or "pgservice:NAME" (a service of pg_service.conf).
// login and password, when not empty, are handed to libpq as connection
// keywords of their own. On failure returns nullptr with *status set:
// ORA_LOGON_DENIED for a refused login, ORA_NO_LISTENER for a server that
// does not answer, ORA_CANT_RESOLVE for an unknown service or database or a
// service text libpq cannot read.
DbDriver* PgDriver_Open(const char* service, const char* login, const char* password, int* status);

// Seconds a connect may take.
constexpr int PG_CONNECT_TIMEOUT_S = 10;

// The bounds of a session on a network. Each is a default that the service
// text overrides where an operator sets up the connection anyway: libpq's own
// keywords in the URI or in the service's section of pg_service.conf, the
// server's settings and the batch's own bound as "-c name=value" in the
// libpq keyword "options" (for instance
// "options=-c welfrast.answer_timeout=300 -c idle_session_timeout=600000").
//
// The batch's own bound: seconds the session waits for any answer of the
// server (setting "welfrast.answer_timeout"). None of the batch's statements
// runs for more than seconds and lock waits end after PG_LOCK_TIMEOUT_MS, so
// an answer that has not come by then never comes: the connection is taken
// for lost (ORA_RECV_TIMEOUT) and closed. This is what ends a wait on a link
// whose far end is gone while something on the way (a proxy, a NAT box, a
// load balancer) still acknowledges for it; the kernel's bounds below cannot
// see that.
constexpr int PG_ANSWER_TIMEOUT_S = 120;
// The single-row write shape (DbDriver::Write) goes to the server in one
// round trip, through libpq's pipeline mode; the setting "welfrast.pipeline"
// set to off takes its steps one by one (to compare the two).
// Seconds a lost session is tried to be opened anew (DbDriver::Reconnect;
// setting "welfrast.reconnect_window"): at once, then after pauses of 1, 2,
// 4, 8 and 15 seconds while the window lasts.
constexpr int PG_RECONNECT_WINDOW_S = 60;
// The client's TCP keepalives (libpq keywords keepalives_idle,
// keepalives_interval, keepalives_count), the bound on unacknowledged data
// (tcp_user_timeout) and the server's side are PG_KEEPALIVES_*,
// PG_TCP_USER_TIMEOUT_MS and PG_SERVER_* of the dialect (PgDialect.h).
