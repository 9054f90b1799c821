// A temporary installation for end-to-end runs of the real programs: the
// settings file in <root>/files, the batch's working directory four levels
// below <root> (so "..\..\..\..\files\korvalis.ini" is found), its Msg
// folder, and a database with every table created by welfrast-admin init.
//
// The engine is "sqlite" (a file in the tree) or "postgresql" (a database of
// its own on the test server of WELFRAST_PG_URI, dropped at the end); it
// defaults to WELFRAST_TEST_ENGINE. On PostgreSQL the tree holds a
// pg_service.conf naming that database, the settings say NET8
// "pgservice:welfrast" with the test login, and the programs find the file
// through PGSERVICEFILE (the admin tool its login through WELFRAST_LOGIN and
// WELFRAST_PASSWORD). The engines "odbc-postgresql" and "odbc-sqlite" reach
// the same databases through a data source "welfrast" of the tree's own
// odbc.ini (ODBCINI; the drivers from OdbcTestConfig), NET8 "odbc:welfrast".
#pragma once

#include <algorithm>
#include <gtest/gtest.h>
#ifdef WELFRAST_LIBPQ
#include <libpq-fe.h>
#endif

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "DbFixture.h"
#include "EngineFixture.h"
#include "Process.h"
#include "config/Idea.h"

struct LogLine {
  std::string msgArt, message, funktion;
  int errorCode;
};

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Amounts as the tests compare them: each value with two decimals, separated
// by blanks ("<null>" stays as it is).
inline std::string Amounts(const std::vector<std::string>& values) {
  std::string out;
  for (const std::string& v : values) {
    if (!out.empty()) out += ' ';
    if (v == "<null>") {
      out += v;
      continue;
    }
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", std::atof(v.c_str()));
    out += buf;
  }
  return out;
}

class RunTree {
 public:
  explicit RunTree(const std::string& engine = EnvText("WELFRAST_TEST_ENGINE"))
      : pg_(engine == "postgresql" || engine == "odbc-postgresql"), odbc_(engine.compare(0, 5, "odbc-") == 0),
        engine_(engine.empty() ? "sqlite" : engine) {
    root_ = dir_.path();
    files_ = root_ + "/files";
    work_ = root_ + "/site/bde/batch/welfrast";
    db_ = root_ + "/wf.db";
    std::filesystem::create_directories(files_);
    std::filesystem::create_directories(work_ + "/Msg");
  }
  ~RunTree() {
    if (other_ != nullptr) sqlite3_close(other_);
  }

  bool IsPg() const { return pg_; }
  const char* Engine() const { return engine_.c_str(); }
  bool IsOdbc() const { return odbc_; }
  const std::string& root() const { return root_; }
  const std::string& work() const { return work_; }
  const std::string& db() const { return db_; }  // the SQLite file
  std::string service() const {
    if (odbc_) return "odbc:" + Dsn("welfrast");
    return pg_ ? std::string("pgservice:welfrast") : "sqlite:" + db_;
  }
  std::string logPath() const { return work_ + "/Msg/Welfrast.Txt"; }
  std::string serviceFile() const { return root_ + "/pg_service.conf"; }
  std::string odbcIni() const { return root_ + "/odbc.ini"; }

  // A service naming a database that does not exist, and whether a
  // database has been made of it since (an empty SQLite file holds none).
  std::string MissingService() const {
    if (odbc_) return "odbc:" + Dsn("nowhere");
    return pg_ ? std::string("pgservice:nowhere") : "sqlite:" + root_ + "/nowhere.db";
  }
  bool MissingDatabaseCreated() {
    if (pg_) return Value("select count(*) from pg_database where datname='wf_nowhere'") != "0";
    return !ReadFile(root_ + "/nowhere.db").empty();
  }

  // On PostgreSQL and through ODBC one more service (data source) of the
  // installation's database, named `name`; its NET8 text. On SQLite the
  // installation's service.
  std::string AddService(const std::string& name) {
    if (!pg_ && !odbc_) return service();
    services_.push_back(name);
    if (pg_) {
      EXPECT_TRUE(server_ != nullptr && WriteServiceFile());
    }
    if (odbc_) {
      WriteOdbcIni();
      return "odbc:" + Dsn(name);
    }
    return "pgservice:" + name;
  }

  // The login of the engine, as the settings hold it.
  std::string Login() const { return pg_ ? EnvText("WELFRAST_PG_USER") : "welfrast"; }
  std::string Password() const { return pg_ ? EnvText("WELFRAST_PG_PASSWORD") : "geheim"; }

  // Writes the settings file with the three login entries.
  void WriteIni(const std::string& login, const std::string& pass, const std::string& net8) {
    std::ofstream out(files_ + "/korvalis.ini", std::ios::binary);
    out << "[Datenbank];KORVALIS;Anmeldung\r\n1;LOGIN;" << Idea_Encode(login.c_str(), IDEA_SCHLUESSEL) << "\r\n";
    out << "[Datenbank];KORVALIS;Kennwort\r\n2;PASS;" << Idea_Encode(pass.c_str(), IDEA_SCHLUESSEL) << "\r\n";
    out << "[Datenbank];KORVALIS;Dienst\r\n3;NET8;" << Idea_Encode(net8.c_str(), IDEA_SCHLUESSEL) << "\r\n";
  }

