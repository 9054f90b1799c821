// The picture of explain --svg: the lane model built from the trace of a
// sweep over a known timeline, and its drawing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "admin/AdminBild.h"
#include "eval/Spur.h"
#include "eval/Sweep.h"
#include "util/Text.h"

namespace {

struct Ev {
  const char* obj;
  const char* uhr;  // HHMMSS on the row's day; "" for an event without a time
};

constexpr const char* kTag = "20041026";

// The trace the sweep leaves for the events, read in this (time) order.
MltSpur Spur(const std::vector<Ev>& events) {
  MltSpur spur{};
  MltSpur_Aktiv = &spur;
  MltZustand z{};
  int lfn = 0;
  for (const Ev& e : events) {
    MltSatz mlt{};
    mlt.MltLfn = ++lfn;
    Txt_Copy(mlt.MltObj, e.obj);
    Txt_Copy(mlt.MltMdtDat, *e.uhr != '\0' ? kTag : "");
    Txt_Copy(mlt.MltMdtUhr, e.uhr);
    const MltZustand vor = z;
    MltSpur_Schritt(vor, z, mlt, Mlt_Ereignis(z, mlt));
  }
  MltSpur_Ende(z);
  MltSpur_Aktiv = nullptr;
  return spur;
}

NzaSatz Zeile(const char* beg, const char* end) {
  NzaSatz nza{};
  Txt_Copy(nza.NzaDtmDat, kTag);
  Txt_Copy(nza.NzaDtmUhr, beg);
  Txt_Copy(nza.NzaEdtDat, *end != '\0' ? kTag : "");
  Txt_Copy(nza.NzaEdtUhr, end);
  return nza;
}

// A lane as "from-to:kind" pieces, in seconds from the row's begin.
std::vector<std::string> Stuecke(const AdminBildBahn& b) {
  std::vector<std::string> out;
  for (const AdminBildStueck& s : b.Stuecke) {
    out.push_back(std::to_string(s.Von) + "-" + std::to_string(s.Bis) + ":" + s.Art);
  }
  return out;
}

std::vector<std::string> Ticks(const AdminBild& b) {
  std::vector<std::string> out;
  for (const AdminBildEreignis& e : b.Ereignisse) out.push_back(std::to_string(e.At) + " " + e.Text);
  return out;
}

using Texts = std::vector<std::string>;

struct Fall {
  const char* name;
  const char* beg;
  const char* end;
  std::vector<Ev> events;
  int32_t spanne;
  Texts lanes[ADMIN_BILD_BAHNEN];  // work, break, interruption, attendance
  Texts ticks;
  Texts draussen;
};

const Fall kFaelle[] = {
    {"the typical day: a break and an interruption",
     "080000",
     "160000",
     {{"AB", "080000"}, {"BP", "120000"}, {"EP", "123000"}, {"PU", "140000"}, {"PW", "144500"}, {"AE", "160000"}},
     8 * 3600,
     {{"0-14400:Nza", "14400-16200:Pza", "16200-21600:Nza", "21600-24300:Nzu", "24300-28800:Nza"},
      {"0-14400:off", "14400-16200:Pza", "16200-21600:off", "21600-24300:off", "24300-28800:off"},
      {"0-14400:off", "14400-16200:off", "16200-21600:off", "21600-24300:Nzu", "24300-28800:off"},
      {"0-14400:off", "14400-16200:off", "16200-21600:off", "21600-24300:off", "24300-28800:off"}},
     {"0 AB 08:00", "14400 BP 12:00", "16200 EP 12:30", "21600 PU 14:00", "24300 PW 14:45", "28800 AE 16:00"},
     {}},
    {"attendance from before the begin to after the end, an interruption in a break",
     "080000",
     "100000",
     {{"KM", "073000"},
      {"AB", "080000"},
      {"BP", "083000"},
      {"PU", "084500"},
      {"EP", "090000"},
      {"PW", "093000"},
      {"AE", "100000"},
      {"GH", "103000"}},
     2 * 3600,
     {{"0-1800:Nza", "1800-2700:Pza", "2700-3600:Pzu", "3600-5400:Nzu", "5400-7200:Nza"},
      {"0-1800:off", "1800-2700:Pza", "2700-3600:Pzu", "3600-5400:off", "5400-7200:off"},
      {"0-1800:off", "1800-2700:off", "2700-3600:Pzu", "3600-5400:Nzu", "5400-7200:off"},
      {"0-1800:Abz", "1800-2700:Abz", "2700-3600:Ubz", "3600-5400:Ubz", "5400-7200:Abz"}},
     {"0 AB 08:00", "1800 BP 08:30", "2700 PU 08:45", "3600 EP 09:00", "5400 PW 09:30", "7200 AE 10:00"},
     {"KM 07:30", "GH 10:30"}},
    // UW is outside the sweep's table: it cuts no piece and the interruption
    // UG opened stays open to the end.
    {"an event the sweep skips and one without a time",
     "080000",
     "120000",
     {{"AB", "080000"}, {"UG", "090000"}, {"UW", "093000"}, {"BP", ""}, {"AE", "120000"}},
     4 * 3600,
     {{"0-3600:Nza", "3600-14400:Nzu"},
      {"0-3600:off", "3600-14400:off"},
      {"0-3600:off", "3600-14400:Nzu"},
      {"0-3600:off", "3600-14400:off"}},
     {"0 AB 08:00", "3600 UG 09:00", "5400 UW 09:30 (skipped)", "14400 AE 12:00"},
     {"BP (no time) (skipped)"}},
    // Attendance or a break outside work counts nowhere: the break lane
    // shows its interval open but counted nowhere ("none"); work without its
    // end counts nothing after its last event.
    {"a break between two spells of work, the second without its end",
     "080000",
     "120000",
     {{"BP", "070000"},
      {"EP", "073000"},
      {"AB", "080000"},
      {"AE", "090000"},
      {"BP", "100000"},
      {"EP", "103000"},
      {"AB", "110000"}},
     4 * 3600,
     {{"0-3600:Nza", "3600-7200:off", "7200-9000:off", "9000-10800:off", "10800-14400:off"},
      {"0-3600:off", "3600-7200:off", "7200-9000:none", "9000-10800:off", "10800-14400:off"},
      {"0-3600:off", "3600-7200:off", "7200-9000:off", "9000-10800:off", "10800-14400:off"},
      {"0-3600:off", "3600-7200:off", "7200-9000:off", "9000-10800:off", "10800-14400:off"}},
     {"0 AB 08:00", "3600 AE 09:00", "7200 BP 10:00", "9000 EP 10:30", "10800 AB 11:00"},
     {"BP 07:00", "EP 07:30"}},
    // A row without a complete end has no span: nothing to cut into pieces,
    // events after its begin lie outside.
    {"a row whose end is not a complete instant",
     "080000",
     "",
     {{"AB", "080000"}, {"AE", "090000"}},
     0,
     {{}, {}, {}, {}},
     {"0 AB 08:00"},
     {"AE 09:00"}},
};

TEST(AdminBild, TheLaneModelOfATimeline) {
  for (const Fall& f : kFaelle) {
    SCOPED_TRACE(f.name);
    const AdminBild bild = AdminBild_Bauen(Spur(f.events), Zeile(f.beg, f.end), "title");
    EXPECT_EQ(bild.Spanne, f.spanne);
    const char* const namen[ADMIN_BILD_BAHNEN] = {"work", "break", "interruption", "attendance"};
    for (int b = 0; b < ADMIN_BILD_BAHNEN; ++b) {
      EXPECT_STREQ(bild.Bahnen[b].Name, namen[b]);
      EXPECT_EQ(Stuecke(bild.Bahnen[b]), f.lanes[b]) << namen[b];
    }
    EXPECT_EQ(Ticks(bild), f.ticks);
    EXPECT_EQ(bild.Draussen, f.draussen);
  }
}

TEST(AdminBild, TheClockMarksWholeStepsOfTheDay) {
  // 08:00 to 16:00: sixteen half hours; 07:50 to 18:10: whole hours, the
  // first at 08:00, ten minutes after the begin.
  const AdminBild a = AdminBild_Bauen(Spur({{"AB", "080000"}, {"AE", "160000"}}), Zeile("080000", "160000"), "");
  ASSERT_EQ(a.Takte.size(), 17u);
  EXPECT_EQ(a.Takte.front().At, 0);
  EXPECT_EQ(a.Takte.front().Tageszeit, 8 * 3600);
  EXPECT_EQ(a.Takte.back().At, 8 * 3600);
  EXPECT_EQ(a.Takte[1].Tageszeit - a.Takte[0].Tageszeit, 1800);

  const AdminBild b = AdminBild_Bauen(Spur({{"AB", "075000"}, {"AE", "181000"}}), Zeile("075000", "181000"), "");
  ASSERT_EQ(b.Takte.size(), 11u);
  EXPECT_EQ(b.Takte.front().At, 600);
  EXPECT_EQ(b.Takte.front().Tageszeit, 8 * 3600);
  EXPECT_EQ(b.Takte.back().Tageszeit, 18 * 3600);
}

// The drawing shows the model: one group per lane with a rectangle per piece
// (its seconds and counter as data), one group per tick, the texts escaped.
TEST(AdminBild, TheDrawingShowsTheModel) {
  const Fall& f = kFaelle[1];
  const AdminBild bild = AdminBild_Bauen(Spur(f.events), Zeile(f.beg, f.end), "Row <A&B> \"1\"");
  const std::string svg = AdminBild_Svg(bild);
  auto count = [&](const std::string& what) {
    int n = 0;
    for (std::size_t p = svg.find(what); p != std::string::npos; p = svg.find(what, p + 1)) ++n;
    return n;
  };
  EXPECT_EQ(svg.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg ", 0), 0u);
  EXPECT_EQ(svg.substr(svg.size() - 7), "</svg>\n");
  EXPECT_NE(svg.find("data-span-seconds=\"7200\""), std::string::npos);
  EXPECT_NE(svg.find(">Row &lt;A&amp;B&gt; &quot;1&quot;</text>"), std::string::npos);
  EXPECT_EQ(count("<A&B>"), 0);
  EXPECT_EQ(count("<g data-lane="), 4);
  EXPECT_EQ(count("<g"), count("</g>"));
  EXPECT_EQ(count("<g data-event="), 6);
  EXPECT_EQ(count("data-seconds="), 4 * 5);
  // The attendance lane, piece by piece, in its group.
  const std::size_t lane = svg.find("<g data-lane=\"attendance\">");
  ASSERT_NE(lane, std::string::npos);
  const std::string group = svg.substr(lane, svg.find("</g>", lane) - lane);
  std::size_t at = 0;
  for (const char* piece : {"data-seconds=\"1800\" data-counter=\"Abz\"", "data-seconds=\"900\" data-counter=\"Abz\"",
                            "data-seconds=\"900\" data-counter=\"Ubz\"", "data-seconds=\"1800\" data-counter=\"Ubz\"",
                            "data-seconds=\"1800\" data-counter=\"Abz\""}) {
    at = group.find(piece, at);
    ASSERT_NE(at, std::string::npos) << piece << "\n" << group;
  }
  // The events outside the span are named below the lanes.
  EXPECT_NE(svg.find("outside the row's span or without a time: KM 07:30, GH 10:30</text>"), std::string::npos);
}

}  // namespace
