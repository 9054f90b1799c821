/*
 * Finds, in a statement text, each comparison of a column's day as text with a bind, and turns a
 * bound text into the day bounds a range on that column needs. Sql_NextDayCompare scans for the
 * earliest TO_CHAR or CONCAT call. CompareAt accepts a call only when it stands as a whole
 * conjunct, holds exactly a column and the 'yyyymmdd' format, and is followed by an operator and a
 * bind. When the statement runs, Sql_DateParamValue turns each date parameter's bound text into a
 * stored timestamp, an open bound, or a TO_DATE result.
 */
#include "db/engine/sql/SqlDayRange.h"

#include <cctype>
#include <cstring>
#include <vector>

#include "db/engine/sql/SqlText.h"

namespace {

// The identifier that ends just before `end` (blanks before `end` skipped),
// lower case; empty when there is none.
std::string WordBefore(const std::string& t, std::size_t end) {
  // Walks back over blanks, then over identifier characters; with "... where  TO_CHAR" and end at
  // the T, it returns "where".
  std::size_t e = end;
  while (e > 0 && std::isspace(static_cast<unsigned char>(t[e - 1]))) --e;
  std::size_t b = e;
  while (b > 0 && Sql_IsIdent(t[b - 1])) --b;
  return Sql_Lower(t.substr(b, e - b));
}

// The comparison stands as a whole conjunct: "(", "where" or "and" before it.
bool OpensConjunct(const std::string& t, std::size_t at) {
  std::size_t e = at;
  while (e > 0 && std::isspace(static_cast<unsigned char>(t[e - 1]))) --e;
  // An opening parenthesis directly before, blanks aside, is enough; otherwise the word before
  // must be where or and, in any case.
  if (e > 0 && t[e - 1] == '(') return true;
  std::string w = WordBefore(t, at);
  return w == "where" || w == "and";
}

// ... and ")", "and", "order" or the end after it.
bool ClosesConjunct(const std::string& t, std::size_t end) {
  std::size_t i = end;
  Sql_SkipBlanks(t, i);
  // Nothing more, or a closing parenthesis, ends the conjunct; otherwise the next word, in any
  // case, must be and or order.
  if (i >= t.size() || t[i] == ')') return true;
  std::size_t e = i;
  while (e < t.size() && Sql_IsIdent(t[e])) ++e;
  std::string w = Sql_Lower(t.substr(i, e - i));
  return w == "and" || w == "order";
}

bool IsColumn(const std::string& s) {
  if (s.empty() || std::isdigit(static_cast<unsigned char>(s[0]))) return false;
  for (char c : s) {
    if (!Sql_IsIdent(c)) return false;
  }
  return true;
}

// "TO_CHAR(column,'yyyymmdd')" exactly, between `at` and `close`.
bool DayOfColumn(const std::string& t, std::size_t open, std::size_t close, std::string* column) {
  std::vector<std::string> a = Sql_Arguments(t, open, close);
  std::string fmt;
  // Exactly two arguments, a column and one literal reading yyyymmdd in any case;
  // TO_CHAR(col,'yyyy') or a third argument is refused.
  if (a.size() != 2 || !IsColumn(a[0]) || !Sql_WholeLiteral(a[1], &fmt) || Sql_Lower(fmt) != "yyyymmdd") return false;
  *column = a[0];
  return true;
}

// The operator and bind name after `close`; sets *end just after the name.
bool OpAndBind(const std::string& t, std::size_t close, std::string* op, std::string* name, std::size_t* end) {
  std::size_t i = close;
  Sql_SkipBlanks(t, i);
  // The two-character operators are tried first so that "<=" is not read as "<"; a lone "<", ">"
  // or "<>" is refused.
  if (i + 1 < t.size() && (t[i] == '<' || t[i] == '>') && t[i + 1] == '=') {
    *op = t.substr(i, 2);
    i += 2;
  } else if (i < t.size() && t[i] == '=') {
    op->assign(1, '=');
    ++i;
  } else {
    return false;
  }
  Sql_SkipBlanks(t, i);
  if (i >= t.size() || t[i] != ':') return false;
  std::size_t e = i + 1;
  while (e < t.size() && Sql_IsIdent(t[e])) ++e;
  // A colon with no identifier after it is no bind.
  if (e == i + 1) return false;
  *name = t.substr(i + 1, e - i - 1);
  *end = e;
  return true;
}

// The comparison starting with the call of `fn` at `at`, if it is one.
bool CompareAt(const std::string& t, bool concat, std::size_t at, std::size_t open, std::size_t close,
               SqlDayCompare* found) {
  // An unbalanced call, with close npos, is never a comparison.
  if (close == std::string::npos || !OpensConjunct(t, at)) return false;
  SqlDayCompare c{};
  c.at = at;
  c.concat = concat;
  if (concat) {
    // The day comes first: CONCAT(TO_CHAR(column,'yyyymmdd'), ...).
    std::size_t a = 0, o = 0, e = 0;
    // The first TO_CHAR after the parenthesis must be CONCAT's first argument;
    // CONCAT('x',TO_CHAR(...)) fails because `a` lies past the first non-blank.
    if (!Sql_NextCall(t, "TO_CHAR", open, &a, &o, &e) || e == std::string::npos) return false;
    std::size_t first = open + 1;
    Sql_SkipBlanks(t, first);
    if (a != first || !DayOfColumn(t, o, e, &c.column)) return false;
  } else if (!DayOfColumn(t, open, close, &c.column)) {
    return false;
  }
  if (!OpAndBind(t, close, &c.op, &c.name, &c.end)) return false;
  // CONCAT appends text after the day, so only >= still bounds the day from below; = or <= with it
  // is refused.
  if (concat && c.op != ">=") return false;
  if (!ClosesConjunct(t, c.end)) return false;
  *found = c;
  return true;
}

}  // namespace

