#include "db/engine/pg/PgDriver.h"

#include <libpq-fe.h>
#include <poll.h>

#include <cctype>
#include <charconv>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <thread>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "db/engine/DbStatus.h"
#include "db/engine/kit/BindByName.h"
#include "db/engine/kit/DbTrace.h"
#include "db/engine/kit/RowConvert.h"
#include "db/engine/kit/RowStore.h"
#include "db/engine/kit/Savepoints.h"
#include "db/engine/kit/StatementCache.h"
#include "db/engine/sql/DbValue.h"
#include "db/engine/sql/OraDate.h"
#include "db/engine/sql/PgDialect.h"
#include "db/engine/sql/SqlDayRange.h"
#include "db/engine/sql/SqlText.h"

namespace {

constexpr Oid OID_INT2 = 21;
constexpr Oid OID_INT4 = 23;
constexpr Oid OID_TEXT = 25;
constexpr Oid OID_FLOAT8 = 701;
constexpr Oid OID_TIMESTAMP = 1114;

// ---------------------------------------------------------------------------
// Status mapping.

struct ResultDeleter {
  void operator()(PGresult* r) const { PQclear(r); }
};
using PgResult = std::unique_ptr<PGresult, ResultDeleter>;

bool Succeeded(const PGresult* r) {
  switch (PQresultStatus(r)) {
    case PGRES_COMMAND_OK:
    case PGRES_TUPLES_OK:
    case PGRES_SINGLE_TUPLE:
    case PGRES_EMPTY_QUERY:
      return true;
    default:
      return false;
  }
}

// ---------------------------------------------------------------------------
// Values.

// A column of a result, as text (libpq's text format) or NULL.
RowVal Column(const PGresult* r, int row, int col) {
  RowVal v;
  if (PQgetisnull(r, row, col) == 0) {
    v.kind = RowValKind::Text;
    v.s = PQgetvalue(r, row, col);
    v.len = static_cast<std::size_t>(PQgetlength(r, row, col));
  }
  return v;
}

std::string Number(const DbIn& b) {
  char buf[40];
  switch (b.type) {
    case DbType::Int16: return std::to_string(*static_cast<const int16_t*>(b.value));
    case DbType::Int32: return std::to_string(*static_cast<const int32_t*>(b.value));
    case DbType::Double: {
      double d = *static_cast<const double*>(b.value);
      if (std::isnan(d)) return "NaN";
      if (std::isinf(d)) return d > 0 ? "Infinity" : "-Infinity";
      // The shortest text that reads back as the same double.
      auto res = std::to_chars(buf, buf + sizeof buf, d);
      return std::string(buf, res.ptr);
    }
    case DbType::Text: break;
  }
  return static_cast<const char*>(b.value);
}

// The parameter values of one run, in the text format, with their types.
struct Bound {
  BoundNames names;
  std::vector<std::string> text;
  std::vector<bool> null;
  std::vector<const char*> values;
  std::vector<Oid> types;
  std::string signature;  // the types of the bind names, part of the key of the prepared statement
};

// Binds the inputs by name (Kit_BindByName); the TO_DATE parameters are
// filled here.
int BindParams(const SqlStatement& p, const DbIn* in, int nin, Bound* b) {
  int st = Kit_BindByName(p.shape.names, in, nin, &b->names);
  if (st != DB_OK) return st;
  const std::vector<const DbIn*>& byName = b->names.byName;
  if (p.error != DB_OK) return p.error;

  b->signature.clear();
  for (const DbIn* v : byName) b->signature += static_cast<char>('0' + static_cast<int>(v->type));
  std::size_t m = p.source.size();
  b->text.assign(m, std::string());
  b->null.assign(m, false);
  b->types.assign(m, OID_TEXT);
  for (std::size_t k = 0; k < m; ++k) {
    const DbIn& v = *byName[p.source[k]];
    if (!p.dateFormat[k].empty()) {
      bool null = false;
      int rc = Sql_DateParamValue(p.dateFormat[k], Number(v), &b->text[k], &null);
      if (rc < 0) return rc;
      b->types[k] = OID_TIMESTAMP;
      b->null[k] = null;
      continue;
    }
    switch (v.type) {
      case DbType::Int16: b->types[k] = OID_INT2; break;
      case DbType::Int32: b->types[k] = OID_INT4; break;
      case DbType::Double: b->types[k] = OID_FLOAT8; break;
      case DbType::Text: b->types[k] = OID_TEXT; break;
    }
    b->text[k] = Number(v);
  }
  b->values.assign(m, nullptr);
  for (std::size_t k = 0; k < m; ++k) b->values[k] = b->null[k] ? nullptr : b->text[k].c_str();
  return DB_OK;
}

// ---------------------------------------------------------------------------
// Connections.

struct ConnParams {
  std::vector<std::string> keys;
  std::vector<std::string> values;
  void Add(const char* k, const std::string& v) {
    keys.emplace_back(k);
    values.push_back(v);
  }
};

void Quiet(void*, const char*) {}

// Runs libpq's connect with the parameters; the arrays live only here.
PGconn* ConnectRaw(const ConnParams& p, bool ping, PGPing* pinged) {
  std::vector<const char*> k, v;
  for (std::size_t i = 0; i < p.keys.size(); ++i) {
    k.push_back(p.keys[i].c_str());
    v.push_back(p.values[i].c_str());
  }
  k.push_back(nullptr);
  v.push_back(nullptr);
  if (ping) {
    *pinged = PQpingParams(k.data(), v.data(), 1);
    return nullptr;
  }
  return PQconnectdbParams(k.data(), v.data(), 1);
}

// A connect that failed on the way rather than at the server's word: the
// connection broke during the login, or an answer did not come in time.
// These are libpq's own messages (the program runs in the C locale). 0 for
// any other failure.
int NetworkFailure(const char* msg) {
  if (msg == nullptr) return 0;
  if (std::strstr(msg, "timeout expired") != nullptr) return ORA_CONNECT_TIMEOUT;
  for (const char* broken : {"server closed the connection unexpectedly", "Connection reset", "could not receive data",
                             "could not send", "EOF detected", "unexpected EOF", "lost synchronization",
                             "Broken pipe"}) {
    if (std::strstr(msg, broken) != nullptr) return ORA_LOST_CONTACT;
  }
  return 0;
}

// What a failed connect means, in Oracle's numbers. libpq reports no
// SQLSTATE for a refused connect, so the server's answer is told apart by a
// ping and by the text of its message. A connection that broke on the way is
// never taken for a refused login.
int ConnectFailure(PGconn* conn, const ConnParams& p) {
  if (PQconnectionNeedsPassword(conn)) return ORA_LOGON_DENIED;
  const char* msg = PQerrorMessage(conn);
  int net = NetworkFailure(msg);
  if (net != 0) return net;
  PGPing ping = PQPING_NO_ATTEMPT;
  ConnectRaw(p, true, &ping);
  switch (ping) {
    case PQPING_NO_ATTEMPT: return ORA_CANT_RESOLVE;
    case PQPING_NO_RESPONSE:
    case PQPING_REJECT: return ORA_NO_LISTENER;
    case PQPING_OK: break;
  }
  if (msg != nullptr && std::strstr(msg, "database \"") != nullptr && std::strstr(msg, "does not exist") != nullptr)
    return ORA_CANT_RESOLVE;
  return ORA_LOGON_DENIED;
}

// The session's connection and the statements prepared on it: each
// statement once per signature of its values' types. Every wait for the
// server is bounded by answerMs; a wait that runs out loses the connection.
struct PgConn {
  PGconn* conn = nullptr;
  struct Named {
    std::string signature;
    std::string name;
  };
  std::unordered_map<const SqlStatement*, std::vector<Named>> prepared;
  int next = 0;
  DbTrace* trace = nullptr;
  int answerMs = PG_ANSWER_TIMEOUT_S * 1000;
  int reconnectMs = PG_RECONNECT_WINDOW_S * 1000;
  int lost = DB_OK;        // how the connection was lost, once it was
  bool timedOut = false;   // a wait ran out; the statement that waited reports it
  int pid = 0;             // the server process of the session, and its start
  std::string started;
  bool pipeline = true;    // the write shape goes to the server in one round trip (setting "welfrast.pipeline")
  long long roundTrips = 0;  // waits for the server's answer to what was sent

