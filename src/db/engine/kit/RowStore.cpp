/*
 * Writes rows into a byte string and reads them back, moving them to a temporary file once the
 * string reaches ROWSTORE_MEMORY_BYTES. A result is written by Rows_Begin, the Put calls and
 * Rows_End for each row, then Rows_Finish once. It is read by Rows_Peek and Rows_Next, which pull
 * bytes from the file in chunks through Ensure. buf is the write buffer first and the read window
 * afterwards, and pos, fileWritten and fileLeft carry the state between the two phases.
 */
#include "db/engine/kit/RowStore.h"

#include <cstdint>
#include <cstring>

#include "db/engine/DbStatus.h"

// A row: its length in bytes after the first four, the count of its values,
// then each value: its kind, and 8 bytes of a number or the length, bytes and
// a terminating zero of a text.

namespace {

constexpr std::size_t kReadChunk = 64 * 1024;

template <typename T>
void Append(std::string& b, T v) {
  char raw[sizeof v];
  std::memcpy(raw, &v, sizeof v);
  b.append(raw, sizeof v);
}

template <typename T>
T Take(const std::string& b, std::size_t& at) {
  T v;
  std::memcpy(&v, b.data() + at, sizeof v);
  at += sizeof v;
  return v;
}

// Makes at least n bytes from pos available in buf, reading on from the
// file. False when the store holds fewer.
bool Ensure(RowStore* rs, std::size_t n, int* err) {
  std::size_t have = rs->buf.size() - rs->pos;
  if (have >= n) return true;
  if (rs->file == nullptr || rs->fileLeft == 0) return false;
  // Bytes already read are dropped, so buf holds about one chunk or one row; this moves the data,
  // and any text pointer in rs->row stops being valid.
  rs->buf.erase(0, rs->pos);
  rs->pos = 0;
  // With 2 bytes in hand and 6 needed, one 64 KiB chunk is read; a row larger than a chunk is read
  // in one go, and no read goes past fileLeft.
  std::size_t want = n - have > kReadChunk ? n - have : kReadChunk;
  if (want > rs->fileLeft) want = rs->fileLeft;
  std::size_t old = rs->buf.size();
  rs->buf.resize(old + want);
  std::size_t got = std::fread(&rs->buf[old], 1, want, rs->file);
  rs->buf.resize(old + got);
  rs->fileLeft -= got;
  // fileLeft counts bytes known to be written, so a short read is an I/O failure.
  if (got != want) {
    *err = ORA_IO;
    return false;
  }
  return rs->buf.size() >= n;
}

}  // namespace

RowStore::~RowStore() {
  if (file != nullptr) std::fclose(file);
}

void Rows_Clear(RowStore* rs) {
  rs->buf.clear();
  rs->pos = 0;
  rs->rowStart = 0;
  // An empty store reads as the end of the rows: 1403 until Rows_Finish sets another status.
  rs->status = DB_NOTFOUND;
  rs->row.clear();
  if (rs->file != nullptr) {
    rs->fileWritten = 0;
    rs->fileLeft = 0;
    // The file is rewound and not truncated; old bytes beyond fileWritten are never read, because
    // fileLeft bounds every read.
    std::fseek(rs->file, 0, SEEK_SET);
  }
}

void Rows_Begin(RowStore* rs) {
  rs->rowStart = rs->buf.size();
  // These are placeholders for the row's length and value count, which Rows_End and Count patch in
  // place.
  Append<uint32_t>(rs->buf, 0);
  Append<uint16_t>(rs->buf, 0);
}

namespace {
void Count(RowStore* rs) {
  uint16_t n;
  std::memcpy(&n, rs->buf.data() + rs->rowStart + 4, sizeof n);
  ++n;
  std::memcpy(&rs->buf[rs->rowStart + 4], &n, sizeof n);
}
}  // namespace

void Rows_PutNull(RowStore* rs) {
  rs->buf.push_back(static_cast<char>(RowValKind::Null));
  Count(rs);
}

void Rows_PutWhole(RowStore* rs, long long x) {
  rs->buf.push_back(static_cast<char>(RowValKind::Whole));
  Append<long long>(rs->buf, x);
  Count(rs);
}

