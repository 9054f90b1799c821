// welfrast-admin status on every engine, against what real runs of the batch
// left: before any run, after a clean run, with a run holding the run lock,
// after a night with log entries, a failing night, a missed night, and an
// unreachable database; its JSON and OpenMetrics read back by parsers of
// those formats (tests/tools/status_parse.py, prometheus_client's parser);
// the database left as it was.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <ctime>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "NzaRunFixture.h"
#include "db/engine/session/DbSession.h"
#include "db/engine/DbStatus.h"

namespace {

const std::string kParser = std::string(WELFRAST_SOURCE_DIR) + "/tests/tools/status_parse.py";

struct Status {
  int exitCode = -1;
  std::string out, err;
  std::map<std::string, std::string> werte;  // what the format's parser read
  std::string parser;                        // the parser's output when it refused
  std::string FirstLine() const { return out.substr(0, out.find('\n')); }
  std::string operator[](const std::string& key) const {
    auto it = werte.find(key);
    return it == werte.end() ? "<none>" : it->second;
  }
};

class AdminStatus : public NzaRunTest {
 protected:
  void SetUp() override {
    NzaRunTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    Calendar("20041025", "20041028");
    ShiftModel("EMO1", 360, {{600, 615}});
    Nza({.dtm = "2004-10-26 08:00:00", .edt = "2004-10-26 12:00:00"});
    Nza({.dtm = "2004-10-26 13:00:00", .edt = "2004-10-26 16:00:00"});
    Nza({.dtm = "2004-10-27 08:00:00", .edt = "", .end = 0});  // still open
    Marker("APL1", "N7", "2004-10-26 17:00:00");
  }

  // status with the tree's log; `form` "" (text), "json" or "openmetrics",
  // read back by the format's parser.
  Status Run(const std::string& form, std::vector<std::string> extra = {}, std::string service = "") {
    std::vector<std::string> args = {"status", service.empty() ? tree_.service() : service, "--log", tree_.logPath()};
    if (!form.empty()) args.push_back("--" + form);
    args.insert(args.end(), extra.begin(), extra.end());
    Status s;
    s.exitCode = tree_.Admin(args);
    s.out = tree_.AdminOut();
    s.err = tree_.AdminErr();
    if (!form.empty()) Parse(form, &s);
    return s;
  }

  void Parse(const std::string& form, Status* s) {
    const std::string file = tree_.root() + "/status.txt";
    std::ofstream(file, std::ios::binary) << s->out;
    // Debian's python3, which python3-prometheus-client installs into, ahead
    // of another one on the PATH.
    const std::string python = std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
    const std::string cmd = python + " '" + kParser + "' " + form + " < '" + file + "'";
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string text;
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) text.append(buf, n);
    const int rc = pclose(p);
    const int code = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    if (code == 3) {
      const char* ci = std::getenv("CI");
      if (ci != nullptr && std::string(ci) == "true") FAIL() << "python3-prometheus-client is missing (scripts/install-deps test)";
      GTEST_SKIP() << "python3-prometheus-client is not installed";
    }
    ASSERT_EQ(code, 0) << form << " refused by its parser: " << text << "\n" << s->out;
    std::size_t at = 0;
    while (at < text.size()) {
      std::size_t nl = text.find('\n', at);
      const std::string line = text.substr(at, nl - at);
      at = nl == std::string::npos ? text.size() : nl + 1;
      const std::size_t eq = line.rfind('=');
      if (eq != std::string::npos) s->werte[line.substr(0, eq)] = line.substr(eq + 1);
    }
  }

  // Every row of the tables the batch writes and status reads.
  std::string Tables() {
    std::string out;
    for (const char* sql :
         {"select ErrFnr, ErrDat, ErrApl from Kzt554Err order by ErrDat, ErrFnr", "select * from Kzt561Mlt",
          "select NzaDtm, NzaErf, NzaNza, NzaDat from Kzt590Nza order by NzaSa, NzaDtm",
          "select MrkKng, MrkApl, MrkMdt from Kzt563Mrk order by MrkApl"}) {
      for (const auto& r : tree_.Rows(sql)) {
        for (const auto& c : r) out += c + "|";
        out += "\n";
      }
    }
    return out;
  }

  // A session of the test's own on the tree's database.
  DbDriver* OwnSession() {
    int st = 0;
    DbDriver* d = tree_.IsPg() ? tree_.server()->Open(&st)
                               : Db_OpenDriver(("sqlite:" + tree_.db()).c_str(), "", "", &st);
    EXPECT_EQ(st, DB_OK);
    return d;
  }
};

