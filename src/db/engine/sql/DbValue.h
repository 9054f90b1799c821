// Output values as the drivers hand them to the statement functions: a
// column is converted into the type of its output field first, for the whole
// row, and checked against its field. Nothing is ever cut or rounded: a value
// that would change on its way into the field is a row fault (Db_RowFault),
// the same one through every driver.
#pragma once

#include <cstddef>
#include <string>

#include "db/engine/DbDriver.h"

struct DbVal {
  long long i = 0;
  double d = 0;
  std::string s;
};

// A column given as text (null: a NULL column, which reads as 0 or the
// empty text). A number field takes a decimal number, optionally signed,
// with fraction and exponent and with blanks around it. Returns 0,
// ORA_NUMBER for a text that is no number (the empty text included),
// ORA_INT_OVERFLOW for a whole number outside the field, or ORA_TRUNCATED for
// a number with a fraction read into a whole-number field.
int DbVal_FromText(const char* text, std::size_t len, bool null, DbType type, DbVal* v);

// A column given as a whole number or as a floating-point number.
int DbVal_FromWhole(long long x, DbType type, DbVal* v);
int DbVal_FromReal(double d, DbType type, DbVal* v);

// Checks a converted value against its field: ORA_TRUNCATED for a text
// longer than the field (terminator included) or holding a zero byte.
int DbVal_Fit(const DbOut& out, const DbVal& v);

// Writes a converted and checked value into its field.
void DbVal_Store(const DbOut& out, const DbVal& v);

// Writes a fetched row: each field whose column converted (st[i] == 0)
// receives it, each other field is cleared (empty text, 0). A row with a row
// fault is so still named, for the caller to leave it alone.
void DbVal_StoreFetched(const DbOut* out, int nout, const DbVal* v, const int* st);

// False when an output has no field or a text field has no room.
bool DbVal_ValidOutputs(const DbOut* out, int nout);
