#include "db/engine/OdbcDriver.h"

#ifdef _WIN32
#include <windows.h>
#endif
#include <sql.h>
#include <sqlite3.h>
#include <sqlext.h>
#include <odbcinst.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "db/engine/DbStatus.h"
#include "db/engine/DbValue.h"
#include "db/engine/OdbcWatch.h"
#include "db/engine/OraDate.h"
#include "db/engine/PgDialect.h"
#include "db/engine/PgDriver.h"
#include "db/engine/RunLockFile.h"
#include "db/engine/SqliteDriver.h"

namespace {

// Oracle numbers this driver reports beyond the common ones.
constexpr int ORA_NO_SAVEPOINT = -1086;  // savepoint never established

// The savepoint the driver sets itself around a statement inside a
// transaction on PostgreSQL, so that a failure undoes that statement alone.
constexpr const char* STMT_SAVEPOINT = "wf__stmt_sp";

bool Ok(SQLRETURN rc) { return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO; }

// ---------------------------------------------------------------------------
// Diagnostics.

struct Diag {
  std::string state;
  long native = 0;
  std::string message;
};

Diag GetDiag(SQLSMALLINT type, SQLHANDLE handle) {
  Diag d;
  SQLCHAR state[8] = {0};
  SQLINTEGER native = 0;
  SQLCHAR msg[1024] = {0};
  SQLSMALLINT len = 0;
  if (handle != nullptr && Ok(SQLGetDiagRec(type, handle, 1, state, &native, msg, sizeof msg, &len))) {
    d.state = reinterpret_cast<const char*>(state);
    d.native = native;
    d.message = reinterpret_cast<const char*>(msg);
  }
  return d;
}

// ---------------------------------------------------------------------------
// Connect strings.

bool NeedsBraces(const std::string& v) {
  if (v.empty()) return false;
  if (v.front() == ' ' || v.back() == ' ') return true;
  return v.find_first_of("[]{}(),;?*=!@") != std::string::npos;
}

void AddPair(std::string& out, const char* key, const char* value) {
  std::string v = value != nullptr ? value : "";
  out += key;
  out += '=';
  if (NeedsBraces(v)) {
    out += '{';
    for (char c : v) {
      out += c;
      if (c == '}') out += '}';
    }
    out += '}';
  } else {
    out += v;
  }
  out += ';';
}

// Value of one column of the current row, taken in the column's own kind:
// numbers as binary integers or doubles (never through text, which a
// decimal comma of the site would break), everything else as text.
enum class ColKind { Whole, Real, Text };

struct RawValue {
  bool null = false;
  long long i = 0;
  double d = 0;
  std::string s;
};

ColKind KindOfSqlType(SQLSMALLINT t) {
  switch (t) {
    case SQL_SMALLINT:
    case SQL_INTEGER:
    case SQL_TINYINT:
    case SQL_BIGINT:
    case SQL_BIT:
      return ColKind::Whole;
    case SQL_DECIMAL:
    case SQL_NUMERIC:
    case SQL_FLOAT:
    case SQL_REAL:
    case SQL_DOUBLE:
      return ColKind::Real;
    default:
      return ColKind::Text;
  }
}

int Convert(const RawValue& r, ColKind kind, const DbOut& o, DbVal* v) {
  if (r.null) return DbVal_FromText(nullptr, 0, true, o.type, v);
  switch (kind) {
    case ColKind::Whole: return DbVal_FromWhole(r.i, o.type, v);
    case ColKind::Real: return DbVal_FromReal(r.d, o.type, v);
    case ColKind::Text: break;
  }
  return DbVal_FromText(r.s.c_str(), r.s.size(), false, o.type, v);
}

// The text of a bound value that TO_DATE reads (numbers as their digits).
std::string ValueText(const DbIn& b) {
  switch (b.type) {
    case DbType::Int16: return std::to_string(*static_cast<const int16_t*>(b.value));
    case DbType::Int32: return std::to_string(*static_cast<const int32_t*>(b.value));
    case DbType::Double: {
      char buf[40];
      std::snprintf(buf, sizeof buf, "%.17g", *static_cast<const double*>(b.value));
      return buf;
    }
    case DbType::Text: break;
  }
  return static_cast<const char*>(b.value);
}

// ---------------------------------------------------------------------------
// Statements prepared on one connection.

struct Param {
  int16_t s = 0;
  int32_t l = 0;
  double d = 0;
  std::string text;
  SQLLEN ind = 0;
};

struct Stmt {
  SQLHSTMT h = nullptr;
  const OdbcStatement* st = nullptr;
  std::vector<Param> params;
  bool described = false;
  std::vector<ColKind> cols;
  ~Stmt() {
    if (h != nullptr) SQLFreeHandle(SQL_HANDLE_STMT, h);
  }
};

struct Conn {
  SQLHDBC dbc = nullptr;
  bool connected = false;
  std::unordered_map<std::string, std::unique_ptr<Stmt>> prepared;

  ~Conn() { Drop(); }
  void Drop() {
    prepared.clear();
    if (dbc != nullptr) {
      if (connected) SQLDisconnect(dbc);
      SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    }
    dbc = nullptr;
    connected = false;
  }
};

// Connects `c` with a full connect string. Returns 0 or the connect's
// diagnostic in *diag with a status.
int ConnectRaw(SQLHENV env, const std::string& connect, Conn* c, Diag* diag) {
  c->Drop();
  if (!Ok(SQLAllocHandle(SQL_HANDLE_DBC, env, &c->dbc))) return ORA_NO_MEMORY;
  SQLSetConnectAttr(c->dbc, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(10)), 0);
  std::vector<SQLCHAR> in(connect.begin(), connect.end());
  in.push_back(0);
  SQLCHAR out[1024];
  SQLSMALLINT outLen = 0;
  SQLRETURN rc = SQLDriverConnect(c->dbc, nullptr, in.data(), SQL_NTS, out, sizeof out, &outLen, SQL_DRIVER_NOPROMPT);
  // The completed connect string holds the password: it is wiped at once.
  std::memset(out, 0, sizeof out);
  std::fill(in.begin(), in.end(), 0);
  if (!Ok(rc)) {
    *diag = GetDiag(SQL_HANDLE_DBC, c->dbc);
    c->Drop();
    return ORA_CANT_RESOLVE;
  }
  c->connected = true;
  return DB_OK;
}

