// The batch on a network as a site's: a proxy of the test's own between the
// batch and its PostgreSQL server adds latency, resets the connection at
// points spread over a run or during the login, turns into a black hole
// (both sockets open, nothing forwarded, as a NAT box or a proxy does for a
// peer that is gone), or accepts a connect and never answers. Every wait must
// end within the session's bounds (short ones here, set in the service text
// as a site would), a lost session must not be used any more, and the next
// run must come out as a clean run.
#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "NetProxy.h"
#include "NzaRunFixture.h"

namespace {

constexpr int kMarkers = 8;
// The bounds the batch runs with here: seconds for an answer and for
// opening a lost session anew, milliseconds the server lets a session idle.
constexpr int kAnswerS = 2;
constexpr int kWindowS = 4;
constexpr int kIdleMs = 3000;

std::string Seconds(std::chrono::steady_clock::duration d) {
  return std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(d).count() / 1000.0) + " s";
}

}  // namespace

class NetworkRun : public NzaRunTest {
 protected:
  void SetUp() override {
    NzaRunTest::SetUp();
    if (HasFatalFailure() || IsSkipped()) return;
    const std::string upstream = NetProxy_PgUpstream(tree_.server()->uri());
    // The test server listens on a unix socket only; the proxy reaches it
    // there, the batch reaches the proxy over TCP.
    ASSERT_FALSE(upstream.empty());
    ASSERT_EQ(upstream[0], '/');
    proxy_ = std::make_unique<NetProxy>(upstream);
    ASSERT_TRUE(proxy_->ok());
    const std::string options = "-c welfrast.answer_timeout=" + std::to_string(kAnswerS) +
                                " -c welfrast.reconnect_window=" + std::to_string(kWindowS) +
                                " -c idle_session_timeout=" + std::to_string(kIdleMs) +
                                " -c idle_in_transaction_session_timeout=" + std::to_string(kIdleMs);
    if (tree_.IsOdbc()) {
      // A data source of the site's with the server's bounds in psqlODBC's
      // options for libpq.
      std::ofstream f(tree_.odbcIni(), std::ios::app | std::ios::binary);
      f << "[wfnet]\nDriver=WelfrastPostgreSQL\nServername=127.0.0.1\nPort=" << proxy_->port()
        << "\nDatabase=" << tree_.server()->database() << "\nSSLmode=disable\nWelfrastAnswerTimeout=" << kAnswerS
        << "\npqopt=options='" << options << "'\n";
      f.close();
      tree_.WriteIni(tree_.Login(), tree_.Password(), "odbc:wfnet");
      Arrange();
      return;
    }
    // A site's service with the bounds in its own options.
    std::ofstream f(tree_.serviceFile(), std::ios::app | std::ios::binary);
    f << "[wfnet]\nhost=127.0.0.1\nport=" << proxy_->port() << "\ndbname=" << tree_.server()->database()
      << "\nsslmode=disable\nconnect_timeout=2\noptions=" << options << "\n";
    f.close();
    tree_.WriteIni(tree_.Login(), tree_.Password(), "pgservice:wfnet");
    Arrange();
  }

  // Eight markers, each with two closed work rows (one interrupted) and an
  // open one, over a shift model with a break.
  void Arrange() {
    Calendar("20041001", "20041031");
    ShiftModel("EMO1", 360, {{720, 750}});
    for (int m = 0; m < kMarkers; ++m) {
      const std::string apl = "APL" + std::to_string(m);
      const std::string pnr = "N" + std::to_string(m);
      const std::string d = "2004-10-2" + std::to_string(m % 4 + 1) + " ";
      Nza({.pnr = pnr, .dtm = d + "06:00:00", .edt = d + "13:00:00", .apl = apl});
      Nza({.pnr = pnr, .dtm = d + "13:30:00", .edt = d + "18:00:00", .apl = apl});
      Nza({.sa = 2, .pnr = pnr, .dtm = d + "14:00:00", .edt = d + "14:40:00", .bmk = "PU", .emk = "PW", .apl = apl});
      Nza({.pnr = pnr, .dtm = d + "19:00:00", .edt = "", .end = 0, .apl = apl});
      Marker(apl, pnr, "2004-10-26 08:00:00");
    }
  }