  // What was sent is now waited for: one round trip, counted (and traced
  // for the benchmark).
  void RoundTrip() {
    ++roundTrips;
    if (trace != nullptr) Trace_RoundTrip(trace);
  }

  ~PgConn() { Drop(); }
  void Drop() {
    if (conn != nullptr) PQfinish(conn);
    conn = nullptr;
    prepared.clear();
  }
  bool Alive() {
    if (conn != nullptr && PQstatus(conn) == CONNECTION_OK) return true;
    if (lost == DB_OK) lost = ORA_EOF_COMM;
    return false;
  }
  PGTransactionStatusType Tx() const { return PQtransactionStatus(conn); }

  // The status of a result, in Oracle's numbers.
  int Map(const PGresult* r, SqlKind kind = SqlKind::Other) {
    if (timedOut) {
      timedOut = false;
      return ORA_RECV_TIMEOUT;
    }
    if (!Alive()) return ORA_NOT_CONNECTED;
    if (r == nullptr) return ORA_NO_MEMORY;
    if (Succeeded(r)) return DB_OK;
    return Pg_MapSqlState(PQresultErrorField(r, PG_DIAG_SQLSTATE), kind);
  }

  // The server did not answer within the bound: nothing it might still do
  // with what was sent is waited for, and nothing more is sent on this
  // connection.
  void TimeOut() {
    timedOut = true;
    lost = ORA_RECV_TIMEOUT;
    Drop();
  }

  // Waits until the socket is ready for `events`; false when the bound ran
  // out first.
  bool WaitSocket(short events) {
    pollfd p{PQsocket(conn), events, 0};
    for (;;) {
      int n = poll(&p, 1, answerMs);
      if (n > 0) return true;
      if (n == 0) return false;
      if (errno != EINTR) return true;  // libpq meets the failure itself
    }
  }

  // Hands libpq's output to the socket. False when the connection is gone.
  bool Flush() {
    for (;;) {
      int r = PQflush(conn);
      if (r == 0) return true;
      if (r < 0) return false;
      if (!WaitSocket(POLLOUT | POLLIN)) {
        TimeOut();
        return false;
      }
      if (!PQconsumeInput(conn)) return false;
    }
  }

  // Waits until the next result can be taken without blocking. False when
  // the bound ran out (the connection is then lost).
  bool Ready() {
    if (conn == nullptr) return false;
    while (PQisBusy(conn)) {
      if (!WaitSocket(POLLIN)) {
        TimeOut();
        return false;
      }
      if (!PQconsumeInput(conn)) break;  // broken: PQgetResult tells
    }
    return true;
  }

