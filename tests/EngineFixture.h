// The engines the database layer runs on, for tests that run the same cases
// against each: a fresh database per test, a session driver on it, and a
// connection of another program of the system.
//
// The ODBC engines reach the same databases through a data source of the
// driver manager: "odbc-postgresql" through psqlODBC to a database of the
// PostgreSQL test server, "odbc-sqlite" through sqliteodbc to a SQLite file.
// Their odbcinst.ini and odbc.ini belong to the test run (OdbcTestConfig),
// so nothing of the machine's ODBC set-up is used or changed.
//
// PostgreSQL comes from WELFRAST_PG_URI (a libpq URI, as scripts/pg-test-server
// prints it) with WELFRAST_PG_USER and WELFRAST_PG_PASSWORD; every test gets a
// database of its own on that server. Without the URI the PostgreSQL cases
// fail when CI is "true" and are skipped otherwise. The other program's
// connection finds the calendar Kzt133Bak unqualified on both engines (on
// PostgreSQL through its search_path). EvalFixture.h takes PgEngine for its
// database when WELFRAST_TEST_ENGINE is "postgresql".
#pragma once

#include <gtest/gtest.h>
#ifdef WELFRAST_LIBPQ
#include <libpq-fe.h>
#endif
#include <sqlite3.h>
#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <variant>
#include <vector>

#include "DbFixture.h"
#include "db/engine/session/DbSession.h"
#include "db/engine/DbStatus.h"
#include "db/engine/pg/PgDriver.h"
#include "db/engine/sqlite/SqliteDriver.h"
#include "db/schema/Schema.h"
#ifndef WELFRAST_LIBPQ
#include "OdbcOther.h"
#endif

// This process's id (names of per-test server objects).
inline std::string TestProcessId() {
#ifdef _WIN32
  return std::to_string(GetCurrentProcessId());
#else
  return std::to_string(getpid());
#endif
}

inline std::string EnvText(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr ? v : "";
}

// Under Wine the host's file system is drive Z:. A host path as a Windows
// program opens it, and a Windows path as the host's programs (the ODBC
// drivers) name it.
inline std::string WinePath(const std::string& host) { return host.empty() || host[0] != '/' ? host : "Z:" + host; }
inline std::string HostPath(const std::string& path) {
  std::string p = path;
  if (p.size() >= 2 && (p[0] == 'Z' || p[0] == 'z') && p[1] == ':') p.erase(0, 2);
  for (char& c : p) {
    if (c == '\\') c = '/';
  }
  return p;
}

// Skips (or, under CI, fails) a test whose engine cannot be had.
#define WF_ENGINE_MISSING(why)                                  \
  do {                                                          \
    if (EnvText("CI") == "true") {                              \
      FAIL() << (why);                                          \
    } else {                                                    \
      GTEST_SKIP() << (why);                                    \
    }                                                           \
  } while (0)

// A value bound to a "?" of the tests' own SQL.
using SqlArg = std::variant<int, std::string>;

class TestEngine {
 public:
  virtual ~TestEngine() = default;
  virtual const char* Name() const = 0;
  virtual bool IsPg() const = 0;
  // Creates the database; false with the reason when the engine is missing.
  virtual bool Create(std::string* why) = 0;
  // A new session on the database (nullptr with *status on failure).
  virtual DbDriver* Open(int* status) = 0;
  // SQL on the other program's connection: Exec fails the test on an error,
  // TryExec tells whether it worked.
  virtual bool TryExec(const std::string& sql, std::string* error = nullptr) = 0;
  void Exec(const std::string& sql) {
    std::string error;
    EXPECT_TRUE(TryExec(sql, &error)) << sql << ": " << error;
  }
  // The same with values bound to the "?" of the text, in order.
  virtual bool TryExecArgs(const std::string& sql, const std::vector<SqlArg>& args, std::string* error) = 0;
  void Exec(const std::string& sql, const std::vector<SqlArg>& args) {
    std::string error;
    EXPECT_TRUE(TryExecArgs(sql, args, &error)) << sql << ": " << error;
  }
  // A single value as text (NULL as "<null>", no row as "<none>").
  virtual std::string Value(const std::string& sql) = 0;
  // Every row as text (NULL as "<null>"); fails the test on an error.
  virtual SqlRows Rows(const std::string& sql) = 0;
  // True when no session other than the other program's keeps a transaction
  // (and with it locks or a snapshot) open.
  virtual bool NoOpenTransaction() = 0;
  // How long a write waits for the other program's lock.
  virtual int LockTimeoutMs() const = 0;
};

