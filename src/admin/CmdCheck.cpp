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
#include "admin/CheckWrites.h"
#include "admin/Commands.h"
#include "db/Dbstd.h"
#include "db/Records.h"
#include "db/engine/session/DbSession.h"
#include "db/engine/DbStatus.h"
#include "db/engine/odbc/OdbcDriver.h"
#include "db/engine/sql/OraDate.h"
#include "db/schema/Schema.h"
#include "util/Clock.h"

namespace {

// Command name handed to the argument parser and to the usage-error and open helpers.
constexpr const char* kCmd = "check";

void CheckUsage() {
  std::printf(
      "usage: welfrast-admin check SERVICE [--json]\n\n"
      "Tells whether the database of SERVICE is ready for the batch, changing nothing:\n"
      "  - every statement the batch runs is prepared on the database, then run for real\n"
      "    inside a trial that is undone at once (nothing is committed) with key values\n"
      "    that match no row, so the server checks the login's rights; one line per\n"
      "    statement function: OK, or the status and the right it lacks on which table;\n"
      "  - the run lock is taken on a session of its own and released;\n"
      "  - every table and column the batch reads or writes is looked for;\n"
      "  - the calendar must hold yesterday, today and tomorrow;\n"
      "  - the processing parameter row (NzpAkz 5, valid today) is looked for;\n"
      "  - the round trip of one statement, and an estimate of tonight's run: the NZS\n"
      "    markers waiting, their closed rows, the statements per row (counted while up to\n"
      "    20 of those rows are evaluated in trials), times the round trip.\n"
      "One line per item; --json prints the same as one JSON object for tools.\n"
      "Exit 0 only when all of it is in order, 1 otherwise.\n"
      "SERVICE is sqlite:PATH, postgresql://..., pgservice:NAME or odbc:NAME (a data\n"
      "source of the ODBC driver manager); the login comes from WELFRAST_LOGIN and\n"
      "WELFRAST_PASSWORD.\n");
}

// One line of a message: the engine's text up to its first line break.
std::string OneLine(const std::string& m) {
  // With no line break, find gives npos and substr keeps the whole text; trailing CR and spaces
  // are then cut, so "ORA-00942: no table \r\nmore" gives "ORA-00942: no table".
  std::string out = m.substr(0, m.find('\n'));
  while (!out.empty() && (out.back() == '\r' || out.back() == ' ')) out.pop_back();
  return out;
}

// A table of the batch with its columns, built from a definition text and not read from the
// database.
struct Table {
  std::string name;  // as the statements name it
  std::vector<std::string> columns;
};

// The tables and columns the batch uses, from their definitions.
std::vector<Table> BatchTables() {
  // Only texts starting with the exact prefix CREATE TABLE IF NOT EXISTS count; the name runs up
  // to " (", a lower-case kzsystem. schema is rewritten as KzSystem., and the first word of each
  // following line is a column unless it is PRIMARY or begins with ')'.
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
    // The line + 1 bound stops at a final line break, so no empty word is read past the text's
    // end.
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

// Prepares a text with no inputs: only the names in it have to resolve on the server, and no row
// is read.
int PrepareText(DbDriver* db, const std::string& sql, std::string* message) {
  return db->Prepare(sql.c_str(), nullptr, 0, message);
}

// Missing tables and columns, one text each.
std::vector<std::string> MissingSchema(DbDriver* db) {
  // Costs one prepare per table when all is present; only on failure is count(*) tried, to tell a
  // missing table from missing columns, and then each column alone, so every missing column is
  // named, not just the first.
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

std::string Json(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') {
      out.append(1, '\\').append(1, c);
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out.append(buf);
    } else {
      out.append(1, c);
    }
  }
  return out.append(1, '"');
}

// One item of the check: a line of its own, or a member of the JSON list.
struct Item {
  std::string kind;  // statement, schema, run_lock, calendar, parameter, round_trip, estimate
  std::string name;
  bool ok = true;
  std::string line;  // as printed
  std::string json;  // further members, ",\"key\":value..."
};

std::string Num(double v) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.3f", v);
  return buf;
}