  // Every result of what was sent, as PQexec gives them: the first that
  // failed, else the last one. nullptr when the answer did not come.
  PGresult* Collect() {
    RoundTrip();
    if (!Flush()) return nullptr;
    PGresult* keep = nullptr;
    for (;;) {
      if (!Ready()) {
        PQclear(keep);
        return nullptr;
      }
      PGresult* r = PQgetResult(conn);
      if (r == nullptr) break;
      if (keep != nullptr && !Succeeded(keep)) {
        PQclear(r);
        continue;
      }
      PQclear(keep);
      keep = r;
    }
    return keep;
  }

  // libpq's calls, each waiting at most the bound for its answer.
  PGresult* Exec(const char* sql) {
    if (conn == nullptr || PQsendQuery(conn, sql) == 0) return nullptr;
    return Collect();
  }
  PGresult* ExecParams(const char* sql, int n, const char* const* values) {
    if (conn == nullptr || PQsendQueryParams(conn, sql, n, nullptr, values, nullptr, nullptr, 0) == 0) return nullptr;
    return Collect();
  }
  PGresult* ExecPrepared(const char* name, int n, const char* const* values) {
    if (conn == nullptr || PQsendQueryPrepared(conn, name, n, values, nullptr, nullptr, 0) == 0) return nullptr;
    return Collect();
  }
  PGresult* PrepareText(const char* name, const char* text, int n, const Oid* types) {
    if (conn == nullptr || PQsendPrepare(conn, name, text, n, types) == 0) return nullptr;
    return Collect();
  }
  PGresult* Describe(const char* name) {
    if (conn == nullptr || PQsendDescribePrepared(conn, name) == 0) return nullptr;
    return Collect();
  }

  // Runs a command of the driver's own (no parameters) and returns its status.
  int Simple(const std::string& sql) {
    PgResult r(Exec(sql.c_str()));
    return Map(r.get());
  }

  // The name `p` is prepared under for the values of `b`; nullptr when not
  // prepared yet.
  const std::string* Known(const SqlStatement* p, const Bound& b) {
    auto it = prepared.find(p);
    if (it == prepared.end()) return nullptr;
    for (const Named& n : it->second) {
      if (n.signature == b.signature) return &n.name;
    }
    return nullptr;
  }

  // The name `p` is prepared under for the values of `b`, prepared now when
  // new; 0 or the status of the prepare.
  int Prepared(const SqlStatement* p, const Bound& b, SqlKind kind, const std::string** name) {
    std::vector<Named>& names = prepared[p];
    for (const Named& n : names) {
      if (n.signature == b.signature) {
        *name = &n.name;
        return DB_OK;
      }
    }
    int n = static_cast<int>(b.values.size());
    std::string nm = std::string(1, 'w').append("f_").append(std::to_string(++next));
    PgResult r(PrepareText(nm.c_str(), p->text.c_str(), n, b.types.data()));
    int st = Map(r.get(), kind);
    if (st != DB_OK) return st;
    if (trace != nullptr) {
      Trace_Prepare(trace, static_cast<uint32_t>(next), p->text.data(), p->text.size());
      std::vector<uint32_t> oids(b.types.begin(), b.types.end());
      Trace_Types(trace, static_cast<uint32_t>(next), oids.data(), n);
    }
    names.push_back({b.signature, nm});
    *name = &names.back().name;
    return DB_OK;
  }

  void TraceRun(const std::string& name, const Bound& b) {
    if (trace == nullptr) return;
    int n = static_cast<int>(b.values.size());
    Trace_Run(trace, static_cast<uint32_t>(std::atoi(name.c_str() + 3)), n);
    for (int k = 0; k < n; ++k) {
      if (b.values[static_cast<std::size_t>(k)] == nullptr) {
        Trace_Null(trace, k + 1);
      } else {
        const std::string& t = b.text[static_cast<std::size_t>(k)];
        Trace_Text(trace, k + 1, t.data(), t.size());
      }
    }
  }