  std::vector<std::string> Snapshot() {
    std::string cols;
    for (const char* c : kNzaZeitwerte) cols += std::string(",") + c;
    std::vector<std::string> out;
    for (const std::vector<std::string>& r :
         tree_.Rows("select NzaSa, NzaApl, NzaDtm, NzaErf" + cols + " from Kzt590Nza order by NzaSa, NzaApl, NzaDtm")) {
      out.push_back(r[0] + " " + r[1] + " " + r[2] + " " + r[3] + ": " +
                    ::Amounts(std::vector<std::string>(r.begin() + 4, r.end())));
    }
    return out;
  }
  int Count(const std::string& table) { return std::atoi(tree_.Value("select count(*) from " + table).c_str()); }
  // The batch's sessions on the server (every session of the test's
  // database but the test's own), and the advisory locks held.
  int Sessions() {
    return std::atoi(tree_.Value("select count(*) from pg_stat_activity where datname = current_database() and "
                                 "pid <> pg_backend_pid()")
                         .c_str());
  }
  // The run locks held in the test's database (other databases of the
  // server hold their own: other tests, a benchmark).
  int RunLocks() {
    return std::atoi(tree_.Value("select count(*) from pg_locks where locktype = 'advisory' and database = (select "
                                 "oid from pg_database where datname = current_database())")
                         .c_str());
  }

  // Waits until the server has ended the batch's session that held the
  // run lock (the lock is free) and, where `all`, every session of the
  // batch; the seconds that took, or -1 after `limitS`.
  double WaitSessionsGone(int limitS, bool all) {
    const auto start = std::chrono::steady_clock::now();
    while (RunLocks() > 0 || (all && Sessions() > 0)) {
      if (std::chrono::steady_clock::now() - start > std::chrono::seconds(limitS)) return -1;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }

  // A clean run through the proxy: the values every later run must leave,
  // and the bytes the batch sends in one run.
  std::vector<std::string> CleanRun(long long* bytes) {
    std::remove(tree_.logPath().c_str());
    const long long before = proxy_->clientBytes();
    EXPECT_EQ(tree_.Batch({"RUN"}), 0);
    EXPECT_EQ(LogEntries(), std::vector<std::string>{});
    *bytes = proxy_->clientBytes() - before;
    return Snapshot();
  }

  // The run after a fault, on a sound network: exactly a clean run's rows,
  // nothing logged, no timeline event left.
  void NextRunIsClean(const std::vector<std::string>& clean, const std::string& what) {
    std::remove(tree_.logPath().c_str());
    EXPECT_EQ(tree_.Batch({"RUN"}), 0) << what;
    EXPECT_EQ(LogEntries(), std::vector<std::string>{}) << what;
    EXPECT_EQ(Snapshot(), clean) << what;
    EXPECT_EQ(Count("Kzt561Mlt"), 0) << what;
  }

  // The last log entry as "Funktion / Message / ErrorCode".
  std::string Last(const std::vector<LogLine>& log) {
    if (log.empty()) return "<none>";
    return log.back().funktion + " / " + log.back().message + " / " + std::to_string(log.back().errorCode);
  }
  // The one entry of a failed connect: a network failure, never a refused
  // login.
  void ExpectConnectFailedOnTheWay(int nativeStatus) {
    const std::vector<LogLine> log = tree_.Log();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].funktion + " / " + log[0].message, "dbConnect / Fehlerhafte Connect mit der DB ");
    if (tree_.IsOdbc()) {
      EXPECT_LT(log[0].errorCode, 0);
      EXPECT_NE(log[0].errorCode, -1017);
    } else {
      EXPECT_EQ(log[0].errorCode, nativeStatus);
    }
  }

  // Whether the engine's driver opens a lost session anew (the libpq
  // driver); through ODBC a lost session ends the run.
  bool Reconnects() const { return !tree_.IsOdbc(); }

  std::unique_ptr<NetProxy> proxy_;
};

// Latency on every round trip changes nothing.
TEST_P(NetworkRun, LatencyChangesNoValue) {
  long long bytes = 0;
  const std::vector<std::string> clean = CleanRun(&bytes);
  tree_.Sql("update Kzt590Nza set NzaNza = 9.99, NzaErf = 'ALT'");
  proxy_->SetLatency(2);
  NextRunIsClean(clean, "2 ms each way");
}

