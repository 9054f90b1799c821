#include "db/engine/odbc/OdbcDriver.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "db/engine/DbStatus.h"
#include "db/engine/kit/BindByName.h"
#include "db/engine/kit/RowConvert.h"
#include "db/engine/kit/RowStore.h"
#include "db/engine/kit/RunLockFile.h"
#include "db/engine/kit/Savepoints.h"
#include "db/engine/kit/StatementCache.h"
#include "db/engine/odbc/OdbcHandles.h"
#include "db/engine/odbc/OdbcWatch.h"
#include "db/engine/sql/DbValue.h"

namespace {

class OdbcDriver : public DbDriver {
 public:
  OdbcDriver(SQLHENV env, std::string base, std::string dsn, const OdbcProfile& profile, bool create)
      : env_(env),
        base_(std::move(base)),
        dsn_(std::move(dsn)),
        profile_(profile),
        create_(create),
        status_{profile.mapStatus},
        sps_(SpEngine{this, RunSavepointCmd}) {}

  ~OdbcDriver() override {
    for (Cursor& c : cursors_) c.own.Drop();
    // An open transaction ends with the session, as on Oracle: rolled back.
    const bool connected = main_.connected;
    if (connected && (sps_.open() || profile_.keepsTransaction)) SQLEndTran(SQL_HANDLE_DBC, main_.dbc, SQL_ROLLBACK);
    main_.Drop();
    if (connected && profile_.closed != nullptr) profile_.closed(env_, base_);
    if (lock_.file != NO_RUN_LOCK) RunLockFile_Free(lock_.file);
    SQLFreeHandle(SQL_HANDLE_ENV, env_);
    std::fill(base_.begin(), base_.end(), '\0');
  }

  OdbcDialect dialect() const { return profile_.dialect; }
  const OdbcProfile& profile() const { return profile_; }

  // The connection is known to be gone (DbDriver::Lost). This driver does
  // not open it anew: the caller ends its work on it.
  int Lost() override { return status_.lost; }

  // Connects the session, and learns where the cursors may live.
  int Start() {
    OdbcDiag d;
    int st = Odbc_ConnectRaw(env_, base_ + profile_.sessionOptions(dsn_, create_), &main_, &d);
    if (st != DB_OK) return Odbc_ConnectFailure(d);
    return profile_.setUpSession(main_, status_, &sessionCursors_);
  }

  int Execute(const char* sql, const DbIn* in, int nin, const DbOut* out, int nout) override {
    if (!main_.connected || status_.lost != DB_OK) return ORA_NOT_CONNECTED;
    const SqlStatement* p = nullptr;
    int st = Lookup(sql, &p);
    if (st != DB_OK) return st;
    switch (p->shape.kind) {
      case SqlKind::Commit: return Commit();
      case SqlKind::Savepoint:
        if (!profile_.keepsTransaction) return sps_.Set(p->shape.savepoint);
        break;
      case SqlKind::RollbackTo:
        if (!profile_.keepsTransaction) return sps_.RollbackTo(p->shape.savepoint);
        break;
      default: break;
    }
    if (p->shape.hasInto != (nout > 0) || (p->shape.hasInto && p->shape.outputs != nout) ||
        !DbVal_ValidOutputs(out, nout))
      return ORA_SELECT_LIST;
    OdbcStmt* s = nullptr;
    st = Odbc_Prepared(main_, sql, p, &s, status_);
    if (st != DB_OK) return st;
    st = Odbc_Bind(*s, in, nin, &names_, status_);
    if (st != DB_OK) return st;

    Savepoints::Guard guard = Savepoints::NONE;
    if (profile_.guardsStatements) {
      guard = sps_.GuardBegin(&st);
      if (st != DB_OK) return st;
    }
    st = Run(*s, out, nout);
    SQLFreeStmt(s->h, SQL_CLOSE);
    sps_.GuardEnd(guard, st != DB_OK && st != DB_NOTFOUND);
    return st;
  }

