// The savepoints of the single-row write shape on an engine that does not
// keep the session in a transaction by itself (PostgreSQL, SQLite through
// ODBC): "savepoint X" begins a transaction when none is open, "rollback
// to X" undoes to X and releases it, or rolls the transaction back whole
// when X began it, so that no transaction stays open after a failed write.
// A statement run inside a transaction is guarded, where the engine needs
// it, so that its failure undoes that statement alone: by the savepoint the
// caller has just set, or by one of the driver's own around it.
//
// The stack only decides; the driver runs each step on its engine through
// one callback, which renders it as the engine wants it.
#pragma once

#include <string>
#include <vector>

// The steps the stack asks of the engine.
enum class SpCmd {
  Begin,              // begin a transaction
  Savepoint,          // set savepoint `name`
  Release,            // release savepoint `name`
  RollbackTo,         // undo to savepoint `name`, keeping it
  RollbackToRelease,  // undo to savepoint `name` and release it
  Rollback,           // roll the transaction back whole (it ends)
};

// Runs one step; returns its status (0 or negative).
struct SpEngine {
  void* ctx;
  int (*run)(void* ctx, SpCmd cmd, const std::string& name);
};

// The savepoint a driver sets itself around a statement inside a
// transaction.
constexpr const char* SP_STMT_GUARD = "wf__stmt_sp";

struct Savepoints {
  explicit Savepoints(SpEngine engine) : engine_(engine) {}

  // "savepoint X" (name as the driver sends it): begins a transaction when
  // none is open; a name set again replaces the earlier savepoint of that
  // name. A failed set in the transaction it began rolls that back.
  int Set(const std::string& name);
  // "rollback  to X": ORA_NO_SAVEPOINT for a name not set.
  int RollbackTo(const std::string& name);

  // A statement's guard: NONE outside a transaction, CALLERS when the
  // caller has just set a savepoint, OWN for one set by the driver (the
  // status of setting it in *st).
  enum Guard { NONE, CALLERS, OWN };
  Guard GuardBegin(int* st);
  // A guard of the driver's own whatever the caller did (inside a
  // transaction only).
  Guard GuardOwn(int* st);
  // Ends the guard: `failed` undoes the statement (to the caller's
  // savepoint, or to the driver's own one, which is released either way).
  void GuardEnd(Guard guard, bool failed);

  // The transaction has ended (commit, rollback, or the engine's own end).
  void Ended();
  // A transaction is open that no savepoint began (a trial): the batch's
  // savepoints nest inside it.
  void Opened();
  // Follows the engine's own picture: ended when it has no transaction, a
  // transaction the stack did not know of is taken as opened.
  void Follow(bool engineInTransaction);

  bool open() const { return open_; }
  bool empty() const { return names_.empty(); }
  const std::string& last() const { return names_.back(); }

 private:
  int Find(const std::string& name) const;
  int Run(SpCmd cmd, const std::string& name) { return engine_.run(engine_.ctx, cmd, name); }

  SpEngine engine_;
  std::vector<std::string> names_;  // the caller's savepoints of the open transaction, oldest first
  bool open_ = false;               // a transaction is open
  bool bareStart_ = false;          // the first of names_ began the transaction
  bool justSaved_ = false;          // the last call set a savepoint
};
