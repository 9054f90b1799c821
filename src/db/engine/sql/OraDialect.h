// The Oracle dialect: the system's texts run as the system wrote them, apart
// from the into list (split off, the outputs are fetched) and the bind names
// (each occurrence one "?" marker). Statuses are Oracle's own native error
// numbers.
#pragma once

#include "db/engine/sql/SqlStatement.h"

// Translates a text, rendered with "?" markers; false when it cannot be
// analysed.
bool OraDialect_Translate(const char* sql, SqlStatement* out);

// The status of an Oracle diagnostic: the native error number (ORA-00942 is
// 942, given -942), else the "ORA-nnnnn" of the message, else a number
// chosen by the SQLSTATE's class. ORA-01403 (no data found) gives 1403.
int OraDialect_MapStatus(const char* state, long native, const char* message);

// The run lock on Oracle (DbDriver::LockRun): an anonymous PL/SQL block that
// allocates the lock handle of the name "WELFRAST_RUN" and requests it in
// exclusive mode, waiting up to 5 seconds, held across commits until the
// session ends. Its one marker is an output: DBMS_LOCK.REQUEST's result.
// (ALLOCATE_UNIQUE commits: the lock is taken before the run's first write.)
constexpr const char* ORA_RUN_LOCK_SQL =
    "DECLARE h VARCHAR2(128); BEGIN DBMS_LOCK.ALLOCATE_UNIQUE('WELFRAST_RUN', h); "
    "? := DBMS_LOCK.REQUEST(h, DBMS_LOCK.X_MODE, 5, FALSE); END;";

// The status of DBMS_LOCK.REQUEST's result: 0 (granted) and 4 (held by this
// session already) DB_OK, 1 (timeout) ORA_RESOURCE_BUSY, 2 (deadlock), 3
// (parameter error), 5 (illegal handle) and anything else ORA_INTERNAL.
int Ora_RunLockStatus(long result);
