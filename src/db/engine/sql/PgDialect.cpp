#include "db/engine/sql/PgDialect.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "db/engine/DbStatus.h"
#include "db/engine/sql/OraDate.h"
#include "db/engine/sql/SqlDayRange.h"

namespace {

// "TO_DATE(...)+operand" (a date plus a number of days, the operand a bind
// name or a number) adds the days as an interval; a fraction of a day adds
// its hours, minutes and seconds, as on Oracle.
void RewriteDatePlusDays(std::string& t) {
  Sql_RewriteDatePlusDays(t, [](const std::string& s, const SqlDatePlusDays& d) {
    return s.substr(d.at, d.plus - d.at) + "+(" + s.substr(d.operand, d.end - d.operand) + ")*interval '1 day'";
  });
}

// TO_DATE(:bN,'format') becomes a parameter of type timestamp that the driver
// fills (see BindParams); TO_DATE('text','format') a timestamp literal; any
// other argument is left to the server's to_timestamp.
void RewriteToDate(std::string& t, std::vector<SqlDateParam>* dates, int* error) {
  std::size_t at = 0, open = 0, close = 0, from = 0;
  while (Sql_NextCall(t, "TO_DATE", from, &at, &open, &close)) {
    if (close == std::string::npos) return;
    std::vector<std::size_t> commas = Sql_TopCommas(t, open + 1, close - 1);
    if (commas.empty()) {
      from = close;
      continue;
    }
    std::string arg = Sql_Trim(t.substr(open + 1, commas.back() - open - 1));
    std::string fmtText = Sql_Trim(t.substr(commas.back() + 1, close - 1 - commas.back() - 1));
    std::string fmt, name, lit, repl;
    if (Sql_WholeLiteral(fmtText, &fmt) && Sql_WholeBind(arg, &name)) {
      repl = Sql_DateParam(dates, name, fmt);
    } else if (Sql_WholeLiteral(fmtText, &fmt) && Sql_WholeLiteral(arg, &lit)) {
      OraDateTime dt{};
      int rc = Ora_ToDate(lit.c_str(), fmt.c_str(), &dt);
      if (rc == 0) {
        repl = "TIMESTAMP '" + Ora_Stored(dt) + "'";
      } else {
        if (rc < 0 && *error == 0) *error = rc;
        repl = "CAST(NULL AS timestamp(0))";
      }
    } else {
      // The server reads the text in its session time zone; only texts
      // naming a wall-clock time that zone skips could move.
      repl = "CAST(to_timestamp(nullif(btrim(CAST((" + arg + ") AS text),' '),'')," + fmtText +
             ") AS timestamp(0))";
    }
    t.replace(at, close - at, repl);
    from = at + repl.size();
  }
}

// A day compared as text gets its range on the column beside it, with bounds
// the driver derives from the bound text (SQL_DAY_FROM, SQL_DAY_UNTIL): the
// server has no reading of a text as a date that fails softly (to_timestamp
// raises an error for a month 13 and accepts texts the comparison never
// matches), and its to_char is not indexable. to_char gives the year of a
// date before Christ without its era, so those dates stay in every range
// that has a lower bound; a window's start (the CONCAT form) also keeps the
// rows without a date, whose text is the time alone. A comparison up to a
// day ("<=") keeps its text: see below.
void RewriteDayCompares(std::string& t, std::vector<SqlDateParam>* dates) {
  Sql_RewriteDayCompares(t, [dates](const std::string& s, const SqlDayCompare& c) {
    // Up to a day: a year after 9999 has a longer text, which sorts below
    // most days, so the range would need an arm above the calendar's end
    // too; the lookups that compare so (a model's validity) read small
    // tables, and the comparison stays alone.
    if (c.op == "<=") return std::string();
    const std::string& col = c.column;
    std::string range = col + ">=" + Sql_DateParam(dates, c.name, SQL_DAY_FROM);
    if (c.op == "=") range += " and " + col + "<" + Sql_DateParam(dates, c.name, SQL_DAY_UNTIL);
    range += " or " + col + "<TIMESTAMP '0001-01-01 00:00:00'";
    if (c.concat) range += " or " + col + " IS NULL";
    return "((" + range + ") and " + s.substr(c.at, c.end - c.at) + ")";
  });
}

}  // namespace

