#include "db/engine/sqlite/SqliteDriver.h"

#include <sqlite3.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "db/engine/DbStatus.h"
#include "db/engine/kit/BindByName.h"
#include "db/engine/kit/DbTrace.h"
#include "db/engine/kit/RowConvert.h"
#include "db/engine/kit/RowStore.h"
#include "db/engine/kit/RunLockFile.h"
#include "db/engine/kit/StatementCache.h"
#include "db/engine/sql/DbValue.h"
#include "db/engine/sql/OraDate.h"
#include "db/engine/sql/SqlText.h"
#include "db/engine/sql/SqlDayRange.h"
#include "db/engine/sql/SqliteDialect.h"
#include "util/Clock.h"

namespace {

// ---------------------------------------------------------------------------
// Oracle functions the statements use, registered on every connection.

void ResultOraError(sqlite3_context* ctx, int code, const char* what) {
  char msg[96];
  std::snprintf(msg, sizeof msg, "ORA-%05d: %s", -code, what);
  sqlite3_result_error(ctx, msg, -1);
}

void DropFormat(void* f) { delete static_cast<OraFormat*>(f); }

// TO_CHAR of a stored date. What a stored text that is no date gives depends
// on where the statement uses it: in a condition it is NULL, so the row
// matches no date condition and the statement goes on with the other rows;
// in the select list (WF_FETCH_CHAR, see Dialect) it is a marker value that
// the fetch of that row turns into ORA_DATE_LITERAL.
// A stored date that is no date, met in a condition, is counted: a cursor
// reports the rows it could not test (see FetchCursor). One thread.
int tBadDatesTested = 0;

constexpr char kBadDate[] = "\0ORA-01861";
constexpr int kBadDateLen = static_cast<int>(sizeof kBadDate - 1);

// The format of a statement's TO_CHAR is read once and kept with the
// statement while its text stays the same.
void ToChar(sqlite3_context* ctx, sqlite3_value** argv, bool fetched) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
    sqlite3_result_null(ctx);
    return;
  }
  const char* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
  OraDateTime dt;
  if (!Ora_ReadStored(text, &dt)) {
    if (fetched) {
      sqlite3_result_blob(ctx, kBadDate, kBadDateLen, SQLITE_STATIC);
    } else {
      ++tBadDatesTested;
      sqlite3_result_null(ctx);
    }
    return;
  }
  auto* f = static_cast<OraFormat*>(sqlite3_get_auxdata(ctx, 1));
  if (f == nullptr) {
    const char* fmt = reinterpret_cast<const char*>(sqlite3_value_text(argv[1]));
    auto* parsed = new OraFormat;
    if (!Ora_ParseFormat(fmt, parsed)) {
      delete parsed;
      // Longer than a kept format holds, or not a format at all.
      std::string out;
      if (fmt == nullptr || !Ora_ToChar(dt, fmt, &out)) {
        ResultOraError(ctx, -1821, "date format not recognized");
      } else {
        sqlite3_result_text(ctx, out.c_str(), static_cast<int>(out.size()), SQLITE_TRANSIENT);
      }
      return;
    }
    sqlite3_set_auxdata(ctx, 1, parsed, DropFormat);
    f = static_cast<OraFormat*>(sqlite3_get_auxdata(ctx, 1));
    if (f == nullptr) {
      ResultOraError(ctx, ORA_NO_MEMORY, "out of memory");
      return;
    }
  }
  char out[OraFormat::kMax * 4];
  std::size_t n = Ora_Format(dt, *f, out);
  sqlite3_result_text(ctx, out, static_cast<int>(n), SQLITE_TRANSIENT);
}

void FnToChar(sqlite3_context* ctx, int, sqlite3_value** argv) { ToChar(ctx, argv, false); }
void FnFetchChar(sqlite3_context* ctx, int, sqlite3_value** argv) { ToChar(ctx, argv, true); }

