// The statements of a session, each analysed (and prepared) once. Statement
// texts are the program's constants: a text met before is found by its
// address (and confirmed by its content); a new address falls back to the
// text itself, so a text built at run time is made once too.
#pragma once

#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>

#include "db/engine/DbStatus.h"

template <typename T>
class StatementCache {
 public:
  // The entry of `sql`; a new one is made by make(sql, &entry), which
  // returns 0 or the status Find returns.
  template <typename Make>
  int Find(const char* sql, Make make, T** out) {
    if (sql == nullptr) return ORA_INVALID_SQL;
    auto hit = byPointer_.find(sql);
    if (hit != byPointer_.end() && std::strcmp(hit->second.first->c_str(), sql) == 0) {
      *out = hit->second.second;
      return DB_OK;
    }
    auto it = byText_.find(sql);
    if (it == byText_.end()) {
      std::unique_ptr<T> entry;
      int st = make(sql, &entry);
      if (st != DB_OK) return st;
      it = byText_.emplace(sql, std::move(entry)).first;
    }
    byPointer_[sql] = {&it->first, it->second.get()};
    *out = it->second.get();
    return DB_OK;
  }

  // Drops every entry (before the connection they belong to ends).
  void Clear() {
    byPointer_.clear();
    byText_.clear();
  }

 private:
  std::unordered_map<std::string, std::unique_ptr<T>> byText_;
  std::unordered_map<const char*, std::pair<const std::string*, T*>> byPointer_;
};