  // Runs `p` with the bound values.
  int Run(const SqlStatement* p, const Bound& b, SqlKind kind, PgResult* out) {
    const std::string* name = nullptr;
    int st = Prepared(p, b, kind, &name);
    if (st != DB_OK) return st;
    TraceRun(*name, b);
    out->reset(ExecPrepared(name->c_str(), static_cast<int>(b.values.size()), b.values.data()));
    return Map(out->get(), kind);
  }
};

// A positive whole number of seconds as milliseconds; 0 for anything else.
int SecondsSetting(const char* text) {
  if (text == nullptr || *text == '\0') return 0;
  long v = 0;
  for (const char* c = text; *c != '\0'; ++c) {
    if (*c < '0' || *c > '9' || v > 86400) return 0;
    v = v * 10 + (*c - '0');
  }
  return v > 0 && v <= 86400 ? static_cast<int>(v * 1000) : 0;
}

int Connect(const ConnParams& p, PgConn* out) {
  PGconn* conn = ConnectRaw(p, false, nullptr);
  if (conn == nullptr) return ORA_NO_MEMORY;
  if (PQstatus(conn) != CONNECTION_OK) {
    int st = ConnectFailure(conn, p);
    PQfinish(conn);
    return st;
  }
  PQsetNoticeProcessor(conn, Quiet, nullptr);
  // Every wait is the driver's own, bounded (PgConn).
  PQsetnonblocking(conn, 1);
  out->Drop();
  out->conn = conn;
  out->lost = DB_OK;
  out->timedOut = false;
  out->answerMs = PG_ANSWER_TIMEOUT_S * 1000;
  const std::string setup = Pg_SessionSetup(PG_LOCK_TIMEOUT_MS, PG_SERVER_KEEPALIVES_IDLE_S,
                                            PG_SERVER_KEEPALIVES_INTERVAL_S, PG_SERVER_KEEPALIVES_COUNT,
                                            PG_SERVER_IDLE_TIMEOUT_MS);
  PgResult r(out->Exec(setup.c_str()));
  int st = out->Map(r.get());
  if (st == DB_OK && (PQntuples(r.get()) != 1 || PQnfields(r.get()) != 6)) st = ORA_INTERNAL;
  if (st != DB_OK) {
    out->Drop();
    return st == ORA_NOT_CONNECTED ? ORA_LOST_CONTACT : st;
  }
  out->pid = std::atoi(PQgetvalue(r.get(), 0, 0));
  out->started = PQgetvalue(r.get(), 0, 1);
  int answer = SecondsSetting(PQgetisnull(r.get(), 0, 3) ? nullptr : PQgetvalue(r.get(), 0, 3));
  if (answer > 0) out->answerMs = answer;
  int window = SecondsSetting(PQgetisnull(r.get(), 0, 4) ? nullptr : PQgetvalue(r.get(), 0, 4));
  out->reconnectMs = window > 0 ? window : PG_RECONNECT_WINDOW_S * 1000;
  out->pipeline = PQgetisnull(r.get(), 0, 5) || Pg_SettingOn(PQgetvalue(r.get(), 0, 5));
  return DB_OK;
}

// The keywords the service's section of pg_service.conf sets, in the file
// libpq takes it from (the user's file, then the system's).
std::vector<std::string> ServiceKeywords(const char* name) {
  std::vector<std::string> files;
  if (const char* f = std::getenv("PGSERVICEFILE")) {
    files.emplace_back(f);
  } else if (const char* home = std::getenv("HOME")) {
    files.push_back(std::string(home) + "/.pg_service.conf");
  }
  if (const char* d = std::getenv("PGSYSCONFDIR")) {
    files.push_back(std::string(d) + "/pg_service.conf");
  } else {
    files.emplace_back("/etc/postgresql-common/pg_service.conf");
  }
  const std::string header = std::string("[") + name + "]";
  for (const std::string& file : files) {
    std::ifstream in(file);
    if (!in) continue;
    std::vector<std::string> keys;
    bool inside = false, found = false;
    std::string line;
    while (std::getline(in, line)) {
      std::size_t a = line.find_first_not_of(" \t\r");
      if (a == std::string::npos || line[a] == '#') continue;
      std::size_t b = line.find_last_not_of(" \t\r");
      std::string t = line.substr(a, b - a + 1);
      if (t[0] == '[') {
        inside = t == header;
        found = found || inside;
        continue;
      }
      std::size_t eq = t.find('=');
      if (inside && eq != std::string::npos) {
        std::string k = t.substr(0, eq);
        while (!k.empty() && (k.back() == ' ' || k.back() == '\t')) k.pop_back();
        keys.push_back(k);
      }
    }
    if (found) return keys;
  }
  return {};
}

// ---------------------------------------------------------------------------

class PgDriver : public DbDriver {
 public:
  explicit PgDriver(ConnParams params) : params_(std::move(params)), sps_(SpEngine{this, RunSavepointCmd}) {
    main_.trace = Trace_Open();
  }

  int Start() { return Connect(params_, &main_); }
  ~PgDriver() override {
    main_.Drop();
    Trace_Close(main_.trace);
  }

  int Execute(const char* sql, const DbIn* in, int nin, const DbOut* out, int nout) override {
    if (!main_.Alive()) return ORA_NOT_CONNECTED;
    // A trial whose transaction is gone must not go on writing for good.
    if (trial_ && main_.Tx() == PQTRANS_IDLE) return ORA_INTERNAL;
    SqlStatement* p = nullptr;
    int st = Lookup(sql, &p);
    if (st != DB_OK) return st;
    switch (p->shape.kind) {
      case SqlKind::Commit: return Commit();
      case SqlKind::Savepoint: return Savepoint(p->shape.savepoint);
      case SqlKind::RollbackTo: return RollbackTo(p->shape.savepoint);
      default: break;
    }
    if (p->shape.hasInto != (nout > 0) || (p->shape.hasInto && p->shape.outputs != nout) ||
        !DbVal_ValidOutputs(out, nout))
      return ORA_SELECT_LIST;
    const Bound& b = bound_;
    Savepoints::Guard guard = Savepoints::NONE;
    st = BindAndGuard(*p, in, nin, &guard);
    if (st != DB_OK) return st;

    PgResult r;
    if (p->shape.kind == SqlKind::Other && p->source.empty()) {
      // Statements of the operators' tools (definitions): no values, run as
      // they are.
      if (main_.trace != nullptr) Trace_Command(main_.trace, p->text.c_str());
      r.reset(main_.Exec(p->text.c_str()));
      st = main_.Map(r.get(), p->shape.kind);
    } else {
      st = main_.Run(p, b, p->shape.kind, &r);
    }
    if (st == DB_OK) st = Evaluate(r.get(), p->shape.kind, out, nout);
    GuardEnd(guard);
    return Repair(st);
  }

  // The write shape in one round trip: BEGIN, the savepoint, the write and
  // COMMIT go to the server together (libpq's pipeline mode) and their
  // results are read in order. A failed write aborts what follows it, so the
  // commit never happens; its undo (ROLLBACK, as the savepoint began the
  // transaction) is the second round trip. An update or delete that touched
  // no row (1403) has changed nothing, so its commit leaves the database as
  // the undo would. Whatever this path does not cover (an open transaction,
  // a trial, a statement not prepared yet, the setting off) takes the steps
  // one by one.
  int Write(const char* savepoint, const char* sql, const char* rollback, const DbIn* in, int nin) override {
    int st = DB_OK;
    if (Pipelined(savepoint, sql, rollback, in, nin, &st)) return st;
    return DbDriver::Write(savepoint, sql, rollback, in, nin);
  }

