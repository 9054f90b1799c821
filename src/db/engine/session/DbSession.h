// The session of a program: one driver, chosen by the service text, behind
// the free functions the system's units call.
#pragma once

#include <cstddef>

#include "db/engine/DbDriver.h"

// Opens a driver for a service text (the NET8 setting):
//   "sqlite:PATH"                  embedded SQLite file (absolute or relative
//                                  to the working directory)
//   "postgresql://..." or "postgres://..."   libpq connection URI
//   "pgservice:NAME"               libpq service from pg_service.conf
//   "odbc:NAME"                    data source NAME of the ODBC driver manager
// login and password go to engines that authenticate. With DB_OPEN_CREATE a
// missing SQLite file is created (the operators' init); the batch never
// creates one. On failure returns nullptr and puts the status into *status.
// Never prints or logs.
constexpr int DB_OPEN_CREATE = 1;
DbDriver* Db_OpenDriver(const char* service, const char* login, const char* password, int* status,
                        int flags = 0);

// The session's driver (nullptr before a connect). Db_Install replaces it and
// returns the previous one without deleting it; tests use it to put a
// fault-injecting driver in front of a real one.
DbDriver* Db_Session();
DbDriver* Db_Install(DbDriver* driver);

// Calls on the session's driver; ORA_NOT_CONNECTED (-3114) without one.
int Db_Exec(const char* sql, const DbIn* in, int nin, const DbOut* out = nullptr, int nout = 0);
int Db_Open(int cursor, const char* sql, const DbIn* in, int nin);
int Db_Fetch(int cursor, const DbOut* out, int nout);
int Db_Close(int cursor);
int Db_Commit();
int Db_LockRun();
// Lost() and Reconnect() of the session's driver; Db_Lost gives
// ORA_NOT_CONNECTED without a session, Db_Reconnect ORA_NOT_CONNECTED too.
int Db_Lost();
int Db_Reconnect();
// Ends the session: deletes the driver (ending its connections, releasing
// the run lock); later calls return ORA_NOT_CONNECTED.
void Db_End();

// The single-row write shape (DbDriver::Write): run `savepoint` (status not
// examined), run the write, commit on 0 or run `rollback` (status not
// examined) otherwise, and return the write's status. `savepoint` is
// "savepoint <Function>_Sp" and `rollback` "rollback  to <Function>_Sp".
int Db_Write(const char* savepoint, const char* sql, const char* rollback, const DbIn* in, int nin);

template <std::size_t NI>
inline int Db_Write(const char* savepoint, const char* sql, const char* rollback, const DbIn (&in)[NI]) {
  return Db_Write(savepoint, sql, rollback, in, static_cast<int>(NI));
}
template <std::size_t NI, std::size_t NO>
inline int Db_SelectInto(const char* sql, const DbIn (&in)[NI], const DbOut (&out)[NO]) {
  return Db_Exec(sql, in, static_cast<int>(NI), out, static_cast<int>(NO));
}
template <std::size_t NI>
inline int Db_Open(int cursor, const char* sql, const DbIn (&in)[NI]) {
  return Db_Open(cursor, sql, in, static_cast<int>(NI));
}
template <std::size_t NO>
inline int Db_Fetch(int cursor, const DbOut (&out)[NO]) {
  return Db_Fetch(cursor, out, static_cast<int>(NO));
}
