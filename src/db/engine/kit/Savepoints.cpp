/*
 * Keeps the caller's savepoint names for the open transaction as a stack and turns Set, RollbackTo
 * and the statement guards into engine steps through the SpEngine callback. open_, bareStart_ and
 * justSaved_ record whether a transaction is open, whether its first savepoint began it, and
 * whether the last call set one. Ended, Opened and Follow bring this state back in line with the
 * engine.
 */
#include "db/engine/kit/Savepoints.h"

#include <cctype>

#include "db/engine/DbStatus.h"

namespace {

bool EqualNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

}  // namespace

int Savepoints::Find(const std::string& name) const {
  // The search runs from the newest name and ignores case.
  for (int i = static_cast<int>(names_.size()) - 1; i >= 0; --i) {
    if (EqualNoCase(names_[static_cast<std::size_t>(i)], name)) return i;
  }
  return -1;
}

int Savepoints::Set(const std::string& name) {
  if (name.empty()) return ORA_INVALID_SQL;
  int st = DB_OK;
  if (!open_) {
    st = Run(SpCmd::Begin, std::string());
    if (st != DB_OK) return st;
    // Begin is not a caller savepoint: the state is reset, then the transaction is marked open and
    // as begun by the savepoint that follows.
    Ended();
    open_ = true;
    bareStart_ = true;
  } else {
    int i = Find(name);
    if (i >= 0) {
      st = Run(SpCmd::Release, name);
      if (st != DB_OK) return st;
      // Releasing a name on the engine also releases every later savepoint, so the stack is cut at
      // i. When the first name is released, the transaction no longer counts as begun by a
      // savepoint.
      if (i == 0) bareStart_ = false;
      names_.resize(static_cast<std::size_t>(i));
    }
  }
  st = Run(SpCmd::Savepoint, name);
  if (st != DB_OK) {
    // Only a Set that began the transaction rolls it back; the rollback's own status is not
    // returned.
    if (names_.empty() && bareStart_) {
      Run(SpCmd::Rollback, std::string());
      Ended();
    }
    return st;
  }
  names_.push_back(name);
  justSaved_ = true;
  return DB_OK;
}

int Savepoints::RollbackTo(const std::string& name) {
  justSaved_ = false;
  int i = Find(name);
  if (i < 0) return ORA_NO_SAVEPOINT;
  // With Set A (which begins the transaction), Set B, then RollbackTo A, the whole transaction is
  // rolled back and ends, the stack is emptied and open_ becomes false.
  if (i == 0 && bareStart_) {
    int st = Run(SpCmd::Rollback, std::string());
    Ended();
    return st;
  }
  int st = Run(SpCmd::RollbackToRelease, name);
  if (st != DB_OK) return st;
  names_.resize(static_cast<std::size_t>(i));
  return DB_OK;
}

Savepoints::Guard Savepoints::GuardBegin(int* st) {
  *st = DB_OK;
  Guard guard = NONE;
  if (open_) {
    // The savepoint the caller has just set is the guard: a failed statement rolls back to it and
    // keeps it.
    if (justSaved_ && !names_.empty()) {
      guard = CALLERS;
    } else {
      guard = GuardOwn(st);
    }
  }
  // A savepoint just set guards one statement only.
  justSaved_ = false;
  return *st == DB_OK ? guard : NONE;
}

Savepoints::Guard Savepoints::GuardOwn(int* st) {
  *st = DB_OK;
  if (!open_) return NONE;
  *st = Run(SpCmd::Savepoint, SP_STMT_GUARD);
  return *st == DB_OK ? OWN : NONE;
}

void Savepoints::GuardEnd(Guard guard, bool failed) {
  if (guard == CALLERS && failed && !names_.empty()) Run(SpCmd::RollbackTo, names_.back());
  if (guard == OWN) Run(failed ? SpCmd::RollbackToRelease : SpCmd::Release, SP_STMT_GUARD);
}

void Savepoints::Ended() {
  open_ = false;
  names_.clear();
  bareStart_ = false;
  justSaved_ = false;
}

void Savepoints::Opened() {
  Ended();
  open_ = true;
}

void Savepoints::Follow(bool engineInTransaction) {
  if (!engineInTransaction) {
    Ended();
  } else if (!open_) {
    open_ = true;
  }
}