  // The cursor's rows are read whole at its open, on the session's
  // connection, in one statement (its own snapshot), and kept in the
  // cursor's store: the cursor delivers the rows of this moment whatever the
  // session commits while it is open, and costs one round trip.
  int OpenCursor(int cursor, const char* sql, const DbIn* in, int nin) override {
    if (cursor < 0 || cursor >= CUR_COUNT) return ORA_INVALID_CURSOR;
    if (!main_.Alive()) return ORA_NOT_CONNECTED;
    // Nor read outside the trial's transaction once it is gone.
    if (trial_ && main_.Tx() == PQTRANS_IDLE) return ORA_INTERNAL;
    KitCursor& c = cursors_[cursor];
    if (c.open) Kit_Finish(&c);
    SqlStatement* p = nullptr;
    int st = Lookup(sql, &p);
    if (st != DB_OK) return st;
    if (p->shape.hasInto) return ORA_SELECT_LIST;
    Savepoints::Guard guard = Savepoints::NONE;
    st = BindAndGuard(*p, in, nin, &guard);
    if (st != DB_OK) return st;
    st = ReadAll(c, p, bound_);
    GuardEnd(guard);
    st = Repair(st);
    if (st != DB_OK) {
      Rows_Clear(&c.rows);
      return st;
    }
    c.open = true;
    return DB_OK;
  }

  int FetchCursor(int cursor, const DbOut* out, int nout) override {
    if (cursor < 0 || cursor >= CUR_COUNT || !cursors_[cursor].open) return ORA_INVALID_CURSOR;
    return Kit_Fetch(&cursors_[cursor], out, nout, &row_);
  }

  int CloseCursor(int cursor) override {
    if (cursor < 0 || cursor >= CUR_COUNT || !cursors_[cursor].open) return ORA_INVALID_CURSOR;
    Kit_Finish(&cursors_[cursor]);
    return DB_OK;
  }

  int Commit() override {
    if (!main_.Alive()) return ORA_NOT_CONNECTED;
    if (trial_) return DB_OK;
    Sync();
    PGTransactionStatusType tx = main_.Tx();
    if (tx == PQTRANS_IDLE) return DB_OK;
    if (tx == PQTRANS_INERROR) return Repair(ORA_INTERNAL);
    if (main_.trace != nullptr) Trace_Command(main_.trace, "COMMIT");
    PgResult r(main_.Exec("COMMIT"));
    int st = main_.Map(r.get());
    // A transaction the server had aborted answers COMMIT with ROLLBACK.
    if (st == DB_OK && std::strcmp(PQcmdStatus(r.get()), "COMMIT") != 0) st = ORA_INTERNAL;
    sps_.Ended();
    return st;
  }

  // A session-level advisory lock of the database: commits and rollbacks
  // leave it alone, the end of the session (or of its connection) frees it.
  // Taken on the main connection, which is never opened again; its
  // lock_timeout bounds the wait (then 55P03, ORA_RESOURCE_BUSY).
  int LockRun() override {
    if (!main_.Alive()) return ORA_NOT_CONNECTED;
    PgResult r(main_.Exec(PG_RUN_LOCK_SQL));
    int st = main_.Map(r.get());
    if (st == DB_OK && (PQntuples(r.get()) != 1 || PQnfields(r.get()) != 1)) st = ORA_INTERNAL;
    return Repair(st);
  }

  int Prepare(const char* sql, const DbIn* in, int nin, std::string* message) override {
    if (message != nullptr) message->clear();
    if (!main_.Alive()) return ORA_NOT_CONNECTED;
    SqlStatement* p = nullptr;
    int st = Lookup(sql, &p);
    if (st != DB_OK) {
      if (message != nullptr) *message = "the text cannot be analysed";
      return st;
    }
    // Savepoints, their rollback and commit are the driver's own work.
    SqlKind kind = p->shape.kind;
    if (kind == SqlKind::Commit || kind == SqlKind::Savepoint || kind == SqlKind::RollbackTo) return DB_OK;
    Bound b;
    st = BindParams(*p, in, nin, &b);
    if (st != DB_OK) {
      if (message != nullptr) *message = "the inputs do not match the text's bind names";
      return st;
    }
    Sync();
    const char* name = "wf_check";
    PgResult r(main_.PrepareText(name, p->text.c_str(), static_cast<int>(b.types.size()), b.types.data()));
    st = main_.Map(r.get(), kind);
    if (st == DB_OK) {
      PgResult d(main_.Describe(name));
      st = main_.Map(d.get(), kind);
      if (st == DB_OK && p->shape.hasInto && PQnfields(d.get()) != p->shape.outputs) {
        if (message != nullptr) *message = "the select list does not match the into list";
        st = ORA_SELECT_LIST;
      }
      main_.Simple(std::string("DEALLOCATE ") + name);
    } else if (message != nullptr && r != nullptr) {
      *message = PQresultErrorMessage(r.get());
      while (!message->empty() && (message->back() == '\n' || message->back() == ' ')) message->pop_back();
    }
    return Repair(st);
  }

  // The trial is one transaction of the session's connection; the batch's
  // savepoints nest inside it.
  int TrialBegin() override {
    if (!main_.Alive()) return ORA_NOT_CONNECTED;
    Sync();
    if (trial_ || main_.Tx() != PQTRANS_IDLE) return ORA_INTERNAL;
    for (const KitCursor& c : cursors_) {
      if (c.open) return ORA_INTERNAL;
    }
    int st = Cmd("BEGIN");
    if (st != DB_OK) return st;
    sps_.Opened();
    trial_ = true;
    return DB_OK;
  }

