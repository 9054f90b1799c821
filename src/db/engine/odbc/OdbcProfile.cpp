/*
 * Picks one of three profile tables, either by the DBMS name a driver reports or by a dialect
 * value; a null name, an unmatched name and the Oracle dialect all give the Oracle table.
 */
#include "db/engine/odbc/OdbcProfile.h"

#include <cctype>

// The tables, one per database (OdbcOracle.cpp, OdbcPostgres.cpp,
// OdbcSqlite.cpp).
extern const OdbcProfile ODBC_ORACLE;
extern const OdbcProfile ODBC_POSTGRES;
extern const OdbcProfile ODBC_SQLITE;

namespace {

// Case-insensitive prefix test; a string shorter than the prefix meets its terminator first and
// fails, so "Postgre" does not match "PostgreSQL".
bool StartsNoCase(const char* s, const char* prefix) {
  for (; *prefix != '\0'; ++s, ++prefix) {
    if (*s == '\0' || std::tolower(static_cast<unsigned char>(*s)) != std::tolower(static_cast<unsigned char>(*prefix)))
      return false;
  }
  return true;
}

}  // namespace

const OdbcProfile& OdbcProfile_Of(const char* dbmsName) {
  if (dbmsName == nullptr) return ODBC_ORACLE;
  if (StartsNoCase(dbmsName, "PostgreSQL")) return ODBC_POSTGRES;
  if (StartsNoCase(dbmsName, "SQLite")) return ODBC_SQLITE;
  return ODBC_ORACLE;
}

const OdbcProfile& OdbcProfile_For(OdbcDialect dialect) {
  switch (dialect) {
    case OdbcDialect::Postgres: return ODBC_POSTGRES;
    case OdbcDialect::Sqlite: return ODBC_SQLITE;
    case OdbcDialect::Oracle: break;
  }
  return ODBC_ORACLE;
}