TEST_P(AdminStatus, BeforeAnyRunAWaitingMarkerIsCriticalAnEmptyQueueIsNot) {
  Status s = Run("");
  EXPECT_EQ(s.exitCode, 2) << s.out << s.err;
  EXPECT_EQ(s.FirstLine(), "WELFRAST CRITICAL: 1 NZS marker waits and no run has taken a marker yet") << s.out;
  EXPECT_NE(s.out.find("latest run       none"), std::string::npos) << s.out;
  EXPECT_NE(s.out.find("work rows        2 closed rows of waiting markers not evaluated, 0 of them left by the "
                       "latest run"),
            std::string::npos)
      << s.out;
  EXPECT_NE(s.out.find("(no such file: nothing logged yet)"), std::string::npos) << s.out;

  s = Run("json");
  EXPECT_EQ(s.exitCode, 2);
  EXPECT_EQ(s["status"], "\"CRITICAL\"");
  EXPECT_EQ(s["latest_run"], "null");
  EXPECT_EQ(s["markers_waiting"], "1");
  EXPECT_EQ(s["rows_not_evaluated"], "2");
  EXPECT_EQ(s["run_lock.state"], "\"free\"");

  tree_.Sql("delete from Kzt563Mrk");
  s = Run("");
  EXPECT_EQ(s.exitCode, 0) << s.out;
  EXPECT_EQ(s.FirstLine(), "WELFRAST OK: no run has taken a marker yet, none waits");
}

TEST_P(AdminStatus, AfterACleanRunItIsOkWithTheRunsFiguresAndChangesNothing) {
  ASSERT_EQ(tree_.Batch({"NACHTLAUF"}), 0);
  ASSERT_TRUE(tree_.Log().empty()) << tree_.Log()[0].funktion << " " << tree_.Log()[0].message;
  const std::string before = Tables();

  Status s = Run("");
  EXPECT_EQ(s.exitCode, 0) << s.out << s.err;
  EXPECT_EQ(s.FirstLine().rfind("WELFRAST OK: latest run ended ", 0), 0u) << s.out;
  EXPECT_NE(s.FirstLine().find(" ago, 1 marker taken"), std::string::npos) << s.out;
  EXPECT_NE(s.out.find("run lock         free"), std::string::npos) << s.out;
  EXPECT_NE(s.out.find("NZS markers      1 waiting, 0 of them dated after the latest run began"), std::string::npos)
      << s.out;
  EXPECT_NE(s.out.find("work rows        0 closed rows"), std::string::npos) << s.out;
  EXPECT_NE(s.out.find("timeline events  none left behind"), std::string::npos) << s.out;

  s = Run("json");
  EXPECT_EQ(s.exitCode, 0);
  EXPECT_EQ(s["status"], "\"OK\"");
  EXPECT_EQ(s["exit_code"], "0");
  EXPECT_EQ(s["latest_run.markers_taken"], "1");
  EXPECT_EQ(s["latest_run.days_without_model"], "0");
  EXPECT_EQ(s["latest_run.start"], s["latest_run.end"]);  // one marker: one protocol row
  EXPECT_EQ(s["latest_run.start"], "\"" + tree_.Value("select max(ErrDat) from Kzt554Err") + "\"");
  const long ago = std::atol(s["latest_run.ended_seconds_ago"].c_str());
  EXPECT_GE(ago, 0);
  EXPECT_LT(ago, 300);
  EXPECT_EQ(s["rows_not_evaluated"], "0");
  EXPECT_EQ(s["rows_left_by_latest_run"], "0");
  EXPECT_EQ(s["timeline_events_left"], "0");
  EXPECT_EQ(s["log.entries"], "0");
  EXPECT_EQ(s["log.exists"], "false");

  s = Run("openmetrics");
  EXPECT_EQ(s.exitCode, 0);
  EXPECT_EQ(s["welfrast_status{}"], "0.0");
  EXPECT_EQ(s["welfrast_database_up{}"], "1.0");
  EXPECT_EQ(s["welfrast_last_run_markers_taken{}"], "1.0");
  EXPECT_EQ(s["welfrast_run_lock_held{}"], "0.0");
  EXPECT_EQ(s["welfrast_markers_waiting{}"], "1.0");
  EXPECT_EQ(s["welfrast_rows_not_evaluated{}"], "0.0");
  EXPECT_EQ(s["family:welfrast_last_run_end_timestamp_seconds"], "gauge/seconds");
  EXPECT_EQ(s["family:welfrast_log_entries"], "gauge/");
  // The end as the epoch seconds of the protocol row's local time.
  const double end = std::atof(s["welfrast_last_run_end_timestamp_seconds{}"].c_str());
  const double now = static_cast<double>(std::time(nullptr));
  EXPECT_LE(end, now + 1);
  EXPECT_GT(end, now - 300);
  EXPECT_EQ(s.out.substr(s.out.size() - 6), "# EOF\n");

  EXPECT_EQ(Tables(), before) << "status changed the database";
}

