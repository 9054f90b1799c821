/*
 * Builds an ODBC connect string from DSN, login, password and raw options, and maps a failed
 * connect's diagnostic to Oracle statuses: first by SQLSTATE, then by an ORA number or wording in
 * the message, then by connection-class states. Also reads one key of a data source from odbc.ini.
 */
#include "db/engine/odbc/OdbcConnect.h"

#ifdef _WIN32
#include <windows.h>
#endif
#include <sql.h>
#include <sqlext.h>
#include <odbcinst.h>

#include "db/engine/DbStatus.h"
#include "db/engine/sql/OraDialect.h"

namespace {

bool NeedsBraces(const std::string& v) {
  if (v.empty()) return false;
  if (v.front() == ' ' || v.back() == ' ') return true;
  // An empty value is written bare, as in "DSN=;".
  return v.find_first_of("[]{}(),;?*=!@") != std::string::npos;
}

void AddPair(std::string& out, const char* key, const char* value) {
  std::string v = value != nullptr ? value : "";
  out += key;
  out += '=';
  if (NeedsBraces(v)) {
    out += '{';
    for (char c : v) {
      out += c;
      // A '}' inside braces is doubled, so a}b is written as {a}}b}.
      if (c == '}') out += '}';
    }
    out += '}';
  } else {
    out += v;
  }
  out += ';';
}

}  // namespace

std::string Odbc_ConnectString(const char* dsn, const char* login, const char* password, const char* options) {
  std::string out;
  AddPair(out, "DSN", dsn);
  if (login != nullptr && *login != '\0') AddPair(out, "UID", login);
  if (password != nullptr && *password != '\0') AddPair(out, "PWD", password);
  // The options are appended as they are, so they must already be key=value; pairs.
  if (options != nullptr) out += options;
  return out;
}

int Odbc_ConnectFailure(const OdbcDiag& d) {
  if (d.state == "IM002" || d.state == "IM003") return ORA_CANT_RESOLVE;  // no such data source or driver
  if (d.state == "28000") return ORA_LOGON_DENIED;
  const std::string& m = d.message;
  if (m.find("ORA-") != std::string::npos) {
    int st = OraDialect_MapStatus(d.state.c_str(), d.native, m.c_str());
    // ORA_INTERNAL means the ORA number found in the message was not mapped, so the checks go on
    // with the message's wording.
    if (st != ORA_INTERNAL) return st;
  }
  if (m.find("password") != std::string::npos || m.find("authentication") != std::string::npos)
    return ORA_LOGON_DENIED;
  if (m.find("does not exist") != std::string::npos || m.find("unable to open") != std::string::npos ||
      m.find("connect failed") != std::string::npos)
    return ORA_CANT_RESOLVE;
  // A state of class 08 or HYT00 means the server did not answer; anything not recognised falls
  // back to ORA_CANT_RESOLVE.
  if (d.state.compare(0, 2, "08") == 0 || d.state == "HYT00") return ORA_NO_LISTENER;
  return ORA_CANT_RESOLVE;
}

std::string Odbc_DsnValue(const std::string& dsn, const char* key) {
  char value[256] = {0};
  // The value is read into 256 bytes, so a longer value is cut short; a count of zero or less
  // gives an empty string.
  if (dsn.empty() || SQLGetPrivateProfileString(dsn.c_str(), key, "", value, sizeof value, "odbc.ini") <= 0) return "";
  return value;
}
