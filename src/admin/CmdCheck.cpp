// welfrast-admin check SERVICE: whether a database is ready for the batch's
// first night. Connects, prepares every statement of the batch without
// running one, looks for every table and column the batch uses, and reads
// the calendar around today and the processing parameter. Changes nothing.

#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "admin/AdminArgs.h"
#include "admin/AdminDb.h"
#include "admin/AdminStatements.h"
#include "admin/Commands.h"
#include "db/Dbstd.h"
#include "db/Records.h"
#include "db/engine/DbDriver.h"
#include "db/engine/DbStatus.h"
#include "db/engine/odbc/OdbcDriver.h"
#include "db/engine/sql/OraDate.h"
#include "db/engine/Schema.h"
#include "util/Clock.h"

namespace {

constexpr const char* kCmd = "check";

void CheckUsage() {
  std::printf(
      "usage: welfrast-admin check SERVICE\n\n"
      "Tells whether the database of SERVICE is ready for the batch, changing nothing:\n"
      "  - every statement the batch runs is prepared (not run) on the database, one\n"
      "    line per statement function: OK, or the status and the database's message;\n"
      "  - every table and column the batch reads or writes is looked for;\n"
      "  - the calendar must hold yesterday, today and tomorrow;\n"
      "  - the processing parameter row (NzpAkz 5, valid today) is looked for.\n"
      "Exit 0 only when all of it is in order, 1 otherwise.\n"
      "SERVICE is sqlite:PATH, postgresql://..., pgservice:NAME or odbc:NAME (a data\n"
      "source of the ODBC driver manager); the login comes from WELFRAST_LOGIN and\n"
      "WELFRAST_PASSWORD.\n");
}

// One line of a message: the engine's text up to its first line break.
std::string OneLine(const std::string& m) {
  std::string out = m.substr(0, m.find('\n'));
  while (!out.empty() && (out.back() == '\r' || out.back() == ' ')) out.pop_back();
  return out;
}

struct Table {
  std::string name;  // as the statements name it
  std::vector<std::string> columns;
};

// The tables and columns the batch uses, from their definitions.
std::vector<Table> BatchTables() {
  std::vector<Table> tables;
  int n = 0;
  const char* const* ddl = Schema_Statements(SchemaEngine::Postgres, &n);
  const std::string create = "CREATE TABLE IF NOT EXISTS ";
  for (int i = 0; i < n; ++i) {
    std::string s = ddl[i];
    if (s.compare(0, create.size(), create) != 0) continue;
    Table t;
    std::size_t open = s.find(" (", create.size());
    t.name = s.substr(create.size(), open - create.size());
    if (t.name.compare(0, 9, "kzsystem.") == 0) t.name = "KzSystem." + t.name.substr(9);
    std::size_t line = s.find('\n', open);
    while (line != std::string::npos && line + 1 < s.size()) {
      std::size_t b = line + 1;
      while (b < s.size() && s[b] == ' ') ++b;
      std::size_t e = s.find(' ', b);
      std::string word = s.substr(b, e == std::string::npos ? std::string::npos : e - b);
      if (!word.empty() && word != "PRIMARY" && word[0] != ')') t.columns.push_back(word);
      line = s.find('\n', b);
    }
    tables.push_back(t);
  }
  return tables;
}

int PrepareText(DbDriver* db, const std::string& sql, std::string* message) {
  return db->Prepare(sql.c_str(), nullptr, 0, message);
}

// Missing tables and columns, one text each.
std::vector<std::string> MissingSchema(DbDriver* db) {
  std::vector<std::string> missing;
  std::string message;
  for (const Table& t : BatchTables()) {
    std::string all;
    for (const std::string& c : t.columns) all += (all.empty() ? "" : ",") + c;
    if (PrepareText(db, "select " + all + " from " + t.name, &message) == DB_OK) continue;
    if (PrepareText(db, "select count(*) from " + t.name, &message) != DB_OK) {
      missing.push_back("table " + t.name);
      continue;
    }
    for (const std::string& c : t.columns) {
      if (PrepareText(db, "select " + c + " from " + t.name, &message) != DB_OK)
        missing.push_back("column " + t.name + "." + c);
    }
  }
  return missing;
}

// The day `days` from today as yyyymmdd.
std::string Day(int days) {
  std::tm tm{};
  Clock_LocalNow(&tm);
  OraDateTime d = Ora_AddDays(OraDateTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, 0, 0, 0}, days);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d%02d%02d", d.year, d.month, d.day);
  return buf;
}

}  // namespace

int Admin_Check(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    CheckUsage();
    return 0;
  }
  if (argc != 2 || argv[1][0] == '-') return Admin_UsageError(kCmd, "expected one argument SERVICE (try --help)");
  std::unique_ptr<DbDriver> db(Admin_OpenExisting(kCmd, argv[1]));
  if (db == nullptr) return Admin_ServiceKnown(argv[1]) ? 1 : 2;
  bool good = true;

  // The statements, per function.
  std::vector<AdminStatement> stmts = Admin_BatchStatements();
  std::size_t at = 0;
  while (at < stmts.size()) {
    const std::string function = stmts[at].function;
    int status = DB_OK;
    std::string message;
    for (; at < stmts.size() && stmts[at].function == function; ++at) {
      if (status != DB_OK) continue;
      AdminInputValues values;
      Admin_InputValues(stmts[at], &values);
      status = db->Prepare(stmts[at].sql.c_str(), values.in.data(), static_cast<int>(values.in.size()), &message);
    }
    if (status == DB_OK) {
      std::printf("%-18s OK\n", function.c_str());
    } else {
      good = false;
      std::printf("%-18s %d %s\n", function.c_str(), status, OneLine(message).c_str());
    }
  }

  std::vector<std::string> missing = MissingSchema(db.get());
  for (const std::string& m : missing) std::printf("missing %s\n", m.c_str());
  if (missing.empty()) std::printf("tables and columns: all present\n");
  good = good && missing.empty();

  // The calendar from yesterday to tomorrow.
  const std::string from = Day(-1), to = Day(1);
  int32_t days = 0;
  const DbIn in[] = {DbInTxt("b2", from.c_str()), DbInTxt("b3", to.c_str())};
  const DbOut out[] = {DbOutInt(days)};
  int st = Db_SelectInto("select count(*) into :b0:b1  from KzSystem.Kzt133Bak where (BakDtm>=TO_DATE(:b2,'yyyymmdd') "
                         "and BakDtm<=TO_DATE(:b3,'yyyymmdd'))",
                         in, out);
  if (st == DB_OK && days == 3) {
    std::printf("calendar: %s to %s present\n", from.c_str(), to.c_str());
  } else {
    good = false;
    if (st == DB_OK) {
      std::printf("calendar: %d of the days %s to %s present, 3 needed (welfrast-admin calendar)\n", days, from.c_str(),
                  to.c_str());
    } else {
      std::printf("calendar: cannot be read (status %d)\n", st);
    }
  }

  // The processing parameter, read as the batch reads it.
  NzpSatz nzp{};
  nzp.NzpAkz = 5;
  st = Nzp_PKeyReadk(nzp);
  if (st == DB_OK) {
    std::printf("processing parameter 5: present, NzpAak %d\n", nzp.NzpAak);
  } else {
    good = false;
    if (st == DB_NOTFOUND) {
      std::printf("processing parameter 5: no row valid today\n");
    } else {
      std::printf("processing parameter 5: cannot be read (status %d)\n", st);
    }
  }

  Db_Install(nullptr);
  std::printf(good ? "ready for the batch\n" : "NOT ready for the batch\n");
  return good ? 0 : 1;
}
