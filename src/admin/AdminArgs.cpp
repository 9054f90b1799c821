/*
 * Shared helpers of the admin subcommands: one-line error messages on stderr that return 2 for
 * usage errors and 1 for failures, option parsing, texts for database status codes, and opening a
 * service. Admin_OpenExisting checks the service form and calls Admin_Open. For a sqlite: service,
 * Admin_Open first runs SqliteVorpruefung on the file, so a file that is not one of the batch's
 * databases is refused before Admin_Connect opens it for writing. On success the driver is passed
 * to Db_Install.
 */
#include "admin/AdminArgs.h"

#include <cstdarg>
#include <cstring>
#include <initializer_list>

#include <sqlite3.h>

#include <fstream>
#include <string>

#include "admin/AdminDb.h"
#include "db/engine/DbStatus.h"
#include "db/engine/session/DbSession.h"
#include "db/schema/Schema.h"

namespace {

// The message is formatted into 512 bytes, and anything longer is cut off. Newlines and carriage
// returns become spaces, so each message takes exactly one line on stderr.
void VLine(const char* cmd, const char* fmt, va_list ap, const char* tail) {
  char text[512];
  std::vsnprintf(text, sizeof text, fmt, ap);
  // One line, whatever the message holds.
  for (char* c = text; *c != '\0'; ++c) {
    if (*c == '\n' || *c == '\r') *c = ' ';
  }
  std::fprintf(stderr, "welfrast-admin %s: %s%s\n", cmd, text, tail);
}

// Whether the SQLite file `path` may be opened for writing: DB_OK for a
// missing file (the driver refuses it), a database in WAL mode (the batch's
// own databases are; opening one changes nothing) and a database holding at
// least one of the batch's tables; ORA_NO_TABLE for an empty file or a
// database without them, ORA_CORRUPT for a file that is no database. Opening
// for writing would turn any of those into a WAL database.
int SqliteVorpruefung(const char* path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened is treated as missing, and the driver reports the reason.
  if (!in) return DB_OK;
  char kopf[100] = {};
  in.read(kopf, sizeof kopf);
  const std::streamsize n = in.gcount();
  if (n == 0) return ORA_NO_TABLE;
  // The SQLite header is 100 bytes and begins with a 16-byte magic string, NUL included. A value
  // of 2 in both bytes 18 and 19 marks a database in WAL mode.
  if (n == sizeof kopf && std::memcmp(kopf, "SQLite format 3", 16) == 0 && kopf[18] == 2 && kopf[19] == 2) {
    return DB_OK;
  }
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path, &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return DB_OK;  // the driver tells why
  }
  std::string liste;
  int count = 0;
  // Takes the table names from the schema's SQLite statements. Each statement that starts with
  // "CREATE TABLE IF NOT EXISTS " gives the word up to the next space or "(": "CREATE TABLE IF NOT
  // EXISTS T (a" gives 'T', and the names are joined as 'T','U'.
  const char* const* ddl = Schema_Statements(SchemaEngine::Sqlite, &count);
  const std::string create = "CREATE TABLE IF NOT EXISTS ";
  for (int i = 0; i < count; ++i) {
    const std::string s = ddl[i];
    if (s.compare(0, create.size(), create) != 0) continue;
    const std::string name = s.substr(create.size(), s.find_first_of(" (", create.size()) - create.size());
    liste += (liste.empty() ? "'" : ",'") + name + "'";
  }
  const std::string sql = "select count(*) from sqlite_master where type='table' and name in (" + liste + ")";
  sqlite3_stmt* stmt = nullptr;
  // The status stays ORA_CORRUPT if the count cannot be prepared or stepped, for example when the
  // file is not a database.
  int st = ORA_CORRUPT;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW) {
    st = sqlite3_column_int(stmt, 0) > 0 ? DB_OK : ORA_NO_TABLE;
  }
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return st;
}

}  // namespace

// Prints the message with a hint to run the command's --help, and returns 2 so the caller can
// return it as the exit code.
int Admin_UsageError(const char* cmd, const char* fmt, ...) {
  char tail[96];
  std::snprintf(tail, sizeof tail, " (try welfrast-admin %s --help)", cmd);
  va_list ap;
  va_start(ap, fmt);
  VLine(cmd, fmt, ap, tail);
  va_end(ap);
  return 2;
}

// Prints the message without a hint and returns 1.
int Admin_Fail(const char* cmd, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  VLine(cmd, fmt, ap, "");
  va_end(ap);
  return 1;
}

