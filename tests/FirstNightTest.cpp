// A site's first night, on every engine: welfrast-admin check runs every
// statement of the batch in a trial and names the right a login lacks, the
// run lock held elsewhere, and changes nothing; welfrast-admin verify
// evaluates the rows already evaluated again, finds exactly the value
// changed by hand, and changes nothing (no row, no protocol row, no log
// entry). The site guide's rights table is the one the statements give.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "NzaRunFixture.h"
#include "admin/AdminStatements.h"
#include "admin/CheckWrites.h"
#include "db/engine/sql/SqlText.h"
#include "db/engine/sql/PgDialect.h"
#include "db/engine/kit/RunLockFile.h"
#include "db/engine/sql/SqliteDialect.h"
#ifndef _WIN32
#include <unistd.h>
#endif

namespace {

// The tool's output without Windows' CR before each line end.
std::string NoCr(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
  return text;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    out.push_back(l);
  }
  return out;
}

std::vector<std::string> Starting(const std::string& text, const std::string& prefix) {
  std::vector<std::string> out;
  for (const std::string& l : Lines(text)) {
    if (l.rfind(prefix, 0) == 0) out.push_back(l);
  }
  return out;
}

class FirstNight : public NzaRunTest {
 protected:

  // Two markers' rows: a shift-model day with a break and an interruption
  // (shares on), an open row, and a row under a personnel time model.
  void Arrange() {
    Switch(1);
    Marker("APL1", "N7", "2004-10-26 16:00:00");
    ShiftModel("EMO1", 360, {{720, 750}});
    Nza({.dtm = "2004-10-26 08:00:00", .edt = "2004-10-26 16:00:00"});
    Nza({.sa = 2, .dtm = "2004-10-26 14:00:00", .edt = "2004-10-26 14:45:00", .bmk = "PU", .emk = "PW"});
    Nza({.dtm = "2004-10-26 17:00:00", .edt = "", .emk = "", .end = 0});
    Marker("APL2", "N8", "2004-10-28 16:00:00");
    Calendar("20041020", "20041031");
    WorkingTimeModel("M1", 420, 960, "PS1");
    ModelDay("N8", "2004-10-27", "M1");
    DayFrame("N8", "2004-10-27", "2004-10-27 06:00:00", "2004-10-27 16:00:00");
    Booking("N8", "2004-10-27 07:00:00", "2004-10-27 16:00:00");
    BreakEntry("PS1", 1, 705, 735);
    Nza({.pnr = "N8", .dtm = "2004-10-27 08:00:00", .edt = "2004-10-27 16:00:00", .pzm = 1, .apl = "APL2"});
  }

  // A change by hand, committed on a connection of its own.
  void ByHand(const std::string& sql) {
    if (tree_.IsPg()) {
      tree_.Sql(sql);
      return;
    }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(tree_.db().c_str(), &db), SQLITE_OK);
    sqlite3_busy_timeout(db, 5000);
    SqlExec(db, sql);
    sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
    sqlite3_close(db);
  }

  int Verify(const std::vector<std::string>& args) {
    std::vector<std::string> all = {"verify", tree_.service()};
    all.insert(all.end(), args.begin(), args.end());
    return tree_.Admin(all);
  }
};

