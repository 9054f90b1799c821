// A record of the statements a driver hands to its engine, for measuring the
// program against the engine alone: the benchmark replays it through the
// engine's own interface with the same statements, values and commits. Off
// unless the benchmark names a file in WELFRAST_BENCH_TRACE; the drivers look
// once, when they are opened.
//
// The file is a sequence of records, each led by one byte:
//   'P' u32 id, u32 len, text                     a statement, prepared once
//   'E' u32 id, u16 n, n values                   a prepared statement run
//       value: u8 kind ('n' NULL, 'i' i64, 'd' f64, 't' u32 len + bytes),
//              u16 parameter (1-based)
//   'C' u32 len, text                             a command run as it is
//   'T' u32 id, u16 n, n u32 type oids            parameter types of 'P' id
//   'R'                                           one round trip: the driver
//                                                 waited for the server's answer
//                                                 to what it had sent (a replay
//                                                 passes over it)
// Numbers are in the machine's byte order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

struct DbTrace {
  std::FILE* file = nullptr;
};

// The trace the benchmark asked for, or nullptr.
DbTrace* Trace_Open();
void Trace_Close(DbTrace* t);

void Trace_Prepare(DbTrace* t, uint32_t id, const char* text, std::size_t len);
void Trace_Types(DbTrace* t, uint32_t id, const uint32_t* oids, int n);
void Trace_Command(DbTrace* t, const char* text);
void Trace_RoundTrip(DbTrace* t);

// A run of statement id with n values, given one by one after the begin.
void Trace_Run(DbTrace* t, uint32_t id, int n);
void Trace_Null(DbTrace* t, int param);
void Trace_Whole(DbTrace* t, int param, long long x);
void Trace_Real(DbTrace* t, int param, double d);
void Trace_Text(DbTrace* t, int param, const char* s, std::size_t len);
