/*
 * Holds the program's one database session as a single driver pointer and forwards each Db_ call
 * to that driver, answering ORA_NOT_CONNECTED while none is installed. Db_OpenDriver only builds a
 * driver, chosen by the prefix of the service text. A caller makes it the session with Db_Install,
 * and Db_End deletes whatever driver is installed.
 */
#include <cstring>

#include "db/engine/session/DbSession.h"
#include "db/engine/DbStatus.h"
#include "db/engine/odbc/OdbcDriver.h"
#ifdef WELFRAST_LIBPQ
#include "db/engine/pg/PgDriver.h"
#endif
#include "db/engine/sqlite/SqliteDriver.h"

namespace {
// Db_End deletes the driver held here. Db_Install swaps it without deleting, so a replaced driver
// stays the caller's to delete.
DbDriver* g_session = nullptr;

// Only the prefix's length is compared, so "sqlite:" matches "sqlite:data.db". A shorter s
// mismatches at its terminator.
bool StartsWith(const char* s, const char* prefix) {
  return std::strncmp(s, prefix, std::strlen(prefix)) == 0;
}
}  // namespace

DbDriver* Db_OpenDriver(const char* service, const char* login, const char* password, int* status,
                        int flags) {
  int dummy = 0;
  if (status == nullptr) status = &dummy;
  // A missing service reads as empty text, which matches no prefix and ends in ORA_CANT_RESOLVE.
  if (service == nullptr) service = "";
  if (StartsWith(service, "sqlite:")) {
    return SqliteDriver_Open(service + 7, (flags & DB_OPEN_CREATE) != 0, status);
  }
#ifdef WELFRAST_LIBPQ
  // These prefixes are tested only in libpq builds; elsewhere such a text falls through to
  // ORA_CANT_RESOLVE.
  if (StartsWith(service, "postgresql://") || StartsWith(service, "postgres://") ||
      StartsWith(service, "pgservice:")) {
    return PgDriver_Open(service, login, password, status);
  }
#else
  // A build without libpq (Windows) reaches PostgreSQL through ODBC only.
  (void)login;
  (void)password;
#endif
  if (StartsWith(service, "odbc:")) {
    return OdbcDriver_Open(service + 5, login, password, status, (flags & DB_OPEN_CREATE) != 0);
  }
  *status = ORA_CANT_RESOLVE;
  return nullptr;
}

DbDriver* Db_Session() { return g_session; }

DbDriver* Db_Install(DbDriver* driver) {
  DbDriver* previous = g_session;
  g_session = driver;
  return previous;
}

int Db_Exec(const char* sql, const DbIn* in, int nin, const DbOut* out, int nout) {
  return g_session != nullptr ? g_session->Execute(sql, in, nin, out, nout) : ORA_NOT_CONNECTED;
}

int Db_Open(int cursor, const char* sql, const DbIn* in, int nin) {
  return g_session != nullptr ? g_session->OpenCursor(cursor, sql, in, nin) : ORA_NOT_CONNECTED;
}

int Db_Fetch(int cursor, const DbOut* out, int nout) {
  return g_session != nullptr ? g_session->FetchCursor(cursor, out, nout) : ORA_NOT_CONNECTED;
}

int Db_Close(int cursor) {
  return g_session != nullptr ? g_session->CloseCursor(cursor) : ORA_NOT_CONNECTED;
}

int Db_Commit() { return g_session != nullptr ? g_session->Commit() : ORA_NOT_CONNECTED; }

int Db_LockRun() { return g_session != nullptr ? g_session->LockRun() : ORA_NOT_CONNECTED; }

int Db_Lost() { return g_session != nullptr ? g_session->Lost() : ORA_NOT_CONNECTED; }

int Db_Reconnect() { return g_session != nullptr ? g_session->Reconnect() : ORA_NOT_CONNECTED; }

// With no session, Db_Install returns nullptr and the delete does nothing.
void Db_End() { delete Db_Install(nullptr); }

int Db_Write(const char* savepoint, const char* sql, const char* rollback, const DbIn* in, int nin) {
  return g_session != nullptr ? g_session->Write(savepoint, sql, rollback, in, nin) : ORA_NOT_CONNECTED;
}