// The other sessions of the test database that hold a transaction open.
constexpr const char* kPgOtherOpenTransactionsSql =
    "select count(*) from pg_stat_activity where datname=current_database() and "
    "pid<>pg_backend_pid() and state like 'idle in transaction%'";

// The ODBC configuration of the test run: a folder with an odbcinst.ini
// naming the two drivers and an odbc.ini that every test adds its data
// sources to; ODBCSYSINI and ODBCINI point the driver manager (of this
// process and of the programs it starts) at them.
//
// Under Wine (the Windows build's tests) the driver manager is the host's
// unixODBC behind Wine's odbc32: it reads ODBCSYSINI and ODBCINI of the
// host's environment as Wine was started with them, and a Windows process
// cannot change them for itself or its children. There scripts/test-windows
// writes the odbcinst.ini of the PostgreSQL driver and sets both; all test
// processes add their data sources to that one odbc.ini, each under a name of
// its own, one writer at a time.
class OdbcTestConfig {
 public:
  static OdbcTestConfig& Get() {
    static OdbcTestConfig config;
    return config;
  }
  // False with the reason when the driver of `engine` ("odbc-postgresql" or
  // "odbc-sqlite") is not installed.
  bool Has(const std::string& engine, std::string* why) const {
#ifdef _WIN32
    if (engine == "odbc-postgresql" && !sysDir_.empty() &&
        ReadText(WinePath(sysDir_) + "/odbcinst.ini").find("[WelfrastPostgreSQL]") != std::string::npos)
      return true;
    *why = "no ODBC driver of " + engine +
           " for the Windows tests (scripts/test-windows sets ODBCSYSINI and ODBCINI under Wine)";
    return false;
#else
    const std::string& lib = engine == "odbc-postgresql" ? pgLib_ : sqliteLib_;
    if (!lib.empty() && std::ifstream(lib, std::ios::binary).good()) return true;
    *why = "the ODBC driver of " + engine + " is not installed (scripts/install-deps installs it)";
    return false;
#endif
  }
  // Adds a data source: `keys` are its "Key=value" lines besides the driver.
  std::string AddDsn(const std::string& engine, const std::vector<std::string>& keys) {
    std::lock_guard<std::mutex> lock(mutex_);
#ifdef _WIN32
    std::string name = UniqueDsnName("");
#else
    std::string name = "wf" + TestProcessId() + "_" + std::to_string(++count_);
#endif
    Append({{name, keys}}, engine);
    return name;
  }
  // Writes an odbc.ini of its own at `path` (an installation's), driver by
  // driver name as in AddDsn. Under Wine there is only the one odbc.ini: the
  // data sources go there, and `path` is left alone.
  void WriteIni(const std::string& path, const std::vector<std::pair<std::string, std::vector<std::string>>>& dsns,
                const std::string& engine) {
#ifdef _WIN32
    (void)path;
    std::lock_guard<std::mutex> lock(mutex_);
    Append(dsns, engine);
#else
    std::ofstream f(path, std::ios::binary);
    f << Sections(dsns, engine);
#endif
  }
  // A name no other data source of the run has: `base` with its first
  // characters replaced by a random mark (or the mark before it when it is
  // short), so that it stays within the 32 characters of a data source name
  // when `base` does.
  static std::string UniqueDsnName(const std::string& base) {
    static const char digits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device rd;
    std::string mark = "w";
    for (int i = 0; i < 8; ++i) mark += digits[rd() % 36];
    if (base.size() >= 2 * mark.size()) return mark + base.substr(mark.size());
    return mark + base;
  }
  // The folder and odbc.ini as the driver manager names them (host paths
  // under Wine), for the environment of the programs the tests start.
  const std::string& dir() const { return sysDir_; }
  const std::string& odbcIni() const { return ini_; }

