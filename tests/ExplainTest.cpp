// welfrast-admin explain: one work row evaluated by the batch's own steps in
// a trial that is undone. What it prints (events with their origin, the
// intervals and counters, the time values beside the row's), that it leaves
// every table as it was and writes no log, that the batch then writes what it
// showed, and its picture. On every engine.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "NzaRunFixture.h"

namespace {

using Lines = std::vector<std::string>;

Lines Split(const std::string& text) {
  Lines out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) {
    if (!l.empty() && l.back() == '\r') l.pop_back();  // Windows' text output
    out.push_back(l);
  }
  return out;
}

// The table lines (indented) of the section under the line that starts with
// `title`, without the column header.
Lines Section(const std::string& out, const std::string& title) {
  const Lines all = Split(out);
  Lines sec;
  std::size_t i = 0;
  while (i < all.size() && all[i].rfind(title, 0) != 0) ++i;
  for (i += 2; i < all.size() && all[i].rfind("  ", 0) == 0; ++i) sec.push_back(all[i]);
  return sec;
}

// Columns of a table line: separated by two or more blanks.
Lines Columns(const std::string& line) {
  Lines out;
  std::size_t i = line.find_first_not_of(' ');
  while (i != std::string::npos && i < line.size()) {
    std::size_t e = line.find("  ", i);
    out.push_back(line.substr(i, e == std::string::npos ? std::string::npos : e - i));
    i = e == std::string::npos ? e : line.find_first_not_of(' ', e);
  }
  return out;
}

long Seconds(const std::string& hms) {
  int h = 0, m = 0, s = 0;
  if (std::sscanf(hms.c_str(), "%d:%d:%d", &h, &m, &s) != 3) return -1;
  return h * 3600L + m * 60L + s;
}

// Seconds each counter gained over the printed intervals.
std::map<std::string, long> CounterSums(const std::string& out) {
  std::map<std::string, long> sums;
  for (const std::string& l : Section(out, "Intervals of the sweep")) {
    const Lines c = Columns(l);
    if (c.size() != 5) {
      ADD_FAILURE() << "interval line: " << l;
      continue;
    }
    if (c[4][0] == '-') continue;  // counted nowhere
    std::istringstream names(c[4]);
    for (std::string n; names >> n;) {
      sums[n] += Seconds(c[2]);
    }
  }
  return sums;
}

// The time values as "Column Batch Now Differs".
std::map<std::string, Lines> Values(const std::string& out) {
  std::map<std::string, Lines> v;
  for (const std::string& l : Section(out, "Time values")) {
    const Lines c = Columns(l);
    if (c.size() >= 3 && c[0].rfind("Nza", 0) == 0) v[c[0]] = c;
  }
  return v;
}

// What the picture file holds, in outline: an SVG document with its span,
// four lanes and the events within the span as ticks. Its drawing is tested
// on the lane model (AdminBildTest).
struct SvgBild {
  std::string head;
  std::string tail;
  int spanSeconds = -1;
  int lanes = 0;
  int events = 0;
  std::map<std::string, int> counters;  // pieces per data-counter
};

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

SvgBild ReadSvg(const std::string& text) {
  SvgBild svg;
  svg.head = text.substr(0, text.find('\n') + 6);
  svg.tail = text.size() >= 7 ? text.substr(text.size() - 7) : text;
  const std::string span = "data-span-seconds=\"";
  if (const std::size_t p = text.find(span); p != std::string::npos)
    svg.spanSeconds = std::atoi(text.c_str() + p + span.size());
  svg.lanes = Count(text, "<g data-lane=");
  svg.events = Count(text, "<g data-event=");
  const std::string counter = "data-counter=\"";
  for (std::size_t p = text.find(counter); p != std::string::npos; p = text.find(counter, p + 1)) {
    const std::size_t v = p + counter.size();
    ++svg.counters[text.substr(v, text.find('"', v) - v)];
  }
  return svg;
}

