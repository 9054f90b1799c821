/*
 * Implements the ODBC plumbing: connecting with a full connect string, ending transactions,
 * running one-off commands, preparing statements cached per key on a connection, binding named
 * inputs into per-statement buffers, describing result columns and reading rows. Every failure
 * passes through OdbcStatus::Of, which maps the driver's diagnostic through the profile's function
 * and records a lost connection on the session. Odbc_Prepared comes first, then Odbc_Bind;
 * Odbc_Describe must run before Odbc_ReadRow, which reads only the columns it recorded.
 * Odbc_KeepRow copies such a row into a RowStore.
 */
#include "db/engine/odbc/OdbcHandles.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "db/engine/DbStatus.h"
#include "db/engine/sql/OraDate.h"
#include "db/engine/sql/SqlDayRange.h"

namespace {

// The text of a bound value that TO_DATE reads (numbers as their digits).
std::string ValueText(const DbIn& b) {
  switch (b.type) {
    case DbType::Int16: return std::to_string(*static_cast<const int16_t*>(b.value));
    case DbType::Int32: return std::to_string(*static_cast<const int32_t*>(b.value));
    case DbType::Double: {
      char buf[40];
      // %.17g prints enough digits for any double to read back as the same value, e.g. 12345
      // prints as "12345" and 0.5 as "0.5".
      std::snprintf(buf, sizeof buf, "%.17g", *static_cast<const double*>(b.value));
      return buf;
    }
    case DbType::Text: break;
  }
  return static_cast<const char*>(b.value);
}

}  // namespace

OdbcDiag Odbc_GetDiag(SQLSMALLINT type, SQLHANDLE handle) {
  OdbcDiag d;
  SQLCHAR state[8] = {0};
  SQLINTEGER native = 0;
  SQLCHAR msg[1024] = {0};
  SQLSMALLINT len = 0;
  // Only the first diagnostic record is read; with a null handle or no record, the fields stay
  // empty, and the message is cut at the buffer's size.
  if (handle != nullptr && Odbc_Ok(SQLGetDiagRec(type, handle, 1, state, &native, msg, sizeof msg, &len))) {
    d.state = reinterpret_cast<const char*>(state);
    d.native = native;
    d.message = reinterpret_cast<const char*>(msg);
  }
  return d;
}

int OdbcStatus::Of(const OdbcDiag& d, SqlKind kind) {
  int st = map(d.state.c_str(), d.native, d.message.c_str(), kind);
  // Only the first loss is kept: state class 08 or a mapped not-connected or end-of-communication
  // status records ORA_EOF_COMM, and once lost is set a later timeout does not replace it.
  if (lost == DB_OK && (d.state.compare(0, 2, "08") == 0 || st == ORA_NOT_CONNECTED || st == ORA_EOF_COMM))
    lost = ORA_EOF_COMM;
  if (lost == DB_OK && st == ORA_RECV_TIMEOUT) lost = ORA_RECV_TIMEOUT;
  return st;
}

void OdbcConn::Drop() {
  // The prepared statements go first, since their destructors free statement handles that belong
  // to dbc and must run before dbc is freed.
  prepared.clear();
  if (dbc != nullptr) {
    if (connected) SQLDisconnect(dbc);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
  }
  dbc = nullptr;
  connected = false;
}

int Odbc_ConnectRaw(SQLHENV env, const std::string& connect, OdbcConn* c, OdbcDiag* diag) {
  // Any earlier connection is dropped, so the same OdbcConn can be connected again.
  c->Drop();
  if (!Odbc_Ok(SQLAllocHandle(SQL_HANDLE_DBC, env, &c->dbc))) return ORA_NO_MEMORY;
  // Ten-second login timeout, so a server that does not answer fails the connect instead of
  // blocking it.
  SQLSetConnectAttr(c->dbc, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(10)), 0);
  std::vector<SQLCHAR> in(connect.begin(), connect.end());
  in.push_back(0);
  SQLCHAR out[1024];
  SQLSMALLINT outLen = 0;
  // NOPROMPT never shows a dialog: a connect string lacking something simply fails.
  SQLRETURN rc = SQLDriverConnect(c->dbc, nullptr, in.data(), SQL_NTS, out, sizeof out, &outLen, SQL_DRIVER_NOPROMPT);
  // The completed connect string holds the password: it is wiped at once.
  std::memset(out, 0, sizeof out);
  // The input copy holds the password too.
  std::fill(in.begin(), in.end(), 0);
  if (!Odbc_Ok(rc)) {
    *diag = Odbc_GetDiag(SQL_HANDLE_DBC, c->dbc);
    c->Drop();
    // Every connect failure returns this status; the detail is left in *diag.
    return ORA_CANT_RESOLVE;
  }
  c->connected = true;
  return DB_OK;
}

