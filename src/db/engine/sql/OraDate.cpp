/*
 * Reads, writes and computes Oracle-style dates held as OraDateTime fields. NextElem splits a
 * format into the elements yyyy, mm, dd, hh24, mi and ss, plus single literal characters.
 * Ora_ToChar and Ora_ToDate walk a format on each call, while Ora_ParseFormat records the walk
 * once in an OraFormat for Ora_Format to replay. Writing uses direct digits when every field fits
 * its width, and snprintf otherwise. Day arithmetic goes through a count of days since 1970-01-01.
 */
#include "db/engine/sql/OraDate.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace {

// The values are stored as bytes in OraFormat.elem and cast back in Ora_Format.
enum Elem { E_YYYY, E_MM, E_DD, E_HH24, E_MI, E_SS, E_LIT, E_BAD };

// Next element of a format at fmt[i]; advances i.
Elem NextElem(const char* fmt, std::size_t& i, char* lit) {
  // Matches a lowercase word case-insensitively and consumes it. Stopping at the terminator keeps
  // a short tail such as "m" from being read past its end.
  auto is = [&](const char* w) {
    std::size_t n = std::strlen(w);
    for (std::size_t k = 0; k < n; ++k) {
      if (fmt[i + k] == '\0' ||
          std::tolower(static_cast<unsigned char>(fmt[i + k])) != w[k])
        return false;
    }
    i += n;
    return true;
  };
  // Single letters have no element of their own, so "yy" or "hh" gives E_BAD.
  if (is("yyyy")) return E_YYYY;
  if (is("hh24")) return E_HH24;
  if (is("mm")) return E_MM;
  if (is("dd")) return E_DD;
  if (is("mi")) return E_MI;
  if (is("ss")) return E_SS;
  char c = fmt[i];
  if (c == '-' || c == '/' || c == ':' || c == '.' || c == ' ' || c == ',') {
    *lit = c;
    ++i;
    return E_LIT;
  }
  return E_BAD;
}

// Takes exactly n digits, so "5" where "dd" stands fails. On failure v is untouched, though i may
// already have moved.
bool ReadDigits(const char* s, std::size_t& i, int n, int* v) {
  int x = 0;
  for (int k = 0; k < n; ++k) {
    if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
    x = x * 10 + (s[i] - '0');
    ++i;
  }
  *v = x;
  return true;
}

// Counts in 400-year eras of 146097 days, with years starting on March 1 so the leap day ends a
// year. For 1970-01-01: y becomes 1969, era 4, yoe 369, doy 306, doe 135080, and
// 4*146097+135080-719468 = 0.
long DaysFromCivil(int y, int m, int d) {
  y -= m <= 2;
  long era = (y >= 0 ? y : y - 399) / 400;
  long yoe = y - era * 400;
  long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

// The inverse of DaysFromCivil, so 0 gives 1970-01-01 again. Months are counted from March: mp 10
// and 11 become January and February, and the year is raised by one for them.
void CivilFromDays(long z, int* y, int* m, int* d) {
  z += 719468;
  long era = (z >= 0 ? z : z - 146096) / 146097;
  long doe = z - era * 146097;
  long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  long yy = yoe + era * 400;
  long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  long mp = (5 * doy + 2) / 153;
  *d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  *m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  *y = static_cast<int>(yy + (*m <= 2));
}

// Writes v (0..99) as two digits.
char* Two(char* p, int v) {
  p[0] = static_cast<char>('0' + v / 10);
  p[1] = static_cast<char>('0' + v % 10);
  return p + 2;
}

// Writes v (0..9999) as four digits.
char* Four(char* p, int v) {
  p = Two(p, v / 100);
  return Two(p, v % 100);
}

// A two-digit field, written directly or (out of range) by snprintf.
std::size_t Field(char* buf, std::size_t size, int v, bool direct) {
  if (direct) {
    Two(buf, v);
    return 2;
  }
  int n = std::snprintf(buf, size, "%02d", v);
  // snprintf returns the length it wanted, so the count is clipped to what fit before the
  // terminator: -123 with size 3 counts 2.
  return n < 0 ? 0 : static_cast<std::size_t>(n) < size ? static_cast<std::size_t>(n) : size - 1;
}

// The bounds are digit widths, not calendar validity, so a month of 13 still counts as in range.
bool InRange(const OraDateTime& dt) {
  return dt.year >= 0 && dt.year <= 9999 && dt.month >= 0 && dt.month <= 99 && dt.day >= 0 && dt.day <= 99 &&
         dt.hour >= 0 && dt.hour <= 99 && dt.minute >= 0 && dt.minute <= 99 && dt.second >= 0 && dt.second <= 99;
}

}  // namespace

