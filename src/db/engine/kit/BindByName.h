// Binding by name, as every driver binds: each input names one bind name of
// the statement text, every name of the text is given exactly once, and no
// input names anything else. The callers give the names mostly in the order
// of the text, so the name at the input's own place is tried first.
#pragma once

#include <string>
#include <vector>

#include "db/engine/DbDriver.h"

struct BoundNames {
  std::vector<const DbIn*> byName;  // per name of the text: its input
  std::vector<int> nameOf;          // per input: the index of its name
};

// Fills *b; 0, or ORA_NOT_ALL_BOUND when an input has no name or value,
// names what the text does not use, or names one twice, or a name of the
// text is not given.
int Kit_BindByName(const std::vector<std::string>& names, const DbIn* in, int nin, BoundNames* b);