void FnToDate(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
    sqlite3_result_null(ctx);
    return;
  }
  const char* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
  const char* fmt = reinterpret_cast<const char*>(sqlite3_value_text(argv[1]));
  OraDateTime dt;
  int rc = Ora_ToDate(text, fmt != nullptr ? fmt : "", &dt);
  if (rc == 1) {
    sqlite3_result_null(ctx);
  } else if (rc < 0) {
    ResultOraError(ctx, rc, "date text does not fit its format");
  } else {
    std::string s = Ora_Stored(dt);
    sqlite3_result_text(ctx, s.c_str(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
  }
}

void FnAddDays(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
    sqlite3_result_null(ctx);
    return;
  }
  OraDateTime dt;
  if (!Ora_ReadStored(reinterpret_cast<const char*>(sqlite3_value_text(argv[0])), &dt)) {
    ResultOraError(ctx, -1861, "stored date does not match 'YYYY-MM-DD HH:MM:SS'");
    return;
  }
  std::string s = Ora_Stored(Ora_AddDays(dt, static_cast<long>(sqlite3_value_int64(argv[1]))));
  sqlite3_result_text(ctx, s.c_str(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
}

// Oracle's CONCAT: a NULL operand counts as empty text.
void FnConcat(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  std::string out;
  for (int i = 0; i < argc; ++i) {
    const unsigned char* t = sqlite3_value_text(argv[i]);
    if (t != nullptr) out += reinterpret_cast<const char*>(t);
  }
  sqlite3_result_text(ctx, out.c_str(), static_cast<int>(out.size()), SQLITE_TRANSIENT);
}

// The bounds of a day range (see Sqlite_Dialect): the stored form of the day
// the text names or of the next day, as text; none: '' below every text, an
// empty blob above every text.
void DayBound(sqlite3_context* ctx, sqlite3_value** argv, bool until) {
  const unsigned char* t = sqlite3_value_text(argv[0]);
  OraDateTime d{};
  bool found = t != nullptr && (until ? Sql_DayUntil(reinterpret_cast<const char*>(t), 0, &d)
                                      : Sql_DayFrom(reinterpret_cast<const char*>(t), 0, &d));
  if (!found) {
    if (until) {
      sqlite3_result_zeroblob(ctx, 0);
    } else {
      sqlite3_result_text(ctx, "", 0, SQLITE_STATIC);
    }
    return;
  }
  std::string s = Ora_Stored(d).substr(0, 10);
  sqlite3_result_text(ctx, s.c_str(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
}

void FnDayFrom(sqlite3_context* ctx, int, sqlite3_value** argv) { DayBound(ctx, argv, false); }
void FnDayUntil(sqlite3_context* ctx, int, sqlite3_value** argv) { DayBound(ctx, argv, true); }

OraDateTime LocalNow() {
  std::tm tm{};
  Clock_LocalNow(&tm);
  return OraDateTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

void FnNow(sqlite3_context* ctx, int, sqlite3_value**) {
  std::string s = Ora_Stored(LocalNow());
  sqlite3_result_text(ctx, s.c_str(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
}

void FnToday(sqlite3_context* ctx, int, sqlite3_value**) {
  OraDateTime dt = LocalNow();
  dt.hour = dt.minute = dt.second = 0;
  std::string s = Ora_Stored(dt);
  sqlite3_result_text(ctx, s.c_str(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
}

}  // namespace

void SqliteDriver_Functions(sqlite3* db) {
  const int det = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
  sqlite3_create_function(db, "TO_CHAR", 2, det, nullptr, FnToChar, nullptr, nullptr);
  sqlite3_create_function(db, "WF_FETCH_CHAR", 2, det, nullptr, FnFetchChar, nullptr, nullptr);
  sqlite3_create_function(db, "TO_DATE", 2, det, nullptr, FnToDate, nullptr, nullptr);
  sqlite3_create_function(db, "CONCAT", -1, det, nullptr, FnConcat, nullptr, nullptr);
  sqlite3_create_function(db, "WF_ADD_DAYS", 2, det, nullptr, FnAddDays, nullptr, nullptr);
  sqlite3_create_function(db, "WF_DAY_FROM", 1, det, nullptr, FnDayFrom, nullptr, nullptr);
  sqlite3_create_function(db, "WF_DAY_UNTIL", 1, det, nullptr, FnDayUntil, nullptr, nullptr);
  sqlite3_create_function(db, "WF_NOW", 0, SQLITE_UTF8, nullptr, FnNow, nullptr, nullptr);
  sqlite3_create_function(db, "WF_TODAY", 0, SQLITE_UTF8, nullptr, FnToday, nullptr, nullptr);
}

namespace {

// ---------------------------------------------------------------------------
// Status mapping.

int MapStatus(sqlite3* db, int rc) {
  switch (rc & 0xff) {
    case SQLITE_OK:
    case SQLITE_DONE:
    case SQLITE_ROW:
      return DB_OK;
    default:
      break;
  }
  return Sqlite_MapStatus(rc, sqlite3_extended_errcode(db), sqlite3_errmsg(db), nullptr, SqlKind::Other);
}

// A column as the engine gives it, before its conversion.
RowVal Column(sqlite3_stmt* st, int col) {
  RowVal v;
  switch (sqlite3_column_type(st, col)) {
    case SQLITE_INTEGER:
      v.kind = RowValKind::Whole;
      v.i = sqlite3_column_int64(st, col);
      break;
    case SQLITE_FLOAT:
      v.kind = RowValKind::Real;
      v.d = sqlite3_column_double(st, col);
      break;
    case SQLITE_NULL:
      break;
    default:
      v.kind = RowValKind::Text;
      v.s = reinterpret_cast<const char*>(sqlite3_column_text(st, col));
      v.len = static_cast<std::size_t>(sqlite3_column_bytes(st, col));
      if (v.s == nullptr) v.kind = RowValKind::Null;
      break;
  }
  return v;
}

// Converts a column into the type of its output field and checks it against
// the field. A number read into a text field is written as SQLite writes it;
// the marker of a fetched stored date that is no date (see ToChar) is the
// row's fault.
int Convert(const RowVal& c, const DbOut& o, DbVal* v) {
  if (c.kind == RowValKind::Real && o.type == DbType::Text) {
    char buf[48];
    sqlite3_snprintf(sizeof buf, buf, "%!.15g", c.d);
    int rc = DbVal_FromText(buf, std::strlen(buf), false, o.type, v);
    return rc == DB_OK ? DbVal_Fit(o, *v) : rc;
  }
  if (c.kind == RowValKind::Text && c.len == static_cast<std::size_t>(kBadDateLen) &&
      std::memcmp(c.s, kBadDate, kBadDateLen) == 0)
    return ORA_DATE_LITERAL;
  return Kit_Convert(c, o, v);
}

void Keep(RowStore* rs, sqlite3_stmt* st, int ncol) {
  Rows_Begin(rs);
  for (int i = 0; i < ncol; ++i) {
    RowVal v = Column(st, i);
    switch (v.kind) {
      case RowValKind::Null: Rows_PutNull(rs); break;
      case RowValKind::Whole: Rows_PutWhole(rs, v.i); break;
      case RowValKind::Real: Rows_PutReal(rs, v.d); break;
      case RowValKind::Text: Rows_PutText(rs, v.s, v.len); break;
    }
  }
}

// A statement prepared on one connection.
struct Prepared {
  SqlShape shape;
  sqlite3_stmt* stmt = nullptr;
  std::vector<int> param;  // SQLite parameter index of each bind name
  std::string text;     // the text as SQLite runs it
  uint32_t id = 0;      // number in the benchmark's trace
  std::string release;  // "RELEASE <savepoint>" after a "rollback  to"
  sqlite3_stmt* releaseStmt = nullptr;
  ~Prepared() {
    sqlite3_finalize(stmt);
    sqlite3_finalize(releaseStmt);
  }
};

int Prepare(sqlite3* db, const char* sql, std::unique_ptr<Prepared>* out) {
  auto p = std::make_unique<Prepared>();
  if (!Sql_Parse(sql, &p->shape)) return ORA_INVALID_SQL;
  p->text = Sqlite_Dialect(p->shape);
  int rc = sqlite3_prepare_v3(db, p->text.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &p->stmt, nullptr);
  if (rc != SQLITE_OK) return MapStatus(db, rc);
  for (const std::string& name : p->shape.names) {
    p->param.push_back(sqlite3_bind_parameter_index(p->stmt, (":" + name).c_str()));
  }
  *out = std::move(p);
  return DB_OK;
}

// Binds the inputs by name (Kit_BindByName), each in the caller's order.
int Bind(Prepared& p, const DbIn* in, int nin, BoundNames* names, DbTrace* trace) {
  int st = Kit_BindByName(p.shape.names, in, nin, names);
  if (st != DB_OK) return st;
  sqlite3_stmt* s = p.stmt;
  if (trace != nullptr) Trace_Run(trace, p.id, nin);
  for (int k = 0; k < nin; ++k) {
    const DbIn& b = in[k];
    int idx = p.param[static_cast<std::size_t>(names->nameOf[static_cast<std::size_t>(k)])];
    int rc = SQLITE_OK;
    switch (b.type) {
      case DbType::Int16: rc = sqlite3_bind_int(s, idx, *static_cast<const int16_t*>(b.value)); break;
      case DbType::Int32: rc = sqlite3_bind_int(s, idx, *static_cast<const int32_t*>(b.value)); break;
      case DbType::Double: rc = sqlite3_bind_double(s, idx, *static_cast<const double*>(b.value)); break;
      case DbType::Text:
        // The caller's text outlives every step of this call, and every
        // call binds every name again: no copy is needed.
        rc = sqlite3_bind_text(s, idx, static_cast<const char*>(b.value), -1, SQLITE_STATIC);
        break;
    }
    if (trace != nullptr) {
      switch (b.type) {
        case DbType::Int16: Trace_Whole(trace, idx, *static_cast<const int16_t*>(b.value)); break;
        case DbType::Int32: Trace_Whole(trace, idx, *static_cast<const int32_t*>(b.value)); break;
        case DbType::Double: Trace_Real(trace, idx, *static_cast<const double*>(b.value)); break;
        case DbType::Text: {
          const char* t = static_cast<const char*>(b.value);
          Trace_Text(trace, idx, t, std::strlen(t));
          break;
        }
      }
    }
    if (rc != SQLITE_OK) return ORA_INTERNAL;
  }
  return DB_OK;
}

int OpenConnection(const char* path, int flags, sqlite3** out) {
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(path, &db, flags | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    int st = db != nullptr ? MapStatus(db, rc) : ORA_NO_MEMORY;
    if ((rc & 0xff) == SQLITE_CANTOPEN) st = ORA_CANT_RESOLVE;
    sqlite3_close(db);
    return st;
  }
  sqlite3_extended_result_codes(db, 1);
  sqlite3_busy_timeout(db, SQLITE_BUSY_TIMEOUT_MS);
  SqliteDriver_Functions(db);
  *out = db;
  return DB_OK;
}

class SqliteDriver : public DbDriver {
 public:
  explicit SqliteDriver(sqlite3* db) : db_(db), trace_(Trace_Open()) {}

  ~SqliteDriver() override {
    sqlite3_finalize(commit_);
    cache_.Clear();
    // The session's writes are folded into the database file and the WAL
    // emptied, so that a finished run leaves no WAL behind even while
    // other programs keep the file open.
    sqlite3_exec(db_, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
    sqlite3_close(db_);
    if (runLock_ != NO_RUN_LOCK) RunLockFile_Free(runLock_);
    Trace_Close(trace_);
  }

  int Execute(const char* sql, const DbIn* in, int nin, const DbOut* out, int nout) override {
    // A trial whose transaction is gone must not go on writing for good.
    if (trial_ && sqlite3_get_autocommit(db_)) return ORA_INTERNAL;
    Prepared* p = nullptr;
    int st = Lookup(sql, &p);
    if (st != DB_OK) return st;
    switch (p->shape.kind) {
      case SqlKind::Commit: return Commit();
      case SqlKind::RollbackTo: return RollbackTo(*p);
      default: break;
    }
    if (p->shape.hasInto != (nout > 0) || (p->shape.hasInto && p->shape.outputs != nout) ||
        !DbVal_ValidOutputs(out, nout))
      return ORA_SELECT_LIST;
    if (nout > 0 && sqlite3_column_count(p->stmt) != nout) return ORA_SELECT_LIST;
    st = Bind(*p, in, nin, &names_, trace_);
    if (st != DB_OK) return st;

    sqlite3_stmt* s = p->stmt;
    int rc = sqlite3_step(s);
    if (nout > 0) {
      if (rc == SQLITE_DONE) {
        st = DB_NOTFOUND;
      } else if (rc != SQLITE_ROW) {
        st = MapStatus(db_, rc);
      } else {
        st = ConvertRow(s, out, nout);
        if (st == DB_OK) {
          rc = sqlite3_step(s);
          if (rc == SQLITE_ROW) {
            st = ORA_TOO_MANY_ROWS;
          } else if (rc != SQLITE_DONE) {
            st = MapStatus(db_, rc);
          } else {
            Kit_StoreRow(out, nout, row_);
          }
        }
      }
    } else {
      while (rc == SQLITE_ROW) rc = sqlite3_step(s);
      if (rc != SQLITE_DONE) {
        st = MapStatus(db_, rc);
      } else if ((p->shape.kind == SqlKind::Update || p->shape.kind == SqlKind::Delete) &&
                 sqlite3_changes(db_) == 0) {
        st = DB_NOTFOUND;
      } else {
        st = DB_OK;
      }
    }
    sqlite3_reset(s);
    return st;
  }

  // The cursor's rows are read whole here, on the session's connection, and
  // kept in the cursor's store: the cursor delivers the rows of this moment
  // whatever the session commits while it is open, and no read transaction
  // stays open behind it, so the log of the file is checkpointed as the run
  // goes on.
  int OpenCursor(int cursor, const char* sql, const DbIn* in, int nin) override {
    if (cursor < 0 || cursor >= CUR_COUNT) return ORA_INVALID_CURSOR;
    // Nor read outside the trial's transaction once it is gone.
    if (trial_ && sqlite3_get_autocommit(db_)) return ORA_INTERNAL;
    Cursor& c = cursors_[cursor];
    if (c.rows.open) Finish(c);
    Prepared* p = nullptr;
    int st = Lookup(sql, &p);
    if (st != DB_OK) return st;
    if (p->shape.hasInto) return ORA_SELECT_LIST;
    st = Bind(*p, in, nin, &names_, trace_);
    if (st != DB_OK) return st;
    sqlite3_stmt* s = p->stmt;
    const int ncol = sqlite3_column_count(s);
    RowStore& rows = c.rows.rows;
    Rows_Clear(&rows);
    tBadDatesTested = 0;
    int rc = sqlite3_step(s);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
      st = MapStatus(db_, rc);
      sqlite3_reset(s);
      return st;
    }
    while (rc == SQLITE_ROW) {
      Keep(&rows, s, ncol);
      st = Rows_End(&rows);
      if (st != DB_OK) {
        sqlite3_reset(s);
        Rows_Clear(&rows);
        return st;
      }
      rc = sqlite3_step(s);
    }
    // A failure after some rows is what the fetch after them returns.
    const int after = rc == SQLITE_DONE ? DB_NOTFOUND : MapStatus(db_, rc);
    sqlite3_reset(s);
    st = Rows_Finish(&rows, after);
    if (st != DB_OK) {
      Rows_Clear(&rows);
      return st;
    }
    c.rows.columns = ncol;
    c.untested = tBadDatesTested > 0;
    c.rows.open = true;
    return DB_OK;
  }

  int FetchCursor(int cursor, const DbOut* out, int nout) override {
    if (cursor < 0 || cursor >= CUR_COUNT || !cursors_[cursor].rows.open) return ORA_INVALID_CURSOR;
    Cursor& c = cursors_[cursor];
    if (!DbVal_ValidOutputs(out, nout) || c.rows.columns != nout) return ORA_SELECT_LIST;
    if (c.untested) {
      // Rows passed over whose stored date could not be tested: one row
      // fault for them, with no row to name; the next fetch goes on.
      c.untested = false;
      for (int i = 0; i < nout; ++i) DbVal_Store(out[i], DbVal{});
      return ORA_DATE_LITERAL;
    }
    return Kit_Fetch(&c.rows, out, nout, &row_, Convert);
  }

  int CloseCursor(int cursor) override {
    if (cursor < 0 || cursor >= CUR_COUNT || !cursors_[cursor].rows.open) return ORA_INVALID_CURSOR;
    Finish(cursors_[cursor]);
    return DB_OK;
  }

  int Commit() override {
    if (trial_) return DB_OK;
    if (sqlite3_get_autocommit(db_)) return DB_OK;
    if (trace_ != nullptr) Trace_Command(trace_, "COMMIT");
    return Run(commit_, "COMMIT");
  }

  // Waited for as the database's own locks are (SQLITE_BUSY_TIMEOUT_MS), so
  // that a run whose predecessor is just ending is not refused.
  int LockRun() override {
    if (runLock_ != NO_RUN_LOCK) return DB_OK;
    const char* file = sqlite3_db_filename(db_, "main");
    if (file == nullptr || *file == '\0') return ORA_IO;
    const std::string path = std::string(file) + SQLITE_RUN_LOCK_SUFFIX;
    return RunLockFile_Take(path, SQLITE_BUSY_TIMEOUT_MS, &runLock_);
  }

  int Prepare(const char* sql, const DbIn* in, int nin, std::string* message) override {
    if (message != nullptr) message->clear();
    std::unique_ptr<Prepared> p;
    int st = ::Prepare(db_, sql, &p);
    if (st != DB_OK) {
      if (message != nullptr) *message = sqlite3_errmsg(db_);
      return st;
    }
    if (p->shape.hasInto && sqlite3_column_count(p->stmt) != p->shape.outputs) {
      if (message != nullptr) *message = "the select list does not match the into list";
      return ORA_SELECT_LIST;
    }
    BoundNames names;
    st = Bind(*p, in, nin, &names, nullptr);
    if (st != DB_OK && message != nullptr) *message = "the inputs do not match the text's bind names";
    return st;
  }

  // The trial is one transaction of the session's connection, begun by a
  // savepoint of its own; the batch's savepoints nest inside it.
  int TrialBegin() override {
    if (trial_ || !sqlite3_get_autocommit(db_)) return ORA_INTERNAL;
    for (const Cursor& c : cursors_) {
      if (c.rows.open) return ORA_INTERNAL;
    }
    int rc = sqlite3_exec(db_, "SAVEPOINT wf_trial", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return MapStatus(db_, rc);
    trial_ = true;
    return DB_OK;
  }

  int TrialRollback() override {
    if (!trial_) return ORA_UNIMPLEMENTED;
    for (Cursor& c : cursors_) {
      if (c.rows.open) Finish(c);
    }
    trial_ = false;
    if (sqlite3_get_autocommit(db_)) return DB_OK;
    int rc = sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    return rc == SQLITE_OK ? DB_OK : MapStatus(db_, rc);
  }

 private:
  struct Cursor {
    KitCursor rows;
    bool untested = false;  // the open passed over rows it could not test
  };

  int Lookup(const char* sql, Prepared** out) {
    return cache_.Find(
        sql,
        [this](const char* text, std::unique_ptr<Prepared>* p) {
          int st = ::Prepare(db_, text, p);
          if (st == DB_OK && trace_ != nullptr) {
            (*p)->id = ++traced_;
            Trace_Prepare(trace_, (*p)->id, (*p)->text.data(), (*p)->text.size());
          }
          return st;
        },
        out);
  }

  // "rollback  to X": undo to the savepoint, then release it, so that the
  // transaction the savepoint opened does not stay open (and hold the file)
  // after a failed write.
  int RollbackTo(Prepared& p) {
    if (trace_ != nullptr) Trace_Run(trace_, p.id, 0);
    int rc = sqlite3_step(p.stmt);
    sqlite3_reset(p.stmt);
    if (rc != SQLITE_DONE) return MapStatus(db_, rc);
    if (p.release.empty()) p.release = "RELEASE " + p.shape.savepoint;
    if (trace_ != nullptr) Trace_Command(trace_, p.release.c_str());
    return Run(p.releaseStmt, p.release.c_str());
  }

  // Runs one of the driver's own commands, prepared at its first use.
  int Run(sqlite3_stmt*& stmt, const char* sql) {
    if (stmt == nullptr) {
      int rc = sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
      if (rc != SQLITE_OK) return MapStatus(db_, rc);
    }
    int rc = sqlite3_step(stmt);
    sqlite3_reset(stmt);
    return rc == SQLITE_DONE || rc == SQLITE_ROW ? DB_OK : MapStatus(db_, rc);
  }

  void Finish(Cursor& c) {
    Kit_Finish(&c.rows);
    c.untested = false;
  }

  // Converts every column of the current row; returns the first column's
  // failure.
  int ConvertRow(sqlite3_stmt* s, const DbOut* out, int nout) {
    cols_.resize(static_cast<std::size_t>(nout));
    for (int i = 0; i < nout; ++i) cols_[static_cast<std::size_t>(i)] = Column(s, i);
    return Kit_ConvertRow(cols_.data(), out, nout, &row_, Convert);
  }

  sqlite3* db_;
  sqlite3_stmt* commit_ = nullptr;
  DbTrace* trace_;
  uint32_t traced_ = 0;
  StatementCache<Prepared> cache_;
  Cursor cursors_[CUR_COUNT];
  KitRow row_;                // the row being converted
  std::vector<RowVal> cols_;  // a single-row select's columns
  BoundNames names_;          // the inputs of the current call
  RunLockHandle runLock_ = NO_RUN_LOCK;
  bool trial_ = false;  // between TrialBegin and TrialRollback
};

}  // namespace

DbDriver* SqliteDriver_Open(const char* path, bool create, int* status) {
  if (path == nullptr || *path == '\0') {
    *status = ORA_CANT_RESOLVE;
    return nullptr;
  }
  sqlite3* db = nullptr;
  int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0);
  int st = OpenConnection(path, flags, &db);
  if (st != DB_OK) {
    *status = st;
    return nullptr;
  }
  // WAL lets other programs of the system read while the run writes. The log
  // is checkpointed as it fills (no read transaction of the session stays
  // open), and cut back after a checkpoint should a reader have let it grow.
  int rc = sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA journal_size_limit=16777216", nullptr, nullptr,
                        nullptr);
  if (rc == SQLITE_OK) rc = sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) {
    *status = MapStatus(db, rc);
    sqlite3_close(db);
    return nullptr;
  }
  *status = DB_OK;
  return new SqliteDriver(db);
}
