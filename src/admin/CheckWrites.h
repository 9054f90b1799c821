// What welfrast-admin check runs for real: every statement function of the
// batch inside a trial of the session (undone at once, nothing committed)
// with key values that match no row, so that the server parses each
// statement and checks the login's right to run it without touching a row;
// the run lock on a session of its own; the round trip of one statement;
// and an estimate of tonight's run.
#pragma once

#include <string>
#include <vector>

#include "db/engine/DbDriver.h"

// The right a statement function needs on its tables, from its texts.
struct AdminRight {
  std::string function;
  std::string right;                // INSERT, UPDATE, DELETE or SELECT
  std::vector<std::string> tables;  // as the statements name them
};
// Every right of every statement function of the batch, in the functions'
// order (a function that writes and reads needs both).
std::vector<AdminRight> Admin_StatementRights();

// The rights table of the site guide, table by table, as Markdown.
std::string Admin_RightsTable();

// The outcome of running one statement function in a trial.
struct AdminRunResult {
  std::string function;
  int status = 0;  // 0: ran (a read or write that found no row included)
  AdminRight failed;  // the right of the statement that failed
};
// Runs every statement function of the batch in a trial of `db` (the
// installed session). A driver that cannot hold a trial gives one result
// with ORA_UNIMPLEMENTED and function "".
std::vector<AdminRunResult> Admin_RunStatements(DbDriver* db);

// Takes the run lock on a new session of `service` and releases it by
// ending that session. The status of LockRun (DB_OK, ORA_RESOURCE_BUSY,
// DB_NOTFOUND for an engine without one, another status) or of the connect.
int Admin_TryRunLock(const char* service);

// Median milliseconds of one round trip (the processing parameter's read).
double Admin_RoundTripMs(int rounds);

// An estimate of tonight's run from the markers waiting now.
struct AdminEstimate {
  long markers = 0;        // NZS markers waiting (each is worked through)
  long closedRows = 0;     // their closed work rows, one evaluation each
  long measuredRows = 0;   // rows evaluated in trials to count statements
  double statementsPerRow = 0;
  double statementsPerMarker = 0;  // protocol row and the cursor of its rows
  int status = 0;          // 0, or the status that stopped the count
};
// Walks the marker queue and counts the closed rows per marker (reads only),
// then evaluates up to `sample` of those rows, each in a trial, counting the
// statements the evaluation sends.
AdminEstimate Admin_EstimateRun(DbDriver* db, int sample);
