// The profile of a PostgreSQL data source (psqlODBC): PostgreSQL's
// translation with "?" markers (date parameters cast, as psqlODBC sends
// parameters untyped), the session's settings as the libpq driver sets
// them, statements guarded inside a transaction (a failed one would abort
// it), the advisory lock of the libpq driver as the run lock.
//  - session: "Protocol=7.4-0" (no savepoint of psqlODBC's own around each
//    statement, which would release the batch's savepoints) and no
//    declare/fetch (a failed select would leave an aborted transaction);
//  - cursors' own connections: "UseDeclareFetch=1" with ODBC_FETCH_ROWS rows
//    per fetch, so a cursor's memory does not grow with its result.
#include <string>

#include "db/engine/DbStatus.h"
#include "db/engine/odbc/OdbcProfile.h"
#include "db/engine/sql/PgDialect.h"

namespace {

// An untyped date plus an interval has no operator: date parameters are
// cast.
bool Translate(const char* sql, SqlStatement* out) {
  if (!Pg_Translate(sql, out)) return false;
  Sql_Render(out, SqlMarkers::Question, "CAST(? AS timestamp(0))");
  return true;
}

int MapStatus(const char* state, long, const char*, SqlKind kind) { return Pg_MapSqlState(state, kind); }

// psqlODBC's bounds on the network, unless the data source sets them: TCP
// keepalives (KeepaliveTime, KeepaliveInterval) and, through libpq, which
// psqlODBC connects with, a bound on unacknowledged data (pqopt).
std::string NetOptions(const std::string& dsn) {
  std::string out;
  if (Odbc_DsnValue(dsn, "KeepaliveTime").empty())
    out += "KeepaliveTime=" + std::to_string(PG_KEEPALIVES_IDLE_S) + ";";
  if (Odbc_DsnValue(dsn, "KeepaliveInterval").empty())
    out += "KeepaliveInterval=" + std::to_string(PG_KEEPALIVES_INTERVAL_S) + ";";
  if (Odbc_DsnValue(dsn, "pqopt").empty()) out += "pqopt={tcp_user_timeout=" + std::to_string(PG_TCP_USER_TIMEOUT_MS) + "};";
  return out;
}

std::string SessionOptions(const std::string& dsn, bool) {
  return "Protocol=7.4-0;UseDeclareFetch=0;UseServerSidePrepare=1;" + NetOptions(dsn);
}

std::string CursorOptions(const std::string& dsn) {
  return "Protocol=7.4-0;UseDeclareFetch=1;Fetch=" + std::to_string(ODBC_FETCH_ROWS) + ";UseServerSidePrepare=1;" +
         NetOptions(dsn);
}

// The session's settings and the server's bounds, as on libpq.
int SetUpSession(OdbcConn& c, OdbcStatus& status, bool*) {
  return Odbc_Direct(c,
                     Pg_SessionSetup(ODBC_LOCK_TIMEOUT_MS, PG_SERVER_KEEPALIVES_IDLE_S, PG_SERVER_KEEPALIVES_INTERVAL_S,
                                     PG_SERVER_KEEPALIVES_COUNT, PG_SERVER_IDLE_TIMEOUT_MS),
                     status);
}

int SetUpCursor(OdbcConn& c, OdbcStatus& status) {
  int st = Odbc_Direct(c, PG_CURSOR_SETTINGS, status);
  if (st != DB_OK) return st;
  SQLSetConnectAttr(c.dbc, SQL_ATTR_TXN_ISOLATION,
                    reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(SQL_TXN_REPEATABLE_READ)), 0);
  return DB_OK;
}

// The advisory lock as the libpq driver takes it (bounded by the session's
// lock_timeout); inside a transaction a refusal must not abort it.
int LockRun(OdbcConn& c, OdbcStatus& status, Savepoints& sps, OdbcRunLock* lock) {
  if (lock->held) return DB_OK;
  int st = DB_OK;
  Savepoints::Guard guard = sps.GuardOwn(&st);
  if (st != DB_OK) return st;
  st = Odbc_Direct(c, PG_RUN_LOCK_SQL, status);
  sps.GuardEnd(guard, st != DB_OK);
  lock->held = st == DB_OK;
  return st;
}

std::string CheckText(const SqlStatement& p) { return p.text; }

}  // namespace

extern const OdbcProfile ODBC_POSTGRES;
const OdbcProfile ODBC_POSTGRES = {
    OdbcDialect::Postgres, Translate,          MapStatus, SessionOptions, CursorOptions,
    SetUpSession,          SetUpCursor,        false,     true,           LockRun,
    CheckText,             Odbc_KindOfSqlType, nullptr,   true,
};