TEST_P(FirstNight, VerifyFindsExactlyTheValueChangedByHandAndChangesNothing) {
  Arrange();
  ASSERT_EQ(tree_.Batch({"NACHTLAUF"}), 0);
  const std::size_t logEntries = tree_.Log().size();
  const std::string before = tree_.Contents();
  const std::string fileBefore = tree_.IsPg() ? "" : ReadFile(tree_.db());

  ASSERT_EQ(Verify({}), 0) << tree_.AdminOut() << tree_.AdminErr();
  std::string out = NoCr(tree_.AdminOut());
  EXPECT_NE(out.find("Work rows compared: 2 "), std::string::npos) << out;
  EXPECT_NE(out.find("  equal: 2\n"), std::string::npos) << out;
  EXPECT_NE(out.find("  differing: 0\n"), std::string::npos) << out;
  EXPECT_NE(out.find("interruption shares (Nzp5Aak): on, compared"), std::string::npos) << out;
  EXPECT_NE(out.find("all equal"), std::string::npos) << out;
  EXPECT_EQ(tree_.AdminErr(), "");  // no progress line off a terminal
  EXPECT_EQ(tree_.Contents(), before);
  if (!tree_.IsPg() && !tree_.IsOdbc()) {
    EXPECT_TRUE(ReadFile(tree_.db()) == fileBefore) << "the file changed";
  }
  EXPECT_EQ(tree_.Log().size(), logEntries);

  // One stored time value of one row and one share of its interruption row.
  ByHand("update Kzt590Nza set NzaPau=7.07 where NzaSa=1 and NzaPnr='N8'");
  ByHand("update Kzt590Nza set NzaUbz=3.03 where NzaSa=2 and NzaPnr='N7'");
  const std::string changed = tree_.Contents();
  const std::string fileChanged = tree_.IsPg() ? "" : ReadFile(tree_.db());
  const std::string csv = tree_.root() + "/diff.csv";
  EXPECT_EQ(Verify({"--csv", csv}), 1) << tree_.AdminErr();
  out = NoCr(tree_.AdminOut());
  EXPECT_NE(out.find("  equal: 0\n"), std::string::npos) << out;
  EXPECT_NE(out.find("  differing: 2\n"), std::string::npos) << out;
  const std::vector<std::string> differs = Starting(out, "differs: ");
  ASSERT_EQ(differs.size(), 2u) << out;
  EXPECT_EQ(differs[0], "differs: APL1/K1/P1/N7 2004-10-26 08:00:00: SA_B 2004-10-26 14:00:00 NzaUbz stored 3.03 "
                        "computed 0.00");
  EXPECT_EQ(differs[1].rfind("differs: APL2/K1/P1/N8 2004-10-27 08:00:00: NzaPau stored 7.07 computed ", 0), 0u)
      << differs[1];
  EXPECT_EQ(differs[1].find(';'), std::string::npos) << differs[1];
  const std::vector<std::string> rows = Lines(ReadFile(csv));
  ASSERT_EQ(rows.size(), 3u) << ReadFile(csv);
  EXPECT_EQ(rows[0], "workplace,order,position,person,begin,column,stored,computed");
  EXPECT_EQ(rows[1], "APL1,K1,P1,N7,2004-10-26 08:00:00,SA_B 2004-10-26 14:00:00 NzaUbz,3.03,0.00");
  EXPECT_EQ(rows[2].rfind("APL2,K1,P1,N8,2004-10-27 08:00:00,NzaPau,7.07,", 0), 0u) << rows[2];
  EXPECT_EQ(tree_.Contents(), changed);
  if (!tree_.IsPg() && !tree_.IsOdbc()) {
    EXPECT_TRUE(ReadFile(tree_.db()) == fileChanged) << "the file changed";
  }
  EXPECT_EQ(tree_.Log().size(), logEntries);

  // The range and the filters pick the rows compared.
  EXPECT_EQ(Verify({"--from", "2004-10-26", "--to", "20041026"}), 1);
  EXPECT_NE(tree_.AdminOut().find("Work rows compared: 1 "), std::string::npos) << tree_.AdminOut();
  EXPECT_EQ(Starting(tree_.AdminOut(), "differs: ").size(), 1u);
  EXPECT_EQ(Verify({"--person", "N8", "--workplace", "APL1"}), 0);
  EXPECT_NE(tree_.AdminOut().find("Work rows compared: 0 "), std::string::npos) << tree_.AdminOut();

  // Usage errors.
  EXPECT_EQ(Verify({"--from", "2004-13-01"}), 2);
  EXPECT_EQ(Verify({"--from", "20041027", "--to", "20041026"}), 2);
  EXPECT_EQ(tree_.Admin({"verify"}), 2);
}

// The login's rights and the run lock, as check finds them.
class FirstNightCheck : public FirstNight {
 protected:
  void SetUp() override {
    FirstNight::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    for (int d = -1; d <= 1; ++d) tree_.Sql("insert into Kzt133Bak (BakDtm,BakJhr) values ('" + TableDay(d) + "',2000)");
    Switch(1);
    Marker("APL1", "N7", "2004-10-26 16:00:00");
    ShiftModel("EMO1", 360, {{720, 750}});
    Nza({.dtm = "2004-10-26 08:00:00", .edt = "2004-10-26 16:00:00"});
  }
  void TearDown() override {
    if (!role_.empty()) {
      tree_.Sql("drop owned by " + role_);
      tree_.Sql("drop role " + role_);
    }
    FirstNight::TearDown();
  }
  // A login with every right the batch needs but `revoke` (e.g. "update on
  // kzt590nza"); its check's exit code.
  int CheckAs(const std::string& revoke) {
    if (role_.empty()) {
      role_ = "wf_lim_" + TestProcessId();
      tree_.Sql("create role " + role_ + " login password 'lim-pw'");
      tree_.Sql("grant usage on schema public, kzsystem to " + role_);
    }
    tree_.Sql("grant select, insert, update, delete on all tables in schema public to " + role_);
    tree_.Sql("grant select on all tables in schema kzsystem to " + role_);
    if (!revoke.empty()) tree_.Sql("revoke " + revoke + " from " + role_);
    return tree_.AdminAs(role_, "lim-pw", {"check", tree_.service()});
  }
  std::string Line(const std::string& function) {
    for (const std::string& l : Lines(tree_.AdminOut())) {
      if (l.rfind(function + " ", 0) == 0) return l;
    }
    return "";
  }
  std::string role_;
};