// Every picture: an SVG document of four lanes.
void ExpectSvg(const SvgBild& svg) {
  EXPECT_EQ(svg.head, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg ");
  EXPECT_EQ(svg.tail, "</svg>\n");
  EXPECT_EQ(svg.lanes, 4);
}

class Explain : public NzaRunTest {
 protected:
  // Every table's rows, each row's columns as text, rows sorted: what must
  // be the same before and after an explain.
  std::string Tables() {
    const std::string list = tree_.IsPg()
                                 ? "select table_schema || '.' || table_name from information_schema.tables where "
                                   "table_schema not in ('pg_catalog','information_schema') order by 1"
                                 : "select name from sqlite_master where type='table' order by 1";
    std::string out;
    for (const std::vector<std::string>& t : tree_.Rows(list)) {
      SqlRows rows = tree_.Rows("select * from " + t[0]);
      std::vector<std::string> lines;
      for (const std::vector<std::string>& r : rows) {
        std::string l;
        for (const std::string& v : r) l += v + "|";
        lines.push_back(l);
      }
      std::sort(lines.begin(), lines.end());
      out += "== " + t[0] + " (" + std::to_string(lines.size()) + ")\n";
      for (const std::string& l : lines) out += l + "\n";
    }
    return out;
  }

  int Run(const std::vector<std::string>& args) {
    std::vector<std::string> all = {"explain", tree_.service()};
    all.insert(all.end(), args.begin(), args.end());
    return tree_.Admin(all);
  }

  // The typical marker's rows: 08:00-16:00 AB/AE, an interruption 14:00 to
  // 14:45, the shift model's break 12:00 to 12:30, and an open row at 17:00.
  void TypicalMarker() {
    Switch(1);
    Marker("APL1", "N7", "2004-10-26 16:00:00");
    ShiftModel("EMO1", 360, {{720, 750}});
    Nza({.dtm = "2004-10-26 08:00:00", .edt = "2004-10-26 16:00:00"});
    Nza({.sa = 2, .dtm = "2004-10-26 14:00:00", .edt = "2004-10-26 14:45:00", .bmk = "PU", .emk = "PW"});
    Nza({.dtm = "2004-10-26 17:00:00", .edt = "", .emk = "", .end = 0});
  }

  std::string SvgPath() const { return tree_.root() + "/row.svg"; }
};

TEST_P(Explain, TypicalMarkerStepByStepWithNothingWritten) {
  TypicalMarker();
  Watch();
  const std::string before = Tables();

  const std::vector<std::string> args = {"--workplace", "APL1", "--order", "K1", "--position", "P1", "--person", "N7",
                                         "--begin", "2004-10-26 08:00:00", "--svg", SvgPath()};
  ASSERT_EQ(Run(args), 0) << tree_.AdminErr();
  const std::string out = tree_.AdminOut();
  EXPECT_EQ(tree_.AdminErr(), "");

  // The six events in time order, each with where it came from.
  Lines events;
  for (const std::string& l : Section(out, "Timeline events in time order")) {
    const Lines c = Columns(l);
    ASSERT_EQ(c.size(), 5u) << l;
    events.push_back(c[1] + " " + c[2] + " " + c[3]);
  }
  EXPECT_EQ(events, (Lines{"AB 2004-10-26 08:00:00 row", "BP 2004-10-26 12:00:00 break plan",
                           "EP 2004-10-26 12:30:00 break plan", "PU 2004-10-26 14:00:00 interruption",
                           "PW 2004-10-26 14:45:00 interruption", "AE 2004-10-26 16:00:00 row"}))
      << out;
  EXPECT_NE(out.find("6 events swept, 6 written in all"), std::string::npos) << out;

  // The intervals and the counters they add to: 405 minutes of work outside
  // breaks and interruptions, 30 in the break, 45 interrupted.
  const Lines intervals = Section(out, "Intervals of the sweep");
  ASSERT_GE(intervals.size(), 5u) << out;
  EXPECT_EQ(Columns(intervals[1]), (Lines{"BP 2004-10-26 12:00:00", "EP 2004-10-26 12:30:00", "0:30:00",
                                          "work+break", "BzA Pza"}));
  EXPECT_EQ(Columns(intervals[3]), (Lines{"PU 2004-10-26 14:00:00", "PW 2004-10-26 14:45:00", "0:45:00",
                                          "work+interruption", "Uza Nzu Bzu"}));
  EXPECT_EQ(CounterSums(out), (std::map<std::string, long>{
                                  {"Nza", 405 * 60}, {"BzA", 435 * 60}, {"Pza", 30 * 60}, {"Uza", 45 * 60},
                                  {"Nzu", 45 * 60}, {"Bzu", 45 * 60}}))
      << out;

  // The eighteen values beside the row's (all 9.99 before), differences marked.
  const auto values = Values(out);
  ASSERT_EQ(values.size(), 18u) << out;
  const std::map<std::string, std::string> batch = {
      {"NzaNza", "405.00"}, {"NzaBzA", "435.00"}, {"NzaPza", "30.00"}, {"NzaUza", "45.00"}, {"NzaNzu", "45.00"},
      {"NzaBzu", "45.00"}};
  for (const auto& [name, c] : values) {
    const auto it = batch.find(name);
    EXPECT_EQ(c[1], it != batch.end() ? it->second : "0.00") << name;
    EXPECT_EQ(c[2], "9.99") << name;
    EXPECT_EQ(c.size() == 4 && c[3] == "*", true) << name;
  }
  EXPECT_NE(out.find("18 of 18 time values differ"), std::string::npos) << out;
  // With the switch on, the interruption row's share, as the batch writes it.
  EXPECT_EQ(Section(out, "Shares of the interruption rows"),
            (Lines{"  2004-10-26 14:00:00  45.00  0.00  45.00  45.00  0.00  0.00  0.00  the row"}))
      << out;

  // A run key no run of the batch can take (the batch's are 14 digits).
  const std::string key = out.substr(out.find("under run key ") + 14, 14);
  EXPECT_EQ(key.size(), 14u);
  EXPECT_EQ(key.find_first_not_of("0123456789"), 0u) << key;

  // Nothing changed: every table as it was, no timeline insert, no protocol
  // row, no update seen by the triggers, no message log.
  EXPECT_EQ(Tables(), before);
  EXPECT_EQ(Watched(), Lines{});
  EXPECT_EQ(LogEntries(), Lines{});
  EXPECT_EQ(ReadFile(tree_.root() + "/Msg/Welfrast.Txt"), "");  // nor beside the tool

  // The same row by its place in the report gives the same account.
  ASSERT_EQ(tree_.Admin({"report", tree_.service()}), 0) << tree_.AdminErr();
  const std::string report = tree_.AdminOut();
  EXPECT_NE(report.find("\n  1  APL1"), std::string::npos) << report;
  EXPECT_NE(report.find("\n  2  APL1"), std::string::npos) << report;
  ASSERT_EQ(Run({"--row", "1"}), 0) << tree_.AdminErr();
  auto withoutKey = [](std::string s) { return s.substr(0, s.find("Nothing was written")); };
  EXPECT_EQ(withoutKey(tree_.AdminOut()), withoutKey(out));
  // The open row gets one line, and the batch would not evaluate it.
  ASSERT_EQ(Run({"--row", "2", "--person", "N7"}), 0) << tree_.AdminErr();
  EXPECT_EQ(Split(tree_.AdminOut()).size(), 1u) << tree_.AdminOut();
  EXPECT_NE(tree_.AdminOut().find("17:00:00 is still open"), std::string::npos) << tree_.AdminOut();
  EXPECT_EQ(Run({"--row", "3"}), 1);
  EXPECT_EQ(Split(tree_.AdminErr()).size(), 1u);
  EXPECT_EQ(Run({"--workplace", "APL1", "--order", "K1", "--position", "P1", "--person", "N7", "--begin",
                 "20041026080001"}),
            1);
  EXPECT_NE(tree_.AdminErr().find("no work row of"), std::string::npos) << tree_.AdminErr();
  EXPECT_EQ(Tables(), before);

  // The batch then writes exactly what explain showed.
  ASSERT_EQ(tree_.Batch({"NACHTLAUF"}), 0);
  const std::string written = Amounts(
      "NzaNza, NzaBzA, NzaUza, NzaAbz, NzaPza, NzaNzu, NzaBzu, NzaUbz, NzaPzu, NzaNzr, NzaBzr, NzaUzr, NzaRbz, "
      "NzaPzr, NzaSol, NzaIst, NzaPau, NzaRf1",
      1, "N7", "2004-10-26 08:00:00");
  std::string shown;
  for (const char* c : kNzaZeitwerte) shown += (shown.empty() ? "" : " ") + values.at(c)[1];
  EXPECT_EQ(written, shown);

  // The picture: the row's span in four lanes, cut at the six events, the
  // events as ticks; the attendance lane closed throughout.
  const SvgBild svg = ReadSvg(ReadFile(SvgPath()));
  ExpectSvg(svg);
  EXPECT_EQ(svg.spanSeconds, 8 * 3600);
  EXPECT_EQ(svg.events, 6);
  EXPECT_EQ(svg.counters, (std::map<std::string, int>{{"Nza", 3}, {"Pza", 2}, {"Nzu", 2}, {"off", 13}}));
}

TEST_P(Explain, PersonnelTimeModelShowsAttendanceAndTheDayWithoutModel) {
  const std::string row = "2004-10-27 08:00:00";
  Marker("APL1", "N7", "2004-10-28 16:00:00");
  Calendar("20041020", "20041031");
  // A model on the 27th only: the 26th, the day before the row, has none.
  WorkingTimeModel("M1", 420, 960, "PS1");
  ModelDay("N7", "2004-10-27", "M1");
  DayFrame("N7", "2004-10-27", "2004-10-27 06:00:00", "2004-10-27 16:00:00");
  Booking("N7", "2004-10-27 07:00:00", "2004-10-27 12:00:00");
  Booking("N7", "2004-10-27 12:30:00", "2004-10-27 16:00:00");
  BreakEntry("PS1", 1, 705, 735);  // 11:45 to 12:15, overlapping the booking gap
  Nza({.dtm = row, .edt = "2004-10-27 16:00:00", .pzm = 1});
  Nza({.sa = 2, .dtm = "2004-10-27 14:00:00", .edt = "2004-10-27 14:45:00", .bmk = "PU", .emk = "PW"});
  Watch();
  const std::string before = Tables();

  ASSERT_EQ(Run({"--row", "1", "--svg", SvgPath()}), 0) << tree_.AdminErr();
  const std::string out = tree_.AdminOut();

  // The day walk: the 26th would get its protocol row 7004, not written here.
  const Lines days = Section(out, "Days of the personnel time model");
  ASSERT_EQ(days.size(), 2u) << out;
  const Lines d26 = Columns(days[0]);
  const Lines d27 = Columns(days[1]);
  ASSERT_EQ(d26.size(), 3u) << days[0];
  ASSERT_EQ(d27.size(), 3u) << days[1];
  EXPECT_EQ(d26[0] + " " + d26[1], "2004-10-26 -");
  EXPECT_EQ(d26[2],
            "no working-time model: no events; protocol row 7004 for person N7 at 2004-10-26 00:00:01 "
            "(not written here)");
  EXPECT_EQ(d27, (Lines{"2004-10-27", "M1", "working-time model M1, planned 07:00-16:00, break model PS1"}));

  // Events with their origins; the cleanup removes the booking's BP 12:00 and
  // the break model's EP 12:15.
  Lines events;
  for (const std::string& l : Section(out, "Timeline events in time order")) {
    const Lines c = Columns(l);
    ASSERT_EQ(c.size(), 5u) << l;
    const bool removed = c[4].find("removed by the cleanup") != std::string::npos;
    events.push_back(c[1] + " " + c[2].substr(11) + " " + c[3] + (removed ? " removed" : ""));
  }
  EXPECT_EQ(events, (Lines{"KM 07:00:00 booking", "AB 08:00:00 row", "BP 11:45:00 break model",
                           "BP 12:00:00 booking removed", "EP 12:15:00 break model removed", "EP 12:30:00 booking",
                           "PU 14:00:00 interruption", "PW 14:45:00 interruption", "AE 16:00:00 row",
                           "GH 16:00:00 booking"}))
      << out;

  const auto values = Values(out);
  ASSERT_EQ(values.size(), 18u) << out;
  EXPECT_EQ(values.at("NzaNza")[1], "390.00");
  EXPECT_EQ(values.at("NzaAbz")[1], "435.00");
  EXPECT_EQ(values.at("NzaUbz")[1], "45.00");
  EXPECT_EQ(CounterSums(out).at("Abz"), 435 * 60);

  EXPECT_EQ(Tables(), before);
  EXPECT_EQ(Watched(), Lines{});
  EXPECT_EQ(Protocol(), Lines{});
  EXPECT_EQ(LogEntries(), Lines{});

  // The attendance lane: attended work outside and inside the interruption.
  const SvgBild svg = ReadSvg(ReadFile(SvgPath()));
  ExpectSvg(svg);
  EXPECT_EQ(svg.spanSeconds, 8 * 3600);
  EXPECT_EQ(svg.counters.count("Abz"), 1u);
  EXPECT_EQ(svg.counters.count("Ubz"), 1u);

  // The batch writes the values shown, and the protocol row explain named.
  ASSERT_EQ(tree_.Batch({"NACHTLAUF"}), 0);
  EXPECT_EQ(Amounts("NzaNza, NzaAbz, NzaUbz", 1, "N7", row),
            values.at("NzaNza")[1] + " " + values.at("NzaAbz")[1] + " " + values.at("NzaUbz")[1]);
  EXPECT_EQ(Protocol().back(), "7004 N7 2004-10-26 00:00:01");
}

// An interruption opened by "UG" whose row ends with "UW", a code outside the
// sweep's table: explain shows the end event skipped and the interruption
// open to the row's end, as the batch counts it.
TEST_P(Explain, AnEventTheSweepSkipsIsShownSo) {
  Marker("APL1", "N7", "2004-10-26 16:00:00");
  ShiftModel("EMO1", 360, {});
  Nza({.dtm = "2004-10-26 08:00:00", .edt = "2004-10-26 12:00:00"});
  Nza({.sa = 2, .dtm = "2004-10-26 09:00:00", .edt = "2004-10-26 09:30:00", .bmk = "UG", .emk = "UW"});
  const std::string before = Tables();

  ASSERT_EQ(Run({"--row", "1", "--svg", SvgPath()}), 0) << tree_.AdminErr();
  const std::string out = tree_.AdminOut();
  Lines events;
  for (const std::string& l : Section(out, "Timeline events in time order")) {
    const Lines c = Columns(l);
    ASSERT_EQ(c.size(), 5u) << l;
    events.push_back(c[1] + " " + c[2].substr(11) + (c[4].find("skipped by the sweep") != std::string::npos ? " skipped" : ""));
  }
  EXPECT_EQ(events, (Lines{"AB 08:00:00", "UG 09:00:00", "UW 09:30:00 skipped", "AE 12:00:00"})) << out;
  EXPECT_EQ(CounterSums(out), (std::map<std::string, long>{
                                  {"Nza", 3600}, {"BzA", 3600}, {"Uza", 3 * 3600}, {"Nzu", 3 * 3600},
                                  {"Bzu", 3 * 3600}}))
      << out;
  const SvgBild svg = ReadSvg(ReadFile(SvgPath()));
  ExpectSvg(svg);
  EXPECT_EQ(svg.spanSeconds, 4 * 3600);
  EXPECT_EQ(svg.events, 4);  // the skipped UW among them
  EXPECT_EQ(Tables(), before);

  ASSERT_EQ(tree_.Batch({"NACHTLAUF"}), 0);
  EXPECT_EQ(Amounts("NzaNza, NzaNzu", 1, "N7", "2004-10-26 08:00:00"), "60.00 180.00");
}

INSTANTIATE_TEST_SUITE_P(Engines, Explain, AllEngines(), EngineName);

}  // namespace