void Odbc_SetAutocommit(OdbcConn& c, bool on) {
  SQLSetConnectAttr(c.dbc, SQL_ATTR_AUTOCOMMIT,
                    reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(on ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF)), 0);
}

int Odbc_EndTran(OdbcConn& c, SQLSMALLINT how, OdbcStatus& status) {
  // how is SQL_COMMIT or SQL_ROLLBACK; a failure of either is mapped as a Commit.
  SQLRETURN rc = SQLEndTran(SQL_HANDLE_DBC, c.dbc, how);
  if (Odbc_Ok(rc)) return DB_OK;
  OdbcDiag d = Odbc_GetDiag(SQL_HANDLE_DBC, c.dbc);
  return status.Of(d, SqlKind::Commit);
}

int Odbc_Direct(OdbcConn& c, const std::string& sql, OdbcStatus& status) {
  SQLHSTMT h = nullptr;
  if (!Odbc_Ok(SQLAllocHandle(SQL_HANDLE_STMT, c.dbc, &h))) return ORA_NO_MEMORY;
  std::vector<SQLCHAR> text(sql.begin(), sql.end());
  text.push_back(0);
  SQLRETURN rc = SQLExecDirect(h, text.data(), SQL_NTS);
  int st = DB_OK;
  // SQL_NO_DATA counts as success, e.g. an UPDATE that matched no rows.
  if (!Odbc_Ok(rc) && rc != SQL_NO_DATA) {
    OdbcDiag d = Odbc_GetDiag(SQL_HANDLE_STMT, h);
    st = status.Of(d, SqlKind::Other);
  }
  SQLFreeHandle(SQL_HANDLE_STMT, h);
  return st;
}

int Odbc_StmtStatus(const OdbcStmt& s, SqlKind kind, OdbcStatus& status) {
  OdbcDiag d = Odbc_GetDiag(SQL_HANDLE_STMT, s.h);
  // With no diagnostic record there is nothing to map, so a generic internal status is returned.
  if (d.state.empty()) return ORA_INTERNAL;
  return status.Of(d, kind);
}

int Odbc_Prepared(OdbcConn& c, const std::string& key, const SqlStatement* p, OdbcStmt** out, OdbcStatus& status) {
  // p is used only on the first call for a key; later calls return that statement whatever p they
  // pass.
  auto it = c.prepared.find(key);
  if (it == c.prepared.end()) {
    auto s = std::make_unique<OdbcStmt>();
    s->st = p;
    if (!Odbc_Ok(SQLAllocHandle(SQL_HANDLE_STMT, c.dbc, &s->h))) return ORA_NO_MEMORY;
    std::vector<SQLCHAR> text(p->text.begin(), p->text.end());
    text.push_back(0);
    // On failure s is not cached and its destructor frees the handle, so the next call prepares
    // again.
    if (!Odbc_Ok(SQLPrepare(s->h, text.data(), SQL_NTS))) return Odbc_StmtStatus(*s, p->shape.kind, status);
    it = c.prepared.emplace(key, std::move(s)).first;
  }
  *out = it->second.get();
  return DB_OK;
}

int Odbc_Bind(OdbcStmt& s, const DbIn* in, int nin, BoundNames* names, OdbcStatus& status) {
  const SqlStatement& p = *s.st;
  int st = Kit_BindByName(p.shape.names, in, nin, names);
  if (st != DB_OK) return st;
  // Names are resolved before a translation error stored on the statement is reported.
  if (p.error != DB_OK) return p.error;
  std::size_t m = p.source.size();
  // The buffers are reallocated only when the marker count changes; SQLBindParameter keeps
  // pointers into them, and every marker is bound again below.
  if (s.params.size() != m) s.params.assign(m, OdbcParam());
  for (std::size_t k = 0; k < m; ++k) {
    // source maps marker k to its name's index, so one name can feed several markers.
    const DbIn& v = *names->byName[static_cast<std::size_t>(p.source[k])];
    OdbcParam& b = s.params[k];
    SQLUSMALLINT num = static_cast<SQLUSMALLINT>(k + 1);
    SQLRETURN rc;
    if (!p.dateFormat[k].empty()) {
      bool null = false;
      // A date marker's value is turned to text and converted; a null result is bound as
      // SQL_NULL_DATA.
      int dst = Sql_DateParamValue(p.dateFormat[k], ValueText(v), &b.text, &null);
      if (dst < 0) return dst;
      b.ind = null ? SQL_NULL_DATA : SQL_NTS;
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
          // The text is copied into the parameter, so the bound pointer refers to the statement's
          // own buffer.
          b.text = static_cast<const char*>(v.value);
          b.ind = SQL_NTS;
          // Column size is at least 1, as an empty text would otherwise declare size 0.
          rc = SQLBindParameter(s.h, num, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR,
                                b.text.empty() ? 1 : b.text.size(), 0, b.text.data(),
                                static_cast<SQLLEN>(b.text.size() + 1), &b.ind);
          break;
      }
    }
    if (!Odbc_Ok(rc)) return Odbc_StmtStatus(s, p.shape.kind, status);
  }
  return DB_OK;
}