  int OpenCursor(int cursor, const char* sql, const DbIn* in, int nin) override {
    if (cursor < 0 || cursor >= CUR_COUNT) return ORA_INVALID_CURSOR;
    if (!main_.connected || status_.lost != DB_OK) return ORA_NOT_CONNECTED;
    Cursor& c = cursors_[cursor];
    if (c.open) Finish(c);
    const SqlStatement* p = nullptr;
    int st = Lookup(sql, &p);
    if (st != DB_OK) return st;
    if (p->shape.hasInto) return ORA_SELECT_LIST;
    OdbcConn* conn = &main_;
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
    OdbcStmt* s = nullptr;
    st = Odbc_Prepared(*conn, key, p, &s, status_);
    if (st == DB_OK) st = Odbc_Bind(*s, in, nin, &names_, status_);
    if (st != DB_OK) return st;
    c.conn = conn;
    c.stmt = s;
    // A select that fails inside the trial's transaction must not take the
    // transaction down with it where a failure aborts it.
    Savepoints::Guard guard = Savepoints::NONE;
    if (trial_ && profile_.guardsStatements) {
      guard = sps_.GuardOwn(&st);
      if (st != DB_OK) return st;
    }
    SQLRETURN rc = SQLExecute(s->h);
    if (!Odbc_Ok(rc) && rc != SQL_NO_DATA) {
      st = Odbc_StmtStatus(*s, SqlKind::Select, status_);
      sps_.GuardEnd(guard, true);
      EndCursorTx(c, false);
      return st;
    }
    c.open = true;
    // The first row is read here, so that a failing select fails its open.
    st = Odbc_Describe(*s, profile_.columnKind, status_);
    // A trial's cursor on the session takes its rows whole at the open, so
    // that it reads as of its open whatever the trial writes afterwards.
    if (st == DB_OK && trial_) st = ReadWhole(c);
    sps_.GuardEnd(guard, st != DB_OK);
    if (st == DB_OK && !c.whole) st = Advance(c);
    if (st != DB_OK) {
      Finish(c);
      return st;
    }
    return DB_OK;
  }

  int FetchCursor(int cursor, const DbOut* out, int nout) override {
    if (cursor < 0 || cursor >= CUR_COUNT || !cursors_[cursor].open) return ORA_INVALID_CURSOR;
    Cursor& c = cursors_[cursor];
    if (c.whole) return Kit_Fetch(&c.stored, out, nout, &row_);
    if (c.status != DB_OK) {
      // A failure of the cursor is returned once; then it is out of sequence.
      const int st = c.status;
      if (st != DB_NOTFOUND && st != ORA_FETCH_SEQUENCE) c.status = ORA_FETCH_SEQUENCE;
      return st;
    }
    if (!DbVal_ValidOutputs(out, nout) || c.stmt->cols.size() != static_cast<std::size_t>(nout)) return ORA_SELECT_LIST;
    int st = Kit_ConvertRow(c.row.data(), out, nout, &row_);
    // A row fault passes the row: what converted is written, the rest
    // cleared, and the next fetch delivers the next row.
    DbVal_StoreFetched(out, nout, row_.val.data(), row_.st.data());
    Advance(c);
    return st;
  }

  int CloseCursor(int cursor) override {
    if (cursor < 0 || cursor >= CUR_COUNT || !cursors_[cursor].open) return ORA_INVALID_CURSOR;
    return Finish(cursors_[cursor]);
  }

  int Commit() override {
    if (!main_.connected || status_.lost != DB_OK) return ORA_NOT_CONNECTED;
    if (trial_) return DB_OK;
    if (profile_.keepsTransaction) return Odbc_EndTran(main_, SQL_COMMIT, status_);
    if (!sps_.open()) return DB_OK;
    int st = Odbc_EndTran(main_, SQL_COMMIT, status_);
    Odbc_SetAutocommit(main_, true);
    sps_.Ended();
    return st;
  }