  int TrialRollback() override {
    if (!trial_) return ORA_UNIMPLEMENTED;
    for (KitCursor& c : cursors_) {
      if (c.open) Kit_Finish(&c);
    }
    trial_ = false;
    if (!main_.Alive()) return ORA_NOT_CONNECTED;
    int st = main_.Tx() == PQTRANS_IDLE ? DB_OK : Cmd("ROLLBACK");
    sps_.Ended();
    return st;
  }

  int Lost() override { return main_.Alive() ? DB_OK : main_.lost; }

  // A new connection with the same parameters. The lost session may still
  // live on the server (a link that died without a word, its far end still
  // waiting): it is ended there, which undoes its open transaction and frees
  // its locks and the run lock; it is told by its process and start, so that
  // no other session is met.
  int Reconnect() override {
    if (main_.Alive()) return DB_OK;
    const std::string pid = std::to_string(main_.pid);
    const std::string started = main_.started;
    const int lost = main_.lost;
    const auto window = std::chrono::milliseconds(main_.reconnectMs);
    main_.Drop();
    sps_.Ended();
    trial_ = false;
    const auto start = std::chrono::steady_clock::now();
    int st = ORA_NOT_CONNECTED;
    for (int pause : {0, 1, 2, 4, 8, 15, 15, 15, 15}) {
      const auto next = std::chrono::steady_clock::now() + std::chrono::seconds(pause);
      if (next - start > window) break;
      std::this_thread::sleep_until(next);
      st = Connect(params_, &main_);
      if (st == DB_OK || st == ORA_LOGON_DENIED) break;
    }
    if (st != DB_OK) {
      main_.lost = lost;
      return st;
    }
    const char* values[] = {pid.c_str(), started.c_str()};
    PgResult r(main_.ExecParams(
        "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE pid = $1::int AND backend_start::text = $2",
        2, values));
    // Ending it is a courtesy: without the right to, the server ends it by
    // its own bounds.
    main_.Map(r.get());
    return main_.Alive() ? DB_OK : main_.lost;
  }

 private:
  // The pipelined write shape; false when it does not apply, before anything
  // was sent.
  bool Pipelined(const char* savepoint, const char* sql, const char* rollback, const DbIn* in, int nin, int* status) {
    if (!main_.pipeline || trial_ || !main_.Alive()) return false;
    Sync();
    if (sps_.open() || main_.Tx() != PQTRANS_IDLE) return false;
    SqlStatement* sp = nullptr;
    SqlStatement* rb = nullptr;
    SqlStatement* p = nullptr;
    if (Lookup(savepoint, &sp) != DB_OK || Lookup(rollback, &rb) != DB_OK || Lookup(sql, &p) != DB_OK) return false;
    if (sp->shape.kind != SqlKind::Savepoint || rb->shape.kind != SqlKind::RollbackTo) return false;
    const std::string name = Sql_Lower(sp->shape.savepoint);
    if (name.empty() || name != Sql_Lower(rb->shape.savepoint)) return false;
    const SqlKind kind = p->shape.kind;
    if (kind != SqlKind::Insert && kind != SqlKind::Update && kind != SqlKind::Delete) return false;
    if (p->shape.hasInto || BindParams(*p, in, nin, &bound_) != DB_OK) return false;
    const std::string* prepared = main_.Known(p, bound_);
    if (prepared == nullptr) return false;

    PGconn* conn = main_.conn;
    if (PQenterPipelineMode(conn) != 1) return false;
    const std::string set = "SAVEPOINT " + name;
    const Bound& b = bound_;
    const int n = static_cast<int>(b.values.size());
    bool sent = PQsendQueryParams(conn, "BEGIN", 0, nullptr, nullptr, nullptr, nullptr, 0) == 1 &&
                PQsendQueryParams(conn, set.c_str(), 0, nullptr, nullptr, nullptr, nullptr, 0) == 1 &&
                PQsendQueryPrepared(conn, prepared->c_str(), n, b.values.data(), nullptr, nullptr, 0) == 1 &&
                PQsendQueryParams(conn, "COMMIT", 0, nullptr, nullptr, nullptr, nullptr, 0) == 1 &&
                PQpipelineSync(conn) == 1;
    if (main_.trace != nullptr) {
      Trace_Command(main_.trace, "BEGIN");
      Trace_Command(main_.trace, set.c_str());
      main_.TraceRun(*prepared, b);
    }
    // The four results, each the first of its command; nullptr where the
    // answer did not come.
    PgResult res[4];
    main_.RoundTrip();
    if (sent && main_.Flush()) {
      for (PgResult& r : res) {
        for (;;) {
          if (!main_.Ready()) break;
          PGresult* one = PQgetResult(main_.conn);
          if (one == nullptr) break;
          if (r == nullptr) {
            r.reset(one);
          } else {
            PQclear(one);
          }
        }
        if (!main_.Alive()) break;
      }
      // The end of the pipeline.
      if (main_.Alive() && main_.Ready()) {
        PgResult sync(PQgetResult(main_.conn));
        if (sync != nullptr && PQresultStatus(sync.get()) == PGRES_PIPELINE_SYNC && main_.Ready()) {
          PgResult rest(PQgetResult(main_.conn));
        }
      }
    }
    if (main_.Alive()) {
      if (PQexitPipelineMode(main_.conn) != 1) {
        // Results still pending: the session is out of step with its server.
        main_.lost = ORA_EOF_COMM;
        main_.Drop();
      }
    }
    if (!main_.Alive()) {
      // The connection is gone: the server undoes the open transaction. A
      // write whose own answer came reports it (the loss is the commit's, as
      // when the steps are taken one by one); any other was sent and not
      // answered, and reports the loss (ORA_RECV_TIMEOUT when the answer
      // did not come in time, else ORA_NOT_CONNECTED).
      sps_.Ended();
      if (res[2] != nullptr && Succeeded(res[2].get())) {
        main_.timedOut = false;
        *status = Evaluate(res[2].get(), kind, nullptr, 0);
      } else {
        *status = main_.Map(res[2].get(), kind);
      }
      return true;
    }
    // BEGIN or the savepoint failed (the write was not run): the server's
    // state is mended and the steps are taken one by one.
    if (res[0] == nullptr || !Succeeded(res[0].get()) || res[1] == nullptr || !Succeeded(res[1].get())) {
      Repair(DB_OK);
      return false;
    }
    int st = main_.Map(res[2].get(), kind);
    if (st == DB_OK) st = Evaluate(res[2].get(), kind, nullptr, 0);
    if (st == DB_OK || st == DB_NOTFOUND) {
      if (main_.trace != nullptr) Trace_Command(main_.trace, "COMMIT");
    } else if (main_.Tx() != PQTRANS_IDLE) {
      Cmd("ROLLBACK");
    }
    sps_.Ended();
    Sync();
    *status = st;
    return true;
  }

