/*
 * Runs the system's Oracle statement texts on one SQLite file. Each text is analysed by Sql_Parse,
 * rewritten by Dialect and prepared once per connection, and the session's statements are cached
 * by text in cache_. Bind, the steps, ConvertRow and StoreRow then carry values between the
 * caller's DbIn/DbOut arrays and SQLite. Single statements run on the session connection db_,
 * while each numbered cursor opens its own connection to path_ and reads inside a transaction of
 * its own; during a trial, cursors read on db_ instead and buffer their rows. The Oracle functions
 * the texts call are registered on every connection, and SQLite errors are mapped to Oracle status
 * numbers.
 */
#include "db/engine/SqliteDriver.h"

#include <sqlite3.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "db/engine/DbStatus.h"
#include "db/engine/DbValue.h"
#include "db/engine/OraDate.h"
#include "db/engine/SqlText.h"
#include "util/Clock.h"

namespace {

// ---------------------------------------------------------------------------
// Oracle functions the statements use, registered on every connection.

void ResultOraError(sqlite3_context* ctx, int code, const char* what) {
  // The code arrives negative, as the statuses here are, and is printed positive with five digits,
  // so -1861 gives "ORA-01861: ...". MapStatus reads that prefix back, so the step that raised the
  // error fails with the same status.
  char msg[96];
  std::snprintf(msg, sizeof msg, "ORA-%05d: %s", -code, what);
  sqlite3_result_error(ctx, msg, -1);
}

// TO_CHAR(date, format): the date must be the stored text that Ora_ReadStored accepts. A NULL date
// gives NULL, an unreadable date gives -1861, and a missing or unknown format gives -1821.
void FnToChar(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
    sqlite3_result_null(ctx);
    return;
  }
  const char* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
  const char* fmt = reinterpret_cast<const char*>(sqlite3_value_text(argv[1]));
  OraDateTime dt;
  if (!Ora_ReadStored(text, &dt)) {
    ResultOraError(ctx, -1861, "stored date does not match 'YYYY-MM-DD HH:MM:SS'");
    return;
  }
  std::string out;
  if (fmt == nullptr || !Ora_ToChar(dt, fmt, &out)) {
    ResultOraError(ctx, -1821, "date format not recognized");
    return;
  }
  sqlite3_result_text(ctx, out.c_str(), static_cast<int>(out.size()), SQLITE_TRANSIENT);
}

void FnToDate(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
    sqlite3_result_null(ctx);
    return;
  }
  const char* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
  const char* fmt = reinterpret_cast<const char*>(sqlite3_value_text(argv[1]));
  OraDateTime dt;
  // A missing format is passed as empty text. A result of 1 from Ora_ToDate yields SQL NULL, a
  // negative result is raised as that Oracle status, and any other result yields the date in its
  // stored text form.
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

// WF_ADD_DAYS(date, days) is the target of Sql_RewriteDatePlusDays. Either operand NULL gives
// NULL, and the day count is read as a 64-bit integer, so a real such as 1.5 counts as 1 day.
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
    // sqlite3_value_text gives a null pointer for a NULL operand, which is skipped; numbers are
    // appended in SQLite's text form.
    const unsigned char* t = sqlite3_value_text(argv[i]);
    if (t != nullptr) out += reinterpret_cast<const char*>(t);
  }
  sqlite3_result_text(ctx, out.c_str(), static_cast<int>(out.size()), SQLITE_TRANSIENT);
}

