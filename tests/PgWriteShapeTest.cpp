// The single-row write shape on PostgreSQL, sent in one round trip and step
// by step: each failure gives the same status, the same log entry, the same
// rows and the same session afterwards either way. The driver reaches its
// server through the tests' proxy, which can cut the connection in the middle
// of a write.
#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <cstdio>
#include <cctype>
#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "EngineFixture.h"
#include "NetProxy.h"
#include "RunFixture.h"
#include "db/DbMel.h"
#include "db/Records.h"
#include "db/engine/DbStatus.h"
#include "db/engine/session/DbSession.h"
#include "db/schema/Schema.h"
#include "log/Log.h"

namespace {

constexpr int kAnswerS = 8;  // the bound on an answer: beyond the lock wait (5 s), short for the black hole

std::string UriEncode(const std::string& s) {
  std::string out;
  char buf[4];
  for (unsigned char c : s) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_') {
      out += static_cast<char>(c);
    } else {
      std::snprintf(buf, sizeof buf, "%%%02X", c);
      out += buf;
    }
  }
  return out;
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The log's entries without their date and time lines.
std::string Entries(const std::string& log) {
  std::istringstream in(log);
  std::string line, out;
  while (std::getline(in, line)) {
    if (line.rfind("System-Date:", 0) == 0 || line.rfind("System-Time:", 0) == 0) continue;
    out += line + "\n";
  }
  return out;
}

MltSatz Mlt(const char* erf, int lfn, int woc) {
  MltSatz m{};
  std::snprintf(m.MltErf, sizeof m.MltErf, "%s", erf);
  std::snprintf(m.MltDat, sizeof m.MltDat, "20260301");
  m.MltLfn = lfn;
  std::snprintf(m.MltObj, sizeof m.MltObj, "KM");
  std::snprintf(m.MltPnr, sizeof m.MltPnr, "4711");
  m.MltWoc = woc;
  std::snprintf(m.MltMdtDat, sizeof m.MltMdtDat, "20260301");
  std::snprintf(m.MltMdtUhr, sizeof m.MltMdtUhr, "080000");
  return m;
}

// An update through the write shape, as the batch's own writes are made.
int WocUpd(const char* erf, int32_t woc) {
  const DbIn in[] = {DbInInt("b0", woc), DbInTxt("b1", erf)};
  return Db_Write("savepoint Mlt_WocUpd_Sp", "update Kzt561Mlt  set MltWoc=:b0 where MltErf=:b1",
                  "rollback  to Mlt_WocUpd_Sp", in);
}

// What a write left behind.
struct Outcome {
  int status = 0;
  int lost = 0;          // Db_Lost() after it
  std::string log;       // the entry written for it
  std::string rows;      // the table afterwards
  bool idle = false;     // no transaction of the program left open on the server
  int next = 0;          // status of the next write (after a reconnect where the session was lost)
  std::string nextRows;  // the table after that one
  bool operator==(const Outcome& o) const {
    return status == o.status && lost == o.lost && log == o.log && rows == o.rows && idle == o.idle &&
           next == o.next && nextRows == o.nextRows;
  }
};

std::ostream& operator<<(std::ostream& os, const Outcome& o) {
  return os << "status " << o.status << ", lost " << o.lost << ", idle " << o.idle << ", next " << o.next
            << "\nrows:\n" << o.rows << "next rows:\n" << o.nextRows << "log:\n" << o.log;
}

class PgWriteShapeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    if (!engine_.Create(&why)) WF_ENGINE_MISSING(why);
    const std::string upstream = NetProxy_PgUpstream(engine_.uri());
    ASSERT_FALSE(upstream.empty());
    ASSERT_EQ(upstream[0], '/');
    proxy_ = std::make_unique<NetProxy>(upstream);
    ASSERT_TRUE(proxy_->ok());
    // The tables, installed once through a driver of the program.
    int st = 0;
    DbDriver* d = Open(true, &st);
    ASSERT_EQ(st, 0);
    Db_Install(d);
    ASSERT_EQ(Schema_Install(SchemaEngine::Postgres), 0);
    Db_End();
  }
  void TearDown() override { Db_End(); }

  DbDriver* Open(bool pipelined, int* st) {
    std::string options = "-c welfrast.answer_timeout=" + std::to_string(kAnswerS) + " -c welfrast.reconnect_window=5";
    if (!pipelined) options += " -c welfrast.pipeline=off";
    const std::string uri = "postgresql://127.0.0.1:" + std::to_string(proxy_->port()) + "/" + engine_.database() +
                            "?sslmode=disable&options=" + UriEncode(options);
    return Db_OpenDriver(uri.c_str(), EnvText("WELFRAST_PG_USER").c_str(), EnvText("WELFRAST_PG_PASSWORD").c_str(),
                         st);
  }

  std::string Rows() {
    return engine_.Value(
        "select coalesce(string_agg(MltErf || '/' || MltLfn || '/' || coalesce(MltWoc::text, '-'), ' ' order by "
        "MltErf, MltLfn), '') from Kzt561Mlt");
  }

  // Runs `write` on a fresh table holding rows A/1 and B/1, with a driver
  // in the mode given; `before` arranges the failure (the proxy armed, a
  // row locked by another session), `after` undoes what it arranged.
  Outcome Run(bool pipelined, const std::function<int()>& write, const std::function<void()>& before,
              const std::function<void()>& after) {
    Outcome o;
    pipelined_ = pipelined;
    engine_.Exec("delete from Kzt561Mlt");
    const MltSatz a = Mlt("A", 1, 10), b = Mlt("B", 1, 20);
    int st = 0;
    DbDriver* d = Open(pipelined, &st);
    EXPECT_EQ(st, 0);
    if (d == nullptr) return o;
    Db_Install(d);
    EXPECT_EQ(Mlt_PKeyIns(a), 0);
    EXPECT_EQ(Mlt_PKeyIns(b), 0);
    // Every write prepared, as in a running batch, so that the one under
    // test goes to the server whole; a write of no row changes nothing.
    EXPECT_EQ(Mlt_PKeyDel(Mlt("-", 0, 0)), DB_NOTFOUND);
    EXPECT_EQ(WocUpd("-", 0), DB_NOTFOUND);
    const std::string log = tmp_.path() + (pipelined ? "/pipelined.txt" : "/stepwise.txt");
    std::remove(log.c_str());
    Log_Init(FMSG, WinForm(log).c_str());
    before();
    o.status = write();
    o.lost = Db_Lost();
    Log_Fmsg("Mlt_PA_Datem_PZM", "Mlt_PKeyIns(1)", o.status);
    after();
    o.log = Entries(ReadText(log));
    o.rows = Rows();
    // A lost session is ended on the server by the reconnect (or by the
    // server itself): then nothing of the program's may be left open. The
    // server lets the ended process go a moment after it was told.
    if (o.lost != DB_OK) {
      EXPECT_EQ(Db_Reconnect(), 0);
    }
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!(o.idle = engine_.NoOpenTransaction()) && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    o.next = Mlt_PKeyIns(Mlt("C", 1, 30));
    o.nextRows = Rows();
    Db_End();
    Log_Init(0, nullptr);
    return o;
  }

  static std::string WinForm(std::string s) {
    for (char& c : s) {
      if (c == '/') c = '\\';
    }
    return s;
  }

  // The proxy's fault armed for the write's statement: the first byte of
  // the pipeline, or step by step the first byte after BEGIN and the
  // savepoint (two simple queries: type byte, length, text, NUL), so that
  // both drivers lose the connection while the statement is on its way.
  void ArmAtTheWrite(NetProxy::Fault f, const char* savepoint) {
    long long before = 0;
    if (!pipelined_) {
      for (const std::string& q : {std::string("BEGIN"), std::string("SAVEPOINT ") + savepoint})
        before += 1 + 4 + static_cast<long long>(q.size()) + 1;
    }
    proxy_->SetFaultAfter(proxy_->clientBytes() + before + 1, f);
  }

  PgEngine engine_;
  std::unique_ptr<NetProxy> proxy_;
  bool pipelined_ = false;  // the mode of the run under way
  TempDir tmp_;
};