TEST_P(AdminStatus, ARunHoldingTheRunLockIsNamedAndItsWorkNotJudged) {
  // A night's run holds the lock and has not reached the rows yet: a protocol
  // row of its start, the rows not evaluated.
  ASSERT_EQ(tree_.Batch({"NACHTLAUF"}), 0);
  tree_.Sql("update Kzt590Nza set NzaErf='ALT'");
  std::unique_ptr<DbDriver> holder(OwnSession());
  ASSERT_NE(holder, nullptr);
  ASSERT_EQ(holder->LockRun(), DB_OK);

  Status s = Run("");
  EXPECT_EQ(s.exitCode, 0) << s.out;
  EXPECT_NE(s.out.find("run lock         held by a run: "), std::string::npos) << s.out;
  if (tree_.IsPg()) {
    EXPECT_NE(s.out.find("server process "), std::string::npos) << s.out;
    EXPECT_NE(s.out.find("nothing taken"), std::string::npos) << s.out;
  } else {
    // The holder is this test's process.
    EXPECT_NE(s.out.find("process " + std::to_string(getpid()) + " ("), std::string::npos) << s.out;
  }
  EXPECT_NE(s.out.find("2 closed rows of waiting markers not evaluated, 2 of them left"), std::string::npos) << s.out;
  s = Run("json");
  EXPECT_EQ(s["run_lock.state"], "\"held\"");
  EXPECT_NE(s["run_lock.holder"], "null");
  s = Run("openmetrics");
  EXPECT_EQ(s["welfrast_run_lock_held{}"], "1.0");

  // Tried without being taken: the holder still has it, and once it is
  // gone the same rows are a night's failure.
  holder.reset();
  s = Run("");
  EXPECT_EQ(s.exitCode, 2) << s.out;
  EXPECT_EQ(s.FirstLine(), "WELFRAST CRITICAL: 2 closed work rows left unevaluated by the latest run") << s.out;
  EXPECT_NE(s.out.find("run lock         free"), std::string::npos) << s.out;
}

TEST_P(AdminStatus, LogEntriesOfTheLatestRunAreAWarningCountedByFunctionAndMessage) {
  // An entry of an older night is not counted.
  {
    std::ofstream log(tree_.logPath(), std::ios::binary);
    log << "\xFE\r\nSystem-Date: 01.02.21\r\nSystem-Time: 02:30:00\r\nMsgArt_____: FMSG \r\n"
           "Message____: Err_PKeyIns\r\nFunktion___: Fehler_AuftragAfo\r\nErrorCode__: -942\r\n";
  }
  // The break plan's events cannot be written: logged (each row meets the
  // plan's two events), the rows evaluated all the same.
  RefuseEvent("BP", "2004-10-26 10:00:00");
  RefuseEvent("EP", "2004-10-26 10:15:00");
  ASSERT_EQ(tree_.Batch({"NACHTLAUF"}), 0);
  const std::vector<LogLine> log = tree_.Log();
  ASSERT_EQ(log.size(), 5u);
  ASSERT_EQ(tree_.Value("select count(*) from Kzt590Nza where NzaErf='Nza_MPA'"), "2");
  // Two kinds of entry, twice each: the first of the file is the old one.
  std::map<std::pair<std::string, std::string>, int> kinds;
  for (std::size_t i = 1; i < log.size(); ++i) ++kinds[{log[i].funktion, log[i].message}];
  ASSERT_EQ(kinds.size(), 2u);

  Status s = Run("");
  EXPECT_EQ(s.exitCode, 1) << s.out;
  EXPECT_EQ(s.FirstLine(), "WELFRAST WARNING: 4 log entries since the latest run began") << s.out;
  EXPECT_NE(s.out.find("message log      4 entries since "), std::string::npos) << s.out;
  for (const auto& k : kinds) {
    EXPECT_NE(s.out.find("        2  " + k.first.first), std::string::npos) << s.out;
  }

  s = Run("json");
  EXPECT_EQ(s.exitCode, 1);
  EXPECT_EQ(s["log.entries"], "4");
  EXPECT_EQ(s["log.run_ending_entries"], "0");
  for (int i = 0; i < 2; ++i) {
    const std::string g = "log.by_function_and_message." + std::to_string(i) + ".";
    EXPECT_EQ(s[g + "entries"], "2");
    EXPECT_EQ(s[g + "last_error_code"], "-2290");
    const std::pair<std::string, std::string> key{s[g + "function"], s[g + "message"]};
    bool found = false;
    for (const auto& k : kinds) found = found || ("\"" + k.first.first + "\"" == key.first &&
                                                  "\"" + k.first.second + "\"" == key.second);
    EXPECT_TRUE(found) << key.first << " " << key.second;
  }
  EXPECT_EQ(s["log.by_function_and_message.2.entries"], "<none>");

  s = Run("openmetrics");
  EXPECT_EQ(s["welfrast_status{}"], "1.0");
  for (const auto& k : kinds) {
    EXPECT_EQ(s["welfrast_log_entries{function=\"" + k.first.first + "\",message=\"" + k.first.second + "\"}"],
              "2.0")
        << s.out;
  }

  // The threshold turned off: OK.
  s = Run("", {"--log-entries", "0"});
  EXPECT_EQ(s.exitCode, 0) << s.out;
}

