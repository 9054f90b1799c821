/*
 * Links a translated text's binds back to the system's bind names and renders them as an engine's
 * parameter markers. During a translation, Sql_DateParam swaps a TO_DATE of a bind for a numbered
 * bind of its own. Sql_SetBody then parses the result and maps each body bind name to an index of
 * shape.names and a format. Sql_Render expands that per-name map into one entry per marker.
 */
#include "db/engine/sql/SqlStatement.h"

#include <cstdlib>
#include <cstring>

namespace {

// The name a TO_DATE(:bN,...) stand-in carries while a text is rewritten.
constexpr const char* DATE_PARAM = "wf__date";

}  // namespace

std::string Sql_DateParam(std::vector<SqlDateParam>* dates, const std::string& name, const std::string& format) {
  // The number is the entry's index in *dates: a third call on one vector gives ":wf__date2".
  std::string stand = std::string(1, ':').append(DATE_PARAM).append(std::to_string(dates->size()));
  dates->push_back(SqlDateParam{name, format});
  return stand;
}

bool Sql_SetBody(SqlStatement* st, const std::string& translated, const std::vector<SqlDateParam>& dates) {
  if (!Sql_Parse(translated.c_str(), &st->body)) return false;
  st->bodySource.clear();
  st->bodyFormat.clear();
  const std::size_t prefix = std::strlen(DATE_PARAM);
  for (const std::string& name : st->body.names) {
    std::string source = name;
    std::string format;
    // The number after the prefix selects the entry of dates; a number past the end fails the
    // translation.
    if (name.compare(0, prefix, DATE_PARAM) == 0) {
      std::size_t k = std::strtoul(name.c_str() + prefix, nullptr, 10);
      if (k >= dates.size()) return false;
      source = dates[k].name;
      format = dates[k].format;
    }
    // Sql_Parse keeps shape's names distinct, so at most one index matches.
    int index = -1;
    for (std::size_t i = 0; i < st->shape.names.size(); ++i) {
      if (st->shape.names[i] == source) index = static_cast<int>(i);
    }
    if (index < 0) return false;
    st->bodySource.push_back(index);
    st->bodyFormat.push_back(format);
  }
  return true;
}

void Sql_SetPlainBody(SqlStatement* st) {
  st->body = st->shape;
  st->bodySource.clear();
  st->bodyFormat.clear();
  for (std::size_t i = 0; i < st->shape.names.size(); ++i) {
    st->bodySource.push_back(static_cast<int>(i));
    st->bodyFormat.emplace_back();
  }
}

void Sql_Render(SqlStatement* st, SqlMarkers how, const char* dateMarker) {
  st->text.clear();
  st->source.clear();
  st->dateFormat.clear();
  const SqlShape& b = st->body;
  // "$n" repeats for each use of a name, so the per-name vectors serve the markers as they are.
  if (how == SqlMarkers::Numbered) {
    st->text = Sql_NumberBinds(b, "$");
    st->source = st->bodySource;
    st->dateFormat = st->bodyFormat;
    return;
  }
  std::size_t last = 0;
  // "?" markers are positional: a name used twice gets two markers, each with the same source and
  // format.
  for (const SqlBindRef& r : b.refs) {
    const std::size_t k = static_cast<std::size_t>(r.index);
    st->text.append(b.text, last, r.pos - last);
    const std::string& format = st->bodyFormat[k];
    st->text += dateMarker != nullptr && !format.empty() ? dateMarker : "?";
    st->source.push_back(st->bodySource[k]);
    st->dateFormat.push_back(format);
    last = r.pos + r.len;
  }
  st->text.append(b.text, last, std::string::npos);
}
