#include "db/engine/sql/SqliteDialect.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "db/engine/DbStatus.h"
#include "db/engine/sql/OraDate.h"
#include "db/engine/sql/SqlDayRange.h"

std::string Sqlite_Dialect(const SqlShape& shape) {
  std::string t = shape.text;
  Sql_ReplaceWord(t, "KzSystem.", "");
  Sql_ReplaceWord(t, "trunc(sysdate)", "WF_TODAY()");
  Sql_ReplaceWord(t, "sysdate", "WF_NOW()");
  Sql_RewriteDatePlusDays(t, "WF_ADD_DAYS");
  if (shape.kind == SqlKind::RollbackTo) t = "ROLLBACK TO " + shape.savepoint;
  if (shape.kind == SqlKind::Select) {
    // The dates of the select list are fetched: a stored date there that is
    // no date is the fault of its row (the driver's WF_FETCH_CHAR gives a
    // marker value for it, where TO_CHAR in a condition gives NULL).
    std::size_t from = Sql_FindWord(t, "from", 0);
    std::string head = t.substr(0, from);
    Sql_ReplaceWord(head, "TO_CHAR", "WF_FETCH_CHAR");
    if (from != std::string::npos) head.append(t, from, std::string::npos);
    t = std::move(head);
  }
  // A day compared as text in a single-row select gets its range on the
  // column beside it, the bounds read from the bound text by the driver's
  // WF_DAY_FROM and WF_DAY_UNTIL. Not in a cursor: the rows its conditions
  // pass over are reported when their stored date is no date, and a range
  // would pass over fewer. Not the CONCAT form: a text there that is no
  // date leaves the time alone, which may compare above the window's start
  // wherever the column sorts.
  if (shape.hasInto) {
    Sql_RewriteDayCompares(t, [](const std::string& s, const SqlDayCompare& c) {
      if (c.concat) return std::string();
      const std::string& col = c.column;
      const std::string bind = ":" + c.name;
      std::string range;
      if (c.op != "<=") range = col + ">=WF_DAY_FROM(" + bind + ")";
      if (c.op != ">=") range += (range.empty() ? "" : " and ") + col + "<WF_DAY_UNTIL(" + bind + ")";
      return "(" + range + " and " + s.substr(c.at, c.end - c.at) + ")";
    });
  }
  return t;
}

namespace {

bool SameNoCase(const char* a, const char* b, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

// An Oracle date format as a strftime pattern; false for an element it does
// not know.
bool StrftimeFormat(const std::string& fmt, std::string* out) {
  static const struct {
    const char* ora;
    const char* c;
  } kElems[] = {{"yyyy", "%Y"}, {"HH24", "%H"}, {"mm", "%m"}, {"dd", "%d"}, {"MI", "%M"}, {"SS", "%S"}};
  out->clear();
  for (std::size_t i = 0; i < fmt.size();) {
    bool found = false;
    for (const auto& e : kElems) {
      std::size_t n = std::strlen(e.ora);
      if (fmt.size() - i >= n && SameNoCase(fmt.c_str() + i, e.ora, n)) {
        *out += e.c;
        i += n;
        found = true;
        break;
      }
    }
    if (found) continue;
    char c = fmt[i];
    if (std::isalnum(static_cast<unsigned char>(c))) return false;
    if (c == '%') *out += '%';
    if (c == '\'') *out += '\'';
    *out += c;
    ++i;
  }
  return true;
}

// Calls `fn(args, &replacement)` on every call of `name` outside literals,
// innermost first where calls nest in their arguments. False when fn fails
// or a call is unbalanced.
template <typename Fn>
bool RewriteCalls(std::string& t, const char* name, Fn fn) {
  std::size_t at = 0, open = 0, close = 0, from = 0;
  while (Sql_NextCall(t, name, from, &at, &open, &close)) {
    if (close == std::string::npos) return false;
    std::string repl;
    if (!fn(Sql_Arguments(t, open, close), &repl)) return false;
    t.replace(at, close - at, repl);
    from = at + repl.size();
  }
  return true;
}

// "TO_DATE(...)+operand" (a date plus a number of days, the operand a bind
// name or a number) moves the date by that many days, time of day kept.
void RewriteDatePlusDays(std::string& t) {
  Sql_RewriteDatePlusDays(t, [](const std::string& s, const SqlDatePlusDays& d) {
    return "datetime(" + s.substr(d.at, d.close - d.at) + ",(" + s.substr(d.operand, d.end - d.operand) +
           ")||' days')";
  });
}

}  // namespace

bool SqlitePlain_Translate(const char* sql, SqlStatement* out) {
  *out = SqlStatement{};
  if (!Sql_Parse(sql, &out->shape)) return false;
  std::string t = out->shape.text;
  Sql_ReplaceWord(t, "KzSystem.", "");
  RewriteDatePlusDays(t);

  std::vector<SqlDateParam> dates;
  int* error = &out->error;
  bool ok = RewriteCalls(t, "TO_DATE", [&](const std::vector<std::string>& a, std::string* repl) {
    std::string fmt, name, lit;
    if (a.size() != 2 || !Sql_WholeLiteral(a[1], &fmt)) return false;
    if (Sql_WholeBind(a[0], &name)) {
      *repl = Sql_DateParam(&dates, name, fmt);
      return true;
    }
    if (!Sql_WholeLiteral(a[0], &lit)) return false;
    OraDateTime dt{};
    int rc = Ora_ToDate(lit.c_str(), fmt.c_str(), &dt);
    if (rc == 0) {
      *repl = std::string(1, '\'').append(Ora_Stored(dt)).append(1, '\'');
    } else {
      if (rc < 0 && *error == 0) *error = rc;
      *repl = "NULL";
    }
    return true;
  });
  ok = ok && RewriteCalls(t, "TO_CHAR", [](const std::vector<std::string>& a, std::string* repl) {
    std::string fmt, pattern;
    if (a.size() != 2 || !Sql_WholeLiteral(a[1], &fmt) || !StrftimeFormat(fmt, &pattern)) return false;
    *repl = std::string("strftime('").append(pattern).append("',").append(a[0]).append(1, ')');
    return true;
  });
  ok = ok && RewriteCalls(t, "CONCAT", [](const std::vector<std::string>& a, std::string* repl) {
    repl->assign(1, '(');
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (i > 0) repl->append(2, '|');
      repl->append("ifnull(").append(a[i]).append(",'')");
    }
    repl->append(1, ')');
    return true;
  });
  if (!ok) return false;
  Sql_ReplaceWord(t, "trunc(sysdate)", "datetime('now','localtime','start of day')");
  Sql_ReplaceWord(t, "sysdate", "datetime('now','localtime')");