TEST_P(AdminStatus, AFailingNightAndAMissedNightAreCritical) {
  // Failing: the first row's update is refused.
  RefuseUpdate(1, "2004-10-26 08:00:00");
  ASSERT_EQ(tree_.Batch({"NACHTLAUF"}), 0);
  ASSERT_EQ(tree_.Log().size(), 1u);
  Status s = Run("json");
  EXPECT_EQ(s.exitCode, 2) << s.out;
  EXPECT_EQ(s["reasons.0"], "\"1 closed work row left unevaluated by the latest run\"");
  EXPECT_EQ(s["reasons.1"], "\"1 log entry since the latest run began\"");
  EXPECT_EQ(s["rows_left_by_latest_run"], "1");
  s = Run("", {"--rows-left", "2"});
  EXPECT_EQ(s.exitCode, 1) << s.out;

  // Missed: the latest run two days before now's clock... the protocol rows
  // of a run long ago, and no run since.
  tree_.Sql("update Kzt554Err set ErrDat='2004-10-27 02:30:00'");
  s = Run("", {"--log-entries", "0", "--rows-left", "0"});
  EXPECT_EQ(s.exitCode, 2) << s.out;
  EXPECT_EQ(s.FirstLine(), "WELFRAST CRITICAL: 1 NZS marker waits, not taken by a run for more than 26 h") << s.out;
  EXPECT_NE(s.out.find("latest run       2004-10-27 02:30:00 to 2004-10-27 02:30:00, ended "), std::string::npos)
      << s.out;
  s = Run("", {"--log-entries", "0", "--rows-left", "0", "--max-age", "0"});
  EXPECT_EQ(s.exitCode, 0) << s.out;
  // A run that could not even connect ends with a log entry: critical.
  {
    std::ofstream log(tree_.logPath(), std::ios::binary | std::ios::app);
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char stamp[64];
    std::strftime(stamp, sizeof stamp, "System-Date: %d.%m.%y\r\nSystem-Time: %H:%M:%S\r\n", &tm);
    log << "\xFE\r\n" << stamp << "MsgArt_____: FMSG \r\nMessage____: Fehlerhafte Connect mit der DB \r\n"
        << "Funktion___: dbConnect\r\nErrorCode__: -12541\r\n";
  }
  s = Run("", {"--log-entries", "0", "--rows-left", "0", "--max-age", "0"});
  EXPECT_EQ(s.exitCode, 2) << s.out;
  EXPECT_EQ(s.FirstLine(), "WELFRAST CRITICAL: 1 log entry of a run that ended before its markers") << s.out;
}

TEST_P(AdminStatus, AnUnreachableDatabaseIsUnknownAndAWrongCommandLineToo) {
  Status s = Run("", {}, tree_.MissingService());
  EXPECT_EQ(s.exitCode, 3) << s.out << s.err;
  EXPECT_EQ(s.FirstLine().rfind("WELFRAST UNKNOWN: cannot open the database: ", 0), 0u) << s.out;
  s = Run("openmetrics", {}, tree_.MissingService());
  EXPECT_EQ(s.exitCode, 3);
  EXPECT_EQ(s["welfrast_status{}"], "3.0");
  EXPECT_EQ(s["welfrast_database_up{}"], "0.0");
  s = Run("json", {}, tree_.MissingService());
  EXPECT_EQ(s["status"], "\"UNKNOWN\"");
  EXPECT_FALSE(tree_.MissingDatabaseCreated());

  EXPECT_EQ(tree_.Admin({"status"}), 3);
  EXPECT_EQ(tree_.Admin({"status", tree_.service(), "--json", "--openmetrics"}), 3);
  EXPECT_EQ(tree_.Admin({"status", tree_.service(), "--max-age", "x"}), 3);
  EXPECT_EQ(tree_.Admin({"status", "nosuch:thing"}), 3);
  EXPECT_EQ(tree_.Admin({"status", "--help"}), 0);
  EXPECT_NE(tree_.AdminOut().find("usage: welfrast-admin status SERVICE"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Engines, AdminStatus, AllEngines(), EngineName);

}  // namespace