TEST_P(FirstNightCheck, AMissingRightIsNamedByFunctionTableAndRight) {
  if (!tree_.IsPg()) GTEST_SKIP() << "logins and grants are the server's";
  const std::string before = tree_.Contents();
  EXPECT_EQ(CheckAs("update on kzt590nza"), 1) << tree_.AdminOut() << tree_.AdminErr();
  EXPECT_EQ(Line("Nza_PKeyUpd"), "Nza_PKeyUpd        -1031 UPDATE on Kzt590Nza refused: grant UPDATE on Kzt590Nza "
                                 "to the batch's login")
      << tree_.AdminOut();
  EXPECT_EQ(Line("Nza_PKeyReadk"), "Nza_PKeyReadk      OK");
  EXPECT_EQ(Line("Mlt_PKeyIns"), "Mlt_PKeyIns        OK");
  EXPECT_NE(tree_.AdminOut().find("NOT ready for the batch"), std::string::npos);

  EXPECT_EQ(CheckAs("insert on kzt561mlt"), 1) << tree_.AdminOut();
  EXPECT_EQ(Line("Mlt_PKeyIns"), "Mlt_PKeyIns        -1031 INSERT on Kzt561Mlt refused: grant INSERT on Kzt561Mlt "
                                 "to the batch's login")
      << tree_.AdminOut();
  EXPECT_EQ(Line("Nza_PKeyUpd"), "Nza_PKeyUpd        OK") << tree_.AdminOut();
  EXPECT_EQ(Line("Mlt_PKeyDel"), "Mlt_PKeyDel        OK") << tree_.AdminOut();

  EXPECT_EQ(CheckAs("select on kzt143pse"), 1) << tree_.AdminOut();
  EXPECT_EQ(Line("Pse_PKey"), "Pse_PKey           -1031 SELECT on Kzt143Pse refused: grant SELECT on Kzt143Pse to "
                              "the batch's login")
      << tree_.AdminOut();

  EXPECT_EQ(CheckAs(""), 0) << tree_.AdminOut();
  EXPECT_NE(tree_.AdminOut().find("run lock: taken and released"), std::string::npos) << tree_.AdminOut();
  EXPECT_EQ(tree_.Contents(), before);
}

