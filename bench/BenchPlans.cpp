// The engines' own plans of the per-person lookups that compare a day as
// text, as the driver prepares them today and without the ranges the
// dialects add beside those comparisons (the same text with every bind after
// a comparison in parentheses, which no dialect turns into a range).
#include <libpq-fe.h>
#include <sqlite3.h>

#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "admin/AdminStatements.h"
#include "bench/Bench.h"
#include "db/engine/sql/PgDialect.h"
#include "db/engine/sql/SqlDayRange.h"
#include "db/engine/sql/SqliteDialect.h"
#include "db/engine/sqlite/SqliteDriver.h"

namespace {

// One lookup to plan: the batch function whose statement text is planned, and the bind values it
// is planned with, each named without its colon.
struct Lookup {
  const char* function;
  std::vector<std::pair<const char*, std::string>> binds;  // name, value
};

// Builds the five lookups for one person and one day. The day is used as given, except in
// Bup_AbrTag, where time digits are appended to it: a day text D gives b1 = "D060000" and b2 =
// "D155000".
std::vector<Lookup> Lookups(const std::string& pnr, const std::string& day) {
  return {
      {"Bup_AbrTag", {{"b0", pnr}, {"b1", day + "060000"}, {"b2", day + "155000"}}},
      {"Tag_PKeyReadk", {{"b0", pnr}, {"b15", day}}},
      {"Ztg_AzvTag", {{"b0", pnr}, {"b1", day}}},
      {"Gaz_PKeyReadk", {{"b0", pnr}, {"b2", day}}},
      {"Gps_PKeyReadk", {{"b0", pnr}, {"b2", day}, {"b20", "1"}}},
  };
}

// Puts every bind that follows =, <= or >= in parentheses, so "x >= :b1" becomes "x >= (:b1)". A
// bind in that form is no longer a bare comparison, so the dialect adds no range beside it.
std::string Untranslated(const std::string& sql) {
  static const std::regex compared("(<=|>=|=):(b[0-9]+)");
  return std::regex_replace(sql, compared, "$1(:$2)");
}

// Returns the statement text of the first admin statement whose function matches. When none
// matches, it returns the empty text, which the planners then fail to parse or translate.
std::string SqlOf(const char* function) {
  for (const AdminStatement& s : Admin_BatchStatements()) {
    if (s.function == function) return s.sql;
  }
  return "";
}

// A name that the lookup does not bind gets the empty text, and that empty text is bound as the
// value.
std::string Value(const Lookup& l, const std::string& name) {
  for (const auto& b : l.binds) {
    if (name == b.first) return b.second;
  }
  return "";
}

// Parses the text and translates it to the SQLite dialect, hands the translated text back through
// text, then runs EXPLAIN QUERY PLAN with the lookup's values bound by name. Failures return one
// line in parentheses. After a parse failure, text is left as it was.
std::string PlanSqlite(sqlite3* db, const std::string& sql, const Lookup& l, std::string* text) {
  SqlShape shape;
  if (!Sql_Parse(sql.c_str(), &shape)) return "(cannot analyse)\n";
  *text = Sqlite_Dialect(shape);
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v2(db, ("EXPLAIN QUERY PLAN " + *text).c_str(), -1, &s, nullptr) != SQLITE_OK)
    return std::string("(") + sqlite3_errmsg(db) + ")\n";
  for (const std::string& name : shape.names) {
    const std::string v = Value(l, name);
    sqlite3_bind_text(s, sqlite3_bind_parameter_index(s, (":" + name).c_str()), v.c_str(), -1, SQLITE_TRANSIENT);
  }
  std::string out;
  // Each plan row gives its id and its parent's id. A row's depth is one more than the depth of
  // the last earlier row with that id, or 0 if there is none: parent 0 gives depth 0, and a child
  // of that row gives depth 1, indented two spaces.
  std::vector<std::pair<int, int>> depth;  // id, depth
  while (sqlite3_step(s) == SQLITE_ROW) {
    const int id = sqlite3_column_int(s, 0), parent = sqlite3_column_int(s, 1);
    int d = 0;
    for (const auto& p : depth) {
      if (p.first == parent) d = p.second + 1;
    }
    depth.emplace_back(id, d);
    out += std::string(2 * static_cast<std::size_t>(d), ' ') +
           reinterpret_cast<const char*>(sqlite3_column_text(s, 3)) + "\n";
  }
  sqlite3_finalize(s);
  return out;
}

