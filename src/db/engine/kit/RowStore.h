// The rows of an open cursor, taken whole at its open: the cursor then reads
// as of that moment without holding a read transaction on the engine while
// the session goes on writing and committing. The values are kept as the
// engine gives them (NULL, whole number, floating-point number or text) and
// are converted into the caller's fields only at fetch. A small result stays
// in memory; a large one goes on to an unnamed temporary file, so memory does
// not grow with the result.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

enum class RowValKind : unsigned char { Null, Whole, Real, Text };

// One stored value; a text points into the store and lives until the next
// row is read.
struct RowVal {
  RowValKind kind = RowValKind::Null;
  long long i = 0;
  double d = 0;
  const char* s = nullptr;
  std::size_t len = 0;
};

struct RowStore {
  std::string buf;        // rows in memory (writing), or the read window
  std::size_t pos = 0;    // next row to read in buf
  std::size_t rowStart = 0;
  std::FILE* file = nullptr;
  std::size_t fileWritten = 0;  // bytes of the result in the file
  std::size_t fileLeft = 0;     // of those, bytes not yet read
  int status = 0;         // what follows the last row: 1403, or an error status
  std::vector<RowVal> row;
  RowStore() = default;
  RowStore(const RowStore&) = delete;
  RowStore& operator=(const RowStore&) = delete;
  ~RowStore();
};

// Bytes of a result held in memory before it goes on to a temporary file.
constexpr std::size_t ROWSTORE_MEMORY_BYTES = 256 * 1024;

// Empties the store for a new result (the temporary file is kept for reuse).
void Rows_Clear(RowStore* rs);

// Writing: a row is begun, its values put in select-list order, and ended.
void Rows_Begin(RowStore* rs);
void Rows_PutNull(RowStore* rs);
void Rows_PutWhole(RowStore* rs, long long x);
void Rows_PutReal(RowStore* rs, double d);
void Rows_PutText(RowStore* rs, const char* s, std::size_t len);
// Returns 0, or ORA_IO when the temporary file cannot be written.
int Rows_End(RowStore* rs);

// Ends the writing; `after` is what a fetch past the last row returns (1403,
// or the status of a failure met after the rows stored). Returns 0 or ORA_IO.
int Rows_Finish(RowStore* rs, int after);

// 0 when a further row is stored, else what Rows_Next would return.
int Rows_Peek(RowStore* rs);

// Reads the next row into rs->row: 0, the status after the last row, or
// ORA_IO.
int Rows_Next(RowStore* rs);
