/*
 * Picks the SQL dialect from the DBMS name an ODBC driver reports, then passes translation and
 * status mapping to the Oracle, PostgreSQL or SQLite functions. Odbc_Translate resets its output
 * before delegating. For PostgreSQL, PgMarkers turns each "$k" of the translated text into a "?"
 * and records which bind name and date format that marker uses. Odbc_MarkBinds does the same for
 * ":name" binds. Odbc_OraRunLockStatus maps DBMS_LOCK.REQUEST's result.
 */
#include "db/engine/OdbcDialect.h"

#include <cctype>
#include <cstring>

#include "db/engine/DbStatus.h"
#include "db/engine/OraDialect.h"
#include "db/engine/PgDialect.h"
#include "db/engine/SqliteDialect.h"

namespace {

// An empty prefix matches. A name shorter than the prefix does not. "postgresql 16" matches
// "PostgreSQL".
bool StartsNoCase(const char* s, const char* prefix) {
  for (; *prefix != '\0'; ++s, ++prefix) {
    if (*s == '\0' || std::tolower(static_cast<unsigned char>(*s)) != std::tolower(static_cast<unsigned char>(*prefix)))
      return false;
  }
  return true;
}

// The PostgreSQL translation with "$k" numbers, each occurrence turned into
// a "?" marker. Date parameters are cast explicitly: psqlODBC sends
// parameters without a type, and an untyped date plus an interval has no
// operator.
bool PgMarkers(const char* sql, OdbcStatement* out) {
  PgStatement p;
  if (!Pg_Translate(sql, &p)) return false;
  out->shape = p.shape;
  out->error = p.error;
  const std::string& t = p.text;
  for (std::size_t i = 0; i < t.size();) {
    char c = t[i];
    // Literals are skipped whole, so a "$1" inside quotes stays plain text. An unclosed literal
    // runs to the end of the text.
    if (c == '\'') {  // a literal is copied whole
      std::size_t e = i + 1;
      while (e < t.size()) {
        // A doubled quote is an escaped quote inside the literal, so 'it''s' is copied as one
        // literal.
        if (t[e] == '\'' && e + 1 < t.size() && t[e + 1] == '\'') {
          e += 2;
          continue;
        }
        if (t[e] == '\'') break;
        ++e;
      }
      out->text.append(t, i, e + 1 - i);
      i = e + 1;
      continue;
    }
    // Digits are read greedily, so "$12" gives k = 12. Each occurrence gets its own marker: "$1 +
    // $1" yields two markers, both taking source[0].
    if (c == '$' && i + 1 < t.size() && std::isdigit(static_cast<unsigned char>(t[i + 1]))) {
      std::size_t e = i + 1;
      std::size_t k = 0;
      while (e < t.size() && std::isdigit(static_cast<unsigned char>(t[e]))) k = k * 10 + static_cast<std::size_t>(t[e++] - '0');
      // "$0" or a number beyond the bind names fails the whole translation.
      if (k == 0 || k > p.source.size()) return false;
      const std::string& fmt = p.dateFormat[k - 1];
      out->text += fmt.empty() ? "?" : "CAST(? AS timestamp(0))";
      out->source.push_back(p.source[k - 1]);
      out->dateFormat.push_back(fmt);
      i = e;
      continue;
    }
    out->text += c;
    ++i;
  }
  return true;
}

}  // namespace

OdbcDialect Odbc_DialectOf(const char* dbmsName) {
  if (dbmsName == nullptr) return OdbcDialect::Oracle;
  if (StartsNoCase(dbmsName, "PostgreSQL")) return OdbcDialect::Postgres;
  if (StartsNoCase(dbmsName, "SQLite")) return OdbcDialect::Sqlite;
  return OdbcDialect::Oracle;
}

// Expects shape.refs in increasing, non-overlapping pos order. For example, "a=:x or b=:y" becomes
// "a=? or b=?" with source [index of x, index of y].
void Odbc_MarkBinds(const SqlShape& shape, OdbcStatement* out) {
  out->text.clear();
  out->source.clear();
  out->dateFormat.clear();
  std::size_t last = 0;
  for (const SqlBindRef& r : shape.refs) {
    out->text.append(shape.text, last, r.pos - last);
    out->text += '?';
    out->source.push_back(r.index);
    out->dateFormat.emplace_back();
    last = r.pos + r.len;
  }
  out->text.append(shape.text, last, std::string::npos);
}

bool Odbc_Translate(OdbcDialect dialect, const char* sql, OdbcStatement* out) {
  *out = OdbcStatement{};
  switch (dialect) {
    case OdbcDialect::Oracle: return OraDialect_Translate(sql, out);
    case OdbcDialect::Postgres: return PgMarkers(sql, out);
    case OdbcDialect::Sqlite: return SqlitePlain_Translate(sql, out);
  }
  // Reached only for a value outside the three enumerators.
  return false;
}

int Odbc_MapStatus(OdbcDialect dialect, const char* state, long native, const char* message, SqlKind kind) {
  switch (dialect) {
    case OdbcDialect::Oracle: return OraDialect_MapStatus(state, native, message);
    case OdbcDialect::Postgres: return Pg_MapSqlState(state, kind);
    case OdbcDialect::Sqlite: return SqlitePlain_MapStatus(state, native, message, kind);
  }
  return ORA_INTERNAL;
}

int Odbc_OraRunLockStatus(long result) {
  if (result == 0 || result == 4) return DB_OK;
  if (result == 1) return ORA_RESOURCE_BUSY;
  return ORA_INTERNAL;
}