// A reset anywhere in a run: the failed statements are logged as ever, then
// one entry names the loss; the run opens its session anew, does the
// interrupted step again and completes the night. Every row is as after a
// clean run, and so is the run after it.
TEST_P(NetworkRun, AResetMidRunIsMendedByAReconnectAndTheNightCompletes) {
  long long bytes = 0;
  const std::vector<std::string> clean = CleanRun(&bytes);
  for (int percent : {5, 50, 95}) {
    const std::string what = "reset at " + std::to_string(percent) + " %";
    std::remove(tree_.logPath().c_str());
    tree_.Sql("update Kzt590Nza set NzaNza = 9.99, NzaErf = 'ALT'");
    const int protocols = Count("Kzt554Err");
    proxy_->SetFaultAfter(proxy_->clientBytes() + bytes * percent / 100, NetProxy::Fault::Reset);
    EXPECT_EQ(tree_.Batch({"RUN"}), 0) << what;
    const std::vector<LogLine> log = tree_.Log();
    ASSERT_FALSE(log.empty()) << what;
    for (const LogLine& l : log) EXPECT_LT(l.errorCode, 0) << what << ": " << l.funktion << " / " << l.message;
    // The loss is noticed at the end of the marker's step: a cut early in
    // it logs the failed statements of both its closed rows (about six
    // each), then the loss.
    EXPECT_LE(log.size(), 13u) << what;
    if (!Reconnects()) {
      // The loss is named once, as the last entry; the markers left go to
      // the next run.
      EXPECT_EQ(Last(log), "Nzs_Verarbeiten / Verbindung verloren, Lauf beendet / -3113") << what;
      std::printf("[ NetworkRun ] %s %s: %zu entries, the run ended\n", tree_.Engine(), what.c_str(), log.size());
      NextRunIsClean(clean, what);
      continue;
    }
    // The loss is named once, as the last entry: nothing is logged after it.
    EXPECT_EQ(Last(log), "Nzs_Verarbeiten / Verbindung verloren, neu verbunden / -3113") << what;
    EXPECT_EQ(Snapshot(), clean) << what << ": the night was not completed";
    EXPECT_EQ(Count("Kzt561Mlt"), 0) << what;
    // One protocol row per marker; one more where the cut-off insert of a
    // marker's protocol row was done again.
    EXPECT_GE(Count("Kzt554Err"), protocols + kMarkers) << what;
    EXPECT_LE(Count("Kzt554Err"), protocols + kMarkers + 1) << what;
    std::printf("[ NetworkRun ] %s: %zu entries, the night completed after a reconnect\n", what.c_str(), log.size());
  }
  NextRunIsClean(clean, "after the resets");
}

// A reset with the server out of reach afterwards: the run tries for its
// window, then ends with one entry naming the loss; no entry for the
// markers left, which the next run takes.
TEST_P(NetworkRun, AResetWithTheServerGoneEndsTheRunWithOneEntry) {
  long long bytes = 0;
  const std::vector<std::string> clean = CleanRun(&bytes);
  tree_.Sql("update Kzt590Nza set NzaNza = 9.99, NzaErf = 'ALT'");
  std::remove(tree_.logPath().c_str());
  proxy_->SetFaultAfter(proxy_->clientBytes() + bytes / 3, NetProxy::Fault::Reset, true);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(tree_.Batch({"RUN"}), 0);
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_LT(took, std::chrono::seconds(kWindowS + 10));
  const std::vector<LogLine> log = tree_.Log();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(Last(log), std::string("Nzs_Verarbeiten / Verbindung verloren, Lauf beendet / ") +
                           (Reconnects() ? "-12547" : "-3113"));
  EXPECT_LE(log.size(), 8u) << "entries for the markers left";
  EXPECT_NE(Snapshot(), clean) << "the markers after the loss are left to the next run";
  std::printf("[ NetworkRun ] reset, server gone: the run ended after %s with %zu entries\n", Seconds(took).c_str(),
              log.size());
  proxy_->SetRefuse(false);
  NextRunIsClean(clean, "the server back");
}

// A connection broken during the login is a network failure, not a refused
// login.
TEST_P(NetworkRun, AResetDuringTheLoginIsNoWrongLogin) {
  const int protocols = Count("Kzt554Err");
  proxy_->ResetNextLogin();
  EXPECT_EQ(tree_.Batch({"RUN"}), 0);
  ExpectConnectFailedOnTheWay(-12547);
  EXPECT_EQ(Count("Kzt554Err"), protocols);
}

// A connect that is accepted and never answered ends within the connect's
// bound.
TEST_P(NetworkRun, AConnectNeverAnsweredEndsWithinItsBound) {
  proxy_->SetSilentAccept(true);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(tree_.Batch({"RUN"}), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));
  ExpectConnectFailedOnTheWay(-12170);
}