bool Sql_OnlyConjuncts(const std::string& text) {
  // Both words are matched whole and outside literals, so a column named orders or a literal 'or'
  // does not count.
  return Sql_FindWord(text, "or") == std::string::npos && Sql_FindWord(text, "not") == std::string::npos;
}

bool Sql_NextDayCompare(const std::string& text, std::size_t from, SqlDayCompare* found) {
  std::size_t at = 0, open = 0, close = 0;
  for (std::size_t i = from;;) {
    // Each round looks for the next TO_CHAR and the next CONCAT from i; the npos defaults make a
    // kind that is not found lose the choice of the earlier one.
    std::size_t ta = std::string::npos, ca = std::string::npos, to = 0, tc = 0, co = 0, cc = 0;
    if (Sql_NextCall(text, "TO_CHAR", i, &at, &open, &close)) {
      ta = at;
      to = open;
      tc = close;
    }
    if (Sql_NextCall(text, "CONCAT", i, &at, &open, &close)) {
      ca = at;
      co = open;
      cc = close;
    }
    if (ta == std::string::npos && ca == std::string::npos) return false;
    bool concat = ca < ta;
    std::size_t a = concat ? ca : ta;
    std::size_t o = concat ? co : to;
    std::size_t c = concat ? cc : tc;
    if (CompareAt(text, concat, a, o, c, found)) return true;
    // Resuming just after the candidate's parenthesis reaches calls nested in it: after a failed
    // CONCAT, the TO_CHAR inside it is tried and fails on the ',' after its own parenthesis.
    i = o + 1;
  }
}

bool Sql_DayOfText(const char* text, int minYear, OraDateTime* day) {
  if (text == nullptr) return false;
  int v[8];
  for (int k = 0; k < 8; ++k) {
    // isdigit of the terminating zero is false, so no character past the end of a short text is
    // read.
    if (!std::isdigit(static_cast<unsigned char>(text[k]))) return false;  // also stops at the end of a short text
    v[k] = text[k] - '0';
  }
  // "20240315..." gives year 2024, month 3, day 15 at 00:00:00; characters after the eighth are
  // ignored.
  OraDateTime d{v[0] * 1000 + v[1] * 100 + v[2] * 10 + v[3], v[4] * 10 + v[5], v[6] * 10 + v[7], 0, 0, 0};
  // A year below minYear, a month 13 or a day beyond Ora_DaysInMonth for that month is no day.
  if (d.year < minYear || d.month < 1 || d.month > 12 || d.day < 1 || d.day > Ora_DaysInMonth(d.year, d.month))
    return false;
  *day = d;
  return true;
}

bool Sql_DayFrom(const char* text, int minYear, OraDateTime* from) { return Sql_DayOfText(text, minYear, from); }

bool Sql_DayUntil(const char* text, int minYear, OraDateTime* until) {
  OraDateTime d{};
  if (!Sql_DayOfText(text, minYear, &d)) return false;
  // The upper bound is exclusive, the next day: "20240315" gives 2024-03-16 00:00:00.
  d = Ora_AddDays(d, 1);
  // The day after 9999-12-31 lies beyond the range, so that text gives no upper bound.
  if (d.year > 9999) return false;
  *until = d;
  return true;
}

int Sql_DateParamValue(const std::string& format, const std::string& text, std::string* value, bool* null) {
  *null = false;
  OraDateTime d{};
  // The two bound formats never reach Ora_ToDate; a text without a day leaves that side open, so
  // the range keeps every row and the TO_CHAR comparison alone decides.
  if (format == SQL_DAY_FROM) {
    *value = Sql_DayFrom(text.c_str(), 1, &d) ? Ora_Stored(d) : "-infinity";
    return 0;
  }
  if (format == SQL_DAY_UNTIL) {
    *value = Sql_DayUntil(text.c_str(), 1, &d) ? Ora_Stored(d) : "infinity";
    return 0;
  }
  // A negative status passes through unchanged; status 1 means NULL, with an empty value.
  int rc = Ora_ToDate(text.c_str(), format.c_str(), &d);
  if (rc < 0) return rc;
  *null = rc == 1;
  *value = rc == 1 ? std::string() : Ora_Stored(d);
  return 0;
}
