// The connect string of a data source and what a failed connect means: the
// part of the ODBC driver that deals with the login. The connect string
// holds the password: it is wiped once used and never written anywhere.
#pragma once

#include <string>

// The connect string "DSN=...;UID=...;PWD=..." (UID and PWD only when not
// empty) followed by `options`. A value is braced only when it needs it (a
// character the connect string gives a meaning, or a blank at either end);
// a '}' inside braces is doubled.
std::string Odbc_ConnectString(const char* dsn, const char* login, const char* password, const char* options);

// The first diagnostic record of a handle.
struct OdbcDiag {
  std::string state;
  long native = 0;
  std::string message;
};

// What a failed connect means, in Oracle's numbers: ORA_CANT_RESOLVE for an
// unknown data source, driver, database or file, ORA_LOGON_DENIED for a
// refused login, ORA_NO_LISTENER for a server that does not answer, an
// Oracle server's own number where its message gives one.
int Odbc_ConnectFailure(const OdbcDiag& d);

// The value the data source's entry in the driver manager's odbc.ini gives
// `key`; empty when it sets none.
std::string Odbc_DsnValue(const std::string& dsn, const char* key);
