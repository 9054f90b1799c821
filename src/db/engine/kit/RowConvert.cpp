/*
 * Turns the values an engine gave for a row into the caller's output fields, and drives the fetch
 * of a cursor whose rows sit in a RowStore. Kit_Convert picks the DbVal conversion by the value's
 * kind and then fits the result to its field. Kit_ConvertRow runs a converter over every column
 * and keeps each status. Kit_Fetch reads the next stored row through Rows_Peek and Rows_Next,
 * converts it, and writes what converted.
 */
#include "db/engine/kit/RowConvert.h"

#include "db/engine/DbStatus.h"

int Kit_Convert(const RowVal& c, const DbOut& o, DbVal* v) {
  int rc = DB_OK;
  switch (c.kind) {
    // A NULL goes through the text conversion with the null flag set, so the field's type decides
    // how a NULL lands.
    case RowValKind::Null: rc = DbVal_FromText(nullptr, 0, true, o.type, v); break;
    case RowValKind::Whole: rc = DbVal_FromWhole(c.i, o.type, v); break;
    case RowValKind::Real: rc = DbVal_FromReal(c.d, o.type, v); break;
    case RowValKind::Text: rc = DbVal_FromText(c.s, c.len, false, o.type, v); break;
  }
  // The fit is checked only when the conversion succeeded; a conversion failure is returned as it
  // is.
  return rc == DB_OK ? DbVal_Fit(o, *v) : rc;
}

int Kit_ConvertRow(const RowVal* cols, const DbOut* out, int nout, KitRow* row, KitConvertFn fn) {
  // A negative nout counts as zero columns: nothing is converted and DB_OK is returned.
  const std::size_t n = nout > 0 ? static_cast<std::size_t>(nout) : 0;
  if (row->val.size() < n) row->val.resize(n);
  if (row->st.size() < n) row->st.resize(n);
  int first = DB_OK;
  for (std::size_t i = 0; i < n; ++i) {
    row->st[i] = fn(cols[i], out[i], &row->val[i]);
    // Every column is converted even after a failure; `first` keeps the earliest non-zero status,
    // so statuses 0, -1, -2 give -1.
    if (first == DB_OK) first = row->st[i];
  }
  return first;
}

void Kit_StoreRow(const DbOut* out, int nout, const KitRow& row) {
  for (int i = 0; i < nout; ++i) DbVal_Store(out[i], row.val[static_cast<std::size_t>(i)]);
}

int Kit_Fetch(KitCursor* c, const DbOut* out, int nout, KitRow* row, KitConvertFn fn) {
  if (!DbVal_ValidOutputs(out, nout) || c->columns != nout) return ORA_SELECT_LIST;
  int st = Rows_Peek(&c->rows);
  if (st == DB_OK) st = Rows_Next(&c->rows);
  if (st != DB_OK) {
    // A failure of the cursor is returned once; it ends the cursor.
    if (st == DB_NOTFOUND) return st;
    // DB_NOTFOUND never sets `failed`, so fetching past the end keeps returning 1403; only a real
    // failure is reported once and then turns into ORA_FETCH_SEQUENCE.
    if (c->failed) return ORA_FETCH_SEQUENCE;
    c->failed = true;
    return st;
  }
  const int first = Kit_ConvertRow(c->rows.row.data(), out, nout, row, fn);
  // A row fault names the row and passes it: the next fetch delivers the
  // next row.
  DbVal_StoreFetched(out, nout, row->val.data(), row->st.data());
  return first;
}

void Kit_Finish(KitCursor* c) {
  c->open = false;
  Rows_Clear(&c->rows);
  c->failed = false;
}
