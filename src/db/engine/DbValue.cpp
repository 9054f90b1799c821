/*
 * Converts one column value, given as a whole number, a floating-point number or text, into a
 * DbVal for the type of its output field, then writes it into the caller's field. Whole-number
 * fields are checked against the Int16 or Int32 range in InRange and report ORA_INT_OVERFLOW. Text
 * is read first as a base-10 integer and otherwise as a real that is truncated. DbVal_Store
 * expects a value converted for that same field.
 */
#include "db/engine/DbValue.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <cstring>

#include "db/engine/DbStatus.h"

namespace {

// Every type other than Int16 gets the Int32 bounds. On overflow, v->i is left unchanged.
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
      std::snprintf(buf, sizeof buf, "%.17g", d);
      v->s = buf;
      return DB_OK;
    }
    case DbType::Double: v->d = d; return DB_OK;
    default: {
      // Truncates toward zero: 3.9 becomes 3 and -3.9 becomes -3. The negated test also rejects
      // NaN. The range check comes before the cast to long long, so 1e20 returns ORA_INT_OVERFLOW
      // instead of being cast.
      double t = std::trunc(d);
      if (!(t >= -2147483648.0 && t <= 2147483647.0)) return ORA_INT_OVERFLOW;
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
  // A NULL column reads as 0 in either number field.
  if (null || text == nullptr) {
    v->i = 0;
    v->d = 0;
    return DB_OK;
  }
  char* end = nullptr;
  // Parsing stops at the terminating zero byte, not at len. "12" is taken whole here. "12.5" stops
  // at '.' and falls through to strtod, giving 12. A value too large for long long sets errno,
  // goes through strtod, and then overflows the field.
  if (type != DbType::Double) {
    errno = 0;
    long long x = std::strtoll(text, &end, 10);
    if (end != text && *end == '\0' && errno == 0) return InRange(x, type, v);
  }
  errno = 0;
  double d = std::strtod(text, &end);
  if (end == text || *end != '\0') return ORA_NUMBER;
  return DbVal_FromReal(d, type, v);
}

void DbVal_Store(const DbOut& o, const DbVal& v) {
  switch (o.type) {
    case DbType::Text: {
      char* f = static_cast<char*>(o.value);
      // One byte is kept for the terminator, so width must be at least 1. Storing "abcdef" into
      // width 4 gives "abc".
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

bool DbVal_ValidOutputs(const DbOut* out, int nout) {
  for (int i = 0; i < nout; ++i) {
    if (out[i].value == nullptr || (out[i].type == DbType::Text && out[i].width < 1)) return false;
  }
  return true;
}
