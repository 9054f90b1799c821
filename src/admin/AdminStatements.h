// The statements of the batch, as its statement functions hand them to the
// database layer: each function is called once against a recording driver
// that runs nothing, so the texts, bind names and types are exactly the
// batch's own.
#pragma once

#include <string>
#include <vector>

#include "db/engine/DbDriver.h"

struct AdminInput {
  std::string name;
  DbType type;
};

struct AdminStatement {
  std::string function;  // the statement function that runs it
  std::string sql;       // the text as the function hands it over
  std::vector<AdminInput> inputs;
  int outputs = 0;       // outputs of a single-row select or a cursor's fetch
};

// Every distinct (function, text) pair of the batch's statement functions,
// in the order of the functions. The session's driver is left as it was.
std::vector<AdminStatement> Admin_BatchStatements();

// Values of the inputs' types for preparing a statement (zero, the empty
// text); `storage` keeps them alive while `in` is used.
struct AdminInputValues {
  std::vector<DbIn> in;
  int32_t whole = 0;
  int16_t shortWhole = 0;
  double real = 0;
};
void Admin_InputValues(const AdminStatement& s, AdminInputValues* values);