void Rows_PutReal(RowStore* rs, double d) {
  rs->buf.push_back(static_cast<char>(RowValKind::Real));
  Append<double>(rs->buf, d);
  Count(rs);
}

void Rows_PutText(RowStore* rs, const char* s, std::size_t len) {
  rs->buf.push_back(static_cast<char>(RowValKind::Text));
  Append<uint32_t>(rs->buf, static_cast<uint32_t>(len));
  if (len > 0) rs->buf.append(s, len);
  rs->buf.push_back('\0');
  Count(rs);
}

int Rows_End(RowStore* rs) {
  // The length leaves out its own four bytes. A row with one whole number is 2 + 1 + 8 = 11.
  uint32_t len = static_cast<uint32_t>(rs->buf.size() - rs->rowStart - 4);
  std::memcpy(&rs->buf[rs->rowStart], &len, sizeof len);
  // Once buf reaches the limit, all of it is appended to the file and emptied, so the next
  // Rows_Begin starts again at offset 0.
  if (rs->buf.size() < ROWSTORE_MEMORY_BYTES) return DB_OK;
  if (rs->file == nullptr) {
    rs->file = std::tmpfile();
    // Without a temporary file the result stays in memory.
    if (rs->file == nullptr) return DB_OK;
  }
  if (std::fwrite(rs->buf.data(), 1, rs->buf.size(), rs->file) != rs->buf.size()) return ORA_IO;
  rs->fileWritten += rs->buf.size();
  rs->buf.clear();
  return DB_OK;
}

int Rows_Finish(RowStore* rs, int after) {
  rs->status = after;
  rs->pos = 0;
  if (rs->file == nullptr) return DB_OK;
  // When nothing was moved to the file, reading starts at pos 0 in buf, even if the file is still
  // kept from an earlier result.
  if (rs->fileWritten == 0) return DB_OK;
  if (!rs->buf.empty()) {
    if (std::fwrite(rs->buf.data(), 1, rs->buf.size(), rs->file) != rs->buf.size()) return ORA_IO;
    rs->fileWritten += rs->buf.size();
    rs->buf.clear();
  }
  // The flush comes before the rewind so that the reads see every byte written.
  if (std::fflush(rs->file) != 0 || std::fseek(rs->file, 0, SEEK_SET) != 0) return ORA_IO;
  rs->fileLeft = rs->fileWritten;
  return DB_OK;
}

int Rows_Peek(RowStore* rs) {
  int err = DB_OK;
  // Six bytes are the length and count that every row starts with. Fewer means no further row, so
  // the store's status is returned unless a read failed.
  if (!Ensure(rs, 6, &err)) return err != DB_OK ? err : rs->status;
  return DB_OK;
}

int Rows_Next(RowStore* rs) {
  int err = DB_OK;
  if (!Ensure(rs, 6, &err)) return err != DB_OK ? err : rs->status;
  std::size_t at = rs->pos;
  uint32_t len = Take<uint32_t>(rs->buf, at);
  // Once the header is there the whole row must follow; missing bytes are reported as ORA_IO.
  if (!Ensure(rs, 4 + static_cast<std::size_t>(len), &err)) return err != DB_OK ? err : ORA_IO;
  at = rs->pos + 4;  // buf may have moved
  uint16_t n = Take<uint16_t>(rs->buf, at);
  rs->row.resize(n);
  for (uint16_t k = 0; k < n; ++k) {
    RowVal& v = rs->row[k];
    v.kind = static_cast<RowValKind>(rs->buf[at++]);
    switch (v.kind) {
      case RowValKind::Null: break;
      case RowValKind::Whole: v.i = Take<long long>(rs->buf, at); break;
      case RowValKind::Real: v.d = Take<double>(rs->buf, at); break;
      case RowValKind::Text:
        v.len = Take<uint32_t>(rs->buf, at);
        // The text points into buf, past its length field; the terminating zero is skipped with
        // len + 1.
        v.s = rs->buf.data() + at;
        at += v.len + 1;
        break;
    }
  }
  rs->pos += 4 + static_cast<std::size_t>(len);
  return DB_OK;
}
