// welfrast-admin init SERVICE: creates every table the batch reads or writes.

#include <cstdio>
#include <cstring>
#include <memory>

#include "admin/AdminDb.h"
#include "admin/Commands.h"
#include "db/engine/session/DbSession.h"
#include "db/engine/odbc/OdbcDriver.h"
#include "db/schema/Schema.h"

namespace {

// The usage text goes to whichever stream is passed; only the --help path below calls it, and that
// path passes stdout.
void InitUsage(std::FILE* to) {
  std::fprintf(to,
               "usage: welfrast-admin init SERVICE\n\n"
               "Creates every table the batch reads or writes, empty, with their keys and\n"
               "indexes; tables that exist already are left as they are.\n"
               "SERVICE is sqlite:PATH (the file is created when missing), a PostgreSQL\n"
               "URI postgresql://... or pgservice:NAME (the database must exist; the login\n"
               "comes from WELFRAST_LOGIN and WELFRAST_PASSWORD), or odbc:NAME, a data source\n"
               "of the ODBC driver manager on a PostgreSQL or SQLite database. On an Oracle\n"
               "data source nothing is created: its tables are the system's own\n"
               "(welfrast-admin check tells whether they are what the batch needs).\n");
}

}  // namespace

int Admin_Init(int argc, char** argv) {
  // A lone --help or -h prints the usage and exits 0 before the argument is read as a service.
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    InitUsage(stdout);
    return 0;
  }
  // Anything but exactly one argument, or one argument starting with '-', is a usage error with
  // exit code 2. Exit code 1 is used for failures once the database has been tried.
  if (argc != 2 || argv[1][0] == '-') {
    std::fprintf(stderr, "welfrast-admin init: expected one argument SERVICE (try --help)\n");
    return 2;
  }
  const char* service = argv[1];
  SchemaEngine engine = SchemaEngine::Sqlite;
  // An "odbc:" service with a name cannot be mapped to an engine from its text, so it skips
  // Admin_SchemaEngine and the engine is settled after connecting. A bare "odbc:" has service[5]
  // == '\0' and is left to Admin_SchemaEngine.
  const bool odbc = std::strncmp(service, "odbc:", 5) == 0 && service[5] != '\0';
  if (!odbc && !Admin_SchemaEngine(service, &engine)) {
    std::fprintf(stderr,
                 "welfrast-admin init: unknown service form (expected sqlite:PATH, postgresql://..., "
                 "pgservice:NAME or odbc:NAME)\n");
    return 2;
  }
  int status = 0;
  std::unique_ptr<DbDriver> db(Admin_Connect(service, DB_OPEN_CREATE, &status));
  if (db == nullptr) {
    std::fprintf(stderr, "welfrast-admin init: cannot open the database (status %d)\n", status);
    return 1;
  }
  // When OdbcDriver_Dialect fails, the block is skipped and engine keeps its Sqlite default.
  OdbcDialect dialect = OdbcDialect::Oracle;
  if (odbc && OdbcDriver_Dialect(db.get(), &dialect)) {
    if (dialect == OdbcDialect::Oracle) {
      std::fprintf(stderr,
                   "welfrast-admin init: the data source is an Oracle database, whose tables belong to the "
                   "system and are not created here; welfrast-admin check tells whether they suit the batch\n");
      return 1;
    }
    // A PostgreSQL dialect gets the Postgres schema; any other dialect that is not Oracle gets the
    // SQLite schema.
    engine = dialect == OdbcDialect::Postgres ? SchemaEngine::Postgres : SchemaEngine::Sqlite;
  }
  // Schema_Install takes no driver, so db is installed for its duration. The previous driver is
  // put back before the unique_ptr frees db on return, so the installed driver is never one that
  // has been freed.
  DbDriver* previous = Db_Install(db.get());
  status = Schema_Install(engine);
  Db_Install(previous);
  if (status != 0) {
    std::fprintf(stderr, "welfrast-admin init: creating the tables failed (status %d)\n", status);
    return 1;
  }
  std::printf("tables ready\n");
  return 0;
}
