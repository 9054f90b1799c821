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

std::string SessionOptions(bool) { return "Protocol=7.4-0;UseDeclareFetch=0;UseServerSidePrepare=1;"; }

std::string CursorOptions() {
  return "Protocol=7.4-0;UseDeclareFetch=1;Fetch=" + std::to_string(ODBC_FETCH_ROWS) + ";UseServerSidePrepare=1;";
}

int SetUpSession(OdbcConn& c, bool*) { return Odbc_Direct(c, Pg_SessionSettings(), MapStatus); }

int SetUpCursor(OdbcConn& c) {
  int st = Odbc_Direct(c, PG_CURSOR_SETTINGS, MapStatus);
  if (st != DB_OK) return st;
  SQLSetConnectAttr(c.dbc, SQL_ATTR_TXN_ISOLATION,
                    reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(SQL_TXN_REPEATABLE_READ)), 0);
  return DB_OK;
}

// The advisory lock as the libpq driver takes it (bounded by the session's
// lock_timeout); inside a transaction a refusal must not abort it.
int LockRun(OdbcConn& c, Savepoints& sps, OdbcRunLock* lock) {
  if (lock->held) return DB_OK;
  int st = DB_OK;
  Savepoints::Guard guard = sps.GuardOwn(&st);
  if (st != DB_OK) return st;
  st = Odbc_Direct(c, PG_RUN_LOCK_SQL, MapStatus);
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
    CheckText,             Odbc_KindOfSqlType, nullptr,
};