// What a failed connect means, in Oracle's numbers.
int ConnectFailure(const Diag& d) {
  if (d.state == "IM002" || d.state == "IM003") return ORA_CANT_RESOLVE;  // no such data source or driver
  if (d.state == "28000") return ORA_LOGON_DENIED;
  const std::string& m = d.message;
  if (m.find("ORA-") != std::string::npos) {
    int st = Odbc_MapStatus(OdbcDialect::Oracle, d.state.c_str(), d.native, m.c_str(), SqlKind::Other);
    if (st != ORA_INTERNAL) return st;
  }
  if (m.find("password") != std::string::npos || m.find("authentication") != std::string::npos)
    return ORA_LOGON_DENIED;
  if (m.find("does not exist") != std::string::npos || m.find("unable to open") != std::string::npos ||
      m.find("connect failed") != std::string::npos)
    return ORA_CANT_RESOLVE;
  if (d.state.compare(0, 2, "08") == 0 || d.state == "HYT00") return ORA_NO_LISTENER;
  return ORA_CANT_RESOLVE;
}

// ---------------------------------------------------------------------------

class OdbcDriver : public DbDriver {
 public:
  OdbcDriver(SQLHENV env, std::string base, OdbcDialect dialect, std::string dsn)
      : env_(env), base_(std::move(base)), dialect_(dialect), dsn_(std::move(dsn)) {}