  // A ready installation: settings pointing at a new database with every
  // table created by the operators' tool. On PostgreSQL without a test
  // server the test is skipped (under CI failed).
  void Install() {
    if (odbc_) {
      std::string why;
      if (!OdbcTestConfig::Get().Has(engine_, &why)) WF_ENGINE_MISSING(why);
    }
    if (pg_) {
      server_ = std::make_unique<PgEngine>();
      std::string why;
      if (!server_->Create(&why)) WF_ENGINE_MISSING(why);
      ASSERT_TRUE(WriteServiceFile());
    }
    if (odbc_) WriteOdbcIni();
    WriteIni(Login(), Password(), service());
    ASSERT_EQ(Admin({"init", service()}), 0) << AdminErr();
  }

  int Batch(const std::vector<std::string>& args) {
    std::vector<std::string> env = OdbcEnv();
    env.push_back("PGSERVICEFILE=" + serviceFile());
    return RunProgram(std::string(WELFRAST_BIN_DIR) + "/welfrast", args, work_, root_ + "/batch.out", env);
  }
  int Admin(const std::vector<std::string>& args) {
    std::vector<std::string> env = OdbcEnv();
    env.insert(env.end(), {"PGSERVICEFILE=" + serviceFile(), "WELFRAST_LOGIN=" + Login(),
                           "WELFRAST_PASSWORD=" + Password()});
    return RunProgram(std::string(WELFRAST_BIN_DIR) + "/welfrast-admin", args, root_, root_ + "/admin.out", env);
  }
  // The operators' tool under another login of the engine.
  int AdminAs(const std::string& login, const std::string& password, const std::vector<std::string>& args) {
    std::vector<std::string> env = OdbcEnv();
    env.insert(env.end(), {"PGSERVICEFILE=" + serviceFile(), "WELFRAST_LOGIN=" + login, "WELFRAST_PASSWORD=" + password});
    return RunProgram(std::string(WELFRAST_BIN_DIR) + "/welfrast-admin", args, root_, root_ + "/admin.out", env);
  }
  std::string AdminOut() const { return ReadFile(root_ + "/admin.out"); }
  std::string AdminErr() const { return ReadFile(root_ + "/admin.out.err"); }
  std::string BatchOutput() const {
    return ReadFile(root_ + "/batch.out") + ReadFile(root_ + "/batch.out.err");
  }

  // Arranging and reading rows as another program of the system would. The
  // SQL must run on every engine: plain inserts, updates and selects,
  // date-times as 'YYYY-MM-DD HH:MM:SS' literals (they read back the same
  // way), the calendar as Kzt133Bak; numbers and texts are formatted in the
  // test, not in SQL.
  void Sql(const std::string& sql) {
    if (pg_) {
      if (Server() != nullptr) server_->Exec(sql);
      return;
    }
    sqlite3* db = Other();
    if (db != nullptr) SqlExec(db, sql);
  }
  // The first column of the first row as text ("<null>" for NULL, "<none>"
  // without a row).
  std::string Value(const std::string& sql) {
    if (pg_) return Server() != nullptr ? server_->Value(sql) : "<none>";
    sqlite3* db = Other();
    return db != nullptr ? SqlValue(db, sql) : "<none>";
  }
  double Number(const std::string& sql) { return std::atof(Value(sql).c_str()); }
  // Every row, each column as text ("<null>" for NULL).
  SqlRows Rows(const std::string& sql) {
    if (pg_) return Server() != nullptr ? server_->Rows(sql) : SqlRows{};
    sqlite3* db = Other();
    return db != nullptr ? SqliteRows(db, sql) : SqlRows{};
  }
  // The first row's columns as Amounts ("<none>" without a row).
  std::string Amounts(const std::string& sql) {
    SqlRows rows = Rows(sql);
    return rows.empty() ? "<none>" : ::Amounts(rows[0]);
  }
  // Every table's rows, each row's columns as text, rows sorted: what must
  // be the same before and after a command that changes nothing.
  std::string Contents() {
    const std::string list = pg_ ? "select table_schema || '.' || table_name from information_schema.tables where "
                                   "table_schema not in ('pg_catalog','information_schema') order by 1"
                                 : "select name from sqlite_master where type='table' order by 1";
    std::string out;
    for (const std::vector<std::string>& t : Rows(list)) {
      std::vector<std::string> lines;
      for (const std::vector<std::string>& r : Rows("select * from " + t[0])) {
        std::string l;
        for (const std::string& v : r) l += v + "|";
        lines.push_back(l);
      }
      std::sort(lines.begin(), lines.end());
      out += "== " + t[0] + " (" + std::to_string(lines.size()) + ")\n";
      for (const std::string& l : lines) out += l + "\n";
    }
    return out;
  }

  // A column that orders the rows of a table without a key as they were
  // inserted (no update or delete in between).
  const char* InsertOrder() const { return pg_ ? "ctid" : "rowid"; }