OraDateTime LocalNow() {
  std::tm tm{};
  Clock_LocalNow(&tm);
  // struct tm counts years from 1900 and months from 0, so tm_mon 0 becomes month 1.
  return OraDateTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

void FnNow(sqlite3_context* ctx, int, sqlite3_value**) {
  std::string s = Ora_Stored(LocalNow());
  sqlite3_result_text(ctx, s.c_str(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
}

void FnToday(sqlite3_context* ctx, int, sqlite3_value**) {
  OraDateTime dt = LocalNow();
  // Midnight of the current local day, the value trunc(sysdate) is rewritten to.
  dt.hour = dt.minute = dt.second = 0;
  std::string s = Ora_Stored(dt);
  sqlite3_result_text(ctx, s.c_str(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
}

void RegisterFunctions(sqlite3* db) {
  // TO_CHAR, TO_DATE, CONCAT and WF_ADD_DAYS depend only on their arguments and are flagged
  // deterministic; WF_NOW and WF_TODAY read the clock, so they are not. Functions belong to a
  // connection, which is why OpenConnection calls this for the session and for every cursor
  // connection.
  const int det = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
  sqlite3_create_function(db, "TO_CHAR", 2, det, nullptr, FnToChar, nullptr, nullptr);
  sqlite3_create_function(db, "TO_DATE", 2, det, nullptr, FnToDate, nullptr, nullptr);
  sqlite3_create_function(db, "CONCAT", -1, det, nullptr, FnConcat, nullptr, nullptr);
  sqlite3_create_function(db, "WF_ADD_DAYS", 2, det, nullptr, FnAddDays, nullptr, nullptr);
  sqlite3_create_function(db, "WF_NOW", 0, SQLITE_UTF8, nullptr, FnNow, nullptr, nullptr);
  sqlite3_create_function(db, "WF_TODAY", 0, SQLITE_UTF8, nullptr, FnToday, nullptr, nullptr);
}

// ---------------------------------------------------------------------------
// Status mapping.

int MapStatus(sqlite3* db, int rc) {
  // Extended codes are switched on for every connection in OpenConnection. rc & 0xff gives the
  // primary code for the switch, while ext tells the constraint kinds apart: a UNIQUE or PRIMARY
  // KEY violation is ORA_DUP_KEY, and any constraint not named here is ORA_CHECK.
  int ext = sqlite3_extended_errcode(db);
  const char* msg = sqlite3_errmsg(db);
  switch (rc & 0xff) {
    case SQLITE_OK:
    case SQLITE_DONE:
    case SQLITE_ROW:
      return DB_OK;
    case SQLITE_CONSTRAINT:
      if (ext == SQLITE_CONSTRAINT_PRIMARYKEY || ext == SQLITE_CONSTRAINT_UNIQUE) return ORA_DUP_KEY;
      if (ext == SQLITE_CONSTRAINT_NOTNULL) return ORA_NOT_NULL;
      if (ext == SQLITE_CONSTRAINT_FOREIGNKEY) return ORA_PARENT_KEY;
      return ORA_CHECK;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return ORA_RESOURCE_BUSY;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH:
      return ORA_PRIVILEGES;
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
      return ORA_CORRUPT;
    case SQLITE_FULL:
      return ORA_NO_SPACE;
    case SQLITE_IOERR:
      return ORA_IO;
    case SQLITE_NOMEM:
      return ORA_NO_MEMORY;
    case SQLITE_CANTOPEN:
      return ORA_CANT_RESOLVE;
    case SQLITE_MISMATCH:
      return ORA_INCONSISTENT_TYPES;
    default:
      break;
  }
  // Codes without a case of their own, mostly SQLITE_ERROR, are told apart by the message. An ORA-
  // prefix from ResultOraError is read back as its negative number, then SQLite's wording for
  // missing tables, missing columns and bad syntax is matched; anything else is ORA_INTERNAL.
  if (msg != nullptr) {
    if (std::strncmp(msg, "ORA-", 4) == 0) return -std::atoi(msg + 4);
    if (std::strstr(msg, "no such table") != nullptr) return ORA_NO_TABLE;
    if (std::strstr(msg, "no such column") != nullptr || std::strstr(msg, "has no column named") != nullptr)
      return ORA_INVALID_IDENT;
    if (std::strstr(msg, "syntax error") != nullptr || std::strstr(msg, "incomplete input") != nullptr)
      return ORA_INVALID_SQL;
  }
  return ORA_INTERNAL;
}

// The statement text as SQLite wants it. Bind names stay ":bN": SQLite binds
// named parameters itself, and a name used twice is one parameter.
std::string Dialect(const SqlShape& shape) {
  // KzSystem. is dropped because the one file also holds the calendar. trunc(sysdate) must be
  // replaced before sysdate, or the inner sysdate would be rewritten first and the longer pattern
  // would no longer match.
  std::string t = shape.text;
  Sql_ReplaceWord(t, "KzSystem.", "");
  Sql_ReplaceWord(t, "trunc(sysdate)", "WF_TODAY()");
  Sql_ReplaceWord(t, "sysdate", "WF_NOW()");
  Sql_RewriteDatePlusDays(t, "WF_ADD_DAYS");
  // For a RollbackTo, the whole text becomes the plain SQLite form, using the savepoint name the
  // parse found.
  if (shape.kind == SqlKind::RollbackTo) t = "ROLLBACK TO " + shape.savepoint;
  return t;
}

int Convert(sqlite3_stmt* st, int col, const DbOut& o, DbVal* v) {
  // A Text output always reads the column as text, whatever it holds. Other outputs go by the
  // value's storage class; NULL, text and blob values go to DbVal_FromText with a null flag, and
  // with length 0 for NULL.
  switch (o.type == DbType::Text ? SQLITE_TEXT : sqlite3_column_type(st, col)) {
    case SQLITE_INTEGER: return DbVal_FromWhole(sqlite3_column_int64(st, col), o.type, v);
    case SQLITE_FLOAT: return DbVal_FromReal(sqlite3_column_double(st, col), o.type, v);
    default: {
      const char* t = reinterpret_cast<const char*>(sqlite3_column_text(st, col));
      bool null = t == nullptr || sqlite3_column_type(st, col) == SQLITE_NULL;
      return DbVal_FromText(t, null ? 0 : static_cast<std::size_t>(sqlite3_column_bytes(st, col)), null, o.type, v);
    }
  }
}

// A statement prepared on one connection.
struct Prepared {
  SqlShape shape;
  sqlite3_stmt* stmt = nullptr;
  std::vector<int> param;  // SQLite parameter index of each bind name
  // Finalizing in the destructor means every Prepared must be destroyed before its connection is
  // closed, which the SqliteDriver destructor keeps.
  ~Prepared() { sqlite3_finalize(stmt); }
};

int Prepare(sqlite3* db, const char* sql, std::unique_ptr<Prepared>* out) {
  auto p = std::make_unique<Prepared>();
  if (!Sql_Parse(sql, &p->shape)) return ORA_INVALID_SQL;
  std::string text = Dialect(p->shape);
  // PERSISTENT tells SQLite the statement will be kept and reused, as the cache and the cursors
  // do. A failed parse or prepare leaves *out untouched.
  int rc = sqlite3_prepare_v3(db, text.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &p->stmt, nullptr);
  if (rc != SQLITE_OK) return MapStatus(db, rc);
  for (const std::string& name : p->shape.names) {
    p->param.push_back(sqlite3_bind_parameter_index(p->stmt, (":" + name).c_str()));
  }
  *out = std::move(p);
  return DB_OK;
}

// Binds the inputs by name: every name of the text must be given, and no
// name the text does not use.
int Bind(Prepared& p, const DbIn* in, int nin) {
  sqlite3_stmt* st = p.stmt;
  // Old values are cleared first, so nothing from the previous run can fill a name left out of
  // this one.
  sqlite3_clear_bindings(st);
  std::vector<bool> seen(p.shape.names.size(), false);
  for (int k = 0; k < nin; ++k) {
    const DbIn& b = in[k];
    int which = -1;
    for (std::size_t n = 0; n < p.shape.names.size(); ++n) {
      if (b.name != nullptr && p.shape.names[n] == b.name) which = static_cast<int>(n);
    }
    // An input is refused when its name is not in the text, when its name was already given, or
    // when it has no value pointer; NULL cannot be bound this way.
    if (which < 0 || seen[which] || b.value == nullptr) return ORA_NOT_ALL_BOUND;
    seen[which] = true;
    // param maps the name's index in shape.names to SQLite's parameter number, so a name used
    // twice in the text is bound once.
    int idx = p.param[which];
    int rc = SQLITE_OK;
    switch (b.type) {
      case DbType::Int16: rc = sqlite3_bind_int(st, idx, *static_cast<const int16_t*>(b.value)); break;
      case DbType::Int32: rc = sqlite3_bind_int(st, idx, *static_cast<const int32_t*>(b.value)); break;
      case DbType::Double: rc = sqlite3_bind_double(st, idx, *static_cast<const double*>(b.value)); break;
      case DbType::Text:
        rc = sqlite3_bind_text(st, idx, static_cast<const char*>(b.value), -1, SQLITE_TRANSIENT);
        break;
    }
    if (rc != SQLITE_OK) return ORA_INTERNAL;
  }
  // Any name of the text left without an input fails the whole bind; e.g. names b1,b2 with an
  // input for b1 only leave seen = {true,false}.
  for (bool s : seen) {
    if (!s) return ORA_NOT_ALL_BOUND;
  }
  return DB_OK;
}

int OpenConnection(const char* path, int flags, sqlite3** out) {
  sqlite3* db = nullptr;
  // NOMUTEX leaves out SQLite's per-connection mutex, so a connection must not be used by two
  // threads at once.
  int rc = sqlite3_open_v2(path, &db, flags | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    // sqlite3_open_v2 hands back a handle even on most failures, to be closed after its error is
    // read; a null handle means SQLite could not allocate one. Any failure to open the file is
    // reported as ORA_CANT_RESOLVE.
    int st = db != nullptr ? MapStatus(db, rc) : ORA_NO_MEMORY;
    if ((rc & 0xff) == SQLITE_CANTOPEN) st = ORA_CANT_RESOLVE;
    sqlite3_close(db);
    return st;
  }
  sqlite3_extended_result_codes(db, 1);
  // With the busy timeout, a locked file is retried for SQLITE_BUSY_TIMEOUT_MS before the
  // statement fails with SQLITE_BUSY, which MapStatus maps to ORA_RESOURCE_BUSY.
  sqlite3_busy_timeout(db, SQLITE_BUSY_TIMEOUT_MS);
  RegisterFunctions(db);
  *out = db;
  return DB_OK;
}

// ---------------------------------------------------------------------------

class SqliteDriver : public DbDriver {
 public:
  SqliteDriver(sqlite3* db, std::string path) : db_(db), path_(std::move(path)) {}

  ~SqliteDriver() override {
    // The cached statements and each cursor's statement are finalized before their connections are
    // closed, since sqlite3_close refuses a connection that still has unfinalized statements.
    cache_.clear();
    for (Cursor& c : cursors_) {
      c.prep.reset();
      if (c.db != nullptr) sqlite3_close(c.db);
    }
    sqlite3_close(db_);
  }

  int Execute(const char* sql, const DbIn* in, int nin, const DbOut* out, int nout) override {
    // A trial whose transaction is gone must not go on writing for good.
    if (trial_ && sqlite3_get_autocommit(db_)) return ORA_INTERNAL;
    Prepared* p = nullptr;
    int st = Lookup(sql, &p);
    if (st != DB_OK) return st;
    // COMMIT and ROLLBACK TO texts do not run as plain steps: Commit keeps a trial's writes
    // uncommitted, and RollbackTo also releases the savepoint.
    switch (p->shape.kind) {
      case SqlKind::Commit: return Commit();
      case SqlKind::RollbackTo: return RollbackTo(*p);
      default: break;
    }
    // The into list decides the mode. With one, nout must equal its pair count and the select's
    // column count; without one, no outputs may be given.
    if (p->shape.hasInto != (nout > 0) || (p->shape.hasInto && p->shape.outputs != nout) ||
        !DbVal_ValidOutputs(out, nout))
      return ORA_SELECT_LIST;
    if (nout > 0 && sqlite3_column_count(p->stmt) != nout) return ORA_SELECT_LIST;
    st = Bind(*p, in, nin);
    if (st != DB_OK) return st;

    sqlite3_stmt* s = p->stmt;
    // For a select with outputs, the first row is converted into row_. It is copied to the caller
    // only after a second step shows it was the only row, so on DB_NOTFOUND, ORA_TOO_MANY_ROWS or
    // an error the outputs keep their old values.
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
            StoreRow(out, nout);
          }
        }
      }
    } else {
      while (rc == SQLITE_ROW) rc = sqlite3_step(s);
      // An UPDATE or DELETE that touched no row reports DB_NOTFOUND. sqlite3_changes counts the
      // rows of the latest INSERT, UPDATE or DELETE on db_, here this statement.
      if (rc != SQLITE_DONE) {
        st = MapStatus(db_, rc);
      } else if ((p->shape.kind == SqlKind::Update || p->shape.kind == SqlKind::Delete) &&
                 sqlite3_changes(db_) == 0) {
        st = DB_NOTFOUND;
      } else {
        st = DB_OK;
      }
    }
    // Resetting ends the statement's hold on the file and readies it for the next Execute;
    // clearing the bindings leaves no caller values in the cached statement.
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
    return st;
  }

  int OpenCursor(int cursor, const char* sql, const DbIn* in, int nin) override {
    if (cursor < 0 || cursor >= CUR_COUNT) return ORA_INVALID_CURSOR;
    Cursor& c = cursors_[cursor];
    // Reopening a cursor that is still open first finishes it, ending its read transaction.
    if (c.open) Finish(c);
    // During a trial the rows are read on db_ instead, so they include the trial's uncommitted
    // writes.
    if (trial_) return OpenHeld(c, sql, in, nin);
    // Each cursor keeps its own connection to the same file, opened on first use and kept until
    // the driver is destroyed.
    if (c.db == nullptr) {
      int st = OpenConnection(path_.c_str(), SQLITE_OPEN_READWRITE, &c.db);
      if (st != DB_OK) return st;
    }
    // The text is compared by content, so a cursor reopened with the same text reuses its prepared
    // statement and is only bound again.
    if (c.prep == nullptr || c.sql != sql) {
      c.prep.reset();
      int st = Prepare(c.db, sql, &c.prep);
      if (st != DB_OK) return st;
      c.sql = sql;
    }
    if (c.prep->shape.hasInto) return ORA_SELECT_LIST;
    int st = Bind(*c.prep, in, nin);
    if (st != DB_OK) return st;
    // The first row is stepped here, inside a read transaction of the
    // cursor's own connection: the rows are those of this moment, whatever
    // the session commits while the cursor is open.
    int rc = sqlite3_exec(c.db, "BEGIN", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return MapStatus(c.db, rc);
    c.open = true;
    // SQLite's plain BEGIN is deferred, so the snapshot is taken at this first step. status
    // records what the first FetchCursor returns: DB_OK with a row waiting in the statement, or
    // DB_NOTFOUND for an empty result. A failing step closes the cursor again through Finish.
    rc = sqlite3_step(c.prep->stmt);
    if (rc == SQLITE_ROW) {
      c.status = DB_OK;
    } else if (rc == SQLITE_DONE) {
      c.status = DB_NOTFOUND;
    } else {
      st = MapStatus(c.db, rc);
      Finish(c);
      return st;
    }
    return DB_OK;
  }

  int FetchCursor(int cursor, const DbOut* out, int nout) override {
    // Each fetch delivers the row stepped last time and then steps to the next one. After the end,
    // every later fetch returns DB_NOTFOUND while the cursor stays open.
    if (cursor < 0 || cursor >= CUR_COUNT || !cursors_[cursor].open) return ORA_INVALID_CURSOR;
    Cursor& c = cursors_[cursor];
    if (c.held) return FetchHeld(c, out, nout);
    if (c.status != DB_OK) return c.status;
    sqlite3_stmt* s = c.prep->stmt;
    if (!DbVal_ValidOutputs(out, nout) || sqlite3_column_count(s) != nout) return ORA_SELECT_LIST;
    int st = ConvertRow(s, out, nout);
    if (st != DB_OK) return st;
    StoreRow(out, nout);
    int rc = sqlite3_step(s);
    // A failure of that advance does not spoil the row just delivered; it is kept in status and
    // returned by the next fetch.
    c.status = rc == SQLITE_ROW ? DB_OK : rc == SQLITE_DONE ? DB_NOTFOUND : MapStatus(c.db, rc);
    return DB_OK;
  }

  int CloseCursor(int cursor) override {
    if (cursor < 0 || cursor >= CUR_COUNT || !cursors_[cursor].open) return ORA_INVALID_CURSOR;
    return Finish(cursors_[cursor]);
  }

  int Commit() override {
    // Within a trial the writes must stay undoable, so COMMIT is ignored. With no transaction open
    // (autocommit), there is nothing to commit.
    if (trial_) return DB_OK;
    if (sqlite3_get_autocommit(db_)) return DB_OK;
    int rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    return rc == SQLITE_OK ? DB_OK : MapStatus(db_, rc);
  }

  // The trial is one transaction of the session's connection, begun by a
  // savepoint of its own; the batch's savepoints nest inside it.
  int TrialBegin() override {
    // A trial can only start when db_ has no open transaction and every cursor is closed.
    // SAVEPOINT outside a transaction starts one, which stays open until TrialRollback.
    if (trial_ || !sqlite3_get_autocommit(db_)) return ORA_INTERNAL;
    for (const Cursor& c : cursors_) {
      if (c.open) return ORA_INTERNAL;
    }
    int rc = sqlite3_exec(db_, "SAVEPOINT wf_trial", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return MapStatus(db_, rc);
    trial_ = true;
    return DB_OK;
  }

  int TrialRollback() override {
    if (!trial_) return ORA_UNIMPLEMENTED;
    // Open cursors are finished first, and held cursors free their rows. trial_ is cleared even
    // when the ROLLBACK below fails; if the transaction has already ended, there is nothing to
    // undo and DB_OK is returned.
    for (Cursor& c : cursors_) {
      if (c.open) Finish(c);
    }
    trial_ = false;
    if (sqlite3_get_autocommit(db_)) return DB_OK;
    int rc = sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    return rc == SQLITE_OK ? DB_OK : MapStatus(db_, rc);
  }

 private:
  // One column of a row a trial cursor holds, as SQLite gave it.
  struct Held {
    // type is SQLite's storage class of the value, and FetchHeld picks i, d or s by it.
    int type = SQLITE_NULL;
    long long i = 0;
    double d = 0;
    std::string s;
  };

  struct Cursor {
    sqlite3* db = nullptr;
    std::string sql;
    std::unique_ptr<Prepared> prep;
    bool open = false;
    int status = DB_NOTFOUND;  // what the next fetch returns
    bool held = false;         // a trial cursor: rows taken whole at the open
    // rows is flat: column k of row r is rows[r * columns + k].
    int columns = 0;
    std::vector<Held> rows;    // `columns` values per row
    std::size_t next = 0;      // first value of the next row
  };

  // A cursor of a trial: the select runs on the session's own connection, so
  // it sees the trial's writes, and its rows are taken at once, so they are
  // those of the open whatever the trial writes while the cursor is open.
  int OpenHeld(Cursor& c, const char* sql, const DbIn* in, int nin) {
    Prepared* p = nullptr;
    int st = Lookup(sql, &p);
    if (st != DB_OK) return st;
    // Only a plain select without an into list may be held; it uses the session's cached
    // statement, as Execute does.
    if (p->shape.hasInto || p->shape.kind != SqlKind::Select) return ORA_SELECT_LIST;
    st = Bind(*p, in, nin);
    if (st != DB_OK) return st;
    sqlite3_stmt* s = p->stmt;
    c.rows.clear();
    c.next = 0;
    c.columns = sqlite3_column_count(s);
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
      for (int k = 0; k < c.columns; ++k) {
        Held h;
        // The storage class is read before the int64, double and text reads, since those
        // conversions can change what sqlite3_column_type reports. With 2 columns and 3 rows, 6
        // Held values are stored, and the fetches start at 0, 2 and 4.
        h.type = sqlite3_column_type(s, k);
        h.i = sqlite3_column_int64(s, k);
        h.d = sqlite3_column_double(s, k);
        const unsigned char* t = sqlite3_column_text(s, k);
        if (t != nullptr) h.s.assign(reinterpret_cast<const char*>(t), static_cast<std::size_t>(sqlite3_column_bytes(s, k)));
        c.rows.push_back(std::move(h));
      }
    }
    st = rc == SQLITE_DONE ? DB_OK : MapStatus(db_, rc);
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
    // On an error the partial rows are dropped and the cursor stays closed.
    if (st != DB_OK) {
      c.rows.clear();
      return st;
    }
    c.held = true;
    c.open = true;
    c.status = DB_OK;
    return DB_OK;
  }

  int FetchHeld(Cursor& c, const DbOut* out, int nout) {
    // Once next reaches the end, every fetch returns DB_NOTFOUND before the outputs are checked.
    if (c.next >= c.rows.size()) return DB_NOTFOUND;
    if (!DbVal_ValidOutputs(out, nout) || c.columns != nout) return ORA_SELECT_LIST;
    if (row_.size() < static_cast<std::size_t>(nout)) row_.resize(nout);
    for (int k = 0; k < nout; ++k) {
      const Held& h = c.rows[c.next + static_cast<std::size_t>(k)];
      const DbOut& o = out[k];
      int st;
      // This is the same choice as in Convert: a Text output takes the stored text, otherwise the
      // storage class picks the conversion, and a NULL value becomes a null DbVal.
      switch (o.type == DbType::Text ? SQLITE_TEXT : h.type) {
        case SQLITE_INTEGER: st = DbVal_FromWhole(h.i, o.type, &row_[k]); break;
        case SQLITE_FLOAT: st = DbVal_FromReal(h.d, o.type, &row_[k]); break;
        default: st = DbVal_FromText(h.s.c_str(), h.s.size(), h.type == SQLITE_NULL, o.type, &row_[k]); break;
      }
      if (st != DB_OK) return st;
    }
    StoreRow(out, nout);
    // next moves on by one row, as nout equals columns here.
    c.next += static_cast<std::size_t>(nout);
    return DB_OK;
  }

  int Lookup(const char* sql, Prepared** out) {
    if (sql == nullptr) return ORA_INVALID_SQL;
    // Statements are cached by their full text for the life of the driver. A text that fails to
    // prepare is not cached and is prepared again on each call. The returned pointer stays valid
    // while the map grows, because the map owns each Prepared through a unique_ptr.
    auto it = cache_.find(sql);
    if (it == cache_.end()) {
      std::unique_ptr<Prepared> p;
      int st = Prepare(db_, sql, &p);
      if (st != DB_OK) return st;
      it = cache_.emplace(sql, std::move(p)).first;
    }
    *out = it->second.get();
    return DB_OK;
  }

  // "rollback  to X": undo to the savepoint, then release it, so that the
  // transaction the savepoint opened does not stay open (and hold the file)
  // after a failed write.
  int RollbackTo(Prepared& p) {
    // p holds "ROLLBACK TO name" from Dialect; it is reset at once because the cached statement is
    // reused.
    int rc = sqlite3_step(p.stmt);
    sqlite3_reset(p.stmt);
    if (rc != SQLITE_DONE) return MapStatus(db_, rc);
    std::string release = "RELEASE " + p.shape.savepoint;
    rc = sqlite3_exec(db_, release.c_str(), nullptr, nullptr, nullptr);
    return rc == SQLITE_OK ? DB_OK : MapStatus(db_, rc);
  }

  int Finish(Cursor& c) {
    if (c.held) {
      c.held = false;
      c.open = false;
      c.status = DB_NOTFOUND;
      // Swapping with an empty vector frees the rows' memory, which clear() would keep.
      std::vector<Held>().swap(c.rows);
      c.next = 0;
      return DB_OK;
    }
    // The connection and the prepared statement stay for the next open. Resetting the statement
    // and committing end the read transaction begun in OpenCursor.
    sqlite3_reset(c.prep->stmt);
    sqlite3_clear_bindings(c.prep->stmt);
    c.open = false;
    c.status = DB_NOTFOUND;
    int rc = sqlite3_exec(c.db, "COMMIT", nullptr, nullptr, nullptr);
    return rc == SQLITE_OK ? DB_OK : MapStatus(c.db, rc);
  }

  int ConvertRow(sqlite3_stmt* s, const DbOut* out, int nout) {
    // Values are converted into row_, which every call shares, and reach the caller only through
    // StoreRow, so a failing column leaves every output as it was.
    if (row_.size() < static_cast<std::size_t>(nout)) row_.resize(nout);
    for (int i = 0; i < nout; ++i) {
      int st = Convert(s, i, out[i], &row_[i]);
      if (st != DB_OK) return st;
    }
    return DB_OK;
  }

  void StoreRow(const DbOut* out, int nout) {
    for (int i = 0; i < nout; ++i) DbVal_Store(out[i], row_[i]);
  }

  // db_ is the session connection used by Execute, Commit, trials and held cursors; path_ lets
  // cursors open connections of their own to the same file.
  sqlite3* db_;
  std::string path_;
  std::unordered_map<std::string, std::unique_ptr<Prepared>> cache_;
  Cursor cursors_[CUR_COUNT];
  std::vector<DbVal> row_;
  bool trial_ = false;  // between TrialBegin and TrialRollback
};

}  // namespace

DbDriver* SqliteDriver_Open(const char* path, bool create, int* status) {
  // An empty or null path is refused before SQLite sees it.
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
  // WAL lets the cursors read their snapshot while the session writes, and
  // lets other programs of the system read while the run writes.
  int rc = sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
  // Reading sqlite_master makes SQLite read the file's header and schema here, so a file that is
  // not a database is refused at the open rather than at the first statement.
  if (rc == SQLITE_OK) rc = sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) {
    *status = MapStatus(db, rc);
    sqlite3_close(db);
    return nullptr;
  }
  *status = DB_OK;
  // The driver takes over db and closes it in its destructor.
  return new SqliteDriver(db, path);
}
