// The database session: connect from the settings file, commit.
#pragma once

// Reads LOGIN, PASS and NET8 from the settings file, builds the connect
// string LOGIN/PASS@NET8 and connects. Returns the status (0 on success).
// The connect string is never logged or printed.
int dbConnect();

// Commits the session; the status is not examined by the run.
void dbCommit();

// Takes the database's run lock for this session (DbDriver::LockRun): 0 when
// held until the session ends, 1403 when the engine has none, -54 when
// another run holds it, another status when it cannot be taken.
int dbLaufSperre();

// How the session's connection to its server was lost (DbDriver::Lost): 0
// while it is usable.
int dbVerloren();

// Opens the lost session anew (DbDriver::Reconnect: tries for about a
// minute). Returns 0, or the status of the last try. The run lock is not
// held afterwards.
int dbNeuConnect();

// Ends the session after the final commit: its connections are closed, the
// run lock is freed, and on SQLite the WAL is folded into the database file.
void dbEnde();
