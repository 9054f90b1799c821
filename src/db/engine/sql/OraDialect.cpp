/*
 * Serves the Oracle engine. Texts are parsed and rendered with "?" markers but otherwise run
 * unchanged, and diagnostics become the system's statuses, which are negated Oracle error numbers.
 */
#include "db/engine/sql/OraDialect.h"

#include <cstdlib>
#include <cstring>

#include "db/engine/DbStatus.h"

bool OraDialect_Translate(const char* sql, SqlStatement* out) {
  *out = SqlStatement{};
  if (!Sql_Parse(sql, &out->shape)) return false;
  Sql_SetPlainBody(out);
  Sql_Render(out, SqlMarkers::Question);
  return true;
}

namespace {

// The number of the first "ORA-nnnnn" in a message, 0 without one.
long OraNumberOf(const char* message) {
  if (message == nullptr) return 0;
  // An "ORA-" not followed by a digit is skipped for the next one. strtol reads past leading
  // zeros, so "ORA-00942: ..." gives 942.
  for (const char* p = std::strstr(message, "ORA-"); p != nullptr; p = std::strstr(p + 4, "ORA-")) {
    const char* d = p + 4;
    if (*d >= '0' && *d <= '9') return std::strtol(d, nullptr, 10);
  }
  return 0;
}

}  // namespace

int OraDialect_MapStatus(const char* state, long native, const char* message) {
  // The native number's sign is dropped, so -942 and 942 both end as -942.
  long code = native < 0 ? -native : native;
  if (code == 0) code = OraNumberOf(message);
  if (code == 1403) return DB_NOTFOUND;
  if (code > 0) return static_cast<int>(-code);
  // No Oracle number: the class of the SQLSTATE (the driver manager's own
  // errors, a lost connection).
  if (state == nullptr) return ORA_INTERNAL;
  // Any SQLSTATE of class 08 is a connection failure.
  if (std::strncmp(state, "08", 2) == 0) return ORA_NOT_CONNECTED;
  static const struct {
    const char* state;
    int status;
  } kMap[] = {
      {"28000", ORA_LOGON_DENIED}, {"23000", ORA_DUP_KEY},       {"42S02", ORA_NO_TABLE},
      {"42S22", ORA_INVALID_IDENT}, {"42000", ORA_INVALID_SQL},  {"22018", ORA_NUMBER},
      {"22003", ORA_INT_OVERFLOW}, {"22001", ORA_VALUE_TOO_LARGE}, {"22007", ORA_DATE_FORMAT},
      {"22008", ORA_DATE_VALUE},   {"HYT00", ORA_RESOURCE_BUSY}, {"HYT01", ORA_NO_LISTENER},
      {"HY001", ORA_NO_MEMORY},    {"IM002", ORA_CANT_RESOLVE},  {"07002", ORA_NOT_ALL_BOUND},
  };
  for (const auto& m : kMap) {
    if (std::strcmp(state, m.state) == 0) return m.status;
  }
  // An unlisted SQLSTATE, like a missing one, gives ORA_INTERNAL.
  return ORA_INTERNAL;
}

int Ora_RunLockStatus(long result) {
  if (result == 0 || result == 4) return DB_OK;
  if (result == 1) return ORA_RESOURCE_BUSY;
  return ORA_INTERNAL;
}