  // The PostgreSQL test database (nullptr on SQLite or before Install).
  PgEngine* server() { return server_.get(); }

  // The entries of the message log, parsed.
  std::vector<LogLine> Log() const {
    std::vector<LogLine> out;
    std::string text = ReadFile(logPath());
    std::size_t pos = 0;
    auto field = [&](const char* label) {
      std::size_t a = text.find(label, pos);
      if (a == std::string::npos) return std::string();
      a += std::char_traits<char>::length(label);
      std::size_t e = text.find("\r\n", a);
      pos = e == std::string::npos ? text.size() : e + 2;
      return text.substr(a, e - a);
    };
    while ((pos = text.find('\xFE', pos)) != std::string::npos) {
      LogLine l;
      l.msgArt = field("MsgArt_____: ");
      l.message = field("Message____: ");
      l.funktion = field("Funktion___: ");
      l.errorCode = std::atoi(field("ErrorCode__: ").c_str());
      out.push_back(l);
    }
    return out;
  }

 private:
  sqlite3* Other() {
    if (other_ == nullptr) {
      EXPECT_EQ(sqlite3_open(db_.c_str(), &other_), SQLITE_OK);
      sqlite3_busy_timeout(other_, 5000);
    }
    return other_;
  }
  PgEngine* Server() {
    if (server_ == nullptr) ADD_FAILURE() << "the tree is not installed";
    return server_.get();
  }

  // The data source of a service's name. Under Wine all test processes
  // share one odbc.ini (EngineFixture.h): there each name gets a mark of the
  // tree's own, within the same length.
  std::string Dsn(const std::string& name) const {
#ifdef _WIN32
    for (const auto& d : dsnNames_) {
      if (d.first == name) return d.second;
    }
    dsnNames_.emplace_back(name, OdbcTestConfig::UniqueDsnName(name));
    return dsnNames_.back().second;
#else
    return name;
#endif
  }
  // The driver manager's configuration for the programs the tree starts:
  // the tree's odbc.ini. Under Wine the programs find the run's one odbc.ini
  // from the host's environment, whatever a Windows process passes on.
  std::vector<std::string> OdbcEnv() const {
#ifdef _WIN32
    return {};
#else
    return {"ODBCINI=" + odbcIni(), "ODBCSYSINI=" + OdbcTestConfig::Get().dir()};
#endif
  }

  // The service "welfrast" (and those added) name the test database,
  // "nowhere" one that does not exist; none holds a login.
  bool WriteServiceFile() {
#ifndef WELFRAST_LIBPQ
    return odbc_;  // a build without libpq reaches PostgreSQL through ODBC only
#else
    PQconninfoOption* opts = PQconninfoParse(server_->uri().c_str(), nullptr);
    if (opts == nullptr) return false;
    std::ofstream f(serviceFile(), std::ios::binary);
    std::vector<std::string> names = services_;
    names.push_back("nowhere");
    for (const std::string& name : names) {
      f << "[" << name << "]\n";
      for (PQconninfoOption* o = opts; o->keyword != nullptr; ++o) {
        std::string k = o->keyword;
        if (o->val == nullptr || k == "password" || k == "user" || k == "dbname") continue;
        f << k << "=" << o->val << "\n";
      }
      f << "dbname=" << (name == "nowhere" ? std::string("wf_nowhere") : server_->database()) << "\n";
    }
    PQconninfoFree(opts);
    return f.good();
#endif
  }

  // The data sources of the tree: those of the services, and "nowhere", a
  // database that does not exist.
  void WriteOdbcIni() {
    std::vector<std::pair<std::string, std::vector<std::string>>> dsns;
    for (const std::string& name : services_) {
      dsns.emplace_back(Dsn(name), pg_ ? PgOdbcKeys(server_->uri(), server_->database())
                                  : std::vector<std::string>{"Database=" + db_});
    }
    dsns.emplace_back(Dsn("nowhere"), pg_ ? PgOdbcKeys(server_->uri(), "wf_nowhere")
                                     : std::vector<std::string>{"Database=" + root_ + "/nowhere.db"});
    OdbcTestConfig::Get().WriteIni(odbcIni(), dsns, engine_);
  }

  bool pg_;
  bool odbc_;
  std::string engine_;
  std::vector<std::string> services_{"welfrast"};
  mutable std::vector<std::pair<std::string, std::string>> dsnNames_;
  sqlite3* other_ = nullptr;
  std::unique_ptr<PgEngine> server_;
  TempDir dir_;
  std::string root_, files_, work_, db_;
};

// An end-to-end test on the engine of its parameter, the tree installed:
//   class MyRun : public RunTreeTest {};
//   TEST_P(MyRun, ...) {...}
//   INSTANTIATE_TEST_SUITE_P(Engines, MyRun, AllEngines(), EngineName);
class RunTreeTest : public ::testing::TestWithParam<std::string> {
 protected:
  RunTreeTest() : tree_(GetParam()) {}
  void SetUp() override { tree_.Install(); }
  RunTree tree_;
};