  ~OdbcDriver() override {
    for (Cursor& c : cursors_) c.own.Drop();
    // An open transaction ends with the session, as on Oracle: rolled back.
    if (main_.connected && (inTx_ || dialect_ == OdbcDialect::Oracle)) SQLEndTran(SQL_HANDLE_DBC, main_.dbc, SQL_ROLLBACK);
    // SQLite: the session's writes are folded into the database file and
    // the WAL emptied, as the native driver leaves it; sqliteodbc's own
    // connection cannot do it, so it is done once the session is closed.
    std::string file;
    if (main_.connected && dialect_ == OdbcDialect::Sqlite && DatabaseFile(&file) != DB_OK) file.clear();
    main_.Drop();
    if (!file.empty()) {
      sqlite3* db = nullptr;
      if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(db, SQLITE_BUSY_TIMEOUT_MS);
        sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
      }
      sqlite3_close(db);
    }
    if (runLock_ != NO_RUN_LOCK) RunLockFile_Free(runLock_);
    SQLFreeHandle(SQL_HANDLE_ENV, env_);
    std::fill(base_.begin(), base_.end(), '\0');
  }

  OdbcDialect dialect() const { return dialect_; }

  // The connection is known to be gone (DbDriver::Lost). This driver does
  // not open it anew: the caller ends its work on it.
  int Lost() override { return lost_; }

  // Connects the session, and decides where the cursors live.
  int Start() {
    Diag d;
    int st = ConnectRaw(env_, base_ + SessionOptions(), &main_, &d);
    if (st != DB_OK) return ConnectFailure(d);
    if (dialect_ == OdbcDialect::Oracle) {
      // Oracle works as the system always did: every statement in the
      // session's transaction until commit.
      SetAutocommit(false);
      SQLUSMALLINT behaviour = SQL_CB_DELETE;
      SQLGetInfo(main_.dbc, SQL_CURSOR_COMMIT_BEHAVIOR, &behaviour, sizeof behaviour, nullptr);
      sessionCursors_ = behaviour == SQL_CB_PRESERVE;
    }
    if (dialect_ == OdbcDialect::Postgres) {
      st = Direct(main_, Pg_SessionSetup(ODBC_LOCK_TIMEOUT_MS, PG_SERVER_KEEPALIVES_IDLE_S,
                                         PG_SERVER_KEEPALIVES_INTERVAL_S, PG_SERVER_KEEPALIVES_COUNT,
                                         PG_SERVER_IDLE_TIMEOUT_MS));
      if (st != DB_OK) return st;
    }
    return DB_OK;
  }

  int Execute(const char* sql, const DbIn* in, int nin, const DbOut* out, int nout) override {
    if (!main_.connected || lost_ != DB_OK) return ORA_NOT_CONNECTED;
    const OdbcStatement* p = nullptr;
    int st = Lookup(sql, &p);
    if (st != DB_OK) return st;
    switch (p->shape.kind) {
      case SqlKind::Commit: return Commit();
      case SqlKind::Savepoint:
        if (dialect_ != OdbcDialect::Oracle) return Savepoint(p->shape.savepoint);
        break;
      case SqlKind::RollbackTo:
        if (dialect_ != OdbcDialect::Oracle) return RollbackTo(p->shape.savepoint);
        break;
      default: break;
    }
    if (p->shape.hasInto != (nout > 0) || (p->shape.hasInto && p->shape.outputs != nout) ||
        !DbVal_ValidOutputs(out, nout))
      return ORA_SELECT_LIST;
    Stmt* s = nullptr;
    st = Prepared(main_, sql, p, &s);
    if (st != DB_OK) return st;
    st = Bind(*s, in, nin);
    if (st != DB_OK) return st;

    // On PostgreSQL a failed statement inside a transaction must not take
    // the transaction down with it: it is undone to the savepoint just set
    // by the caller, or to one the driver sets around it.
    enum { NONE, CALLERS, OWN } guard = NONE;
    if (dialect_ == OdbcDialect::Postgres && inTx_) {
      if (justSaved_ && !sps_.empty()) {
        guard = CALLERS;
      } else {
        st = Direct(main_, std::string("SAVEPOINT ") + STMT_SAVEPOINT);
        if (st != DB_OK) return st;
        guard = OWN;
      }
    }
    justSaved_ = false;

    st = Run(*s, out, nout);
    SQLFreeStmt(s->h, SQL_CLOSE);

    if (guard == CALLERS && st != DB_OK && st != DB_NOTFOUND) Direct(main_, "ROLLBACK TO SAVEPOINT " + sps_.back());
    if (guard == OWN) EndGuard(st == DB_OK || st == DB_NOTFOUND);
    return st;
  }

  int OpenCursor(int cursor, const char* sql, const DbIn* in, int nin) override {
    if (cursor < 0 || cursor >= CUR_COUNT) return ORA_INVALID_CURSOR;
    if (!main_.connected || lost_ != DB_OK) return ORA_NOT_CONNECTED;
    Cursor& c = cursors_[cursor];
    if (c.open) Finish(c);
    const OdbcStatement* p = nullptr;
    int st = Lookup(sql, &p);
    if (st != DB_OK) return st;
    if (p->shape.hasInto) return ORA_SELECT_LIST;
    Conn* conn = &main_;
    // In a trial nothing is committed, so the cursors need not outlive a
    // commit: they run on the session, where the trial's writes are seen.
    if (!sessionCursors_ && !trial_) {
      if (!c.own.connected) {
        st = ConnectCursor(&c.own);
        if (st != DB_OK) return st;
      }
      conn = &c.own;
    }
    // A statement handle of its own per cursor, also on the session.
    std::string key = std::string(1, static_cast<char>('A' + cursor)).append("\x1f").append(sql);
    Stmt* s = nullptr;
    st = Prepared(*conn, key, p, &s);
    if (st == DB_OK) st = Bind(*s, in, nin);
    if (st != DB_OK) return st;
    c.conn = conn;
    c.stmt = s;
    // On PostgreSQL a select that fails inside the trial's transaction must
    // not take the transaction down with it.
    const bool guard = trial_ && dialect_ == OdbcDialect::Postgres;
    if (guard) {
      st = Direct(main_, std::string("SAVEPOINT ") + STMT_SAVEPOINT);
      if (st != DB_OK) return st;
    }
    SQLRETURN rc = SQLExecute(s->h);
    if (!Ok(rc) && rc != SQL_NO_DATA) {
      st = StmtStatus(*s, SqlKind::Select);
      if (guard) EndGuard(false);
      EndCursorTx(c, false);
      return st;
    }
    c.open = true;
    // The first row is read here, so that a failing select fails its open.
    st = Describe(*s);
    // A trial's cursor on the session takes its rows whole at the open, so
    // that it reads as of its open whatever the trial writes afterwards (a
    // trial is one work row's evaluation: its results are small).
    if (st == DB_OK && trial_) st = ReadWhole(c);
    if (guard) EndGuard(st == DB_OK);
    if (st == DB_OK) st = Advance(c);
    if (st != DB_OK) {
      Finish(c);
      return st;
    }
    return DB_OK;
  }

  int FetchCursor(int cursor, const DbOut* out, int nout) override {
    if (cursor < 0 || cursor >= CUR_COUNT || !cursors_[cursor].open) return ORA_INVALID_CURSOR;
    Cursor& c = cursors_[cursor];
    if (c.status != DB_OK) {
      // A failure of the cursor is returned once; then it is out of sequence.
      const int st = c.status;
      if (st != DB_NOTFOUND && st != ORA_FETCH_SEQUENCE) c.status = ORA_FETCH_SEQUENCE;
      return st;
    }
    if (!DbVal_ValidOutputs(out, nout) || c.stmt->cols.size() != static_cast<std::size_t>(nout)) return ORA_SELECT_LIST;
    int st = ConvertRow(*c.stmt, c.raw, out, nout);
    // A row fault passes the row: what converted is written, the rest
    // cleared, and the next fetch delivers the next row.
    DbVal_StoreFetched(out, nout, row_.data(), rowSt_.data());
    Advance(c);
    return st;
  }

  int CloseCursor(int cursor) override {
    if (cursor < 0 || cursor >= CUR_COUNT || !cursors_[cursor].open) return ORA_INVALID_CURSOR;
    return Finish(cursors_[cursor]);
  }

  int Commit() override {
    if (!main_.connected || lost_ != DB_OK) return ORA_NOT_CONNECTED;
    if (trial_) return DB_OK;
    if (dialect_ == OdbcDialect::Oracle) return EndTran(SQL_COMMIT);
    if (!inTx_) return DB_OK;
    int st = EndTran(SQL_COMMIT);
    SetAutocommit(true);
    ClearTx();
    return st;
  }

  // The run lock, on the session's own connection (never opened again):
  // PostgreSQL's advisory lock as the native driver takes it (bounded by
  // the session's lock_timeout), SQLite's lock file beside the database
  // file, Oracle's named lock of DBMS_LOCK.
  int LockRun() override {
    if (!main_.connected || lost_ != DB_OK) return ORA_NOT_CONNECTED;
    switch (dialect_) {
      case OdbcDialect::Postgres: {
        if (locked_) return DB_OK;
        // Inside a transaction a refusal must not abort it.
        if (inTx_) {
          int st = Direct(main_, std::string("SAVEPOINT ") + STMT_SAVEPOINT);
          if (st != DB_OK) return st;
          st = Direct(main_, PG_RUN_LOCK_SQL);
          EndGuard(st == DB_OK);
          locked_ = st == DB_OK;
          return st;
        }
        const int st = Direct(main_, PG_RUN_LOCK_SQL);
        locked_ = st == DB_OK;
        return st;
      }
      case OdbcDialect::Sqlite: {
        if (runLock_ != NO_RUN_LOCK) return DB_OK;
        std::string file;
        int st = DatabaseFile(&file);
        if (st != DB_OK) return st;
        return RunLockFile_Take(file + SQLITE_RUN_LOCK_SUFFIX, SQLITE_BUSY_TIMEOUT_MS, &runLock_);
      }
      case OdbcDialect::Oracle: break;
    }
    return OracleLockRun();
  }

  int Prepare(const char* sql, const DbIn* in, int nin, std::string* message) override {
    if (message != nullptr) message->clear();
    if (!main_.connected || lost_ != DB_OK) return ORA_NOT_CONNECTED;
    const OdbcStatement* p = nullptr;
    int st = Lookup(sql, &p);
    if (st != DB_OK) {
      if (message != nullptr) *message = "the text cannot be analysed";
      return st;
    }
    // Savepoints, their rollback and commit are the driver's own work on
    // PostgreSQL and SQLite.
    bool own = p->shape.kind == SqlKind::Commit ||
               (dialect_ != OdbcDialect::Oracle &&
                (p->shape.kind == SqlKind::Savepoint || p->shape.kind == SqlKind::RollbackTo));
    if (own) return DB_OK;
    Stmt s;
    s.st = p;
    if (!Ok(SQLAllocHandle(SQL_HANDLE_STMT, main_.dbc, &s.h))) return ORA_NO_MEMORY;
    // sqliteodbc compiles a write only when it runs it; SQLite's EXPLAIN
    // compiles it without running it and describes the program it would run.
    std::string sqlText = p->text;
    if (dialect_ == OdbcDialect::Sqlite && p->shape.kind != SqlKind::Select) sqlText = "EXPLAIN " + sqlText;
    std::vector<SQLCHAR> text(sqlText.begin(), sqlText.end());
    text.push_back(0);
    SQLRETURN rc = SQLPrepare(s.h, text.data(), SQL_NTS);
    if (Ok(rc)) {
      st = Bind(s, in, nin);
      if (st != DB_OK) {
        if (message != nullptr) *message = "the inputs do not match the text's bind names";
        return st;
      }
      // Describing the result makes a driver that defers its prepare to the
      // run send the statement to the server now.
      SQLSMALLINT n = 0;
      rc = SQLNumResultCols(s.h, &n);
      if (Ok(rc) && p->shape.hasInto && n != p->shape.outputs) {
        if (message != nullptr) *message = "the select list does not match the into list";
        return ORA_SELECT_LIST;
      }
      for (SQLSMALLINT i = 1; Ok(rc) && i <= n; ++i) {
        SQLSMALLINT type = 0, scale = 0, nullable = 0, nameLen = 0;
        SQLULEN size = 0;
        SQLCHAR name[128];
        rc = SQLDescribeCol(s.h, i, name, sizeof name, &nameLen, &type, &size, &scale, &nullable);
      }
    }
    if (!Ok(rc)) {
      Diag d = GetDiag(SQL_HANDLE_STMT, s.h);
      if (message != nullptr) *message = d.message;
      return Status(d, p->shape.kind);
    }
    return DB_OK;
  }

  // The trial is one transaction of the session's connection (Oracle's as
  // ever; on PostgreSQL and SQLite one begun for it, with the batch's
  // savepoints nested inside); its commits are not made, and its cursors
  // run on the session.
  int TrialBegin() override {
    if (!main_.connected || lost_ != DB_OK) return ORA_NOT_CONNECTED;
    if (trial_ || inTx_) return ORA_INTERNAL;
    for (const Cursor& c : cursors_) {
      if (c.open) return ORA_INTERNAL;
    }
    if (dialect_ != OdbcDialect::Oracle) {
      SetAutocommit(false);
      inTx_ = true;
      bareStart_ = false;
      sps_.clear();
      justSaved_ = false;
    }
    trial_ = true;
    return DB_OK;
  }

  int TrialRollback() override {
    if (!trial_) return ORA_UNIMPLEMENTED;
    for (Cursor& c : cursors_) {
      if (c.open) Finish(c);
    }
    trial_ = false;
    const int st = EndTran(SQL_ROLLBACK);
    if (dialect_ != OdbcDialect::Oracle) {
      SetAutocommit(true);
      ClearTx();
    }
    return st;
  }

 private:
  // The file of the SQLite database of the session (PRAGMA database_list).
  int DatabaseFile(std::string* file) {
    SQLHSTMT h = nullptr;
    if (!Ok(SQLAllocHandle(SQL_HANDLE_STMT, main_.dbc, &h))) return ORA_NO_MEMORY;
    SQLCHAR text[] = "PRAGMA database_list";
    int st = ORA_IO;
    if (Ok(SQLExecDirect(h, text, SQL_NTS))) {
      while (Ok(SQLFetch(h))) {
        char name[64] = {0};
        char path[4096] = {0};
        SQLLEN nameInd = 0, pathInd = 0;
        if (!Ok(SQLGetData(h, 2, SQL_C_CHAR, name, sizeof name, &nameInd))) break;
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
      Diag d = GetDiag(SQL_HANDLE_STMT, h);
      st = Status(d, SqlKind::Other);
    }
    SQLFreeHandle(SQL_HANDLE_STMT, h);
    return st;
  }

  int OracleLockRun() {
    SQLHSTMT h = nullptr;
    if (!Ok(SQLAllocHandle(SQL_HANDLE_STMT, main_.dbc, &h))) return ORA_NO_MEMORY;
    SQLINTEGER result = -1;
    SQLLEN ind = 0;
    std::string sql = ODBC_ORA_RUN_LOCK_SQL;
    std::vector<SQLCHAR> text(sql.begin(), sql.end());
    text.push_back(0);
    int st = DB_OK;
    SQLRETURN rc = SQLBindParameter(h, 1, SQL_PARAM_OUTPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &result, 0, &ind);
    if (Ok(rc)) rc = SQLExecDirect(h, text.data(), SQL_NTS);
    if (!Ok(rc)) {
      Diag d = GetDiag(SQL_HANDLE_STMT, h);
      st = d.state.empty() ? ORA_INTERNAL
                           : Status(d, SqlKind::Other);
      if (st >= 0) st = ORA_INTERNAL;
    } else {
      st = ind == SQL_NULL_DATA ? ORA_INTERNAL : Odbc_OraRunLockStatus(result);
    }
    SQLFreeHandle(SQL_HANDLE_STMT, h);
    return st;
  }

  struct Cursor {
    Conn own;                // the cursor's own connection (unused with session cursors)
    Conn* conn = nullptr;    // where it runs
    Stmt* stmt = nullptr;
    bool open = false;
    int status = DB_NOTFOUND;  // what the next fetch returns
    std::vector<RawValue> raw;  // the row the next fetch delivers
    bool whole = false;  // rows taken whole at the open (a trial's cursor)
    std::deque<std::pair<int, std::vector<RawValue>>> rows;  // their statuses and values
  };

  // psqlODBC's bounds on the network, unless the data source sets them: TCP
  // keepalives (KeepaliveTime, KeepaliveInterval) and, through libpq, which
  // psqlODBC connects with, a bound on unacknowledged data (pqopt).
  std::string PgNetOptions() const {
    std::string out;
    if (!DsnHas("KeepaliveTime")) out += "KeepaliveTime=" + std::to_string(PG_KEEPALIVES_IDLE_S) + ";";
    if (!DsnHas("KeepaliveInterval")) out += "KeepaliveInterval=" + std::to_string(PG_KEEPALIVES_INTERVAL_S) + ";";
    if (!DsnHas("pqopt")) out += "pqopt={tcp_user_timeout=" + std::to_string(PG_TCP_USER_TIMEOUT_MS) + "};";
    return out;
  }

  // Whether the data source's entry in the driver manager's odbc.ini sets `key`.
  bool DsnHas(const char* key) const {
    char value[256] = {0};
    return !dsn_.empty() &&
           SQLGetPrivateProfileString(dsn_.c_str(), key, "", value, sizeof value, "odbc.ini") > 0 && value[0] != '\0';
  }

  std::string SessionOptions() const {
    switch (dialect_) {
      case OdbcDialect::Postgres: return "Protocol=7.4-0;UseDeclareFetch=0;UseServerSidePrepare=1;" + PgNetOptions();
      case OdbcDialect::Sqlite:
        // WAL, as the native driver sets it: the cursors' connections read
        // their snapshots while the session writes.
        return "Timeout=" + std::to_string(SqliteTimeout()) + ";StepAPI=1;JournalMode=WAL;" +
               (create_ ? "" : "NoCreat=1;");
      case OdbcDialect::Oracle: break;
    }
    return "";
  }

  // sqliteodbc waits its Timeout twice before a statement meets a lock
  // for good (its busy handler, then once more), so half the wait is given.
  static int SqliteTimeout() { return ODBC_LOCK_TIMEOUT_MS / 2; }

  std::string CursorOptions() const {
    switch (dialect_) {
      case OdbcDialect::Postgres:
        return "Protocol=7.4-0;UseDeclareFetch=1;Fetch=" + std::to_string(ODBC_FETCH_ROWS) + ";UseServerSidePrepare=1;" +
               PgNetOptions();
      case OdbcDialect::Sqlite:
        return "Timeout=" + std::to_string(SqliteTimeout()) + ";StepAPI=1;NoCreat=1;";
      case OdbcDialect::Oracle: break;
    }
    return "";
  }

  // A cursor's own connection: it reads in a transaction of its own, in a
  // snapshot taken at the open, whatever the session commits meanwhile.
  int ConnectCursor(Conn* c) {
    Diag d;
    int st = ConnectRaw(env_, base_ + CursorOptions(), c, &d);
    if (st != DB_OK) return ConnectFailure(d);
    if (dialect_ == OdbcDialect::Postgres) {
      st = Direct(*c, "SET idle_in_transaction_session_timeout = 0; SET extra_float_digits = 3; SET DateStyle = 'ISO, YMD'");
      if (st != DB_OK) return st;
    }
    if (dialect_ != OdbcDialect::Sqlite) {
      SQLSetConnectAttr(c->dbc, SQL_ATTR_TXN_ISOLATION,
                        reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(
                            dialect_ == OdbcDialect::Oracle ? SQL_TXN_SERIALIZABLE : SQL_TXN_REPEATABLE_READ)),
                        0);
    }
    SQLSetConnectAttr(c->dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(SQL_AUTOCOMMIT_OFF)), 0);
    return DB_OK;
  }

  int Lookup(const char* sql, const OdbcStatement** out) {
    if (sql == nullptr) return ORA_INVALID_SQL;
    auto it = cache_.find(sql);
    if (it == cache_.end()) {
      auto p = std::make_unique<OdbcStatement>();
      if (!Odbc_Translate(dialect_, sql, p.get())) return ORA_INVALID_SQL;
      it = cache_.emplace(sql, std::move(p)).first;
    }
    *out = it->second.get();
    return DB_OK;
  }

  // The statement of `key` on connection c, prepared once.
  int Prepared(Conn& c, const std::string& key, const OdbcStatement* p, Stmt** out) {
    auto it = c.prepared.find(key);
    if (it == c.prepared.end()) {
      auto s = std::make_unique<Stmt>();
      s->st = p;
      if (!Ok(SQLAllocHandle(SQL_HANDLE_STMT, c.dbc, &s->h))) return ORA_NO_MEMORY;
      std::vector<SQLCHAR> text(p->text.begin(), p->text.end());
      text.push_back(0);
      if (!Ok(SQLPrepare(s->h, text.data(), SQL_NTS))) return StmtStatus(*s, p->shape.kind);
      it = c.prepared.emplace(key, std::move(s)).first;
    }
    *out = it->second.get();
    return DB_OK;
  }

  int StmtStatus(const Stmt& s, SqlKind kind) {
    Diag d = GetDiag(SQL_HANDLE_STMT, s.h);
    if (d.state.empty()) return ORA_INTERNAL;
    return Status(d, kind);
  }

  // Binds the inputs by name: every name of the text must be given once, and
  // no name the text does not use; each marker takes its name's value.
  int Bind(Stmt& s, const DbIn* in, int nin) {
    const OdbcStatement& p = *s.st;
    std::size_t n = p.shape.names.size();
    byName_.assign(n, nullptr);
    for (int k = 0; k < nin; ++k) {
      const DbIn& v = in[k];
      int which = -1;
      for (std::size_t i = 0; i < n; ++i) {
        if (v.name != nullptr && p.shape.names[i] == v.name) which = static_cast<int>(i);
      }
      if (which < 0 || byName_[which] != nullptr || v.value == nullptr) return ORA_NOT_ALL_BOUND;
      byName_[which] = &v;
    }
    for (const DbIn* v : byName_) {
      if (v == nullptr) return ORA_NOT_ALL_BOUND;
    }
    if (p.error != DB_OK) return p.error;
    std::size_t m = p.source.size();
    if (s.params.size() != m) s.params.assign(m, Param());
    for (std::size_t k = 0; k < m; ++k) {
      const DbIn& v = *byName_[static_cast<std::size_t>(p.source[k])];
      Param& b = s.params[k];
      SQLUSMALLINT num = static_cast<SQLUSMALLINT>(k + 1);
      SQLRETURN rc;
      if (!p.dateFormat[k].empty()) {
        OraDateTime dt{};
        int st = Ora_ToDate(ValueText(v).c_str(), p.dateFormat[k].c_str(), &dt);
        if (st < 0) return st;
        b.text = st == 1 ? std::string() : Ora_Stored(dt);
        b.ind = st == 1 ? SQL_NULL_DATA : SQL_NTS;
        rc = SQLBindParameter(s.h, num, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 19, 0, b.text.data(),
                              static_cast<SQLLEN>(b.text.size() + 1), &b.ind);
      } else {
        switch (v.type) {
          case DbType::Int16:
            b.s = *static_cast<const int16_t*>(v.value);
            b.ind = 0;
            rc = SQLBindParameter(s.h, num, SQL_PARAM_INPUT, SQL_C_SSHORT, SQL_SMALLINT, 0, 0, &b.s, 0, &b.ind);
            break;
          case DbType::Int32:
            b.l = *static_cast<const int32_t*>(v.value);
            b.ind = 0;
            rc = SQLBindParameter(s.h, num, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &b.l, 0, &b.ind);
            break;
          case DbType::Double:
            b.d = *static_cast<const double*>(v.value);
            b.ind = 0;
            rc = SQLBindParameter(s.h, num, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE, 15, 0, &b.d, 0, &b.ind);
            break;
          case DbType::Text:
          default:
            b.text = static_cast<const char*>(v.value);
            b.ind = SQL_NTS;
            rc = SQLBindParameter(s.h, num, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR,
                                  b.text.empty() ? 1 : b.text.size(), 0, b.text.data(),
                                  static_cast<SQLLEN>(b.text.size() + 1), &b.ind);
            break;
        }
      }
      if (!Ok(rc)) return StmtStatus(s, p.shape.kind);
    }
    return DB_OK;
  }

  // Learns the kinds of the result's columns, once per statement.
  int Describe(Stmt& s) {
    if (s.described) return DB_OK;
    SQLSMALLINT n = 0;
    if (!Ok(SQLNumResultCols(s.h, &n))) return StmtStatus(s, SqlKind::Select);
    s.cols.clear();
    for (SQLSMALLINT i = 1; i <= n; ++i) {
      SQLSMALLINT type = 0, scale = 0, nullable = 0, nameLen = 0;
      SQLULEN size = 0;
      SQLCHAR name[128];
      if (!Ok(SQLDescribeCol(s.h, i, name, sizeof name, &nameLen, &type, &size, &scale, &nullable)))
        return StmtStatus(s, SqlKind::Select);
      // sqliteodbc reads a column by its declared type: a stored text that
      // is no number would come back as 0 and a fraction would be cut, so
      // its columns are read as the text SQLite gives and checked here.
      s.cols.push_back(dialect_ == OdbcDialect::Sqlite ? ColKind::Text : KindOfSqlType(type));
    }
    s.described = true;
    return DB_OK;
  }

  // Reads the current row's columns.
  int ReadRow(Stmt& s, std::vector<RawValue>* raw) {
    std::size_t n = s.cols.size();
    if (raw->size() != n) raw->resize(n);
    for (std::size_t i = 0; i < n; ++i) {
      RawValue& r = (*raw)[i];
      SQLUSMALLINT col = static_cast<SQLUSMALLINT>(i + 1);
      SQLLEN ind = 0;
      SQLRETURN rc;
      r.null = false;
      switch (s.cols[i]) {
        case ColKind::Whole: {
          SQLBIGINT x = 0;
          rc = SQLGetData(s.h, col, SQL_C_SBIGINT, &x, sizeof x, &ind);
          r.i = x;
          break;
        }
        case ColKind::Real:
          rc = SQLGetData(s.h, col, SQL_C_DOUBLE, &r.d, sizeof r.d, &ind);
          break;
        case ColKind::Text:
        default: {
          r.s.clear();
          char buf[512];
          for (;;) {
            rc = SQLGetData(s.h, col, SQL_C_CHAR, buf, sizeof buf, &ind);
            if (rc == SQL_NO_DATA) {
              rc = SQL_SUCCESS;
              break;
            }
            if (!Ok(rc) || ind == SQL_NULL_DATA) break;
            if (ind == SQL_NO_TOTAL || ind >= static_cast<SQLLEN>(sizeof buf)) {
              r.s.append(buf, sizeof buf - 1);
              continue;
            }
            r.s.append(buf, static_cast<std::size_t>(ind));
            break;
          }
          break;
        }
      }
      if (!Ok(rc)) return StmtStatus(s, SqlKind::Select);
      r.null = ind == SQL_NULL_DATA;
    }
    return DB_OK;
  }

  // Converts every column of the row into its field and checks it there;
  // rowSt_ keeps each column's status. Returns the first row fault, or 0.
  int ConvertRow(const Stmt& s, const std::vector<RawValue>& raw, const DbOut* out, int nout) {
    if (row_.size() < static_cast<std::size_t>(nout)) row_.resize(static_cast<std::size_t>(nout));
    if (rowSt_.size() < static_cast<std::size_t>(nout)) rowSt_.resize(static_cast<std::size_t>(nout));
    int first = DB_OK;
    for (int i = 0; i < nout; ++i) {
      const std::size_t k = static_cast<std::size_t>(i);
      int st = Convert(raw[k], s.cols[k], out[i], &row_[k]);
      if (st == DB_OK) st = DbVal_Fit(out[i], row_[k]);
      rowSt_[k] = st;
      if (first == DB_OK) first = st;
    }
    return first;
  }

  void StoreRow(const DbOut* out, int nout) {
    for (int i = 0; i < nout; ++i) DbVal_Store(out[i], row_[i]);
  }

  // Runs a prepared, bound statement that is not a cursor and evaluates it.
  int Run(Stmt& s, const DbOut* out, int nout) {
    SqlKind kind = s.st->shape.kind;
    SQLRETURN rc = SQLExecute(s.h);
    if (rc == SQL_NO_DATA) return kind == SqlKind::Update || kind == SqlKind::Delete ? DB_NOTFOUND : DB_OK;
    if (!Ok(rc)) return StmtStatus(s, kind);
    if (nout > 0) {
      int st = Describe(s);
      if (st != DB_OK) return st;
      if (s.cols.size() != static_cast<std::size_t>(nout)) return ORA_SELECT_LIST;
      rc = SQLFetch(s.h);
      if (rc == SQL_NO_DATA) return DB_NOTFOUND;
      if (!Ok(rc)) return StmtStatus(s, kind);
      st = ReadRow(s, &raw_);
      if (st == DB_OK) st = ConvertRow(s, raw_, out, nout);
      if (st != DB_OK) return st;
      rc = SQLFetch(s.h);
      if (Ok(rc)) return ORA_TOO_MANY_ROWS;
      if (rc != SQL_NO_DATA) return StmtStatus(s, kind);
      StoreRow(out, nout);
      return DB_OK;
    }
    if (kind == SqlKind::Update || kind == SqlKind::Delete) {
      SQLLEN rows = -1;
      if (Ok(SQLRowCount(s.h, &rows)) && rows == 0) return DB_NOTFOUND;
    }
    return DB_OK;
  }

  // Moves a cursor to its next row: status 0 with the row read, 1403 after
  // the last, or the failure every further fetch returns.
  int Advance(Cursor& c) {
    if (c.whole) {
      if (c.rows.empty()) {
        c.status = DB_NOTFOUND;
      } else {
        c.status = c.rows.front().first;
        c.raw = std::move(c.rows.front().second);
        c.rows.pop_front();
      }
      return c.status == DB_NOTFOUND ? DB_OK : c.status;
    }
    SQLRETURN rc = SQLFetch(c.stmt->h);
    if (rc == SQL_NO_DATA) {
      c.status = DB_NOTFOUND;
    } else if (!Ok(rc)) {
      c.status = StmtStatus(*c.stmt, SqlKind::Select);
    } else {
      c.status = ReadRow(*c.stmt, &c.raw);
    }
    return c.status == DB_NOTFOUND ? DB_OK : c.status;
  }

  // Takes every row of a cursor's result at once, up to and with the first
  // failure, and closes the result.
  int ReadWhole(Cursor& c) {
    for (;;) {
      std::vector<RawValue> raw;
      SQLRETURN rc = SQLFetch(c.stmt->h);
      if (rc == SQL_NO_DATA) break;
      const int st = Ok(rc) ? ReadRow(*c.stmt, &raw) : StmtStatus(*c.stmt, SqlKind::Select);
      c.rows.emplace_back(st, std::move(raw));
      if (st != DB_OK) break;
    }
    c.whole = true;
    if (!Ok(SQLFreeStmt(c.stmt->h, SQL_CLOSE))) return StmtStatus(*c.stmt, SqlKind::Select);
    return DB_OK;
  }

  // Ends the savepoint around a statement of the driver's own on
  // PostgreSQL: undone when the statement failed, released either way.
  void EndGuard(bool ok) {
    const std::string sp = STMT_SAVEPOINT;
    if (!ok) Direct(main_, "ROLLBACK TO SAVEPOINT " + sp);
    Direct(main_, "RELEASE SAVEPOINT " + sp);
  }

  // Ends the transaction of a cursor's own connection (its snapshot).
  void EndCursorTx(Cursor& c, bool commit) {
    if (c.conn == &c.own && c.own.connected)
      SQLEndTran(SQL_HANDLE_DBC, c.own.dbc, static_cast<SQLSMALLINT>(commit ? SQL_COMMIT : SQL_ROLLBACK));
  }

  int Finish(Cursor& c) {
    int st = DB_OK;
    if (c.stmt != nullptr && !Ok(SQLFreeStmt(c.stmt->h, SQL_CLOSE))) st = StmtStatus(*c.stmt, SqlKind::Select);
    EndCursorTx(c, true);
    c.open = false;
    c.status = DB_NOTFOUND;
    c.raw.clear();
    c.whole = false;
    c.rows.clear();
    return st;
  }

  // A command of the driver's own, run once without preparing.
  // The status of a diagnostic. A connection found broken is remembered: no
  // further statement is sent on the session.
  int Status(const Diag& d, SqlKind kind) {
    int st = Odbc_MapStatus(dialect_, d.state.c_str(), d.native, d.message.c_str(), kind);
    if (lost_ == DB_OK && (d.state.compare(0, 2, "08") == 0 || st == ORA_NOT_CONNECTED || st == ORA_EOF_COMM))
      lost_ = ORA_EOF_COMM;
    if (lost_ == DB_OK && st == ORA_RECV_TIMEOUT) lost_ = ORA_RECV_TIMEOUT;
    return st;
  }

  int Direct(Conn& c, const std::string& sql) {
    SQLHSTMT h = nullptr;
    if (!Ok(SQLAllocHandle(SQL_HANDLE_STMT, c.dbc, &h))) return ORA_NO_MEMORY;
    std::vector<SQLCHAR> text(sql.begin(), sql.end());
    text.push_back(0);
    SQLRETURN rc = SQLExecDirect(h, text.data(), SQL_NTS);
    int st = DB_OK;
    if (!Ok(rc) && rc != SQL_NO_DATA) {
      Diag d = GetDiag(SQL_HANDLE_STMT, h);
      st = Status(d, SqlKind::Other);
    }
    SQLFreeHandle(SQL_HANDLE_STMT, h);
    return st;
  }

  void SetAutocommit(bool on) {
    SQLSetConnectAttr(main_.dbc, SQL_ATTR_AUTOCOMMIT,
                      reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(on ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF)), 0);
  }

  int EndTran(SQLSMALLINT how) {
    SQLRETURN rc = SQLEndTran(SQL_HANDLE_DBC, main_.dbc, how);
    if (Ok(rc)) return DB_OK;
    Diag d = GetDiag(SQL_HANDLE_DBC, main_.dbc);
    return Status(d, SqlKind::Commit);
  }

  // "savepoint X" on PostgreSQL and SQLite: a savepoint needs a
  // transaction, so the session leaves autocommit until the next commit or
  // the rollback of the savepoint that began it. A name set again replaces
  // the earlier savepoint of that name.
  int Savepoint(const std::string& name) {
    if (name.empty()) return ORA_INVALID_SQL;
    int st = DB_OK;
    if (!inTx_) {
      SetAutocommit(false);
      inTx_ = true;
      bareStart_ = true;
      sps_.clear();
    } else {
      int i = Find(name);
      if (i >= 0) {
        st = Direct(main_, "RELEASE SAVEPOINT " + name);
        if (st != DB_OK) return st;
        if (i == 0) bareStart_ = false;
        sps_.resize(static_cast<std::size_t>(i));
      }
    }
    st = Direct(main_, "SAVEPOINT " + name);
    if (st != DB_OK) {
      if (sps_.empty() && bareStart_) {
        EndTran(SQL_ROLLBACK);
        SetAutocommit(true);
        ClearTx();
      }
      return st;
    }
    sps_.push_back(name);
    justSaved_ = true;
    return DB_OK;
  }

  // "rollback  to X": undo to the savepoint and release it. When X began the
  // transaction, the transaction is rolled back whole, so that no
  // transaction stays open (holding locks or a snapshot) after a failed
  // write.
  int RollbackTo(const std::string& name) {
    justSaved_ = false;
    int i = Find(name);
    if (i < 0) return ORA_NO_SAVEPOINT;
    if (i == 0 && bareStart_) {
      int st = EndTran(SQL_ROLLBACK);
      SetAutocommit(true);
      ClearTx();
      return st;
    }
    int st = Direct(main_, "ROLLBACK TO SAVEPOINT " + name);
    if (st == DB_OK) st = Direct(main_, "RELEASE SAVEPOINT " + name);
    if (st != DB_OK) return st;
    sps_.resize(static_cast<std::size_t>(i));
    return DB_OK;
  }

  int Find(const std::string& name) const {
    for (int i = static_cast<int>(sps_.size()) - 1; i >= 0; --i) {
      if (EqualNoCase(sps_[static_cast<std::size_t>(i)], name)) return i;
    }
    return -1;
  }

  static bool EqualNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    }
    return true;
  }

  void ClearTx() {
    inTx_ = false;
    sps_.clear();
    bareStart_ = false;
    justSaved_ = false;
  }

 public:
  bool create_ = false;

 private:
  SQLHENV env_;
  std::string base_;  // DSN, UID and PWD
  OdbcDialect dialect_;
  std::string dsn_;        // the data source's name
  int lost_ = DB_OK;       // how the connection was lost, once it was
  Conn main_;
  bool sessionCursors_ = false;
  std::unordered_map<std::string, std::unique_ptr<OdbcStatement>> cache_;
  Cursor cursors_[CUR_COUNT];
  std::vector<DbVal> row_;
  std::vector<int> rowSt_;
  std::vector<RawValue> raw_;
  std::vector<const DbIn*> byName_;
  std::vector<std::string> sps_;  // the caller's savepoints of the open transaction, oldest first
  bool inTx_ = false;             // PostgreSQL and SQLite: autocommit is off since a savepoint
  bool bareStart_ = false;        // the first of sps_ began the transaction
  bool justSaved_ = false;        // the last call set a savepoint
  bool locked_ = false;           // PostgreSQL: the run lock is held
  bool trial_ = false;            // between TrialBegin and TrialRollback
  RunLockHandle runLock_ = NO_RUN_LOCK;  // SQLite: the run lock file's handle
};

}  // namespace