  // Inside a transaction a failed statement must not take the transaction
  // down with it: it is undone to the savepoint just set by the caller, or
  // to one the driver sets around it. Outside one it commits by itself.
  int GuardBegin(Savepoints::Guard* guard) {
    Sync();
    int st = DB_OK;
    *guard = sps_.GuardBegin(&st);
    return st != DB_OK ? Repair(st) : DB_OK;
  }

  // Binds the values of a call (into bound_) and guards its statement.
  int BindAndGuard(const SqlStatement& p, const DbIn* in, int nin, Savepoints::Guard* guard) {
    int st = BindParams(p, in, nin, &bound_);
    if (st != DB_OK) return st;
    return GuardBegin(guard);
  }

  void GuardEnd(Savepoints::Guard guard) {
    if (!main_.Alive()) return;
    sps_.GuardEnd(guard, main_.Tx() == PQTRANS_INERROR);
  }

  // The steps of the savepoint stack, as PostgreSQL's commands.
  static int RunSavepointCmd(void* ctx, SpCmd cmd, const std::string& name) {
    auto* self = static_cast<PgDriver*>(ctx);
    switch (cmd) {
      case SpCmd::Begin: return self->Cmd("BEGIN");
      case SpCmd::Savepoint: return self->Cmd("SAVEPOINT " + name);
      case SpCmd::Release: return self->Cmd("RELEASE SAVEPOINT " + name);
      case SpCmd::RollbackTo: return self->Cmd("ROLLBACK TO SAVEPOINT " + name);
      case SpCmd::RollbackToRelease:
        return self->Cmd("ROLLBACK TO SAVEPOINT " + name + "; RELEASE SAVEPOINT " + name);
      case SpCmd::Rollback: return self->Cmd("ROLLBACK");
    }
    return ORA_INTERNAL;
  }

  // A command of the driver's own on the session's connection.
  int Cmd(const std::string& sql) {
    if (main_.trace != nullptr) Trace_Command(main_.trace, sql.c_str());
    return main_.Simple(sql);
  }

  // Runs the cursor's select and stores its rows as they arrive, one at a
  // time. A failure before the first row fails the open; one after some
  // rows is what the fetch after them returns.
  int ReadAll(KitCursor& c, const SqlStatement* p, const Bound& b) {
    Rows_Clear(&c.rows);
    const std::string* name = nullptr;
    int st = main_.Prepared(p, b, SqlKind::Select, &name);
    if (st != DB_OK) return st;
    main_.TraceRun(*name, b);
    if (PQsendQueryPrepared(main_.conn, name->c_str(), static_cast<int>(b.values.size()), b.values.data(), nullptr,
                            nullptr, 0) == 0)
      return main_.Map(nullptr, SqlKind::Select);
    PQsetSingleRowMode(main_.conn);
    main_.RoundTrip();
    if (!main_.Flush()) return main_.Map(nullptr, SqlKind::Select);
    int after = DB_NOTFOUND;
    bool any = false;
    int columns = -1;
    int io = DB_OK;
    for (;;) {
      if (!main_.Ready()) return main_.Map(nullptr, SqlKind::Select);
      PgResult r(PQgetResult(main_.conn));
      if (r == nullptr) break;
      ExecStatusType rs = PQresultStatus(r.get());
      if (rs == PGRES_SINGLE_TUPLE) {
        columns = PQnfields(r.get());
        if (io != DB_OK) continue;
        Rows_Begin(&c.rows);
        for (int k = 0; k < columns; ++k) {
          if (PQgetisnull(r.get(), 0, k)) {
            Rows_PutNull(&c.rows);
          } else {
            Rows_PutText(&c.rows, PQgetvalue(r.get(), 0, k), static_cast<std::size_t>(PQgetlength(r.get(), 0, k)));
          }
        }
        io = Rows_End(&c.rows);
        any = true;
      } else if (rs == PGRES_TUPLES_OK) {
        columns = PQnfields(r.get());
      } else {
        after = main_.Map(r.get(), SqlKind::Select);
      }
    }
    if (io != DB_OK) return io;
    if (!any && after != DB_NOTFOUND) return after;
    if (!main_.Alive()) return ORA_NOT_CONNECTED;
    c.columns = columns;
    return Rows_Finish(&c.rows, after);
  }