  if (!Sql_SetBody(out, t, dates)) return false;
  Sql_Render(out, SqlMarkers::Question);
  return true;
}

int Sqlite_MapStatus(int code, int extended, const char* message, const char* state, SqlKind kind) {
  const char* msg = message != nullptr ? message : "";
  switch (code & 0xff) {
    case 19:  // SQLITE_CONSTRAINT
      if (extended == 1555 || extended == 2067) return ORA_DUP_KEY;  // _PRIMARYKEY, _UNIQUE
      if (extended == 1299) return ORA_NOT_NULL;                     // _NOTNULL
      if (extended == 787) return kind == SqlKind::Delete ? ORA_CHILD_FOUND : ORA_PARENT_KEY;  // _FOREIGNKEY
      if (std::strstr(msg, "UNIQUE") != nullptr || std::strstr(msg, "PRIMARY KEY") != nullptr ||
          std::strstr(msg, "not unique") != nullptr)
        return ORA_DUP_KEY;
      if (std::strstr(msg, "NOT NULL") != nullptr || std::strstr(msg, "may not be NULL") != nullptr)
        return ORA_NOT_NULL;
      if (std::strstr(msg, "FOREIGN KEY") != nullptr) return kind == SqlKind::Delete ? ORA_CHILD_FOUND : ORA_PARENT_KEY;
      return ORA_CHECK;
    case 5:  // SQLITE_BUSY
    case 6:  // SQLITE_LOCKED
      return ORA_RESOURCE_BUSY;
    case 8:  // SQLITE_READONLY
    case 3:  // SQLITE_PERM
    case 23:  // SQLITE_AUTH
      return ORA_PRIVILEGES;
    case 26:  // SQLITE_NOTADB
    case 11:  // SQLITE_CORRUPT
      return ORA_CORRUPT;
    case 13:  // SQLITE_FULL
      return ORA_NO_SPACE;
    case 10:  // SQLITE_IOERR
      return ORA_IO;
    case 7:  // SQLITE_NOMEM
      return ORA_NO_MEMORY;
    case 14:  // SQLITE_CANTOPEN
      return ORA_CANT_RESOLVE;
    case 20:  // SQLITE_MISMATCH
      return ORA_INCONSISTENT_TYPES;
    default:
      break;
  }
  // An Oracle error raised by the driver's own functions.
  if (std::strncmp(msg, "ORA-", 4) == 0) return -std::atoi(msg + 4);
  if (std::strstr(msg, "no such table") != nullptr) return ORA_NO_TABLE;
  if (std::strstr(msg, "no such column") != nullptr || std::strstr(msg, "has no column named") != nullptr)
    return ORA_INVALID_IDENT;
  if (std::strstr(msg, "syntax error") != nullptr || std::strstr(msg, "incomplete input") != nullptr)
    return ORA_INVALID_SQL;
  if (std::strstr(msg, "database is locked") != nullptr) return ORA_RESOURCE_BUSY;
  if (state != nullptr && std::strncmp(state, "08", 2) == 0) return ORA_NOT_CONNECTED;
  if (state != nullptr && std::strcmp(state, "22003") == 0) return ORA_INT_OVERFLOW;
  if (state != nullptr && std::strcmp(state, "22018") == 0) return ORA_NUMBER;
  return ORA_INTERNAL;
}

int SqlitePlain_MapStatus(const char* state, long native, const char* message, SqlKind kind) {
  return Sqlite_MapStatus(static_cast<int>(native), static_cast<int>(native), message, state, kind);
}