 private:
  OdbcTestConfig() {
#ifdef _WIN32
    sysDir_ = EnvText("ODBCSYSINI");
    ini_ = EnvText("ODBCINI");
#else
#ifdef WELFRAST_PSQLODBC
    pgLib_ = WELFRAST_PSQLODBC;
#endif
#ifdef WELFRAST_SQLITEODBC
    sqliteLib_ = WELFRAST_SQLITEODBC;
#endif
    sysDir_ = dir_.path();
    ini_ = dir_.path() + "/odbc.ini";
    std::ofstream inst(dir_.path() + "/odbcinst.ini", std::ios::binary);
    // The drivers stay loaded until the end of the process, so that what
    // they leave allocated is attributed to them (tests/lsan.supp).
    inst << "[WelfrastPostgreSQL]\nDriver=" << pgLib_ << "\nDontDLClose=1\n\n[WelfrastSQLite]\nDriver=" << sqliteLib_
         << "\nDontDLClose=1\n";
    inst.close();
    std::ofstream(ini_, std::ios::binary).close();
    setenv("ODBCSYSINI", sysDir_.c_str(), 1);
    setenv("ODBCINI", ini_.c_str(), 1);
#endif
  }

  static std::string Sections(const std::vector<std::pair<std::string, std::vector<std::string>>>& dsns,
                              const std::string& engine) {
    std::string text;
    for (const auto& d : dsns) {
      text += "[" + d.first + "]\nDriver=" + (engine == "odbc-postgresql" ? "WelfrastPostgreSQL" : "WelfrastSQLite") +
              "\n";
      for (const std::string& k : d.second) text += k + "\n";
    }
    return text;
  }

#ifdef _WIN32
  // The sections added to the run's odbc.ini, the file held by this process
  // alone meanwhile (other test processes wait their turn).
  void Append(const std::vector<std::pair<std::string, std::vector<std::string>>>& dsns, const std::string& engine) {
    const std::string text = Sections(dsns, engine);
    HANDLE f = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 1000; ++attempt) {
      f = CreateFileA(WinePath(ini_).c_str(), FILE_APPEND_DATA, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
      if (f != INVALID_HANDLE_VALUE || GetLastError() != ERROR_SHARING_VIOLATION) break;
      Sleep(10);
    }
    DWORD written = 0;
    bool ok = f != INVALID_HANDLE_VALUE &&
              WriteFile(f, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) && written == text.size();
    if (f != INVALID_HANDLE_VALUE) CloseHandle(f);
    EXPECT_TRUE(ok) << "cannot add data sources to " << ini_;
  }
  static std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
#else
  void Append(const std::vector<std::pair<std::string, std::vector<std::string>>>& dsns, const std::string& engine) {
    std::ofstream f(ini_, std::ios::app);
    f << Sections(dsns, engine);
  }
  TempDir dir_;
  std::string pgLib_, sqliteLib_;
  int count_ = 0;
#endif
  std::string sysDir_, ini_;
  std::mutex mutex_;
};

