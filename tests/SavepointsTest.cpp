// The savepoint stack of the single-row write shape, against an engine that
// only records the steps it is asked for (and fails the ones a case names):
// each case is a sequence of calls and the steps the engine must have seen,
// in order, with the statuses the calls return.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "db/engine/DbStatus.h"
#include "db/engine/kit/Savepoints.h"

namespace {

struct FakeEngine {
  std::vector<std::string> steps;
  std::string failing;  // a step rendered as below that fails with ORA_INTERNAL

  static int Run(void* ctx, SpCmd cmd, const std::string& name) {
    auto* e = static_cast<FakeEngine*>(ctx);
    std::string step;
    switch (cmd) {
      case SpCmd::Begin: step = "begin"; break;
      case SpCmd::Savepoint: step = "savepoint " + name; break;
      case SpCmd::Release: step = "release " + name; break;
      case SpCmd::RollbackTo: step = "rollback to " + name; break;
      case SpCmd::RollbackToRelease: step = "rollback to+release " + name; break;
      case SpCmd::Rollback: step = "rollback"; break;
    }
    e->steps.push_back(step);
    return step == e->failing ? ORA_INTERNAL : DB_OK;
  }
};

// Calls, one per word group separated by ',':
//   set X | undo X | guard | own | end ok | end fail | opened | ended
// The statuses returned are collected as "st" values, the guards as
// none/callers/own.
struct Case {
  const char* name;
  const char* calls;
  const char* failing;
  const char* steps;    // the engine's steps, joined by "; "
  const char* results;  // what each call returned, joined by " "
};

std::string Join(const std::vector<std::string>& v, const char* sep) {
  std::string out;
  for (std::size_t i = 0; i < v.size(); ++i) out += (i > 0 ? sep : "") + v[i];
  return out;
}

void Play(const Case& c, std::string* steps, std::string* results) {
  FakeEngine engine;
  engine.failing = c.failing;
  Savepoints sps(SpEngine{&engine, FakeEngine::Run});
  std::vector<std::string> got;
  Savepoints::Guard guard = Savepoints::NONE;
  std::stringstream calls(c.calls);
  std::string call;
  while (std::getline(calls, call, ',')) {
    std::stringstream words(call);
    std::string verb, arg;
    words >> verb >> arg;
    int st = DB_OK;
    if (verb == "set") {
      got.push_back(std::to_string(sps.Set(arg)));
    } else if (verb == "undo") {
      got.push_back(std::to_string(sps.RollbackTo(arg)));
    } else if (verb == "guard" || verb == "own") {
      guard = verb == "guard" ? sps.GuardBegin(&st) : sps.GuardOwn(&st);
      const char* names[] = {"none", "callers", "own"};
      got.push_back(std::string(names[guard]) + (st != DB_OK ? "!" : ""));
    } else if (verb == "end") {
      sps.GuardEnd(guard, arg == "fail");
    } else if (verb == "opened") {
      sps.Opened();
    } else if (verb == "ended") {
      sps.Ended();
    }
  }
  got.push_back(sps.open() ? "open" : "closed");
  *steps = Join(engine.steps, "; ");
  *results = Join(got, " ");
}

TEST(Savepoints, CallSequences) {
  const Case cases[] = {
      // A write that succeeds: the savepoint begins the transaction, the
      // commit (ended) closes it.
      {"first savepoint begins", "set W_Sp, ended", "", "begin; savepoint W_Sp", "0 closed"},
      // A failed write: its savepoint began the transaction, so the whole
      // transaction goes and none stays open.
      {"undo of the first rolls back whole", "set W_Sp, undo W_Sp", "", "begin; savepoint W_Sp; rollback",
       "0 0 closed"},
      {"undo of a later one keeps the earlier", "set A, set B, undo B", "",
       "begin; savepoint A; savepoint B; rollback to+release B", "0 0 0 open"},
      // Set again, a name replaces its earlier savepoint; the first one set
      // again no longer began the transaction.
      {"a name set again", "set A, set A, undo A", "",
       "begin; savepoint A; release A; savepoint A; rollback to+release A", "0 0 0 open"},
      {"names compare without case", "set Err_Sp, undo ERR_SP", "", "begin; savepoint Err_Sp; rollback",
       "0 0 closed"},
      {"undo of a name never set", "undo X, set A, undo X", "", "begin; savepoint A", "-1086 0 -1086 open"},
      {"an empty name", "set", "", "", "-900 closed"},
      // A savepoint that fails in the transaction it began takes it back.
      {"failed first savepoint", "set A", "savepoint A", "begin; savepoint A; rollback", "-600 closed"},
      {"failed begin", "set A", "begin", "begin", "-600 closed"},
      {"failed release keeps the stack", "set A, set B, set A", "release A",
       "begin; savepoint A; savepoint B; release A", "0 0 -600 open"},
      // Guards: none outside a transaction; the caller's savepoint right
      // after it was set; the driver's own otherwise.
      {"no guard outside a transaction", "guard, end fail", "", "", "none closed"},
      {"the caller's savepoint guards", "set A, guard, end fail", "",
       "begin; savepoint A; rollback to A", "0 callers open"},
      {"the caller's guard left alone on success", "set A, guard, end ok", "", "begin; savepoint A",
       "0 callers open"},
      {"an own guard after the caller's was used", "set A, guard, end ok, guard, end fail", "",
       "begin; savepoint A; savepoint wf__stmt_sp; rollback to+release wf__stmt_sp", "0 callers own open"},
      {"an own guard released on success", "set A, guard, guard, end ok", "",
       "begin; savepoint A; savepoint wf__stmt_sp; release wf__stmt_sp", "0 callers own open"},
      {"a failed own guard", "set A, guard, guard", "savepoint wf__stmt_sp",
       "begin; savepoint A; savepoint wf__stmt_sp", "0 callers none! open"},
      {"own guard whatever the caller did", "set A, own, end fail", "",
       "begin; savepoint A; savepoint wf__stmt_sp; rollback to+release wf__stmt_sp", "0 own open"},
      {"own guard outside a transaction", "own", "", "", "none closed"},
      // A trial's transaction: savepoints nest inside it and never end it.
      {"inside an opened transaction", "opened, set A, undo A, guard", "",
       "savepoint A; rollback to+release A; savepoint wf__stmt_sp", "0 0 own open"},
      {"ended forgets the savepoints", "set A, ended, undo A", "", "begin; savepoint A", "0 -1086 closed"},
  };
  for (const Case& c : cases) {
    std::string steps, results;
    Play(c, &steps, &results);
    EXPECT_EQ(steps, c.steps) << c.name;
    EXPECT_EQ(results, c.results) << c.name;
  }
}

TEST(Savepoints, FollowsTheEngine) {
  FakeEngine engine;
  Savepoints sps(SpEngine{&engine, FakeEngine::Run});
  // A transaction the stack did not begin (the engine reports one open).
  sps.Follow(true);
  EXPECT_TRUE(sps.open());
  EXPECT_EQ(sps.Set("A"), DB_OK);
  EXPECT_EQ(Join(engine.steps, "; "), "savepoint A");
  // The engine ended it by itself: the stack forgets its savepoints.
  sps.Follow(false);
  EXPECT_FALSE(sps.open());
  EXPECT_EQ(sps.RollbackTo("A"), ORA_NO_SAVEPOINT);
}

}  // namespace