TEST_P(FirstNightCheck, RunsEveryStatementChangesNothingAndNamesAHeldRunLock) {
  const std::string before = tree_.Contents();
  if (!tree_.IsPg()) ByHand("PRAGMA wal_checkpoint(TRUNCATE)");
  const std::string fileBefore = tree_.IsPg() ? "" : ReadFile(tree_.db());
  ASSERT_EQ(tree_.Admin({"check", tree_.service()}), 0) << tree_.AdminOut() << tree_.AdminErr();
  std::string out = NoCr(tree_.AdminOut());
  for (const AdminRight& r : Admin_StatementRights()) {
    EXPECT_NE(out.find(r.function + std::string(18 - std::min<std::size_t>(18, r.function.size()), ' ') + " OK\n"),
              std::string::npos)
        << r.function << "\n" << out;
  }
  EXPECT_NE(out.find("run lock: taken and released"), std::string::npos) << out;
  EXPECT_NE(out.find("round trip: "), std::string::npos) << out;
  // One marker with one closed row.
  EXPECT_NE(out.find("tonight: 1 NZS markers waiting, 1 closed rows, "), std::string::npos) << out;
  EXPECT_NE(out.find("(counted on 1 rows in trials)"), std::string::npos) << out;
  EXPECT_EQ(tree_.Contents(), before);
  if (!tree_.IsPg() && !tree_.IsOdbc()) {
    EXPECT_TRUE(ReadFile(tree_.db()) == fileBefore) << "the file changed";
  }

  // --json: the same items, and the rights of every statement function.
  ASSERT_EQ(tree_.Admin({"check", tree_.service(), "--json"}), 0) << tree_.AdminErr();
  out = NoCr(tree_.AdminOut());
  EXPECT_EQ(out.rfind("{\"ready\":true,\"items\":[", 0), 0u) << out;
  EXPECT_NE(out.find("{\"item\":\"statement\",\"name\":\"Nza_PKeyUpd\",\"ok\":true"), std::string::npos) << out;
  EXPECT_NE(out.find("{\"function\":\"Nza_PKeyUpd\",\"right\":\"UPDATE\",\"tables\":[\"Kzt590Nza\"]}"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("\"item\":\"estimate\""), std::string::npos) << out;

  // The run lock held by another session at the time.
  RunLockHandle file{};
  if (tree_.IsPg()) {
    tree_.Sql(PG_RUN_LOCK_SQL);
  } else {
    ASSERT_EQ(RunLockFile_Take(tree_.db() + SQLITE_RUN_LOCK_SUFFIX, 0, &file), DB_OK);
  }
  EXPECT_EQ(tree_.Admin({"check", tree_.service()}), 1);
  EXPECT_NE(tree_.AdminOut().find("run lock: held by another session (status -54)"), std::string::npos)
      << tree_.AdminOut();
  if (tree_.IsPg()) {
    tree_.Sql("select pg_advisory_unlock_all()");
  } else {
    RunLockFile_Free(file);
  }
  EXPECT_EQ(tree_.Contents(), before);
}

#ifndef _WIN32
// A SQLite file the login may not write is named before anything runs. Root
// writes to any file, so there the tool runs as "nobody" (setpriv).
TEST_P(FirstNightCheck, AReadOnlySqliteFileIsNamed) {
  if (tree_.IsPg() || tree_.IsOdbc()) GTEST_SKIP() << "a file of the embedded engine";
  ASSERT_EQ(std::system(("chmod 0755 '" + tree_.root() + "' && chmod 0444 '" + tree_.db() + "'").c_str()), 0);
  std::vector<std::string> args = {"check", tree_.service()};
  std::string program = std::string(WELFRAST_BIN_DIR) + "/welfrast-admin";
  if (geteuid() == 0) {
    if (!std::filesystem::exists("/usr/bin/setpriv")) GTEST_SKIP() << "root without setpriv writes to any file";
    args.insert(args.begin(), {"--reuid=65534", "--regid=65534", "--clear-groups", program});
    program = "/usr/bin/setpriv";
  }
  const std::string out = tree_.root() + "/ro.out";
  EXPECT_EQ(RunProgram(program, args, "/", out, {}), 1);
  // Refused at the open (no log beside the file to read it through), or by
  // the first write run in the trial.
  const std::string said = ReadFile(out) + ReadFile(out + ".err");
  EXPECT_TRUE(said.find("check: cannot open the database: no permission to write the database (status -1031)") !=
                  std::string::npos ||
              said.find("Err_PKeyIns        -1031 INSERT on Kzt554Err refused: the database file is read-only for "
                        "this user") != std::string::npos)
      << said;
  ASSERT_EQ(std::system(("chmod 0644 '" + tree_.db() + "'").c_str()), 0);
}
#endif

INSTANTIATE_TEST_SUITE_P(Engines, FirstNight, AllEngines(), EngineName);
INSTANTIATE_TEST_SUITE_P(Engines, FirstNightCheck, AllEngines(), EngineName);

// The rights table of the site guide is the one the statements give.
TEST(SiteGuide, TheRightsTableIsTheStatementsOwn) {
  const std::string guide = ReadFile(std::string(WELFRAST_SOURCE_DIR) + "/docs/site-guide.md");
  const std::string begin = "<!-- rights table: welfrast-admin check --json -->\n";
  const std::string end = "<!-- end of the rights table -->";
  const std::size_t a = guide.find(begin);
  ASSERT_NE(a, std::string::npos);
  const std::size_t b = guide.find(end, a);
  ASSERT_NE(b, std::string::npos);
  EXPECT_EQ(guide.substr(a + begin.size(), b - a - begin.size()), Admin_RightsTable());
}

// Every date crosses the client as text in a format the statement names
// itself, so the session's date settings (NLS_DATE_FORMAT, DateStyle) never
// take part: each TO_CHAR and TO_DATE of the batch has its format literal.
TEST(SiteGuide, EveryDateOfTheBatchCrossesInAnExplicitFormat) {
  int conversions = 0;
  for (const AdminStatement& s : Admin_BatchStatements()) {
    for (const char* fn : {"TO_CHAR", "TO_DATE"}) {
      for (std::size_t at = Sql_FindWord(s.sql, fn); at != std::string::npos; at = Sql_FindWord(s.sql, fn, at + 1)) {
        const std::size_t open = s.sql.find('(', at);
        ASSERT_NE(open, std::string::npos) << s.sql;
        const std::size_t close = Sql_MatchParen(s.sql, open);
        ASSERT_NE(close, std::string::npos) << s.sql;
        const std::string args = s.sql.substr(open + 1, close - open - 2);
        const std::size_t comma = args.rfind(",'");
        EXPECT_TRUE(comma != std::string::npos && args.back() == '\'' && comma + 3 < args.size())
            << s.function << ": " << fn << "(" << args << ")";
        ++conversions;
      }
    }
  }
  EXPECT_GT(conversions, 20);
}

}  // namespace