RowValKind Odbc_KindOfSqlType(SQLSMALLINT t) {
  switch (t) {
    case SQL_SMALLINT:
    case SQL_INTEGER:
    case SQL_TINYINT:
    case SQL_BIGINT:
    case SQL_BIT:
      return RowValKind::Whole;
    case SQL_DECIMAL:
    case SQL_NUMERIC:
    case SQL_FLOAT:
    case SQL_REAL:
    case SQL_DOUBLE:
      return RowValKind::Real;
    default:
      return RowValKind::Text;
  }
}

int Odbc_Describe(OdbcStmt& s, RowValKind (*kindOf)(SQLSMALLINT type), OdbcStatus& status) {
  // The kinds are learned once and reused by every later execution of the statement.
  if (s.described) return DB_OK;
  SQLSMALLINT n = 0;
  if (!Odbc_Ok(SQLNumResultCols(s.h, &n))) return Odbc_StmtStatus(s, SqlKind::Select, status);
  s.cols.clear();
  for (SQLSMALLINT i = 1; i <= n; ++i) {
    SQLSMALLINT type = 0, scale = 0, nullable = 0, nameLen = 0;
    SQLULEN size = 0;
    SQLCHAR name[128];
    if (!Odbc_Ok(SQLDescribeCol(s.h, i, name, sizeof name, &nameLen, &type, &size, &scale, &nullable)))
      return Odbc_StmtStatus(s, SqlKind::Select, status);
    s.cols.push_back(kindOf(type));
  }
  s.described = true;
  return DB_OK;
}

int Odbc_ReadRow(OdbcStmt& s, std::vector<RowVal>* row, std::vector<std::string>* texts, OdbcStatus& status) {
  std::size_t n = s.cols.size();
  row->assign(n, RowVal());
  // texts only grows, and each row's text values point into it until the next read.
  if (texts->size() < n) texts->resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    RowVal& r = (*row)[i];
    SQLUSMALLINT col = static_cast<SQLUSMALLINT>(i + 1);
    SQLLEN ind = 0;
    SQLRETURN rc;
    switch (s.cols[i]) {
      case RowValKind::Whole: {
        SQLBIGINT x = 0;
        // Every whole-number type, BIT and TINYINT included, is read as a 64-bit integer.
        rc = SQLGetData(s.h, col, SQL_C_SBIGINT, &x, sizeof x, &ind);
        r.i = x;
        break;
      }
      case RowValKind::Real:
        rc = SQLGetData(s.h, col, SQL_C_DOUBLE, &r.d, sizeof r.d, &ind);
        break;
      case RowValKind::Text:
      default: {
        std::string& t = (*texts)[i];
        t.clear();
        char buf[512];
        // Long texts arrive in chunks: while ind is SQL_NO_TOTAL or not below 512, the buffer
        // holds 511 characters and a terminator. For 1200 characters, ind is 1200 then 689,
        // appending 511 each time, then 178, giving 1200.
        for (;;) {
          rc = SQLGetData(s.h, col, SQL_C_CHAR, buf, sizeof buf, &ind);
          // No data left means the earlier chunks already hold the whole text.
          if (rc == SQL_NO_DATA) {
            rc = SQL_SUCCESS;
            break;
          }
          // For NULL the text stays empty and the kind is set to Null below.
          if (!Odbc_Ok(rc) || ind == SQL_NULL_DATA) break;
          if (ind == SQL_NO_TOTAL || ind >= static_cast<SQLLEN>(sizeof buf)) {
            t.append(buf, sizeof buf - 1);
            continue;
          }
          t.append(buf, static_cast<std::size_t>(ind));
          break;
        }
        r.s = t.c_str();
        r.len = t.size();
        break;
      }
    }
    if (!Odbc_Ok(rc)) return Odbc_StmtStatus(s, SqlKind::Select, status);
    // The last SQLGetData's indicator decides NULL for every kind.
    r.kind = ind == SQL_NULL_DATA ? RowValKind::Null : s.cols[i];
  }
  return DB_OK;
}

void Odbc_KeepRow(RowStore* rs, const std::vector<RowVal>& row) {
  // Values go into the store in column order, a Null kind as a null.
  Rows_Begin(rs);
  for (const RowVal& v : row) {
    switch (v.kind) {
      case RowValKind::Null: Rows_PutNull(rs); break;
      case RowValKind::Whole: Rows_PutWhole(rs, v.i); break;
      case RowValKind::Real: Rows_PutReal(rs, v.d); break;
      case RowValKind::Text: Rows_PutText(rs, v.s, v.len); break;
    }
  }
}
