// welfrast-bench: the batch measured on a generated workload against a raw
// replay of its own statements through the engine's interface.
#pragma once

#include <string>

#include "db/schema/Schema.h"

struct BenchCounts {
  long rows = 0;     // work rows
  long closed = 0;   // of those, closed
  long markers = 0;  // NZS markers
  long history = 0;  // rows of history of the persons under the time model
};

// Creates the tables and fills them on the session's driver: `rows` work
// rows for `seed`, and about `history` rows of the years before them for the
// persons under the time model (0: none). Returns 0 or the first failing
// status.
int Bench_Fill(SchemaEngine engine, long rows, long history, unsigned long long seed, BenchCounts* counts);

// Closed work rows, and of those the rows the batch evaluated, on the
// session's driver.
int Bench_Evaluated(long* closed, long* evaluated);

// Replays a statement trace on a SQLite file or a PostgreSQL service through
// the engine's own interface; the seconds it took, or a negative value on a
// failure (message in *error).
double Bench_ReplaySqlite(const char* dbFile, const char* trace, std::string* error);
double Bench_ReplayPg(const char* service, const char* login, const char* password, const char* trace,
                      std::string* error);

// The engine's own plans (EXPLAIN QUERY PLAN, EXPLAIN) of the per-person
// lookups that compare a day as text, before and after the ranges of the
// dialects, for the person `pnr` and the day `day` (yyyymmdd), in Markdown:
// of the SQLite file `sqliteFile`, or (sqliteFile nullptr) of the
// PostgreSQL service. Returns 0, or 1 when the database cannot be opened.
int Bench_Plans(const char* sqliteFile, const char* service, const char* login, const char* password,
                const char* pnr, const char* day, std::string* out);

// The round trips to the server a traced run of the batch waited for (its
// driver counts them into the trace); -1 when the trace cannot be read.
long long Bench_TraceRoundTrips(const char* trace);