// Skips argv[0], which is the subcommand. Until "--", any argument that starts with '-' and has
// more characters is an option, so a lone "-" counts as positional. A value is taken from
// "--name=value" or from the next argument, even if that argument starts with '-', and is stored
// as a pointer into argv. A later repeat of an option overwrites the earlier one. The result is
// Help at the first --help or -h, and Error after a message has been printed.
AdminParse Admin_ParseArgs(const char* cmd, int argc, char** argv, const AdminOption* options, int optionCount,
                           const char** positional, int maxPositional, int* count) {
  *count = 0;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    if (!optionsEnded && a[0] == '-' && a[1] != '\0') {
      if (std::strcmp(a, "--") == 0) {
        optionsEnded = true;
        continue;
      }
      if (std::strcmp(a, "--help") == 0 || std::strcmp(a, "-h") == 0) return AdminParse::Help;
      const char* eq = std::strchr(a, '=');
      const std::size_t nameLen = eq != nullptr ? static_cast<std::size_t>(eq - a) : std::strlen(a);
      const AdminOption* found = nullptr;
      for (int k = 0; k < optionCount; ++k) {
        // Names must match in full length, so "--ro" does not match "--row". The last matching
        // table entry wins.
        if (std::strlen(options[k].name) == nameLen && std::strncmp(options[k].name, a, nameLen) == 0) {
          found = &options[k];
        }
      }
      if (found == nullptr) {
        Admin_UsageError(cmd, "unknown option '%.*s'", static_cast<int>(nameLen > 40 ? 40 : nameLen), a);
        return AdminParse::Error;
      }
      if (found->value != nullptr) {
        if (eq != nullptr) {
          *found->value = eq + 1;
        } else if (i + 1 < argc) {
          *found->value = argv[++i];
        } else {
          Admin_UsageError(cmd, "option %s needs a value", found->name);
          return AdminParse::Error;
        }
      } else {
        if (eq != nullptr) {
          Admin_UsageError(cmd, "option %s takes no value", found->name);
          return AdminParse::Error;
        }
        *found->flag = true;
      }
      continue;
    }
    // Arguments beyond maxPositional are an error; count stays at the number accepted.
    if (*count >= maxPositional) {
      Admin_UsageError(cmd, "too many arguments");
      return AdminParse::Error;
    }
    positional[(*count)++] = a;
  }
  return AdminParse::Ok;
}

// Unlisted status codes get the generic text "database error".
const char* Admin_StatusText(int status) {
  switch (status) {
    case ORA_CANT_RESOLVE: return "the database does not exist or cannot be reached";
    case ORA_CORRUPT: return "the file is not a database";
    case ORA_NO_TABLE: return "the Welfrast tables are missing (run welfrast-admin init SERVICE first)";
    case ORA_INVALID_IDENT: return "a table lacks a Welfrast column (not a Welfrast database?)";
    case ORA_PRIVILEGES: return "no permission to write the database";
    case ORA_RESOURCE_BUSY: return "the database is locked by another program";
    case ORA_LOGON_DENIED: return "the login was refused";
    case ORA_NO_LISTENER: return "the database server does not answer";
    case ORA_NO_SPACE: return "the database is full";
    case ORA_IO: return "input/output error";
    case ORA_DUP_KEY: return "a row with the same key exists already";
    case ORA_NOT_CONNECTED: return "not connected";
    default: return "database error";
  }
}

// The service must start with a known prefix and have at least one more character: "sqlite:" alone
// is refused, while "sqlite:x.db" is accepted.
bool Admin_ServiceKnown(const char* service) {
  for (const char* prefix : {"sqlite:", "postgresql://", "postgres://", "pgservice:", "odbc:"}) {
    if (std::strncmp(service, prefix, std::strlen(prefix)) == 0) return std::strlen(service) > std::strlen(prefix);
  }
  return false;
}

// Returns null after printing the reason, with usage form for an unknown service form and failure
// form for a failed open. The caller picks the exit code.
DbDriver* Admin_OpenExisting(const char* cmd, const char* service) {
  if (!Admin_ServiceKnown(service)) {
    Admin_UsageError(cmd, "unknown service form (expected sqlite:PATH, postgresql://..., pgservice:NAME or odbc:NAME)");
    return nullptr;
  }
  int status = 0;
  DbDriver* db = Admin_Open(service, &status);
  if (db == nullptr) {
    Admin_Fail(cmd, "cannot open the database: %s (status %d)", Admin_StatusText(status), status);
    return nullptr;
  }
  Db_Install(db);
  return db;
}

// For a sqlite: service, the path after the 7-character prefix is checked first, and a status
// other than DB_OK stops here with that status set.
DbDriver* Admin_Open(const char* service, int* status) {
  if (std::strncmp(service, "sqlite:", 7) == 0) {
    *status = SqliteVorpruefung(service + 7);
    if (*status != DB_OK) return nullptr;
  }
  return Admin_Connect(service, 0, status);
}
