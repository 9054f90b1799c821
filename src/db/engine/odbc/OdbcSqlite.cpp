// The profile of a SQLite data source (sqliteodbc): texts in SQLite's own
// functions (it cannot register any), WAL and a lock wait as the native
// driver sets them, columns read as SQLite's text and checked by the
// driver, the native driver's lock file as the run lock, and the WAL folded
// into the database file when the session ends.
#include <cstring>
#include <string>
#include <vector>

#include "db/engine/DbStatus.h"
#include "db/engine/odbc/OdbcProfile.h"
#include "db/engine/sql/SqliteDialect.h"

namespace {

// sqliteodbc waits its Timeout twice before a statement meets a lock for
// good (its busy handler, then once more), so half the wait is given.
std::string Timeout() { return "Timeout=" + std::to_string(ODBC_LOCK_TIMEOUT_MS / 2) + ";"; }

// WAL, as the native driver sets it: the cursors' connections read their
// snapshots while the session writes.
std::string SessionOptions(const std::string&, bool create) {
  return Timeout() + "StepAPI=1;JournalMode=WAL;" + (create ? "" : "NoCreat=1;");
}

std::string CursorOptions(const std::string&) { return Timeout() + "StepAPI=1;NoCreat=1;"; }

int SetUpSession(OdbcConn&, OdbcStatus&, bool*) { return DB_OK; }

int SetUpCursor(OdbcConn&, OdbcStatus&) { return DB_OK; }

// The file of the SQLite database of a connection (PRAGMA database_list).
int DatabaseFile(OdbcConn& c, OdbcStatus& status, std::string* file) {
  SQLHSTMT h = nullptr;
  if (!Odbc_Ok(SQLAllocHandle(SQL_HANDLE_STMT, c.dbc, &h))) return ORA_NO_MEMORY;
  SQLCHAR text[] = "PRAGMA database_list";
  int st = ORA_IO;
  if (Odbc_Ok(SQLExecDirect(h, text, SQL_NTS))) {
    while (Odbc_Ok(SQLFetch(h))) {
      char name[64] = {0};
      char path[4096] = {0};
      SQLLEN nameInd = 0, pathInd = 0;
      if (!Odbc_Ok(SQLGetData(h, 2, SQL_C_CHAR, name, sizeof name, &nameInd))) break;
      if (std::strcmp(name, "main") != 0) continue;
      SQLRETURN rc = SQLGetData(h, 3, SQL_C_CHAR, path, sizeof path, &pathInd);
      // A name cut off by the buffer is not taken for another one.
      if (rc == SQL_SUCCESS && pathInd != SQL_NULL_DATA && path[0] != '\0') {
        *file = path;
        st = DB_OK;
      }
      break;
    }
  } else {
    OdbcDiag d = Odbc_GetDiag(SQL_HANDLE_STMT, h);
    st = status.Of(d, SqlKind::Other);
  }
  SQLFreeHandle(SQL_HANDLE_STMT, h);
  return st;
}

// The native driver's lock file beside the database file.
int LockRun(OdbcConn& c, OdbcStatus& status, Savepoints&, OdbcRunLock* lock) {
  if (lock->file != NO_RUN_LOCK) return DB_OK;
  std::string file;
  int st = DatabaseFile(c, status, &file);
  if (st != DB_OK) return st;
  return RunLockFile_Take(file + SQLITE_RUN_LOCK_SUFFIX, SQLITE_BUSY_TIMEOUT_MS, &lock->file);
}

// sqliteodbc compiles a write only when it runs it; SQLite's EXPLAIN
// compiles it without running it and describes the program it would run.
std::string CheckText(const SqlStatement& p) {
  return p.shape.kind != SqlKind::Select ? "EXPLAIN " + p.text : p.text;
}

// sqliteodbc reads a column by its declared type: a stored text that is no
// number would come back as 0 and a fraction would be cut, so its columns
// are read as the text SQLite gives and checked by the driver.
RowValKind ColumnKind(SQLSMALLINT) { return RowValKind::Text; }

// The session's writes are folded into the database file and the WAL
// emptied, as the native driver leaves it. The session's own connection
// cannot do it, so a connection of its own does, once the session's has
// ended. sqliteodbc runs a statement that gives rows at its first fetch: the
// checkpoint's one row is fetched.
void Closed(SQLHENV env, const std::string& connect) {
  OdbcConn c;
  OdbcDiag d;
  if (Odbc_ConnectRaw(env, connect + CursorOptions(std::string()), &c, &d) != DB_OK) return;
  SQLHSTMT h = nullptr;
  if (!Odbc_Ok(SQLAllocHandle(SQL_HANDLE_STMT, c.dbc, &h))) return;
  std::string sql = SQLITE_WAL_FOLD_SQL;
  std::vector<SQLCHAR> text(sql.begin(), sql.end());
  text.push_back(0);
  if (Odbc_Ok(SQLExecDirect(h, text.data(), SQL_NTS))) {
    while (Odbc_Ok(SQLFetch(h))) {
    }
  }
  SQLFreeHandle(SQL_HANDLE_STMT, h);
}

}  // namespace

extern const OdbcProfile ODBC_SQLITE;
const OdbcProfile ODBC_SQLITE = {
    OdbcDialect::Sqlite, SqlitePlain_Translate, SqlitePlain_MapStatus, SessionOptions, CursorOptions,
    SetUpSession,        SetUpCursor,           false,                 false,          LockRun,
    CheckText,           ColumnKind,            Closed,                false,
};
