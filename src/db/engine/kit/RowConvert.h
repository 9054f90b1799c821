// A row's way from the engine into the caller's fields, the same for every
// driver: each column, as the engine gives it (RowVal: NULL, whole number,
// floating-point number or text), is converted into the type of its output
// field and checked against the field (DbValue.h); the row's status is the
// first column's failure. A single-row select writes its fields only when
// every column converted; a cursor's fetch writes what converted and clears
// the rest (a row fault names its row).
#pragma once

#include <vector>

#include "db/engine/DbDriver.h"
#include "db/engine/kit/RowStore.h"
#include "db/engine/sql/DbValue.h"

// Converts one column into its field and checks it there.
int Kit_Convert(const RowVal& c, const DbOut& o, DbVal* v);

// A driver whose engine gives some columns in a form of its own converts
// them first and hands the rest on to Kit_Convert.
using KitConvertFn = int (*)(const RowVal& c, const DbOut& o, DbVal* v);

// The converted values of one row and each column's status.
struct KitRow {
  std::vector<DbVal> val;
  std::vector<int> st;
};

// Converts the row's first nout columns; returns the first failure, or 0.
int Kit_ConvertRow(const RowVal* cols, const DbOut* out, int nout, KitRow* row, KitConvertFn fn = Kit_Convert);

// A single-row select's fields, once every column converted.
void Kit_StoreRow(const DbOut* out, int nout, const KitRow& row);

// A cursor whose rows were taken whole at its open, as every driver keeps
// them.
struct KitCursor {
  bool open = false;
  int columns = 0;
  RowStore rows;
  bool failed = false;  // a fetch has returned a failure of the cursor
};

// The fetch of such a cursor: ORA_SELECT_LIST for outputs that do not
// match, the next row converted into the fields (0 or its row fault), 1403
// after the last row; a failure of the cursor is returned once, then
// ORA_FETCH_SEQUENCE.
int Kit_Fetch(KitCursor* c, const DbOut* out, int nout, KitRow* row, KitConvertFn fn = Kit_Convert);

// Closes such a cursor (its store is kept for the next open).
void Kit_Finish(KitCursor* c);
