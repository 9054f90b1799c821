/*
 * Appends a binary trace of statement activity to the file named by WELFRAST_BENCH_TRACE, opened
 * for appending so that runs add to it; without that variable, or when the file cannot be opened,
 * Trace_Open gives nullptr. Each record is a one-byte tag followed by fixed-size fields written as
 * raw host-order bytes with no padding. The records cover prepares, parameter type lists,
 * commands, round trips and runs, plus one record per parameter value.
 */
#include "db/engine/kit/DbTrace.h"

#include <cstdlib>
#include <cstring>

namespace {

template <typename T>
void Put(DbTrace* t, T v) {
  // sizeof v sets the field width, so the template argument fixes it: Put<char> writes one byte.
  std::fwrite(&v, sizeof v, 1, t->file);
}

}  // namespace

DbTrace* Trace_Open() {
  const char* path = std::getenv("WELFRAST_BENCH_TRACE");
  if (path == nullptr || *path == '\0') return nullptr;
  std::FILE* f = std::fopen(path, "ab");
  if (f == nullptr) return nullptr;
  auto* t = new DbTrace;
  t->file = f;
  return t;
}

void Trace_Close(DbTrace* t) {
  if (t == nullptr) return;
  std::fclose(t->file);
  delete t;
}

void Trace_Prepare(DbTrace* t, uint32_t id, const char* text, std::size_t len) {
  Put<char>(t, 'P');
  Put<uint32_t>(t, id);
  Put<uint32_t>(t, static_cast<uint32_t>(len));
  std::fwrite(text, 1, len, t->file);
}

void Trace_Types(DbTrace* t, uint32_t id, const uint32_t* oids, int n) {
  Put<char>(t, 'T');
  Put<uint32_t>(t, id);
  // Counts and parameter numbers are cut to 16 bits, and lengths to 32 bits.
  Put<uint16_t>(t, static_cast<uint16_t>(n));
  for (int k = 0; k < n; ++k) Put<uint32_t>(t, oids[k]);
}

void Trace_Command(DbTrace* t, const char* text) {
  std::size_t len = std::strlen(text);
  Put<char>(t, 'C');
  Put<uint32_t>(t, static_cast<uint32_t>(len));
  std::fwrite(text, 1, len, t->file);
}

void Trace_RoundTrip(DbTrace* t) { Put<char>(t, 'R'); }

void Trace_Run(DbTrace* t, uint32_t id, int n) {
  Put<char>(t, 'E');
  Put<uint32_t>(t, id);
  Put<uint16_t>(t, static_cast<uint16_t>(n));
}

void Trace_Null(DbTrace* t, int param) {
  Put<char>(t, 'n');
  Put<uint16_t>(t, static_cast<uint16_t>(param));
}

void Trace_Whole(DbTrace* t, int param, long long x) {
  Put<char>(t, 'i');
  Put<uint16_t>(t, static_cast<uint16_t>(param));
  Put<long long>(t, x);
}

void Trace_Real(DbTrace* t, int param, double d) {
  Put<char>(t, 'd');
  Put<uint16_t>(t, static_cast<uint16_t>(param));
  Put<double>(t, d);
}

void Trace_Text(DbTrace* t, int param, const char* s, std::size_t len) {
  Put<char>(t, 't');
  Put<uint16_t>(t, static_cast<uint16_t>(param));
  Put<uint32_t>(t, static_cast<uint32_t>(len));
  std::fwrite(s, 1, len, t->file);
}
