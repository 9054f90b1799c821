// The profile of an Oracle data source: the system's texts as written, the
// session in one transaction until each commit as it always was, Oracle's
// own savepoints, cursors on the session when the driver keeps them across
// a commit, the named lock of DBMS_LOCK as the run lock.
#include <string>
#include <vector>

#include "db/engine/DbStatus.h"
#include "db/engine/odbc/OdbcProfile.h"
#include "db/engine/sql/OraDialect.h"

namespace {

int MapStatus(const char* state, long native, const char* message, SqlKind) {
  return OraDialect_MapStatus(state, native, message);
}

std::string NoOptions(const std::string&, bool) { return ""; }
std::string NoCursorOptions(const std::string&) { return ""; }

// Every statement in the session's transaction until commit; cursors on the
// session when the driver reports that they survive a commit.
int SetUpSession(OdbcConn& c, OdbcStatus&, bool* sessionCursors) {
  Odbc_SetAutocommit(c, false);
  SQLUSMALLINT behaviour = SQL_CB_DELETE;
  SQLGetInfo(c.dbc, SQL_CURSOR_COMMIT_BEHAVIOR, &behaviour, sizeof behaviour, nullptr);
  *sessionCursors = behaviour == SQL_CB_PRESERVE;
  return DB_OK;
}

int SetUpCursor(OdbcConn& c, OdbcStatus&) {
  SQLSetConnectAttr(c.dbc, SQL_ATTR_TXN_ISOLATION,
                    reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(SQL_TXN_SERIALIZABLE)), 0);
  return DB_OK;
}

// The named lock "WELFRAST_RUN" of DBMS_LOCK, requested with a 5 s wait.
int LockRun(OdbcConn& c, OdbcStatus& status, Savepoints&, OdbcRunLock*) {
  SQLHSTMT h = nullptr;
  if (!Odbc_Ok(SQLAllocHandle(SQL_HANDLE_STMT, c.dbc, &h))) return ORA_NO_MEMORY;
  SQLINTEGER result = -1;
  SQLLEN ind = 0;
  std::string sql = ORA_RUN_LOCK_SQL;
  std::vector<SQLCHAR> text(sql.begin(), sql.end());
  text.push_back(0);
  int st = DB_OK;
  SQLRETURN rc = SQLBindParameter(h, 1, SQL_PARAM_OUTPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &result, 0, &ind);
  if (Odbc_Ok(rc)) rc = SQLExecDirect(h, text.data(), SQL_NTS);
  if (!Odbc_Ok(rc)) {
    OdbcDiag d = Odbc_GetDiag(SQL_HANDLE_STMT, h);
    st = d.state.empty() ? ORA_INTERNAL : status.Of(d, SqlKind::Other);
    if (st >= 0) st = ORA_INTERNAL;
  } else {
    st = ind == SQL_NULL_DATA ? ORA_INTERNAL : Ora_RunLockStatus(result);
  }
  SQLFreeHandle(SQL_HANDLE_STMT, h);
  return st;
}

std::string CheckText(const SqlStatement& p) { return p.text; }

}  // namespace

extern const OdbcProfile ODBC_ORACLE;
const OdbcProfile ODBC_ORACLE = {
    OdbcDialect::Oracle, OraDialect_Translate, MapStatus, NoOptions,    NoCursorOptions,
    SetUpSession,        SetUpCursor,          true,      false,        LockRun,
    CheckText,           Odbc_KindOfSqlType,   nullptr,   true,
};
