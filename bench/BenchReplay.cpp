// The raw replay: the statements, values and commits a traced run of the
// batch handed to its engine, run again through sqlite3 or libpq on one
// connection, each statement prepared once, every result row read, nothing
// else done.
#include <fcntl.h>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "bench/Bench.h"
#include "db/engine/sqlite/SqliteDriver.h"

namespace {

// Maps a whole trace file read-only. An empty file succeeds with data left null, so every reader
// loop stops at once. The destructor unmaps the file and closes the descriptor, including after a
// failure part-way through Open.
struct Mapped {
  const char* data = nullptr;
  std::size_t size = 0;
  int fd = -1;
  bool Open(const char* path) {
    fd = open(path, O_RDONLY);
    if (fd < 0) return false;
    struct stat st {};
    if (fstat(fd, &st) != 0) return false;
    size = static_cast<std::size_t>(st.st_size);
    if (size == 0) return true;
    void* p = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (p == MAP_FAILED) return false;
    data = static_cast<const char*>(p);
    // Read once before the clock starts, so the replay does not wait for the
    // disk.
    volatile char sink = 0;
    // Touching one byte every 4096 bytes reads each page of the usual size. The volatile sink
    // keeps those reads from being removed.
    for (std::size_t k = 0; k < size; k += 4096) sink = static_cast<char>(sink + data[k]);
    return true;
  }
  ~Mapped() {
    if (data != nullptr) munmap(const_cast<char*>(data), size);
    if (fd >= 0) close(fd);
  }
};

// A cursor over the trace. Get copies sizeof(T) bytes with memcpy, so fields need no alignment and
// are read in host byte order. Bytes returns the current position and skips n bytes.
struct Reader {
  const char* p;
  const char* end;
  template <typename T>
  T Get() {
    T v;
    std::memcpy(&v, p, sizeof v);
    p += sizeof v;
    return v;
  }
  const char* Bytes(std::size_t n) {
    const char* s = p;
    p += n;
    return s;
  }
};

// Seconds elapsed since t0, as a fractional number on the steady clock.
double Since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

// Replays the trace on one SQLite connection. Timing starts after the trace is mapped and ends
// after the database is closed, so opening, preparing and finalizing are counted. The caller must
// pass error empty, because a non-empty error at the end makes the result -1.
double Bench_ReplaySqlite(const char* dbFile, const char* trace, std::string* error) {
  Mapped m;
  if (!m.Open(trace)) {
    *error = "cannot read the trace";
    return -1;
  }
  auto t0 = std::chrono::steady_clock::now();
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(dbFile, &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
    *error = "cannot open the database";
    sqlite3_close(db);
    return -1;
  }
  sqlite3_busy_timeout(db, SQLITE_BUSY_TIMEOUT_MS);
  SqliteDriver_Functions(db);
  sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
  std::vector<sqlite3_stmt*> stmts;
  // Command texts are compared in full with a linear search. Each distinct text is prepared once
  // and reused.
  std::vector<std::pair<std::string, sqlite3_stmt*>> commands;  // each prepared once
  Reader r{m.data, m.data + m.size};
  long long sink = 0;
  while (r.p < r.end) {
    char tag = r.Get<char>();
    if (tag == 'P') {
      uint32_t id = r.Get<uint32_t>();
      uint32_t len = r.Get<uint32_t>();
      const char* text = r.Bytes(len);
      // Statements are indexed by their trace id. The vector is grown with null entries, so ids
      // may arrive out of order.
      if (stmts.size() <= id) stmts.resize(id + 1, nullptr);
      sqlite3_prepare_v3(db, text, static_cast<int>(len), SQLITE_PREPARE_PERSISTENT, &stmts[id], nullptr);
    } else if (tag == 'C') {
      uint32_t len = r.Get<uint32_t>();
      const char* text = r.Bytes(len);
      sqlite3_stmt* s = nullptr;
      for (auto& c : commands) {
        if (c.first.size() == len && std::memcmp(c.first.data(), text, len) == 0) s = c.second;
      }
      if (s == nullptr) {
        sqlite3_prepare_v3(db, text, static_cast<int>(len), SQLITE_PREPARE_PERSISTENT, &s, nullptr);
        commands.emplace_back(std::string(text, len), s);
      }
      // A command is stepped once and then reset, so the same prepared command can run again.
      sqlite3_step(s);
      sqlite3_reset(s);
    } else if (tag == 'E') {
      uint32_t id = r.Get<uint32_t>();
      uint16_t n = r.Get<uint16_t>();
      // For an id with no prepared statement, s is null, but every value still has to be read so
      // that the cursor lands on the next record.
      sqlite3_stmt* s = id < stmts.size() ? stmts[id] : nullptr;
      for (uint16_t k = 0; k < n; ++k) {
        char kind = r.Get<char>();
        int idx = r.Get<uint16_t>();
        switch (kind) {
          // The kind tag chooses how the value is read: 'n' carries no bytes, 'i' carries a long
          // long, 'd' a double, and any other kind a 32-bit length followed by text.
          case 'n': sqlite3_bind_null(s, idx); break;
          case 'i': sqlite3_bind_int64(s, idx, r.Get<long long>()); break;
          case 'd': sqlite3_bind_double(s, idx, r.Get<double>()); break;
          default: {
            uint32_t len = r.Get<uint32_t>();
            const char* t = r.Bytes(len);
            sqlite3_bind_text(s, idx, t, static_cast<int>(len), SQLITE_TRANSIENT);
            break;
          }
        }
      }
      if (s == nullptr) continue;
      // Each column is folded into sink: integers by value, floats truncated, and anything else by
      // its byte length. This way every result value is actually read.
      int cols = sqlite3_column_count(s);
      while (sqlite3_step(s) == SQLITE_ROW) {
        for (int c = 0; c < cols; ++c) {
          switch (sqlite3_column_type(s, c)) {
            case SQLITE_INTEGER: sink += sqlite3_column_int64(s, c); break;
            case SQLITE_FLOAT: sink += static_cast<long long>(sqlite3_column_double(s, c)); break;
            default: sink += sqlite3_column_bytes(s, c); break;
          }
        }
      }
      // Resetting keeps the bindings in place. The next E record for this id binds its values
      // again over them.
      sqlite3_reset(s);
    } else if (tag == 'R') {
      // A round trip of the batch's driver: counted, not replayed.
    } else {
      *error = "trace damaged";
      break;
    }
  }
  for (sqlite3_stmt* s : stmts) sqlite3_finalize(s);
  for (auto& c : commands) sqlite3_finalize(c.second);
  sqlite3_close(db);
  double secs = Since(t0);
  if (!error->empty()) return -1;
  // The comparison with -1 makes the result depend on sink, so the reads cannot be dropped. In
  // practice the result is the elapsed seconds.
  return sink == -1 ? secs + 1e-9 : secs;
}

// Replays the trace over libpq. A statement is prepared under the name "r" plus its id (id 7 gives
// "r7"), with the types from its T record, at its first E record. Execution uses text values and
// text results.
double Bench_ReplayPg(const char* service, const char* login, const char* password, const char* trace,
                      std::string* error) {
  Mapped m;
  if (!m.Open(trace)) {
    *error = "cannot read the trace";
    return -1;
  }
  auto t0 = std::chrono::steady_clock::now();
  const char* keys[] = {"service", "user", "password", nullptr};
  const char* vals[] = {service, login, password, nullptr};
  PGconn* conn = PQconnectdbParams(keys, vals, 0);
  if (PQstatus(conn) != CONNECTION_OK) {
    *error = "cannot connect";
    PQfinish(conn);
    return -1;
  }
  // Sets lock, float and date output settings for this session before any statement runs.
  PQclear(PQexec(conn, "SET lock_timeout = 5000; SET extra_float_digits = 3; SET DateStyle = 'ISO, YMD'"));
  struct Stmt {
    std::string name;
    std::string text;
    std::vector<Oid> types;
    bool prepared = false;
  };
  std::vector<Stmt> stmts;
  std::vector<const char*> values;
  std::vector<std::string> texts;
  Reader r{m.data, m.data + m.size};
  long long sink = 0;
  while (r.p < r.end) {
    char tag = r.Get<char>();
    if (tag == 'P') {
      uint32_t id = r.Get<uint32_t>();
      uint32_t len = r.Get<uint32_t>();
      if (stmts.size() <= id) stmts.resize(id + 1);
      stmts[id].name = std::string(1, 'r').append(std::to_string(id));
      stmts[id].text.assign(r.Bytes(len), len);
    } else if (tag == 'T') {
      uint32_t id = r.Get<uint32_t>();
      uint16_t n = r.Get<uint16_t>();
      if (stmts.size() <= id) stmts.resize(id + 1);
      stmts[id].types.clear();
      for (uint16_t k = 0; k < n; ++k) stmts[id].types.push_back(r.Get<uint32_t>());
    } else if (tag == 'C') {
      uint32_t len = r.Get<uint32_t>();
      std::string text(r.Bytes(len), len);
      PQclear(PQexec(conn, text.c_str()));
    } else if (tag == 'E') {
      uint32_t id = r.Get<uint32_t>();
      uint16_t n = r.Get<uint16_t>();
      // Every value starts out as SQL NULL, and only 't' values carry bytes that are read here.
      // Trace indices are 1-based, so index 1 fills slot 0. The strings in texts own the bytes
      // that values points to.
      values.assign(n, nullptr);
      texts.resize(n);
      for (uint16_t k = 0; k < n; ++k) {
        char kind = r.Get<char>();
        int idx = r.Get<uint16_t>() - 1;
        if (kind == 't') {
          uint32_t len = r.Get<uint32_t>();
          texts[static_cast<std::size_t>(idx)].assign(r.Bytes(len), len);
          values[static_cast<std::size_t>(idx)] = texts[static_cast<std::size_t>(idx)].c_str();
        }
      }
      Stmt& s = stmts[id];
      // The first E record for an id prepares its statement; later records reuse it.
      if (!s.prepared) {
        PQclear(PQprepare(conn, s.name.c_str(), s.text.c_str(), static_cast<int>(s.types.size()), s.types.data()));
        s.prepared = true;
      }
      PGresult* res = PQexecPrepared(conn, s.name.c_str(), n, values.data(), nullptr, nullptr, 0);
      int rows = PQntuples(res), cols = PQnfields(res);
      for (int i = 0; i < rows; ++i) {
        // Only the byte lengths of result values are added to sink.
        for (int c = 0; c < cols; ++c) sink += PQgetlength(res, i, c);
      }
      PQclear(res);
    } else if (tag == 'R') {
      // A round trip of the batch's driver: counted, not replayed.
    } else {
      *error = "trace damaged";
      break;
    }
  }
  PQfinish(conn);
  double secs = Since(t0);
  if (!error->empty()) return -1;
  return sink == -1 ? secs + 1e-9 : secs;
}

// Counts the R records in the trace by stepping over every other record by its length. In an E
// record, 'i' and 'd' values are skipped by their size, 't' values by their length, and any other
// kind has no bytes. An unreadable file or an unknown tag returns -1.
long long Bench_TraceRoundTrips(const char* trace) {
  Mapped m;
  if (!m.Open(trace)) return -1;
  Reader r{m.data, m.data + m.size};
  long long n = 0;
  while (r.p < r.end) {
    switch (r.Get<char>()) {
      case 'P': {
        r.Get<uint32_t>();
        r.Bytes(r.Get<uint32_t>());
        break;
      }
      case 'T': {
        r.Get<uint32_t>();
        uint16_t k = r.Get<uint16_t>();
        for (uint16_t i = 0; i < k; ++i) r.Get<uint32_t>();
        break;
      }
      case 'C': r.Bytes(r.Get<uint32_t>()); break;
      case 'R': ++n; break;
      case 'E': {
        r.Get<uint32_t>();
        uint16_t k = r.Get<uint16_t>();
        for (uint16_t i = 0; i < k; ++i) {
          char kind = r.Get<char>();
          r.Get<uint16_t>();
          if (kind == 'i') r.Get<long long>();
          else if (kind == 'd') r.Get<double>();
          else if (kind == 't') r.Bytes(r.Get<uint32_t>());
        }
        break;
      }
      default: return -1;
    }
  }
  return n;
}
