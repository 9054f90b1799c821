/*
 * Converts a column value, given as text, a whole number or a floating-point number, into a DbVal
 * in the type of its output field: s for text, i for Int16 and Int32, d for Double. DbVal_Fit must
 * pass a value before DbVal_Store writes it into the caller's field, and DbVal_StoreFetched clears
 * each field whose conversion failed. No step rounds or cuts; a value that would change is refused
 * with a status.
 */
#include "db/engine/sql/DbValue.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <cstring>

#include "db/engine/DbStatus.h"

namespace {

// Int16 takes -32768..32767, and every other type reaching here takes the 32-bit range, so 40000
// into Int16 gives ORA_INT_OVERFLOW.
int InRange(long long x, DbType type, DbVal* v) {
  long long lo = type == DbType::Int16 ? -32768 : -2147483648LL;
  long long hi = type == DbType::Int16 ? 32767 : 2147483647LL;
  if (x < lo || x > hi) return ORA_INT_OVERFLOW;
  v->i = x;
  return DB_OK;
}

}  // namespace

int DbVal_FromWhole(long long x, DbType type, DbVal* v) {
  switch (type) {
    case DbType::Text: v->s = std::to_string(x); return DB_OK;
    case DbType::Double: v->d = static_cast<double>(x); return DB_OK;
    default: return InRange(x, type, v);
  }
}

int DbVal_FromReal(double d, DbType type, DbVal* v) {
  switch (type) {
    case DbType::Text: {
      char buf[40];
      // Seventeen significant digits read back as the same double, so 0.1 is written as
      // 0.10000000000000001.
      std::snprintf(buf, sizeof buf, "%.17g", d);
      v->s = buf;
      return DB_OK;
    }
    case DbType::Double: v->d = d; return DB_OK;
    default: {
      double t = std::trunc(d);
      // The negated test also refuses NaN, since all its comparisons are false, and it keeps the
      // later cast to long long in range.
      if (!(t >= -2147483648.0 && t <= 2147483647.0)) return ORA_INT_OVERFLOW;
      // 2.5 into Int32 is refused as truncated, while 3.0 is stored as 3.
      if (t != d) return ORA_TRUNCATED;
      return InRange(static_cast<long long>(t), type, v);
    }
  }
}

int DbVal_FromText(const char* text, std::size_t len, bool null, DbType type, DbVal* v) {
  if (type == DbType::Text) {
    v->s.clear();
    if (!null && text != nullptr) v->s.assign(text, len);
    return DB_OK;
  }
  if (null || text == nullptr) {
    v->i = 0;
    v->d = 0;
    return DB_OK;
  }
  // The number, without the blanks around it; it must be a decimal number.
  std::size_t a = 0;
  std::size_t b = len;
  while (a < b && text[a] == ' ') ++a;
  while (b > a && text[b - 1] == ' ') --b;
  std::size_t k = a;
  if (k < b && (text[k] == '+' || text[k] == '-')) ++k;
  std::size_t digits = 0;
  while (k < b && std::isdigit(static_cast<unsigned char>(text[k]))) ++k, ++digits;
  bool whole = true;
  if (k < b && text[k] == '.') {
    whole = false;
    ++k;
    while (k < b && std::isdigit(static_cast<unsigned char>(text[k]))) ++k, ++digits;
  }
  // A lone sign or point, or an empty or blank text, has no digit.
  if (digits == 0) return ORA_NUMBER;
  if (k < b && (text[k] == 'e' || text[k] == 'E')) {
    whole = false;
    ++k;
    if (k < b && (text[k] == '+' || text[k] == '-')) ++k;
    std::size_t exp = 0;
    while (k < b && std::isdigit(static_cast<unsigned char>(text[k]))) ++k, ++exp;
    if (exp == 0) return ORA_NUMBER;
  }
  if (k != b) return ORA_NUMBER;
  const std::string num(text + a, b - a);
  errno = 0;
  // Only a whole number bound for Int16 or Int32 goes through strtoll. "1e3" and "3.0" take the
  // strtod path and still yield 1000 and 3, while "-12.50" gives ORA_TRUNCATED.
  if (whole && type != DbType::Double) {
    long long x = std::strtoll(num.c_str(), nullptr, 10);
    if (errno == ERANGE) return ORA_INT_OVERFLOW;
    return InRange(x, type, v);
  }
  double d = std::strtod(num.c_str(), nullptr);
  // strtod gives infinity for a number beyond double's range.
  if (!std::isfinite(d)) return type == DbType::Double ? ORA_NUMBER : ORA_INT_OVERFLOW;
  return DbVal_FromReal(d, type, v);
}

int DbVal_Fit(const DbOut& o, const DbVal& v) {
  if (o.type != DbType::Text) return DB_OK;
  // The field keeps room for a terminator, so a width of 6 takes at most 5 characters.
  if (v.s.size() >= static_cast<std::size_t>(o.width)) return ORA_TRUNCATED;
  // An embedded zero byte would end the C string early, so it counts as a cut.
  if (v.s.find('\0') != std::string::npos) return ORA_TRUNCATED;
  return DB_OK;
}

void DbVal_Store(const DbOut& o, const DbVal& v) {
  switch (o.type) {
    case DbType::Text: {
      char* f = static_cast<char*>(o.value);
      // DbVal_Fit has passed the value; the bound only guards the field.
      std::size_t room = static_cast<std::size_t>(o.width - 1);
      std::size_t n = v.s.size() < room ? v.s.size() : room;
      std::memcpy(f, v.s.data(), n);
      f[n] = '\0';
      break;
    }
    case DbType::Int16: *static_cast<int16_t*>(o.value) = static_cast<int16_t>(v.i); break;
    case DbType::Int32: *static_cast<int32_t*>(o.value) = static_cast<int32_t>(v.i); break;
    case DbType::Double: *static_cast<double*>(o.value) = v.d; break;
  }
}

void DbVal_StoreFetched(const DbOut* out, int nout, const DbVal* v, const int* st) {
  static const DbVal kLeer;
  for (int i = 0; i < nout; ++i) DbVal_Store(out[i], st[i] == DB_OK ? v[i] : kLeer);
}

bool DbVal_ValidOutputs(const DbOut* out, int nout) {
  for (int i = 0; i < nout; ++i) {
    if (out[i].value == nullptr || (out[i].type == DbType::Text && out[i].width < 1)) return false;
  }
  return true;
}