std::string Odbc_ConnectString(const char* dsn, const char* login, const char* password, const char* options) {
  std::string out;
  AddPair(out, "DSN", dsn);
  if (login != nullptr && *login != '\0') AddPair(out, "UID", login);
  if (password != nullptr && *password != '\0') AddPair(out, "PWD", password);
  if (options != nullptr) out += options;
  return out;
}

namespace {

DbDriver* OpenSession(const char* dsn, const char* login, const char* password, int* status, bool create) {
  if (dsn == nullptr || *dsn == '\0') {
    *status = ORA_CANT_RESOLVE;
    return nullptr;
  }
  SQLHENV env = nullptr;
  if (!Ok(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env)) ||
      !Ok(SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(SQL_OV_ODBC3)), 0))) {
    if (env != nullptr) SQLFreeHandle(SQL_HANDLE_ENV, env);
    *status = ORA_NO_MEMORY;
    return nullptr;
  }
  std::string base = Odbc_ConnectString(dsn, login, password, "");
  // The DBMS decides the dialect, and with it the options of the real
  // connections: a first plain connection asks for its name.
  OdbcDialect dialect = OdbcDialect::Oracle;
  {
    Conn probe;
    Diag d;
    // sqliteodbc would create a missing file; other drivers ignore the option.
    int st = ConnectRaw(env, create ? base : base + "NoCreat=1;", &probe, &d);
    if (st != DB_OK) {
      SQLFreeHandle(SQL_HANDLE_ENV, env);
      std::fill(base.begin(), base.end(), '\0');
      *status = ConnectFailure(d);
      return nullptr;
    }
    SQLCHAR name[128] = {0};
    SQLSMALLINT len = 0;
    SQLGetInfo(probe.dbc, SQL_DBMS_NAME, name, sizeof name, &len);
    dialect = Odbc_DialectOf(reinterpret_cast<const char*>(name));
  }
  auto* driver = new OdbcDriver(env, std::move(base), dialect, dsn != nullptr ? dsn : "");
  driver->create_ = create;
  int st = driver->Start();
  if (st != DB_OK) {
    delete driver;
    *status = st;
    return nullptr;
  }
  *status = DB_OK;
  return driver;
}

}  // namespace

