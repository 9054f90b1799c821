// Analysis of the system's statement texts, shared by the drivers: the
// embedded into list, the bind names, and the spots a dialect rewrites.
#pragma once

#include <string>
#include <vector>

enum class SqlKind { Select, Insert, Update, Delete, Savepoint, RollbackTo, Commit, Other };

struct SqlBindRef {
  std::size_t pos;  // offset of the ':' in SqlShape::text
  std::size_t len;  // length of ":name"
  int index;        // index into SqlShape::names
};

struct SqlShape {
  std::string text;                 // the statement without its into list
  SqlKind kind = SqlKind::Other;
  int outputs = 0;                  // pairs in the into list (0 without one)
  bool hasInto = false;
  std::vector<std::string> names;   // distinct bind names, first occurrence first
  std::vector<SqlBindRef> refs;     // every occurrence in text, in order
  std::string savepoint;            // name after "savepoint" / "rollback to"
};

// Splits off the into list and finds the bind names. Quoted literals are
// left alone. Returns false for a text it cannot analyse (an into list that
// is not a list of ":name" items).
bool Sql_Parse(const char* sql, SqlShape* shape);

// Case-insensitive search for `word` in `text` from `from`, outside quoted
// literals, as a whole word (not preceded or followed by an identifier
// character). Returns std::string::npos when absent.
std::size_t Sql_FindWord(const std::string& text, const char* word, std::size_t from = 0);

// Replaces every whole-word, case-insensitive occurrence of `word` (outside
// literals) by `with`.
void Sql_ReplaceWord(std::string& text, const char* word, const char* with);

// Position just after the ')' that closes the '(' at `open`, outside
// literals; npos when unbalanced.
std::size_t Sql_MatchParen(const std::string& text, std::size_t open);

// The next call of `name` at or after `from`, outside literals, as a whole
// word followed by '(' (blanks between allowed): *at is the name's offset,
// *open that of the '(', *close just after the matching ')', or npos for a
// call that is not closed. False when there is none.
bool Sql_NextCall(const std::string& text, const char* name, std::size_t from, std::size_t* at, std::size_t* open,
                  std::size_t* close);

// Skips the quoted literal that starts at text[i] == '\'' (a doubled quote
// inside it is part of it); returns the index after its closing quote, or
// text.size() when it is not closed.
std::size_t Sql_SkipLiteral(const std::string& text, std::size_t i);

// The offsets of the commas in text[from, to) outside parentheses and
// literals, in order.
std::vector<std::size_t> Sql_TopCommas(const std::string& text, std::size_t from, std::size_t to);

// The arguments of the call whose '(' is at `open` and whose ')' ends before
// `close` (as Sql_MatchParen gives it), split at its top-level commas and
// trimmed.
std::vector<std::string> Sql_Arguments(const std::string& text, std::size_t open, std::size_t close);

// A date plus a number of days, "TO_DATE(...)+operand", as the scan finds
// it: the operand is a bind name (":name") or a number or name (letters,
// digits, '_' and '.').
struct SqlDatePlusDays {
  std::size_t at;       // the 'T' of TO_DATE
  std::size_t close;    // just after the ')' of the call
  std::size_t plus;     // the '+'
  std::size_t operand;  // the operand's first character
  std::size_t end;      // just after the operand
};

// Replaces every date plus days in `text` (outside literals) by what
// `with` gives for it; `with` sees the text as it is before that one is
// replaced, and its result replaces text[at, end).
template <typename With>
void Sql_RewriteDatePlusDays(std::string& text, With with);

// The usual form: "TO_DATE(...)+operand" becomes
// "<fn>(TO_DATE(...),operand)".
void Sql_RewriteDatePlusDays(std::string& text, const char* fn);

// Renumbers the bind names as the engine wants them: each occurrence of a
// name becomes prefix + (index + 1), e.g. "$1" for PostgreSQL.
std::string Sql_NumberBinds(const SqlShape& shape, const char* prefix);

// Small pieces the dialect translations share.
bool Sql_IsIdent(char c);                                  // letter, digit or '_'
void Sql_SkipBlanks(const std::string& s, std::size_t& i); // moves i past white space
std::string Sql_Trim(const std::string& s);                // without the white space around it
std::string Sql_Lower(std::string s);                      // in lower case (ASCII)
// When s is exactly one quoted literal, puts its content into *content.
bool Sql_WholeLiteral(const std::string& s, std::string* content);
// When s is exactly one ":name", puts the name into *name.
bool Sql_WholeBind(const std::string& s, std::string* name);

// The next date plus days at or after `from`, false when there is none.
bool Sql_NextDatePlusDays(const std::string& text, std::size_t from, SqlDatePlusDays* found);

template <typename With>
void Sql_RewriteDatePlusDays(std::string& text, With with) {
  SqlDatePlusDays d{};
  std::size_t from = 0;
  while (Sql_NextDatePlusDays(text, from, &d)) {
    std::string repl = with(text, d);
    text.replace(d.at, d.end - d.at, repl);
    from = d.at + repl.size();
  }
}