int Ora_DaysInMonth(int year, int month) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

bool Ora_ReadStored(const char* text, OraDateTime* out) {
  if (text == nullptr) return false;
  OraDateTime dt{0, 0, 0, 0, 0, 0};
  std::size_t i = 0;
  if (!ReadDigits(text, i, 4, &dt.year) || text[i++] != '-' || !ReadDigits(text, i, 2, &dt.month) ||
      text[i++] != '-' || !ReadDigits(text, i, 2, &dt.day))
    return false;
  if (text[i] == ' ' || text[i] == 'T') {
    ++i;
    if (!ReadDigits(text, i, 2, &dt.hour) || text[i++] != ':' || !ReadDigits(text, i, 2, &dt.minute))
      return false;
    if (text[i] == ':') {
      ++i;
      if (!ReadDigits(text, i, 2, &dt.second)) return false;
      if (text[i] == '.') {
        ++i;
        while (std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
      }
    }
  }
  if (text[i] != '\0') return false;
  // Checked after reading, so "2024-02-30" is refused by its day, and a date given without a time
  // keeps 00:00:00.
  if (dt.month < 1 || dt.month > 12 || dt.day < 1 || dt.day > Ora_DaysInMonth(dt.year, dt.month) ||
      dt.hour > 23 || dt.minute > 59 || dt.second > 59)
    return false;
  *out = dt;
  return true;
}

std::string Ora_Stored(const OraDateTime& dt) {
  if (InRange(dt)) {
    // Exactly the 19 characters of 'YYYY-MM-DD HH:MM:SS', with no terminator, since the string is
    // built by length.
    char b[19];
    char* p = Four(b, dt.year);
    *p++ = '-';
    p = Two(p, dt.month);
    *p++ = '-';
    p = Two(p, dt.day);
    *p++ = ' ';
    p = Two(p, dt.hour);
    *p++ = ':';
    p = Two(p, dt.minute);
    *p++ = ':';
    Two(p, dt.second);
    return std::string(b, sizeof b);
  }
  char buf[32];
  // Out-of-range fields, such as a negative hour, come out as snprintf writes them, possibly wider
  // than the stored form.
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", dt.year, dt.month, dt.day, dt.hour,
                dt.minute, dt.second);
  return buf;
}

bool Ora_ToChar(const OraDateTime& dt, const char* fmt, std::string* out) {
  out->clear();
  // The fields of a date read from its stored text are in range: their
  // digits are written directly.
  const bool direct = InRange(dt);
  char buf[8];
  for (std::size_t i = 0; fmt[i] != '\0';) {
    char lit = 0;
    Elem e = NextElem(fmt, i, &lit);
    std::size_t n = 2;
    switch (e) {
      case E_YYYY:
        if (direct) {
          Four(buf, dt.year);
          n = 4;
        } else {
          // A year above 9999 keeps only its last four digits here, so 12345 is written as 2345.
          int w = std::snprintf(buf, sizeof buf, "%04d", dt.year % 10000);
          n = w < 0 ? 0 : static_cast<std::size_t>(w) < sizeof buf ? static_cast<std::size_t>(w) : sizeof buf - 1;
        }
        break;
      case E_MM: n = Field(buf, sizeof buf, dt.month, direct); break;
      case E_DD: n = Field(buf, sizeof buf, dt.day, direct); break;
      case E_HH24: n = Field(buf, sizeof buf, dt.hour, direct); break;
      case E_MI: n = Field(buf, sizeof buf, dt.minute, direct); break;
      case E_SS: n = Field(buf, sizeof buf, dt.second, direct); break;
      case E_LIT:
        buf[0] = lit;
        n = 1;
        break;
      // out keeps what the elements before the unknown one appended.
      case E_BAD: return false;
    }
    out->append(buf, n);
  }
  return true;
}