// Translates the text for PostgreSQL. Placeholder k takes the value of the name at st.source[k].
// Placeholders with a date format are converted and typed as timestamp; all others go as text with
// type 0, so the server infers their type. A conversion that reports null is sent as SQL NULL.
std::string PlanPg(PGconn* conn, const std::string& sql, const Lookup& l, std::string* text) {
  SqlStatement st;
  if (!Pg_Translate(sql.c_str(), &st)) return "(cannot translate)\n";
  *text = st.text;
  std::vector<std::string> values(st.source.size());
  std::vector<const char*> ptrs(st.source.size());
  std::vector<Oid> types(st.source.size(), 0);
  for (std::size_t k = 0; k < st.source.size(); ++k) {
    const std::string v = Value(l, st.shape.names[static_cast<std::size_t>(st.source[k])]);
    bool null = false;
    if (!st.dateFormat[k].empty()) {
      Sql_DateParamValue(st.dateFormat[k], v, &values[k], &null);
      types[k] = 1114;  // timestamp
    } else {
      values[k] = v;
    }
    ptrs[k] = null ? nullptr : values[k].c_str();
  }
  // The plan the server keeps for a prepared statement it runs again and
  // again (the driver prepares each text once per session).
  PQclear(PQexec(conn, "DEALLOCATE ALL"));
  // The DEALLOCATE ALL just before this call frees the name "plan" left by the previous lookup on
  // this connection. Without it, this prepare would fail on a duplicate name.
  PGresult* p = PQprepare(conn, "plan", st.text.c_str(), static_cast<int>(types.size()), types.data());
  std::string out;
  if (PQresultStatus(p) != PGRES_COMMAND_OK) out = std::string("(") + PQerrorMessage(conn) + ")\n";
  PQclear(p);
  if (!out.empty()) return out;
  // The values become literal arguments of EXECUTE, each escaped by libpq, with NULL for a null
  // value. A statement without parameters gets "EXPLAIN EXECUTE plan" with no parentheses.
  std::string args;
  for (std::size_t k = 0; k < ptrs.size(); ++k) {
    if (k > 0) args += ",";
    if (ptrs[k] == nullptr) {
      args += "NULL";
    } else {
      char* lit = PQescapeLiteral(conn, ptrs[k], std::strlen(ptrs[k]));
      args += lit;
      PQfreemem(lit);
    }
  }
  // Forcing the generic plan makes EXPLAIN show the plan that does not depend on these values.
  // Otherwise the server may plan the first executions for the given values.
  PQclear(PQexec(conn, "SET plan_cache_mode = force_generic_plan"));
  PGresult* r = PQexec(conn, ("EXPLAIN EXECUTE plan" + (args.empty() ? "" : "(" + args + ")")).c_str());
  // On an error, out holds the message and no plan rows follow it.
  if (PQresultStatus(r) != PGRES_TUPLES_OK) out = std::string("(") + PQerrorMessage(conn) + ")\n";
  for (int i = 0; i < PQntuples(r); ++i) out += std::string(PQgetvalue(r, i, 0)) + "\n";
  PQclear(r);
  return out;
}

}  // namespace

// Opens the SQLite file read-only if one is given, and otherwise connects to PostgreSQL. For each
// lookup it appends a heading, a Before block and an After block, each holding the text and then
// its plan. Returns 1 if the database cannot be opened, and 0 otherwise.
int Bench_Plans(const char* sqliteFile, const char* service, const char* login, const char* password,
                const char* pnr, const char* day, std::string* out) {
  sqlite3* db = nullptr;
  PGconn* conn = nullptr;
  if (sqliteFile != nullptr) {
    if (sqlite3_open_v2(sqliteFile, &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
      sqlite3_close(db);
      return 1;
    }
    SqliteDriver_Functions(db);
  } else {
    const char* keys[] = {"service", "user", "password", nullptr};
    const char* vals[] = {service, login, password, nullptr};
    conn = PQconnectdbParams(keys, vals, 0);
    if (PQstatus(conn) != CONNECTION_OK) {
      PQfinish(conn);
      return 1;
    }
    PQclear(PQexec(conn, "SET DateStyle = 'ISO, YMD'"));
  }
  for (const Lookup& l : Lookups(pnr, day)) {
    const std::string sql = SqlOf(l.function);
    *out += std::string("### ") + l.function + "\n\n";
    // Pass 0 ("Before") plans the parenthesized text. Pass 1 ("After") plans the statement as the
    // driver prepares it.
    for (int after = 0; after < 2; ++after) {
      const std::string system = after != 0 ? sql : Untranslated(sql);
      std::string text;
      const std::string plan = db != nullptr ? PlanSqlite(db, system, l, &text) : PlanPg(conn, system, l, &text);
      // The text as the engine ran it before: without the parentheses that
      // kept the ranges away.
      static const std::regex parens("\\((:b[0-9]+)\\)|\\((\\$[0-9]+)\\)");
      // Only the shown text loses its parentheses, so "(:b1)" becomes ":b1" and "($2)" becomes
      // "$2". The plan above it was still made with the parentheses in place.
      if (after == 0) text = std::regex_replace(text, parens, "$1$2");
      *out += after != 0 ? "After" : "Before";
      *out += ":\n\n```\n" + text + "\n--\n" + plan + "```\n\n";
    }
  }
  if (db != nullptr) sqlite3_close(db);
  if (conn != nullptr) PQfinish(conn);
  return 0;
}