  // The run lock, on the session's own connection (never opened again), as
  // the profile takes it.
  int LockRun() override {
    if (!main_.connected || status_.lost != DB_OK) return ORA_NOT_CONNECTED;
    return profile_.lockRun(main_, status_, sps_, &lock_);
  }

  int Prepare(const char* sql, const DbIn* in, int nin, std::string* message) override {
    if (message != nullptr) message->clear();
    if (!main_.connected || status_.lost != DB_OK) return ORA_NOT_CONNECTED;
    const SqlStatement* p = nullptr;
    int st = Lookup(sql, &p);
    if (st != DB_OK) {
      if (message != nullptr) *message = "the text cannot be analysed";
      return st;
    }
    // Savepoints, their rollback and commit are the driver's own work where
    // it keeps the savepoints.
    bool own = p->shape.kind == SqlKind::Commit ||
               (!profile_.keepsTransaction &&
                (p->shape.kind == SqlKind::Savepoint || p->shape.kind == SqlKind::RollbackTo));
    if (own) return DB_OK;
    OdbcStmt s;
    s.st = p;
    if (!Odbc_Ok(SQLAllocHandle(SQL_HANDLE_STMT, main_.dbc, &s.h))) return ORA_NO_MEMORY;
    std::string sqlText = profile_.checkText(*p);
    std::vector<SQLCHAR> text(sqlText.begin(), sqlText.end());
    text.push_back(0);
    SQLRETURN rc = SQLPrepare(s.h, text.data(), SQL_NTS);
    if (Odbc_Ok(rc)) {
      BoundNames names;
      st = Odbc_Bind(s, in, nin, &names, status_);
      if (st != DB_OK) {
        if (message != nullptr) *message = "the inputs do not match the text's bind names";
        return st;
      }
      // Describing the result makes a driver that defers its prepare to the
      // run send the statement to the server now.
      SQLSMALLINT n = 0;
      rc = SQLNumResultCols(s.h, &n);
      if (Odbc_Ok(rc) && p->shape.hasInto && n != p->shape.outputs) {
        if (message != nullptr) *message = "the select list does not match the into list";
        return ORA_SELECT_LIST;
      }
      for (SQLSMALLINT i = 1; Odbc_Ok(rc) && i <= n; ++i) {
        SQLSMALLINT type = 0, scale = 0, nullable = 0, nameLen = 0;
        SQLULEN size = 0;
        SQLCHAR name[128];
        rc = SQLDescribeCol(s.h, i, name, sizeof name, &nameLen, &type, &size, &scale, &nullable);
      }
    }
    if (!Odbc_Ok(rc)) {
      OdbcDiag d = Odbc_GetDiag(SQL_HANDLE_STMT, s.h);
      if (message != nullptr) *message = d.message;
      return status_.Of(d, p->shape.kind);
    }
    return DB_OK;
  }