class SqliteEngine : public TestEngine {
 public:
  ~SqliteEngine() override { sqlite3_close(other_); }
  const char* Name() const override { return "sqlite"; }
  bool IsPg() const override { return false; }
  bool Create(std::string*) override {
    path_ = dir_.path() + "/wf.db";
    int st = 0;
    DbDriver* d = Db_OpenDriver(("sqlite:" + path_).c_str(), "", "", &st, DB_OPEN_CREATE);
    delete d;
    if (st != 0 || sqlite3_open(path_.c_str(), &other_) != SQLITE_OK) return false;
    sqlite3_busy_timeout(other_, 5000);
    return true;
  }
  DbDriver* Open(int* status) override { return Db_OpenDriver(("sqlite:" + path_).c_str(), "", "", status); }
  bool TryExec(const std::string& sql, std::string* error) override {
    char* err = nullptr;
    int rc = sqlite3_exec(other_, sql.c_str(), nullptr, nullptr, &err);
    if (error != nullptr) *error = err != nullptr ? err : "";
    sqlite3_free(err);
    return rc == SQLITE_OK;
  }
  bool TryExecArgs(const std::string& sql, const std::vector<SqlArg>& args, std::string* error) override {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(other_, sql.c_str(), -1, &s, nullptr) != SQLITE_OK) {
      if (error != nullptr) *error = sqlite3_errmsg(other_);
      return false;
    }
    int i = 1;
    for (const SqlArg& v : args) {
      if (std::holds_alternative<int>(v)) {
        sqlite3_bind_int(s, i++, std::get<int>(v));
      } else {
        sqlite3_bind_text(s, i++, std::get<std::string>(v).c_str(), -1, SQLITE_TRANSIENT);
      }
    }
    int rc = sqlite3_step(s);
    bool ok = rc == SQLITE_DONE || rc == SQLITE_ROW;
    if (error != nullptr) *error = ok ? "" : sqlite3_errmsg(other_);
    sqlite3_finalize(s);
    return ok;
  }
  std::string Value(const std::string& sql) override { return SqlValue(other_, sql); }
  SqlRows Rows(const std::string& sql) override { return SqliteRows(other_, sql); }
  bool NoOpenTransaction() override {
    sqlite3_busy_timeout(other_, 100);
    bool free = sqlite3_exec(other_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
    if (free) sqlite3_exec(other_, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_busy_timeout(other_, 5000);
    return free;
  }
  int LockTimeoutMs() const override { return SQLITE_BUSY_TIMEOUT_MS; }

 protected:
  TempDir dir_;
  std::string path_;
  sqlite3* other_ = nullptr;
};

// The URI with its database replaced (the path of "postgresql://host/db?...").
inline std::string PgUriWithDatabase(const std::string& uri, const std::string& db) {
  std::size_t scheme = uri.find("://");
  if (scheme == std::string::npos) return "";
  std::size_t path = uri.find('/', scheme + 3);
  std::size_t query = uri.find('?', scheme + 3);
  if (path == std::string::npos || (query != std::string::npos && path > query)) {
    std::size_t at = query != std::string::npos ? query : uri.size();
    return uri.substr(0, at) + "/" + db + uri.substr(at);
  }
  std::size_t end = query != std::string::npos ? query : uri.size();
  return uri.substr(0, path + 1) + db + uri.substr(end);
}

#ifdef WELFRAST_LIBPQ

// A libpq connection of the tests' own.
inline PGconn* PgTestConnect(const std::string& uri) {
  std::string user = EnvText("WELFRAST_PG_USER");
  std::string pass = EnvText("WELFRAST_PG_PASSWORD");
  const char* keys[] = {"dbname", user.empty() ? nullptr : "user", nullptr, nullptr};
  const char* vals[] = {uri.c_str(), user.empty() ? nullptr : user.c_str(), nullptr, nullptr};
  int n = user.empty() ? 1 : 2;
  if (!pass.empty()) {
    keys[n] = "password";
    vals[n] = pass.c_str();
  }
  PGconn* c = PQconnectdbParams(keys, vals, 1);
  if (c != nullptr && PQstatus(c) != CONNECTION_OK) {
    PQfinish(c);
    return nullptr;
  }
  PQsetNoticeProcessor(c, [](void*, const char*) {}, nullptr);
  return c;
}

inline bool PgTry(PGconn* c, const std::string& sql, std::string* error = nullptr) {
  PGresult* r = PQexec(c, sql.c_str());
  ExecStatusType s = PQresultStatus(r);
  bool ok = s == PGRES_COMMAND_OK || s == PGRES_TUPLES_OK;
  if (error != nullptr) *error = ok ? "" : PQerrorMessage(c);
  PQclear(r);
  return ok;
}

// The "?" of a text outside its literals as $1, $2, ...
inline std::string PgNumberedParams(const std::string& sql) {
  std::string out;
  bool literal = false;
  int n = 0;
  for (char c : sql) {
    if (c == '\'') literal = !literal;
    if (c == '?' && !literal) {
      out += '$';
      out += std::to_string(++n);
    } else {
      out += c;
    }
  }
  return out;
}

// Runs a text with "?" values, every value sent as text for the server to
// read by its column's type.
inline bool PgTryArgs(PGconn* c, const std::string& sql, const std::vector<SqlArg>& args, std::string* error) {
  std::vector<std::string> text;
  for (const SqlArg& v : args)
    text.push_back(std::holds_alternative<int>(v) ? std::to_string(std::get<int>(v)) : std::get<std::string>(v));
  std::vector<const char*> values;
  for (const std::string& t : text) values.push_back(t.c_str());
  PGresult* r = PQexecParams(c, PgNumberedParams(sql).c_str(), static_cast<int>(values.size()), nullptr,
                             values.data(), nullptr, nullptr, 0);
  ExecStatusType s = PQresultStatus(r);
  bool ok = s == PGRES_COMMAND_OK || s == PGRES_TUPLES_OK;
  if (error != nullptr) *error = ok ? "" : PQerrorMessage(c);
  PQclear(r);
  return ok;
}

inline SqlRows PgRows(PGconn* c, const std::string& sql) {
  SqlRows rows;
  PGresult* r = PQexec(c, sql.c_str());
  if (PQresultStatus(r) != PGRES_TUPLES_OK) {
    ADD_FAILURE() << sql << ": " << PQerrorMessage(c);
  } else {
    for (int i = 0; i < PQntuples(r); ++i) {
      std::vector<std::string> row;
      for (int k = 0; k < PQnfields(r); ++k) row.push_back(PQgetisnull(r, i, k) ? "<null>" : PQgetvalue(r, i, k));
      rows.push_back(row);
    }
  }
  PQclear(r);
  return rows;
}

inline std::string PgValue(PGconn* c, const std::string& sql) {
  PGresult* r = PQexec(c, sql.c_str());
  std::string out = "<none>";
  if (PQresultStatus(r) != PGRES_TUPLES_OK) {
    out = std::string("<error: ") + PQerrorMessage(c) + ">";
  } else if (PQntuples(r) > 0) {
    out = PQgetisnull(r, 0, 0) ? "<null>" : PQgetvalue(r, 0, 0);
  }
  PQclear(r);
  return out;
}

class PgEngine : public TestEngine {
 public:
  ~PgEngine() override {
    if (other_ != nullptr) PQfinish(other_);
    if (admin_ != nullptr) {
      if (!db_.empty()) PgTry(admin_, "DROP DATABASE IF EXISTS " + db_ + " WITH (FORCE)");
      PQfinish(admin_);
    }
  }
  const char* Name() const override { return "postgresql"; }
  bool IsPg() const override { return true; }
  bool Create(std::string* why) override {
    base_ = EnvText("WELFRAST_PG_URI");
    if (base_.empty()) {
      *why = "WELFRAST_PG_URI is not set (scripts/test starts a PostgreSQL test server)";
      return false;
    }
    admin_ = PgTestConnect(base_);
    if (admin_ == nullptr) {
      *why = "cannot connect to the server of WELFRAST_PG_URI";
      return false;
    }
    static int counter = 0;
    db_ = "wf_test_" + TestProcessId() + "_" + std::to_string(++counter);
    std::string error;
    if (!PgTry(admin_, "CREATE DATABASE " + db_, &error)) {
      *why = "cannot create a test database: " + error;
      db_.clear();
      return false;
    }
    uri_ = PgUriWithDatabase(base_, db_);
    other_ = PgTestConnect(uri_);
    if (other_ == nullptr) {
      *why = "cannot connect to the test database";
      return false;
    }
    PgTry(other_, "SET lock_timeout = '20s'; SET search_path = \"$user\", public, kzsystem");
    return true;
  }
  DbDriver* Open(int* status) override {
    return Db_OpenDriver(uri_.c_str(), EnvText("WELFRAST_PG_USER").c_str(),
                         EnvText("WELFRAST_PG_PASSWORD").c_str(), status);
  }
  bool TryExec(const std::string& sql, std::string* error) override { return PgTry(other_, sql, error); }
  bool TryExecArgs(const std::string& sql, const std::vector<SqlArg>& args, std::string* error) override {
    return PgTryArgs(other_, sql, args, error);
  }
  std::string Value(const std::string& sql) override { return PgValue(other_, sql); }
  SqlRows Rows(const std::string& sql) override { return PgRows(other_, sql); }
  bool NoOpenTransaction() override {
    return Value(kPgOtherOpenTransactionsSql) == "0";
  }
  int LockTimeoutMs() const override { return PG_LOCK_TIMEOUT_MS; }

  const std::string& uri() const { return uri_; }
  const std::string& database() const { return db_; }
  PGconn* other() const { return other_; }

 private:
  std::string base_, uri_, db_;
  PGconn* admin_ = nullptr;
  PGconn* other_ = nullptr;
};

// The host and port of a libpq URI, as "Servername=" and "Port=" lines of
// a psqlODBC data source.
inline std::vector<std::string> PgOdbcKeys(const std::string& uri, const std::string& database) {
  std::vector<std::string> keys;
  PQconninfoOption* opts = PQconninfoParse(uri.c_str(), nullptr);
  if (opts == nullptr) return keys;
  for (PQconninfoOption* o = opts; o->keyword != nullptr; ++o) {
    if (o->val == nullptr) continue;
    std::string k = o->keyword;
    if (k == "host") keys.push_back("Servername=" + std::string(o->val));
    if (k == "port") keys.push_back("Port=" + std::string(o->val));
  }
  PQconninfoFree(opts);
  keys.push_back("Database=" + database);
  return keys;
}


// A SQLite file through sqliteodbc.
class OdbcSqliteEngine : public SqliteEngine {
 public:
  const char* Name() const override { return "odbc-sqlite"; }
  bool Create(std::string* why) override {
    if (!OdbcTestConfig::Get().Has(Name(), why) || !SqliteEngine::Create(why)) return false;
    dsn_ = OdbcTestConfig::Get().AddDsn(Name(), {"Database=" + dir_.path() + "/wf.db"});
    return true;
  }
  DbDriver* Open(int* status) override { return Db_OpenDriver(("odbc:" + dsn_).c_str(), "", "", status); }

 private:
  std::string dsn_;
};
#else  // a build without libpq (Windows): the test server through ODBC

// The "Servername=", "Port=" and "Database=" lines of a psqlODBC data source
// for a libpq URI ("postgresql://[user@]host[:port][/db][?host=...&port=...]",
// as scripts/pg-test-server prints it).
inline std::vector<std::string> PgOdbcKeys(const std::string& uri, const std::string& database) {
  auto decode = [](const std::string& v) {
    std::string out;
    for (std::size_t i = 0; i < v.size(); ++i) {
      if (v[i] == '%' && i + 2 < v.size() && std::isxdigit(static_cast<unsigned char>(v[i + 1])) &&
          std::isxdigit(static_cast<unsigned char>(v[i + 2]))) {
        out += static_cast<char>(std::strtol(v.substr(i + 1, 2).c_str(), nullptr, 16));
        i += 2;
      } else {
        out += v[i];
      }
    }
    return out;
  };
  std::string host, port;
  std::size_t scheme = uri.find("://");
  if (scheme != std::string::npos) {
    std::size_t a = scheme + 3;
    std::size_t e = uri.find_first_of("/?", a);
    std::string authority = uri.substr(a, e == std::string::npos ? std::string::npos : e - a);
    std::size_t at = authority.rfind('@');
    if (at != std::string::npos) authority.erase(0, at + 1);
    std::size_t colon = authority.rfind(':');
    if (colon != std::string::npos && authority.find(']', colon) == std::string::npos) {
      port = authority.substr(colon + 1);
      authority.erase(colon);
    }
    host = decode(authority);
    std::size_t q = uri.find('?', a);
    while (q != std::string::npos) {
      std::size_t next = uri.find('&', q + 1);
      std::string pair = uri.substr(q + 1, next == std::string::npos ? std::string::npos : next - q - 1);
      std::size_t eq = pair.find('=');
      if (eq != std::string::npos) {
        if (pair.compare(0, eq, "host") == 0) host = decode(pair.substr(eq + 1));
        if (pair.compare(0, eq, "port") == 0) port = decode(pair.substr(eq + 1));
      }
      q = next;
    }
  }
  std::vector<std::string> keys;
  if (!host.empty()) keys.push_back("Servername=" + host);
  if (!port.empty()) keys.push_back("Port=" + port);
  keys.push_back("Database=" + database);
  return keys;
}

// The database of the URI (its path), "postgres" without one.
inline std::string PgUriDatabase(const std::string& uri) {
  std::size_t scheme = uri.find("://");
  if (scheme == std::string::npos) return "postgres";
  std::size_t path = uri.find('/', scheme + 3);
  std::size_t query = uri.find('?', scheme + 3);
  if (path == std::string::npos || (query != std::string::npos && path > query)) return "postgres";
  std::string db = uri.substr(path + 1, query == std::string::npos ? std::string::npos : query - path - 1);
  return db.empty() ? "postgres" : db;
}

// A database of its own on the test server, and the other program's
// connection to it, both through psqlODBC. It has no session driver of its
// own: OdbcPgEngine opens the sessions through a data source.
class PgEngine : public TestEngine {
 public:
  ~PgEngine() override {
    other_.reset();
    if (admin_ != nullptr) {
      std::string error;
      if (!db_.empty()) admin_->TryExec("DROP DATABASE IF EXISTS " + db_ + " WITH (FORCE)", &error);
    }
  }
  const char* Name() const override { return "postgresql"; }
  bool IsPg() const override { return true; }
  bool Create(std::string* why) override {
    base_ = EnvText("WELFRAST_PG_URI");
    if (base_.empty()) {
      *why = "WELFRAST_PG_URI is not set (scripts/test-windows starts a PostgreSQL test server)";
      return false;
    }
    admin_ = std::make_unique<OdbcOther>();
    if (!admin_->Connect(ConnectString(PgUriDatabase(base_)), why)) return false;
    static int counter = 0;
    db_ = "wf_test_" + TestProcessId() + "_" + std::to_string(++counter);
    std::string error;
    if (!admin_->TryExec("CREATE DATABASE " + db_, &error)) {
      *why = "cannot create a test database: " + error;
      db_.clear();
      return false;
    }
    other_ = std::make_unique<OdbcOther>();
    if (!other_->Connect(ConnectString(db_), why)) return false;
    other_->TryExec("SET lock_timeout = '20s'; SET search_path = \"$user\", public, kzsystem", &error);
    return true;
  }
  DbDriver* Open(int* status) override {
    *status = ORA_CANT_RESOLVE;
    return nullptr;
  }
  bool TryExec(const std::string& sql, std::string* error) override {
    std::string e;
    bool ok = other_ != nullptr && other_->TryExec(sql, &e);
    if (error != nullptr) *error = other_ != nullptr ? e : "not connected";
    return ok;
  }
  bool TryExecArgs(const std::string& sql, const std::vector<SqlArg>& args, std::string* error) override {
    std::string e;
    bool ok = other_ != nullptr && other_->TryExecArgs(sql, args, &e);
    if (error != nullptr) *error = other_ != nullptr ? e : "not connected";
    return ok;
  }
  std::string Value(const std::string& sql) override {
    SqlRows rows;
    std::string error;
    if (other_ == nullptr || !other_->TryRows(sql, &rows, &error)) return "<error: " + error + ">";
    return rows.empty() || rows[0].empty() ? "<none>" : rows[0][0];
  }
  SqlRows Rows(const std::string& sql) override {
    SqlRows rows;
    std::string error;
    if (other_ == nullptr || !other_->TryRows(sql, &rows, &error)) ADD_FAILURE() << sql << ": " << error;
    return rows;
  }
  bool NoOpenTransaction() override {
    return Value(kPgOtherOpenTransactionsSql) == "0";
  }
  int LockTimeoutMs() const override { return PG_LOCK_TIMEOUT_MS; }

  const std::string& uri() const { return base_; }
  const std::string& database() const { return db_; }

 private:
  std::string ConnectString(const std::string& database) const {
    std::string s = "DRIVER={WelfrastPostgreSQL};";
    for (const std::string& k : PgOdbcKeys(base_, database)) s += k + ";";
    s += "UID=" + EnvText("WELFRAST_PG_USER") + ";PWD=" + EnvText("WELFRAST_PG_PASSWORD") + ";";
    return s;
  }

  std::string base_, db_;
  std::unique_ptr<OdbcOther> admin_;
  std::unique_ptr<OdbcOther> other_;
};

#endif

// The PostgreSQL test database through psqlODBC (the driver looked for
// first, so that a missing driver is named as the reason).
class OdbcPgEngine : public PgEngine {
 public:
  const char* Name() const override { return "odbc-postgresql"; }
  bool Create(std::string* why) override {
    if (!OdbcTestConfig::Get().Has(Name(), why) || !PgEngine::Create(why)) return false;
    dsn_ = OdbcTestConfig::Get().AddDsn(Name(), PgOdbcKeys(uri(), database()));
    return true;
  }
  DbDriver* Open(int* status) override {
    return Db_OpenDriver(("odbc:" + dsn_).c_str(), EnvText("WELFRAST_PG_USER").c_str(),
                         EnvText("WELFRAST_PG_PASSWORD").c_str(), status);
  }

 private:
  std::string dsn_;
};

inline std::unique_ptr<TestEngine> MakeEngine(const std::string& name) {
  if (name == "postgresql") return std::make_unique<PgEngine>();
  if (name == "odbc-postgresql") return std::make_unique<OdbcPgEngine>();
#ifdef WELFRAST_LIBPQ
  if (name == "odbc-sqlite") return std::make_unique<OdbcSqliteEngine>();
#endif
  return std::make_unique<SqliteEngine>();
}

// A test over one engine: the engine created, the session's driver installed.
class EngineTest : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    engine_ = MakeEngine(GetParam());
    std::string why;
    if (!engine_->Create(&why)) WF_ENGINE_MISSING(why);
    int st = 0;
    driver_ = engine_->Open(&st);
    ASSERT_EQ(st, 0);
    ASSERT_NE(driver_, nullptr);
    Db_Install(driver_);
  }
  void TearDown() override {
    Db_Install(nullptr);
    delete driver_;
    engine_.reset();
  }
  // The system's tables, as welfrast-admin init makes them on this engine.
  void InstallSchema() {
    int n = 0;
    const char* const* ddl = Schema_Statements(engine_->IsPg() ? SchemaEngine::Postgres : SchemaEngine::Sqlite, &n);
    ASSERT_NE(ddl, nullptr);
    for (int i = 0; i < n; ++i) engine_->Exec(ddl[i]);
  }
  // The engine's variant of a definition text.
  std::string Ddl(const char* sqlite, const char* pg) const { return engine_->IsPg() ? pg : sqlite; }

  std::unique_ptr<TestEngine> engine_;
  DbDriver* driver_ = nullptr;
};

