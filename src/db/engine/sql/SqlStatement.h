// A statement text as an engine runs it, whichever the engine: the system's
// text analysed, the text translated into the engine's dialect with its
// binds still as ":name", and where each bind of the translation takes its
// value from. A driver renders the binds as its engine's markers ("$n" or
// "?") and binds each marker from the name it records.
#pragma once

#include <string>
#include <vector>

#include "db/engine/sql/SqlText.h"

struct SqlStatement {
  SqlShape shape;                       // the system's text, analysed (bind names are shape.names)
  SqlShape body;                        // the translated text, binds as ":name"
  // Per bind name of the body: the name of shape.names it takes its value
  // from, and for a TO_DATE(:bN,'format') the Oracle format the driver
  // applies to the value itself (empty for a value bound as it is).
  std::vector<int> bodySource;
  std::vector<std::string> bodyFormat;
  // TO_DATE of a literal that does not fit its format: the status every run
  // of the statement returns (0 otherwise).
  int error = 0;

  // The text with the engine's markers, and per marker (in parameter order)
  // its source and format as above; filled by Sql_Render.
  std::string text;
  std::vector<int> source;
  std::vector<std::string> dateFormat;
};

// A TO_DATE(:name,'format') taken over by the driver while a text is
// translated: it stands in the text as a bind of its own until the end.
struct SqlDateParam {
  std::string name;    // the bind name it reads
  std::string format;  // Oracle format
};

// Replaces a TO_DATE(:name,'format') during a translation: returns the
// ":name" of the stand-in, recorded in *dates.
std::string Sql_DateParam(std::vector<SqlDateParam>* dates, const std::string& name, const std::string& format);

// Ends a translation: analyses the translated text into st->body and finds
// each of its binds' source (a stand-in of *dates reads its name with its
// format). False when a bind names nothing of the system's text.
bool Sql_SetBody(SqlStatement* st, const std::string& translated, const std::vector<SqlDateParam>& dates);

// The body as it is: the system's text with its own binds.
void Sql_SetPlainBody(SqlStatement* st);

// How an engine marks its parameters.
enum class SqlMarkers {
  Numbered,  // "$1".."$n", one per bind name of the body (PostgreSQL)
  Question,  // "?", one per occurrence (ODBC)
};

// Renders st->body into st->text with the markers, and sets the source and
// format of each marker. With Question, a marker of a TO_DATE stand-in is
// written as `dateMarker` when it is given (e.g. a cast around the "?").
void Sql_Render(SqlStatement* st, SqlMarkers how, const char* dateMarker = nullptr);