  // The trial is one transaction of the session's connection (Oracle's as
  // ever; elsewhere one begun for it, with the batch's savepoints nested
  // inside); its commits are not made, and its cursors run on the session.
  int TrialBegin() override {
    if (!main_.connected || status_.lost != DB_OK) return ORA_NOT_CONNECTED;
    if (trial_ || sps_.open()) return ORA_INTERNAL;
    for (const Cursor& c : cursors_) {
      if (c.open) return ORA_INTERNAL;
    }
    if (!profile_.keepsTransaction) {
      Odbc_SetAutocommit(main_, false);
      sps_.Opened();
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
    const int st = Odbc_EndTran(main_, SQL_ROLLBACK, status_);
    if (!profile_.keepsTransaction) {
      Odbc_SetAutocommit(main_, true);
      sps_.Ended();
    }
    return st;
  }

 private:
  struct Cursor {
    OdbcConn own;                    // the cursor's own connection (unused with session cursors)
    OdbcConn* conn = nullptr;        // where it runs
    OdbcStmt* stmt = nullptr;
    bool open = false;
    int status = DB_NOTFOUND;        // what the next fetch returns
    std::vector<RowVal> row;         // the row the next fetch delivers
    std::vector<std::string> texts;  // its texts
    bool whole = false;              // rows taken whole at the open (a trial's cursor)
    KitCursor stored;                // those rows
  };

  // The steps of the savepoint stack, as ODBC calls and commands.
  static int RunSavepointCmd(void* ctx, SpCmd cmd, const std::string& name) {
    auto* self = static_cast<OdbcDriver*>(ctx);
    OdbcConn& c = self->main_;
    OdbcStatus& map = self->status_;
    switch (cmd) {
      case SpCmd::Begin:
        // A savepoint needs a transaction: the session leaves autocommit
        // until the next commit or the rollback of the savepoint that
        // began it.
        Odbc_SetAutocommit(c, false);
        return DB_OK;
      case SpCmd::Savepoint: return Odbc_Direct(c, "SAVEPOINT " + name, map);
      case SpCmd::Release: return Odbc_Direct(c, "RELEASE SAVEPOINT " + name, map);
      case SpCmd::RollbackTo: return Odbc_Direct(c, "ROLLBACK TO SAVEPOINT " + name, map);
      case SpCmd::RollbackToRelease: {
        int st = Odbc_Direct(c, "ROLLBACK TO SAVEPOINT " + name, map);
        if (st == DB_OK) st = Odbc_Direct(c, "RELEASE SAVEPOINT " + name, map);
        return st;
      }
      case SpCmd::Rollback: {
        int st = Odbc_EndTran(c, SQL_ROLLBACK, map);
        Odbc_SetAutocommit(c, true);
        return st;
      }
    }
    return ORA_INTERNAL;
  }

  // A cursor's own connection: it reads in a transaction of its own, in a
  // snapshot taken at the open, whatever the session commits meanwhile.
  int ConnectCursor(OdbcConn* c) {
    OdbcDiag d;
    int st = Odbc_ConnectRaw(env_, base_ + profile_.cursorOptions(dsn_), c, &d);
    if (st != DB_OK) return Odbc_ConnectFailure(d);
    st = profile_.setUpCursor(*c, status_);
    if (st != DB_OK) return st;
    SQLSetConnectAttr(c->dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(SQL_AUTOCOMMIT_OFF)), 0);
    return DB_OK;
  }

  int Lookup(const char* sql, const SqlStatement** out) {
    SqlStatement* p = nullptr;
    int st = cache_.Find(
        sql,
        [this](const char* text, std::unique_ptr<SqlStatement>* entry) {
          *entry = std::make_unique<SqlStatement>();
          return profile_.translate(text, entry->get()) ? DB_OK : ORA_INVALID_SQL;
        },
        &p);
    *out = p;
    return st;
  }

  // Runs a prepared, bound statement that is not a cursor and evaluates it.
  int Run(OdbcStmt& s, const DbOut* out, int nout) {
        SqlKind kind = s.st->shape.kind;
    SQLRETURN rc = SQLExecute(s.h);
    if (rc == SQL_NO_DATA) return kind == SqlKind::Update || kind == SqlKind::Delete ? DB_NOTFOUND : DB_OK;
    if (!Odbc_Ok(rc)) return Odbc_StmtStatus(s, kind, status_);
    if (nout > 0) {
      int st = Odbc_Describe(s, profile_.columnKind, status_);
      if (st != DB_OK) return st;
      if (s.cols.size() != static_cast<std::size_t>(nout)) return ORA_SELECT_LIST;
      rc = SQLFetch(s.h);
      if (rc == SQL_NO_DATA) return DB_NOTFOUND;
      if (!Odbc_Ok(rc)) return Odbc_StmtStatus(s, kind, status_);
      st = Odbc_ReadRow(s, &cols_, &texts_, status_);
      if (st == DB_OK) st = Kit_ConvertRow(cols_.data(), out, nout, &row_);
      if (st != DB_OK) return st;
      rc = SQLFetch(s.h);
      if (Odbc_Ok(rc)) return ORA_TOO_MANY_ROWS;
      if (rc != SQL_NO_DATA) return Odbc_StmtStatus(s, kind, status_);
      Kit_StoreRow(out, nout, row_);
      return DB_OK;
    }
    if (kind == SqlKind::Update || kind == SqlKind::Delete) {
      SQLLEN rows = -1;
      if (Odbc_Ok(SQLRowCount(s.h, &rows)) && rows == 0) return DB_NOTFOUND;
    }
    return DB_OK;
  }