  int Lookup(const char* sql, SqlStatement** out) {
    return cache_.Find(
        sql,
        [](const char* text, std::unique_ptr<SqlStatement>* p) {
          *p = std::make_unique<SqlStatement>();
          return Pg_Translate(text, p->get()) ? DB_OK : ORA_INVALID_SQL;
        },
        out);
  }

  // "savepoint X" (Savepoints): names are folded to lower case, as the
  // server folds them.
  int Savepoint(const std::string& raw) {
    std::string name = Sql_Lower(raw);
    if (name.empty()) return ORA_INVALID_SQL;
    Sync();
    int st = Repair(DB_OK);
    if (st != DB_OK) return st;
    st = sps_.Set(name);
    return st != DB_OK ? Repair(st) : DB_OK;
  }

  // "rollback  to X" (Savepoints).
  int RollbackTo(const std::string& raw) {
    if (!main_.Alive()) return ORA_NOT_CONNECTED;
    std::string name = Sql_Lower(raw);
    Sync();
    int st = sps_.RollbackTo(name);
    return st != DB_OK ? Repair(st) : DB_OK;
  }

  // The driver's picture of the transaction follows the server's.
  void Sync() {
    if (main_.Alive()) sps_.Follow(main_.Tx() != PQTRANS_IDLE);
  }

  // Leaves the session usable whatever happened: a transaction the server
  // has aborted is undone to the last savepoint, or whole. Returns st.
  int Repair(int st) {
    if (!main_.Alive()) return st == DB_OK ? ORA_NOT_CONNECTED : st;
    if (main_.Tx() == PQTRANS_INERROR && !sps_.empty()) {
      Cmd("ROLLBACK TO SAVEPOINT " + sps_.last());
    }
    if (main_.Tx() == PQTRANS_INERROR) {
      Cmd("ROLLBACK");
      sps_.Ended();
    }
    Sync();
    return st;
  }

  int Evaluate(const PGresult* r, SqlKind kind, const DbOut* out, int nout) {
    if (nout > 0) {
      if (PQresultStatus(r) != PGRES_TUPLES_OK || PQnfields(r) != nout) return ORA_SELECT_LIST;
      int rows = PQntuples(r);
      if (rows == 0) return DB_NOTFOUND;
      if (rows > 1) return ORA_TOO_MANY_ROWS;
      cols_.resize(static_cast<std::size_t>(nout));
      for (int i = 0; i < nout; ++i) cols_[static_cast<std::size_t>(i)] = Column(r, 0, i);
      int st = Kit_ConvertRow(cols_.data(), out, nout, &row_);
      if (st != DB_OK) return st;
      Kit_StoreRow(out, nout, row_);
      return DB_OK;
    }
    if ((kind == SqlKind::Update || kind == SqlKind::Delete) && std::strcmp(PQcmdTuples(const_cast<PGresult*>(r)), "0") == 0)
      return DB_NOTFOUND;
    return DB_OK;
  }

  ConnParams params_;
  PgConn main_;
  StatementCache<SqlStatement> cache_;
  KitCursor cursors_[CUR_COUNT];
  KitRow row_;                // the row being converted
  std::vector<RowVal> cols_;  // a single-row select's columns
  Bound bound_;               // the values of the current call
  Savepoints sps_;            // the caller's savepoints of the open transaction
  bool trial_ = false;        // between TrialBegin and TrialRollback
};

}  // namespace


DbDriver* PgDriver_Open(const char* service, const char* login, const char* password, int* status) {
  int dummy = 0;
  if (status == nullptr) status = &dummy;
  if (service == nullptr) service = "";
  ConnParams p;
  const char* kService = "pgservice:";
  const bool named = std::strncmp(service, kService, std::strlen(kService)) == 0;
  const char* name = named ? service + std::strlen(kService) : nullptr;
  if (named && *name == '\0') {
    *status = ORA_CANT_RESOLVE;
    return nullptr;
  }
  // The driver's defaults. In a URI they are earlier keywords, which give
  // way to what the URI itself says; a service's section of pg_service.conf
  // would give way to them, so what it sets is left to it.
  const std::vector<std::string> own = named ? ServiceKeywords(name) : std::vector<std::string>{};
  auto byDefault = [&](const char* key, int value) {
    for (const std::string& k : own) {
      if (k == key) return;
    }
    p.Add(key, std::to_string(value));
  };
  byDefault("connect_timeout", PG_CONNECT_TIMEOUT_S);
  byDefault("keepalives", 1);
  byDefault("keepalives_idle", PG_KEEPALIVES_IDLE_S);
  byDefault("keepalives_interval", PG_KEEPALIVES_INTERVAL_S);
  byDefault("keepalives_count", PG_KEEPALIVES_COUNT);
  byDefault("tcp_user_timeout", PG_TCP_USER_TIMEOUT_MS);
  p.Add("fallback_application_name", "welfrast");
  if (named) {
    p.Add("service", name);
  } else {
    p.Add("dbname", service);
  }
  if (login != nullptr && *login != '\0') p.Add("user", login);
  if (password != nullptr && *password != '\0') p.Add("password", password);

  auto driver = std::make_unique<PgDriver>(std::move(p));
  int st = driver->Start();
  if (st != DB_OK) {
    *status = st;
    return nullptr;
  }
  *status = DB_OK;
  return driver.release();
}
