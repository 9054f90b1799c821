/*
 * Lexical helpers for Oracle-style statement texts: whole-word search, parenthesis matching,
 * argument splitting and ":name" binds, each stepping over quoted literals so nothing inside '...'
 * is matched. Sql_Parse removes a select's into list, records every bind occurrence and the
 * distinct names in first-use order, and classifies the statement by its first word.
 * Sql_NumberBinds writes that shape back as text with numbered markers. The search functions
 * return npos or false when nothing is found.
 */
#include "db/engine/sql/SqlText.h"

#include <cctype>
#include <cstring>
#include <utility>

namespace {

bool IsIdent(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }

bool EqualNoCase(const std::string& text, std::size_t at, const char* word) {
  std::size_t n = std::strlen(word);
  if (at + n > text.size()) return false;
  for (std::size_t i = 0; i < n; ++i) {
    if (std::tolower(static_cast<unsigned char>(text[at + i])) !=
        std::tolower(static_cast<unsigned char>(word[i])))
      return false;
  }
  return true;
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

void SkipBlanks(const std::string& s, std::size_t& i) {
  while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
}

// Reads ":name" at s[i]; returns its length (0 when there is none).
std::size_t BindAt(const std::string& s, std::size_t i) {
  if (i >= s.size() || s[i] != ':') return 0;
  std::size_t j = i + 1;
  while (j < s.size() && IsIdent(s[j])) ++j;
  // The length includes the colon: ":b15" gives 4; a colon with no identifier character after it
  // gives 0.
  return j - i - 1 > 0 ? j - i : 0;
}

SqlKind KindOf(const std::string& text, std::string* savepoint) {
  std::size_t i = 0;
  SkipBlanks(text, i);
  std::size_t j = i;
  while (j < text.size() && IsIdent(text[j])) ++j;
  std::string first = Lower(text.substr(i, j - i));
  auto nameAfter = [&](std::size_t k) {
    SkipBlanks(text, k);
    std::size_t e = k;
    while (e < text.size() && IsIdent(text[e])) ++e;
    *savepoint = text.substr(k, e - k);
  };
  if (first == "select") return SqlKind::Select;
  if (first == "insert") return SqlKind::Insert;
  if (first == "update") return SqlKind::Update;
  if (first == "delete") return SqlKind::Delete;
  if (first == "commit") return SqlKind::Commit;
  if (first == "savepoint") {
    nameAfter(j);
    return SqlKind::Savepoint;
  }
  if (first == "rollback") {
    std::size_t k = j;
    SkipBlanks(text, k);
    // "to" must be a whole word; a plain rollback, or rollback followed by anything else, is
    // Other.
    if (EqualNoCase(text, k, "to") && (k + 2 >= text.size() || !IsIdent(text[k + 2]))) {
      k += 2;
      SkipBlanks(text, k);
      // The optional word savepoint is passed when a non-identifier character follows it, so
      // "rollback to savepoint sp1" and "rollback to sp1" both name sp1.
      if (EqualNoCase(text, k, "savepoint") && k + 9 < text.size() && !IsIdent(text[k + 9])) k += 9;
      nameAfter(k);
      return SqlKind::RollbackTo;
    }
  }
  return SqlKind::Other;
}

}  // namespace

std::size_t Sql_FindWord(const std::string& text, const char* word, std::size_t from) {
  std::size_t n = std::strlen(word);
  for (std::size_t i = from; i < text.size();) {
    // A quote starts a literal that is skipped whole, so a word inside '...' is never found.
    if (text[i] == '\'') {
      i = Sql_SkipLiteral(text, i);
      continue;
    }
    // The character before must not be an identifier character; the one after is checked only when
    // the word ends in one, so "and" is not found in "band" or "anders".
    if (EqualNoCase(text, i, word) && (i == 0 || !IsIdent(text[i - 1])) &&
        (i + n >= text.size() || !IsIdent(text[i + n]) || !IsIdent(word[n - 1]))) {
      return i;
    }
    ++i;
  }
  return std::string::npos;
}

void Sql_ReplaceWord(std::string& text, const char* word, const char* with) {
  std::size_t n = std::strlen(word);
  std::size_t m = std::strlen(with);
  std::size_t at = Sql_FindWord(text, word, 0);
  while (at != std::string::npos) {
    text.replace(at, n, with);
    // The search resumes after the inserted text, so a replacement that contains the word is not
    // replaced again.
    at = Sql_FindWord(text, word, at + m);
  }
}

// open must be the index of the '('; the result is just after its matching ')', or npos when the
// text ends first: "f(a,(b))" with open 1 gives 8.
std::size_t Sql_MatchParen(const std::string& text, std::size_t open) {
  int depth = 0;
  for (std::size_t i = open; i < text.size();) {
    char c = text[i];
    if (c == '\'') {
      i = Sql_SkipLiteral(text, i);
      continue;
    }
    if (c == '(') ++depth;
    if (c == ')' && --depth == 0) return i + 1;
    ++i;
  }
  return std::string::npos;
}

// i is at the opening quote; a doubled quote stays inside, so 'it''s' is skipped whole, and an
// unterminated literal runs to the end.
std::size_t Sql_SkipLiteral(const std::string& text, std::size_t i) {
  ++i;
  while (i < text.size()) {
    if (text[i] == '\'') {
      if (i + 1 < text.size() && text[i + 1] == '\'') {
        i += 2;
        continue;
      }
      return i + 1;
    }
    ++i;
  }
  return i;
}

std::vector<std::size_t> Sql_TopCommas(const std::string& text, std::size_t from, std::size_t to) {
  std::vector<std::size_t> commas;
  int depth = 0;
  for (std::size_t i = from; i < to;) {
    char c = text[i];
    if (c == '\'') {
      i = Sql_SkipLiteral(text, i);
      continue;
    }
    if (c == '(') ++depth;
    if (c == ')') --depth;
    if (c == ',' && depth == 0) commas.push_back(i);
    ++i;
  }
  return commas;
}

std::vector<std::string> Sql_Arguments(const std::string& text, std::size_t open, std::size_t close) {
  std::vector<std::string> args;
  // close is just after ')', as Sql_MatchParen gives it, so the arguments lie between open and
  // close-1: "f( a , 'x,y' )" gives "a" and "'x,y'", and "f()" gives one empty argument.
  std::size_t from = open + 1;
  for (std::size_t comma : Sql_TopCommas(text, open + 1, close - 1)) {
    args.push_back(Sql_Trim(text.substr(from, comma - from)));
    from = comma + 1;
  }
  args.push_back(Sql_Trim(text.substr(from, close - 1 - from)));
  return args;
}

bool Sql_NextCall(const std::string& text, const char* name, std::size_t from, std::size_t* at, std::size_t* open,
                  std::size_t* close) {
  const std::size_t n = std::strlen(name);
  // A match counts only when '(' follows after blanks; *close may still be npos for an unbalanced
  // call.
  for (std::size_t a = Sql_FindWord(text, name, from); a != std::string::npos; a = Sql_FindWord(text, name, a + n)) {
    std::size_t o = a + n;
    SkipBlanks(text, o);
    if (o >= text.size() || text[o] != '(') continue;
    *at = a;
    *open = o;
    *close = Sql_MatchParen(text, o);
    return true;
  }
  return false;
}

bool Sql_NextDatePlusDays(const std::string& text, std::size_t from, SqlDatePlusDays* found) {
  std::size_t at = 0, open = 0, close = 0;
  while (Sql_NextCall(text, "TO_DATE", from, &at, &open, &close)) {
    if (close == std::string::npos) return false;
    std::size_t k = close;
    SkipBlanks(text, k);
    // The operand is a bind ":name" or a run of identifier characters and dots, so 1.5, 7 or a
    // column name all qualify.
    if (k < text.size() && text[k] == '+') {
      std::size_t o = k + 1;
      SkipBlanks(text, o);
      std::size_t e = o;
      if (e < text.size() && text[e] == ':') {
        ++e;
        while (e < text.size() && IsIdent(text[e])) ++e;
        if (e == o + 1) e = o;  // a colon alone is no operand
      } else {
        while (e < text.size() && (IsIdent(text[e]) || text[e] == '.')) ++e;
      }
      if (e > o) {
        *found = SqlDatePlusDays{at, close, k, o, e};
        return true;
      }
    }
    from = close;
  }
  return false;
}

void Sql_RewriteDatePlusDays(std::string& text, const char* fn) {
  // With fn "f", "TO_DATE(:b1,'yyyymmdd') + 2" yields "f(TO_DATE(:b1,'yyyymmdd'),2)".
  Sql_RewriteDatePlusDays(text, [fn](const std::string& t, const SqlDatePlusDays& d) {
    return std::string(fn) + "(" + t.substr(d.at, d.close - d.at) + "," + t.substr(d.operand, d.end - d.operand) +
           ")";
  });
}

bool Sql_Parse(const char* sql, SqlShape* shape) {
  *shape = SqlShape{};
  std::string text = sql != nullptr ? sql : "";

  // The into list of a single-row select: "into" followed by ":name" items.
  std::size_t into = Sql_FindWord(text, "into", 0);
  // An insert's into is followed by a table name, not ':', so the search moves on until an into is
  // followed by a bind.
  while (into != std::string::npos) {
    std::size_t i = into + 4;
    SkipBlanks(text, i);
    if (i < text.size() && text[i] == ':') break;
    into = Sql_FindWord(text, "into", into + 4);
  }
  if (into != std::string::npos) {
    std::size_t i = into + 4;
    int items = 0;
    for (;;) {
      SkipBlanks(text, i);
      std::size_t n = BindAt(text, i);
      // An item that is no bind makes the text unanalysable.
      if (n == 0) return false;
      i += n;
      // A bind directly after an item, as in ":v:vi", is that item's indicator and adds no output.
      std::size_t ind = BindAt(text, i);  // the indicator of the item
      i += ind;
      ++items;
      std::size_t k = i;
      SkipBlanks(text, k);
      if (k < text.size() && text[k] == ',') {
        i = k + 1;
        continue;
      }
      break;
    }
    shape->hasInto = true;
    shape->outputs = items;
    // The into list is erased before binds are collected, so its names never become input binds.
    text.erase(into, i - into);
  }

  for (std::size_t i = 0; i < text.size();) {
    if (text[i] == '\'') {
      i = Sql_SkipLiteral(text, i);
      continue;
    }
    // A colon right after an identifier character starts no bind.
    std::size_t n = (i == 0 || !IsIdent(text[i - 1])) ? BindAt(text, i) : 0;
    if (n > 0) {
      std::string name = text.substr(i + 1, n - 1);
      int index = -1;
      // Names stay distinct in first-use order, while refs get one entry per occurrence: ":a, :b,
      // :a" gives names a, b and ref indices 0, 1, 0.
      for (std::size_t k = 0; k < shape->names.size(); ++k) {
        if (shape->names[k] == name) index = static_cast<int>(k);
      }
      if (index < 0) {
        index = static_cast<int>(shape->names.size());
        shape->names.push_back(name);
      }
      shape->refs.push_back(SqlBindRef{i, n, index});
      i += n;
      continue;
    }
    ++i;
  }
  shape->kind = KindOf(text, &shape->savepoint);
  shape->text = std::move(text);
  return true;
}

std::string Sql_NumberBinds(const SqlShape& shape, const char* prefix) {
  std::string out;
  std::size_t last = 0;
  for (const SqlBindRef& r : shape.refs) {
    out.append(shape.text, last, r.pos - last);
    out += prefix;
    // Markers are numbered by name from 1, so :a, :b, :a become $1, $2, $1.
    out += std::to_string(r.index + 1);
    last = r.pos + r.len;
  }
  out.append(shape.text, last, std::string::npos);
  return out;
}

bool Sql_IsIdent(char c) { return IsIdent(c); }

void Sql_SkipBlanks(const std::string& s, std::size_t& i) { SkipBlanks(s, i); }

std::string Sql_Lower(std::string s) { return Lower(std::move(s)); }

std::string Sql_Trim(const std::string& s) {
  std::size_t b = 0;
  std::size_t e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

bool Sql_WholeLiteral(const std::string& s, std::string* content) {
  if (s.size() < 2 || s.front() != '\'' || s.back() != '\'') return false;
  content->clear();
  // A doubled quote becomes one: 'it''s' gives it's. A lone quote before the last character means
  // more than one literal, which is refused.
  for (std::size_t i = 1; i + 1 < s.size(); ++i) {
    if (s[i] == '\'') {
      if (i + 2 < s.size() && s[i + 1] == '\'') {
        *content += '\'';
        ++i;
        continue;
      }
      return false;  // the literal ends before the last quote
    }
    *content += s[i];
  }
  return true;
}

bool Sql_WholeBind(const std::string& s, std::string* name) {
  // The whole text must be ':' and at least one identifier character, with no blanks.
  if (s.size() < 2 || s[0] != ':') return false;
  for (std::size_t i = 1; i < s.size(); ++i) {
    if (!IsIdent(s[i])) return false;
  }
  *name = s.substr(1);
  return true;
}
