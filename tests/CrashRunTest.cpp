// The batch killed, run twice at once, and cut off from its server: every
// run that follows at once must give exactly the values of a clean run,
// leave no timeline event behind, keep every protocol row written, and
// leave an intact database (on SQLite also its WAL folded in).
//
// Kill points are counted in writes: triggers of the tests record every
// timeline insert, protocol insert and usage-time update, and the test kills
// the batch as soon as it sees the k-th of them, for k spread over the whole
// run.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <thread>
#include <vector>

#include "NzaRunFixture.h"
#include "db/engine/pg/PgDriver.h"
#include "db/engine/sqlite/SqliteDriver.h"

namespace {

constexpr int kMarkers = 12;

// Starts a program without waiting for it; -1 when it cannot be started.
pid_t StartProgram(const std::string& program, const std::vector<std::string>& args, const std::string& cwd,
                   const std::string& outFile, const std::vector<std::string>& env) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<std::string> keep;
  std::vector<char*> envp;
  for (char** e = environ; *e != nullptr; ++e) {
    bool replaced = false;
    for (const std::string& add : env) {
      if (std::strncmp(*e, add.c_str(), add.find('=') + 1) == 0) replaced = true;
    }
    if (!replaced) envp.push_back(*e);
  }
  for (const std::string& add : env) envp.push_back(const_cast<char*>(add.c_str()));
  envp.push_back(nullptr);
  const std::string errFile = outFile + ".err";
  std::fflush(stdout);  // the child would write what is still buffered again
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(cwd.c_str()) != 0) _exit(126);
    if (freopen(outFile.c_str(), "a", stdout) == nullptr) _exit(126);
    if (freopen(errFile.c_str(), "a", stderr) == nullptr) _exit(126);
    execve(program.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  return pid;
}

