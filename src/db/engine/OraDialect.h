// The Oracle dialect over ODBC: the system's texts run as the system wrote
// them, apart from the into list (split off, the outputs are fetched) and the
// bind names (each occurrence one "?" marker). Statuses are Oracle's own
// native error numbers.
#pragma once

#include "db/engine/OdbcDialect.h"

// Translates a text; false when it cannot be analysed.
bool OraDialect_Translate(const char* sql, OdbcStatement* out);

// The status of an Oracle diagnostic: the native error number (ORA-00942 is
// 942, given -942), else the "ORA-nnnnn" of the message, else a number
// chosen by the SQLSTATE's class. ORA-01403 (no data found) gives 1403.
int OraDialect_MapStatus(const char* state, long native, const char* message);
