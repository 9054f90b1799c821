// The run lock of an engine kept in a file (SQLite, natively or through
// ODBC): an exclusive lock on a file of its own next to the database, held
// by an open handle. The system frees it when the handle is closed or the
// process ends, however it ends. The engine's own locks on the database file
// are left alone.
#pragma once

#include <cstdint>
#include <string>

using RunLockHandle = std::intptr_t;
constexpr RunLockHandle NO_RUN_LOCK = -1;

// Takes the lock on the file `path` (created when missing, never removed),
// waiting up to wait_ms for another holder to let go. Returns DB_OK with the
// handle, ORA_RESOURCE_BUSY when it is still held after the wait,
// ORA_PRIVILEGES or ORA_IO when the file cannot be had.
int RunLockFile_Take(const std::string& path, int wait_ms, RunLockHandle* handle);

// Frees a lock taken by RunLockFile_Take.
void RunLockFile_Free(RunLockHandle handle);