  // Moves a cursor read from its result to its next row: status 0 with the
  // row read, 1403 after the last, or the failure every further fetch
  // returns.
  int Advance(Cursor& c) {
    SQLRETURN rc = SQLFetch(c.stmt->h);
    if (rc == SQL_NO_DATA) {
      c.status = DB_NOTFOUND;
    } else if (!Odbc_Ok(rc)) {
      c.status = Odbc_StmtStatus(*c.stmt, SqlKind::Select, status_);
    } else {
      c.status = Odbc_ReadRow(*c.stmt, &c.row, &c.texts, status_);
    }
    return c.status == DB_NOTFOUND ? DB_OK : c.status;
  }

  // Takes every row of a cursor's result into its store, up to the first
  // failure, which is what the fetch after those rows returns (a failure
  // before the first row fails the open), and closes the result.
  int ReadWhole(Cursor& c) {
        RowStore& rs = c.stored.rows;
    Rows_Clear(&rs);
    int after = DB_NOTFOUND;
    bool any = false;
    int io = DB_OK;
    for (;;) {
      SQLRETURN rc = SQLFetch(c.stmt->h);
      if (rc == SQL_NO_DATA) break;
      int st = Odbc_Ok(rc) ? Odbc_ReadRow(*c.stmt, &c.row, &c.texts, status_)
                           : Odbc_StmtStatus(*c.stmt, SqlKind::Select, status_);
      if (st != DB_OK) {
        after = st;
        break;
      }
      Odbc_KeepRow(&rs, c.row);
      io = Rows_End(&rs);
      if (io != DB_OK) break;
      any = true;
    }
    c.whole = true;
    if (!Odbc_Ok(SQLFreeStmt(c.stmt->h, SQL_CLOSE))) return Odbc_StmtStatus(*c.stmt, SqlKind::Select, status_);
    if (io != DB_OK) return io;
    if (!any && after != DB_NOTFOUND) return after;
    c.stored.columns = static_cast<int>(c.stmt->cols.size());
    c.stored.open = true;
    return Rows_Finish(&rs, after);
  }

  // Ends the transaction of a cursor's own connection (its snapshot).
  void EndCursorTx(Cursor& c, bool commit) {
    if (c.conn == &c.own && c.own.connected)
      SQLEndTran(SQL_HANDLE_DBC, c.own.dbc, static_cast<SQLSMALLINT>(commit ? SQL_COMMIT : SQL_ROLLBACK));
  }

  int Finish(Cursor& c) {
    int st = DB_OK;
    if (c.stmt != nullptr && !Odbc_Ok(SQLFreeStmt(c.stmt->h, SQL_CLOSE)))
      st = Odbc_StmtStatus(*c.stmt, SqlKind::Select, status_);
    EndCursorTx(c, true);
    c.open = false;
    c.status = DB_NOTFOUND;
    c.row.clear();
    c.whole = false;
    Kit_Finish(&c.stored);
    return st;
  }