// The engine's name as a test name ("odbc-sqlite" gives "odbc_sqlite").
inline std::string EngineName(const ::testing::TestParamInfo<std::string>& info) {
  std::string name = info.param;
  for (char& c : name) {
    if (c == '-') c = '_';
  }
  return name;
}

// A limitation of one engine's driver that a test cannot pass: the test is
// skipped there by name, with the reason.
#define WF_ENGINE_LIMITATION(name, why)                      \
  do {                                                       \
    if (GetParam() == (name)) GTEST_SKIP() << (name) << ": " << (why); \
  } while (0)

// The engines a suite runs on:
//   INSTANTIATE_TEST_SUITE_P(Engines, Suite, AllEngines(), EngineName);
// A build without libpq (Windows) has no "/postgresql" instances, and of the
// ODBC engines only "/odbc_postgresql": under Wine the drivers are the
// host's, and a SQLite file shared between the host's sqliteodbc and the
// Windows SQLite would have two kinds of file locks on it.
#ifdef WELFRAST_LIBPQ
inline auto AllEngines() {
  return ::testing::Values(std::string("sqlite"), std::string("postgresql"), std::string("odbc-postgresql"),
                           std::string("odbc-sqlite"));
}
#else
inline auto AllEngines() { return ::testing::Values(std::string("sqlite"), std::string("odbc-postgresql")); }
#endif