// Waits for a started program: its exit code, or -1 when it died of a signal
// or did not end within `seconds` (it is then killed).
int WaitProgram(pid_t pid, int seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  int status = 0;
  for (;;) {
    if (waitpid(pid, &status, WNOHANG) == pid) break;
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool Running(pid_t pid) {
  int status = 0;
  return waitpid(pid, &status, WNOHANG) == 0;
}

}  // namespace

class CrashRun : public NzaRunTest {
 protected:
  // Twelve markers, each with three closed work rows on two days (one with
  // an interruption), an open row and a row of another person, over a shift
  // model with two breaks: a few hundred writes per run.
  void Arrange() {
    Calendar("20041001", "20041031");
    ShiftModel("EMO1", 360, {{720, 750}, {900, 910}});
    for (int m = 0; m < kMarkers; ++m) {
      const std::string apl = "APL" + std::to_string(m);
      const std::string pnr = "N" + std::to_string(m);
      const std::string d1 = "2004-10-2" + std::to_string(m % 4 + 1) + " ";
      const std::string d2 = "2004-10-2" + std::to_string(m % 4 + 5) + " ";
      Nza({.pnr = pnr, .dtm = d1 + "06:00:00", .edt = d1 + "13:00:00", .apl = apl});
      Nza({.pnr = pnr, .dtm = d1 + "13:30:00", .edt = d1 + "18:00:00", .apl = apl});
      Nza({.sa = 2, .pnr = pnr, .dtm = d1 + "14:00:00", .edt = d1 + "14:40:00", .bmk = "PU", .emk = "PW", .apl = apl});
      Nza({.pnr = pnr, .dtm = d2 + "07:00:00", .edt = d2 + "15:30:00", .apl = apl});
      Nza({.pnr = pnr, .dtm = d2 + "16:00:00", .edt = "", .end = 0, .apl = apl});
      Nza({.pnr = pnr + "X", .dtm = d2 + "07:00:00", .edt = d2 + "15:30:00", .apl = apl});
      Marker(apl, pnr, "2004-10-26 08:00:00");
    }
    Watch();
    // Timeline deletes count as writes too, so that kills fall between them.
    if (tree_.IsPg()) {
      tree_.Sql("create function WfAudit_Del() returns trigger language plpgsql as $$ begin "
                "insert into WfAudit (Txt,Dat) values ('DEL ' || old.MltLfn, old.MltDat); return null; end $$");
      tree_.Sql("create trigger WfAudit_Del after delete on Kzt561Mlt for each row execute function WfAudit_Del()");
    } else {
      tree_.Sql("create trigger WfAuditDel after delete on Kzt561Mlt begin insert into WfAudit (Txt,Dat) values "
                "('DEL ' || old.MltLfn, old.MltDat); end");
    }
  }

  // Every usage-time row with its time values, NzaErf and interruption
  // shares, one text per row in key order.
  std::vector<std::string> Snapshot() {
    std::string cols;
    for (const char* c : kNzaZeitwerte) cols += std::string(",") + c;
    std::vector<std::string> out;
    for (const std::vector<std::string>& r :
         tree_.Rows("select NzaSa, NzaApl, NzaPnr, NzaDtm, NzaErf, NzaRf2, NzaRf3" + cols +
                    " from Kzt590Nza order by NzaSa, NzaApl, NzaPnr, NzaDtm")) {
      std::string line = r[0] + " " + r[1] + " " + r[2] + " " + r[3] + " " + r[4] + ":";
      line += " " + ::Amounts(std::vector<std::string>(r.begin() + 5, r.end()));
      out.push_back(line);
    }
    return out;
  }

  int Writes() { return std::atoi(tree_.Value("select count(*) from WfAudit").c_str()); }
  int Events() { return std::atoi(tree_.Value("select count(*) from Kzt561Mlt").c_str()); }
  int Protocols() { return std::atoi(tree_.Value("select count(*) from Kzt554Err").c_str()); }

  pid_t StartBatch() {
    return StartProgram(std::string(WELFRAST_BIN_DIR) + "/welfrast", {"RUN"}, tree_.work(),
                        tree_.root() + "/batch.out",
                        {"PGSERVICEFILE=" + tree_.serviceFile(), "ODBCINI=" + tree_.odbcIni(),
                         "ODBCSYSINI=" + OdbcTestConfig::Get().dir()});
  }

  // Runs the batch once more at once and requires a clean outcome: the
  // values of a clean run, no event left, one protocol row per marker more,
  // every protocol row ever written still there, nothing logged, and an
  // intact database.
  void RerunAndCheck(const std::vector<std::string>& clean, const std::string& what, int othersEvents = 0) {
    const int protocolsBefore = Protocols();
    std::remove(tree_.logPath().c_str());
    ASSERT_EQ(tree_.Batch({"RUN"}), 0) << what;
    EXPECT_EQ(Snapshot(), clean) << what;
    EXPECT_EQ(Events(), othersEvents) << what;
    EXPECT_EQ(tree_.Value("select count(*) from Kzt561Mlt where MltErf='Nza_MPA'"), "0") << what;
    EXPECT_EQ(Protocols(), protocolsBefore + kMarkers) << what;
    EXPECT_EQ(tree_.Value("select count(*) from WfAudit where Txt like 'ERR%'"), std::to_string(Protocols()))
        << what;
    EXPECT_EQ(LogEntries(), std::vector<std::string>{}) << what;
    CheckIntact(what);
  }

  // SQLite: the file passes its integrity check and the finished run has
  // folded the WAL into it.
  void CheckIntact(const std::string& what) {
    if (tree_.IsPg()) return;
    EXPECT_EQ(tree_.Value("PRAGMA integrity_check"), "ok") << what;
    struct stat st;
    const std::string wal = tree_.db() + "-wal";
    EXPECT_TRUE(stat(wal.c_str(), &st) != 0 || st.st_size == 0) << what << ": WAL of " << st.st_size << " bytes";
  }

  std::vector<std::string> CleanRun() {
    std::remove(tree_.logPath().c_str());
    EXPECT_EQ(tree_.Batch({"RUN"}), 0);
    EXPECT_EQ(LogEntries(), std::vector<std::string>{});
    EXPECT_EQ(Events(), 0);
    CheckIntact("clean run");
    return Snapshot();
  }
};

// Killed at writes spread over the whole run, from its first statement to its
// last; each kill is followed at once by a run that must come out clean,
// whatever run key it takes (often the killed run's own second).
TEST_P(CrashRun, AKilledRunIsMendedByTheNextRun) {
  Arrange();
  const int before = Writes();
  const std::vector<std::string> clean = CleanRun();
  ASSERT_EQ(clean.size(), static_cast<std::size_t>(kMarkers) * 6);
  const int perRun = Writes() - before;
  ASSERT_GT(perRun, 500);

  const int kills = 12;
  int withLeftovers = 0;
  for (int i = 0; i <= kills; ++i) {
    const int k = perRun * i / (kills + 1);
    const std::string what = "killed after write " + std::to_string(k) + " of " + std::to_string(perRun);
    const int base = Writes();
    const pid_t pid = StartBatch();
    ASSERT_GT(pid, 0);
    while (Writes() - base < k && Running(pid)) std::this_thread::sleep_for(std::chrono::microseconds(200));
    kill(pid, SIGKILL);
    WaitProgram(pid, 60);
    if (Events() > 0) ++withLeftovers;
    RerunAndCheck(clean, what);
    if (HasFatalFailure()) return;
  }
  std::printf("[ CrashRun ] %s: %d kills survived, %d of them left timeline events behind\n", tree_.Engine(),
              kills + 1, withLeftovers);
  std::fflush(stdout);
}

// Timeline events that dead runs left under the batch's recorder key are
// removed before the first marker, whatever their run key (here every second
// from a little before the run to two minutes after it, so any run key this
// run takes would meet them); events of other recorders stay.
TEST_P(CrashRun, EventsLeftByDeadRunsAreRemovedAndNeverSwept) {
  Arrange();
  const std::vector<std::string> clean = CleanRun();
  const std::time_t now = std::time(nullptr);
  tree_.Sql("begin");
  for (int s = -5; s < 120; ++s) {
    const std::time_t t = now + s;
    std::tm tm{};
    localtime_r(&t, &tm);
    char key[15];
    std::strftime(key, sizeof key, "%Y%m%d%H%M%S", &tm);
    for (const char* erf : {"Nza_MPA", "FREMD"}) {
      // A break across every row's span, numbered where the run's own
      // events do not reach: swept, it would change every value silently.
      tree_.Sql(std::string("insert into Kzt561Mlt (MltErf,MltDat,MltLfn,MltObj,MltPnr,MltApl,MltApk,MltApp,MltMdt) "
                            "values ('") + erf + "','" + key + "',900,'BP','N0','APL0','K1','P1','2004-10-01 00:00:00')");
    }
  }
  tree_.Sql("commit");
  ASSERT_EQ(Events(), 250);
  RerunAndCheck(clean, "stale events", 125);
  EXPECT_EQ(tree_.Value("select count(*) from Kzt561Mlt where MltErf='FREMD'"), "125");
}

INSTANTIATE_TEST_SUITE_P(Engines, CrashRun, AllEngines(), EngineName);

// A run started while another one holds the run lock ends after its wait
// with one log entry and writes nothing; the lock held here is the one a
// running batch takes.
TEST_P(CrashRun, ARunWhileAnotherHoldsTheLockEndsLogged) {
  Arrange();
  const std::vector<std::string> before = Snapshot();
  int fd = -1;
  if (tree_.IsPg()) {
    ASSERT_EQ(tree_.Value("select pg_try_advisory_lock(1464159302, 561)"), "t");
  } else {
    fd = open((tree_.db() + SQLITE_RUN_LOCK_SUFFIX).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
  }
  const int writes = Writes();
  EXPECT_EQ(tree_.Batch({"RUN"}), 0);
  EXPECT_EQ(LogEntries(), std::vector<std::string>{"Nzs_Ermitteln / dbLaufSperre / -54"});
  EXPECT_EQ(Writes(), writes);
  EXPECT_EQ(Snapshot(), before);

  // Freed, the lock is taken by the next run.
  if (tree_.IsPg()) {
    ASSERT_EQ(tree_.Value("select pg_advisory_unlock(1464159302, 561)"), "t");
  } else {
    close(fd);
  }
  std::remove(tree_.logPath().c_str());
  EXPECT_EQ(tree_.Batch({"RUN"}), 0);
  EXPECT_EQ(LogEntries(), std::vector<std::string>{});
  EXPECT_EQ(Protocols(), kMarkers);
}

// Two runs started together on one database: whichever comes second waits
// for the first (and would end logged, had the first taken longer than the
// wait); the values are those of one clean run, and no event is left.
TEST_P(CrashRun, TwoRunsAtOnceNeverInterleave) {
  Arrange();
  const std::vector<std::string> clean = CleanRun();
  int refused = 0;
  for (int round = 0; round < 3; ++round) {
    const int protocolsBefore = Protocols();
    std::remove(tree_.logPath().c_str());
    const pid_t a = StartBatch();
    const pid_t b = StartBatch();
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    EXPECT_EQ(WaitProgram(a, 60), 0);
    EXPECT_EQ(WaitProgram(b, 60), 0);
    const std::vector<std::string> log = LogEntries();
    for (const std::string& e : log) EXPECT_EQ(e, "Nzs_Ermitteln / dbLaufSperre / -54");
    ASSERT_LE(log.size(), 1u);
    refused += static_cast<int>(log.size());
    // A refused run writes no protocol row; one that ran writes all of them.
    EXPECT_EQ(Protocols(), protocolsBefore + kMarkers * (2 - static_cast<int>(log.size())));
    EXPECT_EQ(Snapshot(), clean);
    EXPECT_EQ(Events(), 0);
    CheckIntact("two runs");
  }
  std::printf("[ CrashRun ] %s: %d of 3 second runs refused, the others waited\n", tree_.Engine(), refused);
  std::fflush(stdout);
}

// The PostgreSQL server stopped at once (as in a crash) while the batch waits
// inside a write, and started again: the batch ends by itself with its
// failures logged, and the next run comes out clean. The server is a
// throwaway one of the test's own.
class CrashRunServer : public CrashRun {
 protected:
  void SetUp() override {
    if (EnvText("WELFRAST_PG_URI").empty()) WF_ENGINE_MISSING("WELFRAST_PG_URI is not set (no PostgreSQL server)");
    script_ = std::string(WELFRAST_SOURCE_DIR) + "/scripts/pg-test-server";
    // A folder of its own straight under /tmp: the server may run as
    // another user, who must reach it.
    char tmpl[] = "/tmp/welfrast-pgcrash.XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    server_ = tmpl;
    std::string cmd = "'" + script_ + "' start '" + server_ + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << "cannot start a server of the test's own";
    for (const char* v : {"WELFRAST_PG_URI", "WELFRAST_PG_USER", "WELFRAST_PG_PASSWORD"}) saved_.push_back(EnvText(v));
    std::string uri = ReadFile(server_ + "/uri");
    std::string user = ReadFile(server_ + "/user");
    std::string pass = ReadFile(server_ + "/password");
    for (std::string* s : {&uri, &user, &pass}) {
      while (!s->empty() && s->back() == '\n') s->pop_back();
    }
    setenv("WELFRAST_PG_URI", uri.c_str(), 1);
    setenv("WELFRAST_PG_USER", user.c_str(), 1);
    setenv("WELFRAST_PG_PASSWORD", pass.c_str(), 1);
    CrashRun::SetUp();
  }
  void TearDown() override {
    const char* names[] = {"WELFRAST_PG_URI", "WELFRAST_PG_USER", "WELFRAST_PG_PASSWORD"};
    for (std::size_t i = 0; i < saved_.size(); ++i) setenv(names[i], saved_[i].c_str(), 1);
  }
  ~CrashRunServer() override {
    if (!server_.empty()) Server("stop");
  }

  bool Server(const char* what) {
    std::string cmd = "'" + script_ + "' " + what + " '" + server_ + "' >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
  }

  std::string script_, server_;
  std::vector<std::string> saved_;
};

TEST_P(CrashRunServer, AServerStoppedAtOnceDuringARunEndsItLogged) {
  Arrange();
  const std::vector<std::string> clean = CleanRun();
  PgEngine* pg = tree_.server();
  ASSERT_NE(pg, nullptr);

  // Another program holds one row of the sixth marker, so the batch waits in
  // that row's update when the server goes.
  PGconn* holder = PgTestConnect(pg->uri());
  PGconn* watch = PgTestConnect(pg->uri());
  ASSERT_NE(holder, nullptr);
  ASSERT_NE(watch, nullptr);
  ASSERT_TRUE(PgTry(holder, "begin"));
  ASSERT_EQ(PgValue(holder, "select count(*) from (select 1 from Kzt590Nza where NzaApl='APL5' and "
                            "NzaDtm='2004-10-22 13:30:00' for update) held"), "1");
  std::remove(tree_.logPath().c_str());
  const pid_t pid = StartBatch();
  ASSERT_GT(pid, 0);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (PgValue(watch, "select count(*) from pg_locks where not granted") == "0" &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_NE(PgValue(watch, "select count(*) from pg_locks where not granted"), "0");
  ASSERT_TRUE(Server("crash"));
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  ASSERT_TRUE(Server("resume"));
  EXPECT_EQ(WaitProgram(pid, 60), 0) << "the batch did not end by itself";
  PQfinish(holder);
  PQfinish(watch);

  const std::vector<LogLine> log = tree_.Log();
  ASSERT_FALSE(log.empty());
  bool waitingUpdate = false;
  for (const LogLine& l : log) {
    EXPECT_LT(l.errorCode, 0) << l.funktion << " / " << l.message;
    if (l.funktion == "Nza_MPA_Arbeitszeit" && l.message == "Nza_PKeyUpd") waitingUpdate = true;
  }
  EXPECT_TRUE(waitingUpdate) << "the update cut off is not logged";
  std::printf("[ CrashRun ] server stopped during a run: the batch ended with %zu entries logged:", log.size());
  for (const LogLine& l : log) std::printf(" %s/%s/%d", l.funktion.c_str(), l.message.c_str(), l.errorCode);
  std::printf("\n");
  std::fflush(stdout);

  // The test's own connection went with the server.
  PQreset(pg->other());
  ASSERT_TRUE(PgTry(pg->other(), "SET search_path = \"$user\", public, kzsystem"));
  RerunAndCheck(clean, "server stopped and started again");
}

INSTANTIATE_TEST_SUITE_P(Engines, CrashRunServer, ::testing::Values(std::string("postgresql")), EngineName);