int Pg_MapSqlState(const char* state, SqlKind kind) {
  if (state == nullptr || std::strlen(state) != 5) return ORA_INTERNAL;
  static const struct {
    const char* state;
    int status;
  } kMap[] = {
      {"23505", ORA_DUP_KEY},         {"42P01", ORA_NO_TABLE},         {"3F000", ORA_NO_TABLE},
      {"42703", ORA_INVALID_IDENT},   {"23502", ORA_NOT_NULL},         {"23514", ORA_CHECK},
      {"22007", ORA_DATE_FORMAT},     {"22008", ORA_DATE_VALUE},       {"22003", ORA_INT_OVERFLOW},
      {"22P02", ORA_NUMBER},          {"22001", ORA_VALUE_TOO_LARGE},  {"40001", ORA_RESOURCE_BUSY},
      {"40P01", ORA_RESOURCE_BUSY},   {"55P03", ORA_RESOURCE_BUSY},    {"57014", ORA_RESOURCE_BUSY},
      {"42601", ORA_INVALID_SQL},     {"42501", ORA_PRIVILEGES},       {"25006", ORA_PRIVILEGES},
      {"42804", ORA_INCONSISTENT_TYPES}, {"53100", ORA_NO_SPACE},      {"53200", ORA_NO_MEMORY},
      {"XX001", ORA_CORRUPT},         {"58030", ORA_IO},               {"57P01", ORA_NOT_CONNECTED},
      {"57P02", ORA_NOT_CONNECTED},   {"57P03", ORA_NOT_CONNECTED},
  };
  if (std::strcmp(state, "23503") == 0) return kind == SqlKind::Delete ? ORA_CHILD_FOUND : ORA_PARENT_KEY;
  if (std::strncmp(state, "08", 2) == 0) return ORA_NOT_CONNECTED;
  for (const auto& m : kMap) {
    if (std::strcmp(state, m.state) == 0) return m.status;
  }
  return ORA_INTERNAL;
}

bool Pg_Translate(const char* sql, SqlStatement* out) {
  *out = SqlStatement{};
  if (!Sql_Parse(sql, &out->shape)) return false;
  std::string t = out->shape.text;
  RewriteDatePlusDays(t);
  std::vector<SqlDateParam> dates;
  RewriteDayCompares(t, &dates);
  RewriteToDate(t, &dates, &out->error);
  Sql_ReplaceWord(t, "trunc(sysdate)", "date_trunc('day',CAST(statement_timestamp() AS timestamp))");
  Sql_ReplaceWord(t, "sysdate", "date_trunc('second',CAST(statement_timestamp() AS timestamp))");
  if (!Sql_SetBody(out, t, dates)) return false;
  Sql_Render(out, SqlMarkers::Numbered);
  return true;
}

std::string Pg_SessionSetup(int lockTimeoutMs, int idleS, int intervalS, int count, int idleMs) {
  const std::string idle = std::to_string(idleMs);
  return "SET lock_timeout = " + std::to_string(lockTimeoutMs) +
         "; SET extra_float_digits = 3; SET DateStyle = 'ISO, YMD'; "
         "SELECT pg_backend_pid(), (SELECT backend_start::text FROM pg_stat_activity WHERE pid = pg_backend_pid()), "
         "(SELECT count(set_config(s.name, d.v, false)) FROM pg_settings s JOIN (VALUES "
         "('tcp_keepalives_idle', '" + std::to_string(idleS) + "'), ('tcp_keepalives_interval', '" +
         std::to_string(intervalS) + "'), ('tcp_keepalives_count', '" + std::to_string(count) +
         "'), ('idle_in_transaction_session_timeout', '" + idle + "'), ('idle_session_timeout', '" + idle +
         "')) d(name, v) ON d.name = s.name WHERE s.source <> 'client'), "
         "current_setting('welfrast.answer_timeout', true), current_setting('welfrast.reconnect_window', true), "
         "current_setting('welfrast.pipeline', true)";
}

bool Pg_SettingOn(const char* text) {
  if (text == nullptr) return true;
  std::string t;
  for (const char* c = text; *c != '\0'; ++c) {
    if (*c != ' ' && *c != '\t') t += static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
  }
  if (t.empty()) return true;
  if (t == "0") return false;
  for (const char* off : {"off", "false", "no"}) {
    const std::string word(off);
    // "o" alone is ambiguous (on/off) and stays on.
    if (t.size() <= word.size() && word.compare(0, t.size(), t) == 0 && t != "o") return false;
  }
  return true;
}