DbDriver* OdbcDriver_Open(const char* dsn, const char* login, const char* password, int* status, bool create) {
  int dummy = 0;
  if (status == nullptr) status = &dummy;
  // Every call waits at most the session's answer bound for its server, the
  // connect and the driver's own set-up of the session included.
  int answerS = ODBC_ANSWER_TIMEOUT_S;
  char value[32] = {0};
  if (dsn != nullptr && *dsn != '\0' &&
      SQLGetPrivateProfileString(dsn, "WelfrastAnswerTimeout", "", value, sizeof value, "odbc.ini") > 0) {
    const int v = std::atoi(value);
    if (v > 0 && v <= 86400) answerS = v;
  }
  DbDriver* driver = OdbcWatch_Open(
      answerS * 1000, [&](int* st) { return OpenSession(dsn, login, password, st, create); }, status);
  // A SQLite file has no network to wait on.
  OdbcDialect dialect = OdbcDialect::Oracle;
  if (driver != nullptr && OdbcDriver_Dialect(driver, &dialect) && dialect == OdbcDialect::Sqlite)
    return OdbcWatch_Release(driver);
  return driver;
}

bool OdbcDriver_Dialect(DbDriver* driver, OdbcDialect* dialect) {
  auto* d = dynamic_cast<OdbcDriver*>(OdbcWatch_Inner(driver));
  if (d == nullptr) return false;
  *dialect = d->dialect();
  return true;
}