TEST_F(PgWriteShapeTest, EachFailureEndsAsWhenTheStepsAreTakenOneByOne) {
  PGconn* holder = nullptr;
  auto nothing = [] {};
  struct Case {
    const char* name;
    std::function<int()> write;
    std::function<void()> before, after;
    int status;  // the write's status (the same either way)
    int lost;    // Db_Lost() after it
    const char* rows;
  };
  const Case cases[] = {
      {"a new row", [] { return Mlt_PKeyIns(Mlt("A", 2, 11)); }, nothing, nothing, DB_OK, DB_OK,
       "A/1/10 A/2/11 B/1/20"},
      {"a duplicate key", [] { return Mlt_PKeyIns(Mlt("A", 1, 99)); }, nothing, nothing, ORA_DUP_KEY, DB_OK,
       "A/1/10 B/1/20"},
      {"a delete of no row", [] { return Mlt_PKeyDel(Mlt("Z", 1, 0)); }, nothing, nothing, DB_NOTFOUND, DB_OK,
       "A/1/10 B/1/20"},
      {"a delete", [] { return Mlt_PKeyDel(Mlt("B", 1, 0)); }, nothing, nothing, DB_OK, DB_OK, "A/1/10"},
      {"an update", [] { return WocUpd("B", 21); }, nothing, nothing, DB_OK, DB_OK, "A/1/10 B/1/21"},
      {"an update the table refuses",
       [] { return WocUpd("A", 99); },
       [this] { engine_.Exec("alter table Kzt561Mlt add constraint mlt_woc check (MltWoc < 60)"); },
       [this] { engine_.Exec("alter table Kzt561Mlt drop constraint mlt_woc"); }, ORA_CHECK, DB_OK,
       "A/1/10 B/1/20"},
      {"an update of a row held by another session beyond the lock wait",
       [] { return WocUpd("B", 21); },
       [&] {
         holder = PgTestConnect(engine_.uri());
         ASSERT_NE(holder, nullptr);
         PQclear(PQexec(holder, "BEGIN"));
         PQclear(PQexec(holder, "select * from Kzt561Mlt where MltErf = 'B' for update"));
       },
       [&] {
         PQclear(PQexec(holder, "ROLLBACK"));
         PQfinish(holder);
         holder = nullptr;
       },
       ORA_RESOURCE_BUSY, DB_OK, "A/1/10 B/1/20"},
      {"a connection reset as the write is sent", [] { return Mlt_PKeyIns(Mlt("A", 3, 12)); },
       [this] { ArmAtTheWrite(NetProxy::Fault::Reset, "mlt_pkeyins_sp"); }, nothing, ORA_NOT_CONNECTED,
       ORA_EOF_COMM, "A/1/10 B/1/20"},
      {"no answer to the write", [] { return Mlt_PKeyIns(Mlt("A", 3, 12)); },
       [this] { ArmAtTheWrite(NetProxy::Fault::BlackHole, "mlt_pkeyins_sp"); }, nothing, ORA_RECV_TIMEOUT,
       ORA_RECV_TIMEOUT, "A/1/10 B/1/20"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome stepwise = Run(false, c.write, c.before, c.after);
    const Outcome pipelined = Run(true, c.write, c.before, c.after);
    EXPECT_EQ(pipelined, stepwise);
    EXPECT_EQ(stepwise.status, c.status);
    EXPECT_EQ(stepwise.lost, c.lost);
    EXPECT_EQ(stepwise.rows, c.rows);
    EXPECT_TRUE(stepwise.idle);
    EXPECT_NE(stepwise.log.find("ErrorCode__: " + std::to_string(c.status)), std::string::npos) << stepwise.log;
    EXPECT_EQ(stepwise.next, DB_OK);
    EXPECT_EQ(stepwise.nextRows, std::string(c.rows) + " C/1/30") << "the session writes on afterwards";
  }
}

// A write costs one round trip when sent whole and four step by step (BEGIN,
// the savepoint, the write, COMMIT); a failed one a second for its undo.
TEST_F(PgWriteShapeTest, TheWholeWriteIsOneRoundTrip) {
  for (bool pipelined : {false, true}) {
    SCOPED_TRACE(pipelined ? "pipelined" : "step by step");
    int st = 0;
    DbDriver* d = Open(pipelined, &st);
    ASSERT_EQ(st, 0);
    Db_Install(d);
    engine_.Exec("delete from Kzt561Mlt");
    ASSERT_EQ(Mlt_PKeyIns(Mlt("A", 1, 10)), 0);  // prepares the insert
    // With 50 ms added each way a round trip takes at least 100 ms.
    proxy_->SetLatency(50);
    auto timed = [](const std::function<int()>& f, int* status) {
      const auto t0 = std::chrono::steady_clock::now();
      *status = f();
      return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    };
    const double ok = timed([] { return Mlt_PKeyIns(Mlt("A", 2, 10)); }, &st);
    EXPECT_EQ(st, 0);
    const double dup = timed([] { return Mlt_PKeyIns(Mlt("A", 2, 10)); }, &st);
    EXPECT_EQ(st, ORA_DUP_KEY);
    proxy_->SetLatency(0);
    if (pipelined) {
      EXPECT_GE(ok, 100);
      EXPECT_LT(ok, 190) << "one round trip";
      EXPECT_GE(dup, 200);
      EXPECT_LT(dup, 290) << "two round trips";
    } else {
      EXPECT_GE(ok, 400) << "four round trips";
      EXPECT_GE(dup, 500) << "five round trips";
    }
    EXPECT_EQ(Rows(), "A/1/10 A/2/10");
    EXPECT_TRUE(engine_.NoOpenTransaction());
    Db_End();
  }
}

}  // namespace
