#include "admin/AdminVersion.h"

#include <sqlite3.h>

#include <cstdio>

#ifdef WELFRAST_LIBPQ
#include <libpq-fe.h>
#endif

#ifndef WELFRAST_VERSION
#error "WELFRAST_VERSION is set by the build (project version)"
#endif

namespace {

// One entry per engine the build has; each engine's compile definition
// switches its entry on.
void EnginesAnhaengen(std::string* out) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "SQLite %s", sqlite3_libversion());
  out->append(buf);
#ifdef WELFRAST_LIBPQ
  {
    // PQlibVersion: major * 10000 + minor since PostgreSQL 10.
    const int v = PQlibVersion();
    std::snprintf(buf, sizeof buf, ", PostgreSQL (libpq %d.%d)", v / 10000, v % 10000);
    out->append(buf);
  }
#endif
#ifdef WELFRAST_ODBC
  out->append(", ODBC");
#endif
}

}  // namespace

std::string Admin_VersionText() {
  std::string text = "welfrast-admin (welfrast) ";
  text.append(WELFRAST_VERSION).append(1, '\n');
  text.append("engines: ");
  EnginesAnhaengen(&text);
  text.append(1, '\n');
  return text;
}