  SQLHENV env_;
  std::string base_;  // DSN, UID and PWD
  std::string dsn_;   // the data source's name
  const OdbcProfile& profile_;
  bool create_;       // a SQLite data source's missing file may be created
  OdbcStatus status_;  // the statuses of the session, a lost connection among them
  OdbcConn main_;
  bool sessionCursors_ = false;
  StatementCache<SqlStatement> cache_;
  Cursor cursors_[CUR_COUNT];
  KitRow row_;                      // the row being converted
  std::vector<RowVal> cols_;        // a single-row select's columns
  std::vector<std::string> texts_;  // their texts
  BoundNames names_;                // the inputs of the current call
  Savepoints sps_;                  // the caller's savepoints, where the driver keeps them
  bool trial_ = false;              // between TrialBegin and TrialRollback
  OdbcRunLock lock_;
};

}  // namespace

namespace {

DbDriver* OpenSession(const char* dsn, const char* login, const char* password, int* status, bool create) {
  if (dsn == nullptr || *dsn == '\0') {
    *status = ORA_CANT_RESOLVE;
    return nullptr;
  }
  SQLHENV env = nullptr;
  if (!Odbc_Ok(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env)) ||
      !Odbc_Ok(SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(SQL_OV_ODBC3)), 0))) {
    if (env != nullptr) SQLFreeHandle(SQL_HANDLE_ENV, env);
    *status = ORA_NO_MEMORY;
    return nullptr;
  }
  std::string base = Odbc_ConnectString(dsn, login, password, "");
  // The DBMS decides the profile, and with it the options of the real
  // connections: a first plain connection asks for its name.
  const OdbcProfile* profile = nullptr;
  {
    OdbcConn probe;
    OdbcDiag d;
    // sqliteodbc would create a missing file; other drivers ignore the option.
    int st = Odbc_ConnectRaw(env, create ? base : base + "NoCreat=1;", &probe, &d);
    if (st != DB_OK) {
      SQLFreeHandle(SQL_HANDLE_ENV, env);
      std::fill(base.begin(), base.end(), '\0');
      *status = Odbc_ConnectFailure(d);
      return nullptr;
    }
    SQLCHAR name[128] = {0};
    SQLSMALLINT len = 0;
    SQLGetInfo(probe.dbc, SQL_DBMS_NAME, name, sizeof name, &len);
    profile = &OdbcProfile_Of(reinterpret_cast<const char*>(name));
  }
  auto* driver = new OdbcDriver(env, std::move(base), dsn, *profile, create);
  int st = driver->Start();
  if (st != DB_OK) {
    delete driver;
    *status = st;
    return nullptr;
  }
  *status = DB_OK;
  return driver;
}

// The profile of an ODBC session, nullptr when `driver` is not one.
const OdbcProfile* ProfileOf(DbDriver* driver) {
  auto* d = dynamic_cast<OdbcDriver*>(OdbcWatch_Inner(driver));
  return d != nullptr ? &d->profile() : nullptr;
}

}  // namespace

DbDriver* OdbcDriver_Open(const char* dsn, const char* login, const char* password, int* status, bool create) {
  int dummy = 0;
  if (status == nullptr) status = &dummy;
  // Every call waits at most the session's answer bound for its server, the
  // connect and the driver's own set-up of the session included.
  int answerS = ODBC_ANSWER_TIMEOUT_S;
  if (dsn != nullptr && *dsn != '\0') {
    const int v = std::atoi(Odbc_DsnValue(dsn, "WelfrastAnswerTimeout").c_str());
    if (v > 0 && v <= 86400) answerS = v;
  }
  DbDriver* driver = OdbcWatch_Open(
      answerS * 1000, [&](int* st) { return OpenSession(dsn, login, password, st, create); }, status);
  // A database without a network to wait on (a file) is taken out of the
  // watch.
  const OdbcProfile* profile = ProfileOf(driver);
  if (profile != nullptr && !profile->overNetwork) return OdbcWatch_Release(driver);
  return driver;
}



bool OdbcDriver_Dialect(DbDriver* driver, OdbcDialect* dialect) {
  auto* d = dynamic_cast<OdbcDriver*>(OdbcWatch_Inner(driver));
  if (d == nullptr) return false;
  *dialect = d->dialect();
  return true;
}