bool Ora_ParseFormat(const char* fmt, OraFormat* out) {
  out->count = 0;
  if (fmt == nullptr) return false;
  for (std::size_t i = 0; fmt[i] != '\0';) {
    char lit = 0;
    Elem e = NextElem(fmt, i, &lit);
    // The check comes before storing, so a 33rd element fails instead of writing past the arrays.
    if (e == E_BAD || out->count == OraFormat::kMax) return false;
    out->elem[out->count] = static_cast<unsigned char>(e);
    out->lit[out->count] = lit;
    ++out->count;
  }
  return true;
}

std::size_t Ora_Format(const OraDateTime& dt, const OraFormat& f, char* out) {
  const bool direct = InRange(dt);
  char* p = out;
  for (int k = 0; k < f.count; ++k) {
    switch (static_cast<Elem>(f.elem[k])) {
      case E_YYYY:
        if (direct) {
          p = Four(p, dt.year);
        } else {
          char buf[8];
          int w = std::snprintf(buf, sizeof buf, "%04d", dt.year % 10000);
          for (int j = 0; j < w && j < 4; ++j) *p++ = buf[j];
        }
        break;
      // A room of 3 lets snprintf write two characters and its terminator. The terminator is not
      // counted, and the next element writes over it.
      case E_MM: p += Field(p, 3, dt.month, direct); break;
      case E_DD: p += Field(p, 3, dt.day, direct); break;
      case E_HH24: p += Field(p, 3, dt.hour, direct); break;
      case E_MI: p += Field(p, 3, dt.minute, direct); break;
      case E_SS: p += Field(p, 3, dt.second, direct); break;
      case E_LIT: *p++ = f.lit[k]; break;
      case E_BAD: break;
    }
  }
  return static_cast<std::size_t>(p - out);
}

int Ora_ToDate(const char* text, const char* fmt, OraDateTime* out) {
  if (text == nullptr) return 1;
  bool blank = true;
  for (const char* p = text; *p != '\0'; ++p) {
    if (*p != ' ') blank = false;
  }
  if (blank) return 1;
  // Fields the format leaves out default to month 1, day 1 and midnight. The year defaults to 0,
  // so a format without yyyy ends in -1841.
  OraDateTime dt{0, 1, 1, 0, 0, 0};
  std::size_t t = 0;
  for (std::size_t i = 0; fmt[i] != '\0';) {
    char lit = 0;
    Elem e = NextElem(fmt, i, &lit);
    int* field = nullptr;
    int width = 2;
    switch (e) {
      case E_YYYY: field = &dt.year; width = 4; break;
      case E_MM: field = &dt.month; break;
      case E_DD: field = &dt.day; break;
      case E_HH24: field = &dt.hour; break;
      case E_MI: field = &dt.minute; break;
      case E_SS: field = &dt.second; break;
      case E_LIT:
        // Literals must match exactly, so "05-03-2024" read with "dd.mm.yyyy" gives -1830.
        if (text[t] != lit) return -1830;
        ++t;
        continue;
      case E_BAD: return -1821;
    }
    if (!ReadDigits(text, t, width, field)) return -1830;
  }
  // Text left after the format, as in "05.03.2024 10" read with "dd.mm.yyyy", does not match.
  if (text[t] != '\0') return -1830;
  if (dt.year == 0) return -1841;
  if (dt.month < 1 || dt.month > 12) return -1843;
  // The first failing field decides the code: "30.02.2024" read with "dd.mm.yyyy" gives -1847.
  if (dt.day < 1 || dt.day > Ora_DaysInMonth(dt.year, dt.month)) return -1847;
  if (dt.hour > 23) return -1850;
  if (dt.minute > 59) return -1851;
  if (dt.second > 59) return -1852;
  *out = dt;
  return 0;
}

OraDateTime Ora_AddDays(const OraDateTime& dt, long days) {
  OraDateTime r = dt;
  // Only the date moves, through the day count: 2024-02-28 10:00 plus 1 gives 2024-02-29 10:00,
  // and a negative count moves back.
  CivilFromDays(DaysFromCivil(dt.year, dt.month, dt.day) + days, &r.year, &r.month, &r.day);
  return r;
}