// An empty list gives "its tables", so the line still reads "SELECT on its tables".
std::string Tabellen(const std::vector<std::string>& t) {
  std::string out;
  for (const std::string& n : t) out.append(out.empty() ? "" : ", ").append(n);
  return out.empty() ? std::string("its tables") : out;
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

// Exits 0 only when every item is ok, 1 when one is not, when a known service cannot be opened or
// when stdout cannot be flushed, and 2 on an argument error or a service text that is not known.
int Admin_Check(int argc, char** argv) {
  bool json = false;
  const AdminOption options[] = {{"--json", nullptr, &json}};
  const char* pos[1] = {};
  int count = 0;
  switch (Admin_ParseArgs(kCmd, argc, argv, options, 1, pos, 1, &count)) {
    case AdminParse::Help: CheckUsage(); return 0;
    case AdminParse::Error: return 2;
    case AdminParse::Ok: break;
  }
  if (count != 1) return Admin_UsageError(kCmd, "expected one argument SERVICE (try --help)");
  const char* service = pos[0];
  std::unique_ptr<DbDriver> db(Admin_OpenExisting(kCmd, service));
  if (db == nullptr) return Admin_ServiceKnown(service) ? 1 : 2;
  std::vector<Item> items;
  SchemaEngine schema{};
  // These three flags only pick the wording of refusals, a read-only file for SQLite and the
  // DBMS_LOCK grant for Oracle; they change no check.
  const bool sqlite = Admin_SchemaEngine(service, &schema) && schema == SchemaEngine::Sqlite;
  OdbcDialect dialect{};
  const bool oracle = OdbcDriver_Dialect(db.get(), &dialect) && dialect == OdbcDialect::Oracle;
  const bool odbcSqlite = OdbcDriver_Dialect(db.get(), &dialect) && dialect == OdbcDialect::Sqlite;

  // The statements, per function: prepared, then run in a trial.
  std::vector<AdminStatement> stmts = Admin_BatchStatements();
  // Every function runs in a trial before any statement is prepared here; one result with
  // ORA_UNIMPLEMENTED means the driver holds no trial, and then each statement is only prepared.
  std::vector<AdminRunResult> runs = Admin_RunStatements(db.get());
  const bool trial = !(runs.size() == 1 && runs[0].status == ORA_UNIMPLEMENTED);
  std::size_t at = 0;
  // Groups consecutive statements of one function; after the first failed prepare the rest of that
  // group is skipped, but at still advances to the next function.
  while (at < stmts.size()) {
    const std::string function = stmts[at].function;
    int status = DB_OK;
    std::string message;
    for (; at < stmts.size() && stmts[at].function == function; ++at) {
      if (status != DB_OK) continue;
      AdminInputValues values;
      // The input values are bound at prepare time so the server sees the statement with its
      // parameters, as the batch sends it.
      Admin_InputValues(stmts[at], &values);
      status = db->Prepare(stmts[at].sql.c_str(), values.in.data(), static_cast<int>(values.in.size()), &message);
    }
    Item it;
    it.kind = "statement";
    it.name = function;
    char buf[64];
    if (status != DB_OK) {
      it.ok = false;
      std::snprintf(buf, sizeof buf, "%-18s %d ", function.c_str(), status);
      it.line = std::string(buf).append(OneLine(message));
      it.json = ",\"status\":" + std::to_string(status) + ",\"message\":" + Json(OneLine(message));
      items.push_back(it);
      continue;
    }
    // Should a function appear twice in the results, the last one found is the one reported.
    const AdminRunResult* run = nullptr;
    for (const AdminRunResult& r : runs) {
      if (r.function == function) run = &r;
    }
    // A function counts as OK when it prepared and either no trial was possible, it has no run
    // result, or its run returned DB_OK; "ran" is true only for a real trial run.
    if (!trial || run == nullptr || run->status == DB_OK) {
      std::snprintf(buf, sizeof buf, "%-18s OK", function.c_str());
      it.line = buf;
      if (!trial) it.line += " (prepared only: this driver cannot run it in a trial)";
      it.json = ",\"status\":0,\"ran\":" + std::string(trial && run != nullptr ? "true" : "false");
      items.push_back(it);
      continue;
    }
    it.ok = false;
    // A failed result with no right recorded is reported as SELECT.
    const std::string right = run->failed.right.empty() ? "SELECT" : run->failed.right;
    const std::string tables = Tabellen(run->failed.tables);
    std::snprintf(buf, sizeof buf, "%-18s %d ", function.c_str(), run->status);
    it.line = std::string(buf).append(right).append(" on ").append(tables);
    if (run->status == ORA_PRIVILEGES && (sqlite || odbcSqlite)) {
      it.line += " refused: the database file is read-only for this user (make the file and its folder writable)";
    } else if (run->status == ORA_PRIVILEGES) {
      it.line += " refused: grant " + right + " on " + tables + " to the batch's login";
    } else {
      it.line += std::string(" failed: ") + Admin_StatusText(run->status);
    }
    it.json = ",\"status\":" + std::to_string(run->status) + ",\"right\":" + Json(right) + ",\"tables\":[";
    for (std::size_t i = 0; i < run->failed.tables.size(); ++i)
      it.json.append(i ? "," : "").append(Json(run->failed.tables[i]));
    it.json += "]";
    items.push_back(it);
  }

  std::vector<std::string> missing = MissingSchema(db.get());
  // Each missing table or column is an item that is not ok; one ok item stands for all when
  // nothing is missing.
  for (const std::string& m : missing) items.push_back({"schema", m, false, "missing " + m, ""});
  if (missing.empty()) items.push_back({"schema", "all", true, "tables and columns: all present", ""});

  // The run lock, taken on a session of its own and released by ending it.
  {
    // Runs on a session of its own, so the lock is released by ending that session and the session
    // of db is not touched.
    const int st = Admin_TryRunLock(service);
    Item it{"run_lock", "run lock", st == DB_OK, "", ",\"status\":" + std::to_string(st)};
    if (st == DB_OK) {
      it.line = "run lock: taken and released";
    } else if (st == ORA_RESOURCE_BUSY) {
      it.line = "run lock: held by another session (status -54): a batch run is working now, or a session that "
                "took it has not ended";
    } else if (st == DB_NOTFOUND) {
      // An engine without a run lock does not make the database unready; the line points to the
      // schedule instead.
      it.ok = true;
      it.line = "run lock: this engine has none; keep the batch's runs apart by their schedule";
    } else if (oracle) {
      it.line = "run lock: refused (status " + std::to_string(st) +
                "): the login needs EXECUTE on SYS.DBMS_LOCK (as a DBA: grant execute on sys.dbms_lock to the "
                "batch's login)";
    } else {
      it.line = "run lock: cannot be taken (status " + std::to_string(st) + "): " + Admin_StatusText(st);
    }
    items.push_back(it);
  }

  // The calendar from yesterday to tomorrow.
  const std::string from = Day(-1), to = Day(1);
  int32_t days = 0;
  const DbIn in[] = {DbInTxt("b2", from.c_str()), DbInTxt("b3", to.c_str())};
  const DbOut out[] = {DbOutInt(days)};
  // Runs through the installed session, not db, counting calendar rows from yesterday to tomorrow
  // at 00:00 each.
  int st = Db_SelectInto("select count(*) into :b0:b1  from KzSystem.Kzt133Bak where (BakDtm>=TO_DATE(:b2,'yyyymmdd') "
                         "and BakDtm<=TO_DATE(:b3,'yyyymmdd'))",
                         in, out);
  {
    // Ok only with exactly three rows, one per day; two rows, for example, print "2 of the days
    // ... present, 3 needed".
    Item it{"calendar", "calendar", st == DB_OK && days == 3, "", ""};
    char buf[200];
    if (it.ok) {
      std::snprintf(buf, sizeof buf, "calendar: %s to %s present", from.c_str(), to.c_str());
    } else if (st == DB_OK) {
      std::snprintf(buf, sizeof buf, "calendar: %d of the days %s to %s present, 3 needed (welfrast-admin calendar)",
                    days, from.c_str(), to.c_str());
    } else {
      std::snprintf(buf, sizeof buf, "calendar: cannot be read (status %d)", st);
    }
    it.line = buf;
    items.push_back(it);
  }

  // The processing parameter, read as the batch reads it.
  NzpSatz nzp{};
  // Key 5 is the only key set; Nzp_PKeyReadk fills the rest of nzp, and DB_NOTFOUND is reported as
  // no row valid today.
  nzp.NzpAkz = 5;
  st = Nzp_PKeyReadk(nzp);
  {
    Item it{"parameter", "processing parameter 5", st == DB_OK, "", ""};
    if (st == DB_OK) {
      it.line = "processing parameter 5: present, NzpAak " + std::to_string(nzp.NzpAak);
    } else if (st == DB_NOTFOUND) {
      it.line = "processing parameter 5: no row valid today";
    } else {
      it.line = "processing parameter 5: cannot be read (status " + std::to_string(st) + ")";
    }
    items.push_back(it);
  }

  // The round trip and tonight's run.
  const double rt = Admin_RoundTripMs(21);
  items.push_back({"round_trip", "round trip", true,
                   "round trip: " + Num(rt) + " ms (median of 21 reads of the processing parameter)",
                   ",\"ms\":" + Num(rt)});
  // The estimate evaluates rows in trials, so it is left out when the driver cannot hold one.
  if (trial) {
    const AdminEstimate e = Admin_EstimateRun(db.get(), 20);
    Item it{"estimate", "tonight", e.status == DB_OK, "", ""};
    if (e.status != DB_OK) {
      it.line = "tonight: the markers or their rows cannot be read (status " + std::to_string(e.status) + ")";
    } else {
      // Statements are markers times statements per marker plus closed rows times statements per
      // row; 10 markers at 2 and 500 rows at 12 give 6020 statements, about 3.0 s at 0.5 ms each.
      const double statements = e.markers * e.statementsPerMarker + e.closedRows * e.statementsPerRow;
      char buf[300];
      std::snprintf(buf, sizeof buf,
                    "tonight: %ld NZS markers waiting, %ld closed rows, %.1f statements per row (counted on %ld "
                    "rows in trials), about %.0f statements, about %.1f s at %.3f ms each",
                    e.markers, e.closedRows, e.statementsPerRow, e.measuredRows, statements, statements * rt / 1000.0,
                    rt);
      it.line = buf;
      it.json = ",\"markers\":" + std::to_string(e.markers) + ",\"closed_rows\":" + std::to_string(e.closedRows) +
                ",\"statements_per_row\":" + Num(e.statementsPerRow) + ",\"statements_per_marker\":" +
                Num(e.statementsPerMarker) + ",\"seconds\":" + Num(statements * rt / 1000.0);
    }
    items.push_back(it);
  }
  // The session is cleared before printing; db itself is destroyed at return.
  Db_Install(nullptr);

  bool good = true;
  for (const Item& it : items) good = good && it.ok;
  if (json) {
    // The rights list comes from the statement texts, not from the results, so it is printed whole
    // whether or not the database is ready.
    std::string o = "{\"ready\":" + std::string(good ? "true" : "false") + ",\"items\":[";
    for (std::size_t i = 0; i < items.size(); ++i) {
      const Item& it = items[i];
      o.append(i ? ",\n" : "\n").append("{\"item\":").append(Json(it.kind)).append(",\"name\":").append(Json(it.name));
      o.append(",\"ok\":").append(it.ok ? "true" : "false").append(",\"line\":").append(Json(it.line)).append(it.json);
      o.append("}");
    }
    o += "],\n\"rights\":[";
    const std::vector<AdminRight> rights = Admin_StatementRights();
    for (std::size_t i = 0; i < rights.size(); ++i) {
      o.append(i ? ",\n" : "\n").append("{\"function\":").append(Json(rights[i].function));
      o.append(",\"right\":").append(Json(rights[i].right)).append(",\"tables\":[");
      for (std::size_t k = 0; k < rights[i].tables.size(); ++k) o.append(k ? "," : "").append(Json(rights[i].tables[k]));
      o += "]}";
    }
    o += "]}\n";
    std::fputs(o.c_str(), stdout);
  } else {
    for (const Item& it : items) std::printf("%s\n", it.line.c_str());
    std::printf(good ? "ready for the batch\n" : "NOT ready for the batch\n");
  }
  // A failed flush returns 1 even when everything is ready, so a tool never takes cut-off output
  // for success.
  if (std::fflush(stdout) != 0) return 1;
  return good ? 0 : 1;
}