// A black hole early and late in a run, the server out of reach for the
// rest of it: the batch waits no longer than its bound, logs the statement
// that got no answer and the loss, and ends. The server ends the dead
// session by its own bound, which frees the run lock and undoes the
// session's open write; the next run evaluates normally.
TEST_P(NetworkRun, ABlackHoleEndsTheRunWithinTheBoundAndTheServerEndsTheDeadSession) {
  long long bytes = 0;
  const std::vector<std::string> clean = CleanRun(&bytes);
  for (int percent : {10, 80}) {
    const std::string what = "black hole at " + std::to_string(percent) + " %";
    tree_.Sql("update Kzt590Nza set NzaNza = 9.99, NzaErf = 'ALT'");
    std::remove(tree_.logPath().c_str());
    proxy_->SetFaultAfter(proxy_->clientBytes() + bytes * percent / 100, NetProxy::Fault::BlackHole, true);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(tree_.Batch({"RUN"}), 0) << what;
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(took, std::chrono::seconds(kAnswerS + kWindowS + 10)) << what;
    const std::vector<LogLine> log = tree_.Log();
    ASSERT_GE(log.size(), 2u) << what;
    EXPECT_EQ(Last(log), std::string("Nzs_Verarbeiten / Verbindung verloren, Lauf beendet / ") +
                             (Reconnects() ? "-12547" : "-12609"))
        << what;
    // The statements before it met the loss: the one without an answer
    // (-12609, logged unless its caller passes over its status, as the
    // timeline's clean-up does with its deletes) and those after it (-3114).
    for (std::size_t k = 0; k + 1 < log.size(); ++k) {
      EXPECT_TRUE(log[k].errorCode == -12609 || log[k].errorCode == -3114)
          << what << ": " << log[k].funktion << " / " << log[k].message << " / " << log[k].errorCode;
    }
    EXPECT_LE(log.size(), 12u) << what;
    for (const LogLine& l : log) std::printf("    %s / %s / %d\n", l.funktion.c_str(), l.message.c_str(), l.errorCode);
    // The dead session holds the run lock until the server's bound ends
    // it. Through ODBC the cursors' own connections stay in their snapshots
    // by design (a cursor may idle in it all night); only the server's TCP
    // keepalives end them, which a proxy that acknowledges for the batch
    // defeats, so here the test ends them itself.
    const double gone = WaitSessionsGone(kIdleMs / 1000 + 10, Reconnects());
    EXPECT_GE(gone, 0) << what << ": the dead session is still on the server";
    EXPECT_EQ(RunLocks(), 0) << what;
    if (!Reconnects()) {
      tree_.Value("select count(pg_terminate_backend(pid)) from pg_stat_activity where datname = current_database() "
                  "and pid <> pg_backend_pid()");
    }
    std::printf("[ NetworkRun ] %s: the batch ended after %s, %zu entries; the server ended the dead session %.1f s "
                "later\n",
                what.c_str(), Seconds(took).c_str(), log.size(), gone);
    proxy_->SetRefuse(false);
    NextRunIsClean(clean, what);
  }
}

// A black hole on the session's connection while new connections get
// through (a NAT box that dropped one connection's state): the run opens a
// new session, which ends the old one on the server at once (freeing the
// run lock it held), and completes the night.
TEST_P(NetworkRun, ABlackHoleWithTheNetworkBackIsMendedByAReconnect) {
  if (!Reconnects()) GTEST_SKIP() << "psqlODBC bounds no wait for an answer (see the site guide)";
  long long bytes = 0;
  const std::vector<std::string> clean = CleanRun(&bytes);
  tree_.Sql("update Kzt590Nza set NzaNza = 9.99, NzaErf = 'ALT'");
  std::remove(tree_.logPath().c_str());
  proxy_->SetFaultAfter(proxy_->clientBytes() + bytes / 2, NetProxy::Fault::BlackHole);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(tree_.Batch({"RUN"}), 0);
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_LT(took, std::chrono::seconds(kAnswerS + 10));
  const std::vector<LogLine> log = tree_.Log();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back().funktion + " / " + log.back().message + " / " + std::to_string(log.back().errorCode),
            "Nzs_Verarbeiten / Verbindung verloren, neu verbunden / -12609");
  EXPECT_EQ(Snapshot(), clean);
  EXPECT_EQ(Count("Kzt561Mlt"), 0);
  // The lost session was ended by the new one; the server takes a moment
  // to let its process go.
  EXPECT_GE(WaitSessionsGone(5, true), 0);
  std::printf("[ NetworkRun ] black hole, network back: the night completed after %s with %zu entries\n",
              Seconds(took).c_str(), log.size());
}

INSTANTIATE_TEST_SUITE_P(Engines, NetworkRun,
                         ::testing::Values(std::string("postgresql"), std::string("odbc-postgresql")), EngineName);
