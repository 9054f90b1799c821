// A day of the calendar compared as text, turned into a range on the column.
//
// The system's texts compare a date column with a bound text through
// TO_CHAR(column,'yyyymmdd'), e.g. "TO_CHAR(TagTag,'yyyymmdd')=:b15". No
// index on the column can serve that: every row of the person is formatted
// and compared. Where a dialect translates a text anyway it can put the
// equivalent range on the column itself beside the comparison, which stays
// as it is:
//
//   TO_CHAR(TagTag,'yyyymmdd')=:b15
//     -> (<TagTag from the day of :b15 until the next day> and TO_CHAR(TagTag,'yyyymmdd')=:b15)
//
// The bounds are derived from the bound text when the statement runs. A text
// whose first eight characters are no date of the calendar gives no bound
// at all (the range is the whole column and the comparison alone decides),
// so the range never drops a row the comparison keeps, whatever the text.
#pragma once

#include <string>

#include "db/engine/sql/OraDate.h"

// One comparison as the scan finds it: "TO_CHAR(column,'yyyymmdd') op :name"
// with op one of "=", "<=", ">=", or, for the start of a window,
// "CONCAT(TO_CHAR(column,'yyyymmdd'),...) >= :name".
struct SqlDayCompare {
  std::size_t at;      // the first character of the comparison
  std::size_t end;     // just after the bind name
  std::string column;  // the column, as written
  std::string op;      // "=", "<=" or ">="
  std::string name;    // the bind name, without ':'
  bool concat;         // the CONCAT form: the day is followed by more text
};

// Finds the comparisons of `text` that may take a range: only where every
// condition of the statement is a conjunct (the text has no "or" and no
// "not" outside literals) and the comparison stands as a whole between
// "(", "where" or "and" before it and ")", "and", "order" or the end after
// it. `with` gives the replacement of text[at, end) (it sees the text as it
// is before that one is replaced); an empty result leaves the comparison
// as it is.
template <typename With>
void Sql_RewriteDayCompares(std::string& text, With with);

// The next comparison at or after `from`; false when there is none.
bool Sql_NextDayCompare(const std::string& text, std::size_t from, SqlDayCompare* found);

// Every condition of the text is a conjunct: it has no "or" and no "not"
// outside literals.
bool Sql_OnlyConjuncts(const std::string& text);

// The value of a parameter of a translation, from the bound text `text`:
// for a TO_DATE format the date read in it (Ora_ToDate's status: 0, 1 for
// NULL, a negative status for a text that does not fit); for SQL_DAY_FROM and
// SQL_DAY_UNTIL the bound 'YYYY-MM-DD 00:00:00', or "-infinity" and
// "infinity" for a text without a day (PostgreSQL's timestamps).
// *value is the stored form, *null true for NULL.
int Sql_DateParamValue(const std::string& format, const std::string& text, std::string* value, bool* null);

// The formats of the two bounds of a day range among a statement's date
// parameters (see SqlStatement::bodyFormat); no Oracle format starts with '#'.
constexpr const char* SQL_DAY_FROM = "#from";
constexpr const char* SQL_DAY_UNTIL = "#until";

// The day a bound text names: its first eight characters as yyyymmdd, a
// date of the calendar with a year from `minYear` to 9999. False for any
// other text (shorter, not digits, a month 13, a 30 February ...).
bool Sql_DayOfText(const char* text, int minYear, OraDateTime* day);

// What a comparison keeps, as days: a row whose column's day is before
// `from` or on or after `until` can never satisfy it. False for a side
// without a bound.
//  "=":  from the day until the next day
//  "<=": until the next day
//  ">=" and the CONCAT form: from the day
// The bounds themselves do not depend on the operator: a translation uses
// the ones it needs.
bool Sql_DayFrom(const char* text, int minYear, OraDateTime* from);
bool Sql_DayUntil(const char* text, int minYear, OraDateTime* until);

template <typename With>
void Sql_RewriteDayCompares(std::string& text, With with) {
  if (!Sql_OnlyConjuncts(text)) return;
  SqlDayCompare c{};
  std::size_t from = 0;
  while (Sql_NextDayCompare(text, from, &c)) {
    std::string repl = with(text, c);
    if (repl.empty()) {
      from = c.end;
      continue;
    }
    text.replace(c.at, c.end - c.at, repl);
    from = c.at + repl.size();
  }
}
