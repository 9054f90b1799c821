/*
 * Matches each input to a bind name by text and records the pairing both ways in BoundNames. It
 * checks that every name is covered exactly once, and the first mismatch returns ORA_NOT_ALL_BOUND
 * with *b only partly filled.
 */
#include "db/engine/kit/BindByName.h"

#include <cstdint>
#include <cstdio>

#include "db/engine/DbStatus.h"

int Kit_BindByName(const std::vector<std::string>& names, const DbIn* in, int nin, BoundNames* b) {
  const std::size_t n = names.size();
  b->byName.assign(n, nullptr);
  b->nameOf.assign(nin > 0 ? static_cast<std::size_t>(nin) : 0, -1);
  for (int k = 0; k < nin; ++k) {
    const DbIn& v = in[k];
    if (v.name == nullptr || v.value == nullptr) return ORA_NOT_ALL_BOUND;
    std::size_t which = n;
    if (static_cast<std::size_t>(k) < n && names[static_cast<std::size_t>(k)] == v.name) {
      which = static_cast<std::size_t>(k);
    } else {
      for (std::size_t i = 0; i < n && which == n; ++i) {
        if (names[i] == v.name) which = i;
      }
    }
    // A non-null entry means an earlier input already claimed this name.
    if (which == n || b->byName[which] != nullptr) return ORA_NOT_ALL_BOUND;
    b->byName[which] = &v;
    b->nameOf[static_cast<std::size_t>(k)] = static_cast<int>(which);
  }
  for (const DbIn* v : b->byName) {
    if (v == nullptr) return ORA_NOT_ALL_BOUND;
  }
  return DB_OK;
}
