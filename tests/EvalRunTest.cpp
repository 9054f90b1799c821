// End-to-end runs of the batch over the usage-time rows of markers whose rows
// take their breaks from a shift model: the work row's time values, the
// interruption rows' shares, open rows written back as read, the events the
// timeline held, and the failures of single writes. On every engine.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "NzaRunFixture.h"

namespace {

using Events = std::vector<std::string>;

class EvalRun : public NzaRunTest {};

std::string Buckets() {
  std::string out;
  for (const char* c : kNzaZeitwerte) out += std::string(out.empty() ? "" : ", ") + c;
  return out;
}

TEST_P(EvalRun, TypicalMarkerWithTheInterruptionShareSwitchedOn) {
  const std::string a = "2004-10-26 08:00:00";
  const std::string b = "2004-10-26 14:00:00";
  const std::string o = "2004-10-26 17:00:00";
  Switch(1);
  Marker("APL1", "N7", "2004-10-26 16:00:00");
  ShiftModel("EMO1", 360, {{720, 750}});
  Nza({.dtm = a, .edt = "2004-10-26 16:00:00"});
  Nza({.sa = 2, .dtm = b, .edt = "2004-10-26 14:45:00", .bmk = "PU", .emk = "PW"});
  Nza({.dtm = o, .edt = "", .emk = "", .end = 0});
  Watch();
  const auto workBefore = Row(1, "N7", a);
  const auto interruptionBefore = Row(2, "N7", b);
  const auto openBefore = Row(1, "N7", o);

  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    EXPECT_EQ(tree_.Batch({"NACHTLAUF"}), 0);
    EXPECT_EQ(LogEntries(), Events{});

    EXPECT_EQ(Amounts(Buckets(), 1, "N7", a),
              "405.00 435.00 45.00 0.00 30.00 45.00 45.00 0.00 0.00 "
              "0.00 0.00 0.00 0.00 0.00 0.00 0.00 0.00 0.00");
    EXPECT_EQ(Value("NzaErf", 1, "N7", a), "Nza_MPA");
    EXPECT_NE(Value("NzaDat", 1, "N7", a), "<null>");
    // Every other column as read, whatever the time values held before.
    EXPECT_EQ(Changed(workBefore, Row(1, "N7", a)),
              "NzaNzr NzaBzr NzaUzr NzaPzr NzaRbz NzaNza NzaBzA NzaUza NzaPza NzaAbz NzaNzu NzaBzu NzaPzu "
              "NzaUbz NzaSol NzaIst NzaPau NzaRf1 NzaErf");

    EXPECT_EQ(Amounts("NzaUza, NzaUzr, NzaNzu, NzaBzu, NzaPzu, NzaUbz, NzaRf1", 2, "N7", b),
              "45.00 0.00 45.00 45.00 0.00 0.00 0.00");
    EXPECT_EQ(Changed(interruptionBefore, Row(2, "N7", b)), "NzaUzr NzaUza NzaNzu NzaBzu NzaPzu NzaUbz NzaRf1");

    EXPECT_EQ(Changed(openBefore, Row(1, "N7", o)), "");
    EXPECT_NE(Value("NzaDat", 1, "N7", o), "<null>");

    EXPECT_EQ(tree_.Value("select count(*) from Kzt561Mlt"), "0");
    EXPECT_EQ(tree_.Value("select count(*) from Kzt590Nza"), "3");
  }

  // The protocol row of the marker is written before its rows are evaluated:
  // the six events, then the work row, the interruption row's share and the
  // open row, each run.
  const Events one = {"ERR 7011  " + tree_.Value("select min(ErrEdt) from Kzt554Err"),
                      "MLT 1 AB 2004-10-26 08:00:00",
                      "MLT 2 AE 2004-10-26 16:00:00",
                      "MLT 3 PU 2004-10-26 14:00:00",
                      "MLT 4 PW 2004-10-26 14:45:00",
                      "MLT 5 BP 2004-10-26 12:00:00",
                      "MLT 6 EP 2004-10-26 12:30:00",
                      "NZA 2 N7 2004-10-26 14:00:00",
                      "NZA 1 N7 2004-10-26 08:00:00",
                      "NZA 1 N7 2004-10-26 17:00:00"};
  Events watched = Watched();
  ASSERT_EQ(watched.size(), 2 * one.size());
  EXPECT_EQ(Events(watched.begin(), watched.begin() + one.size()), one);
  EXPECT_EQ(Events(watched.begin() + one.size() + 1, watched.end()), Events(one.begin() + 1, one.end()));
  EXPECT_EQ(Protocol().size(), 2u);
}

// The seven shares of an interruption row depend on NzaRau of the work row.
// Persons N7 (NzaRau 0) and N8 (NzaRau 1) work 08:00 to 16:00 under a
// personnel time model planned 07:00 to 14:50 with a break 14:30 to 14:45 and
// are interrupted 14:00 to 15:00: 30 minutes interrupted and attended, 15 in
// the break, 5 more attended, 10 after the departure.
TEST_P(EvalRun, InterruptionSharesFollowNzaRauOfTheWorkRow) {
  const std::string a = "2004-10-27 08:00:00";
  const std::string b = "2004-10-27 14:00:00";
  Switch(1);
  Calendar("20041020", "20041031");
  WorkingTimeModel("M1", 420, 890, "PS1");
  BreakEntry("PS1", 1, 870, 885);
  for (const char* pnr : {"N7", "N8"}) {
    Marker("APL1", pnr, "2004-10-27 16:00:00");
    ModelDay(pnr, "2004-10-27", "M1");
    DayFrame(pnr, "2004-10-27", "2004-10-27 06:00:00", "2004-10-27 18:00:00");
    Nza({.pnr = pnr, .dtm = a, .edt = "2004-10-27 16:00:00", .rau = pnr[1] == '8' ? 1 : 0, .pzm = 1});
    Nza({.sa = 2, .pnr = pnr, .dtm = b, .edt = "2004-10-27 15:00:00", .bmk = "PU", .emk = "PW"});
  }
  const auto beforeN7 = Row(2, "N7", b);
  const auto beforeN8 = Row(2, "N8", b);

  EXPECT_EQ(tree_.Batch({"NACHTLAUF"}), 0);
  EXPECT_EQ(LogEntries(), Events{});

  const char* shares = "NzaUza, NzaUzr, NzaNzu, NzaBzu, NzaPzu, NzaUbz, NzaRf1";
  EXPECT_EQ(Amounts(shares, 2, "N7", b), "45.00 0.00 45.00 60.00 15.00 50.00 0.00");
  EXPECT_EQ(Amounts(shares, 2, "N8", b), "0.00 45.00 0.00 0.00 0.00 50.00 15.00");
  EXPECT_EQ(Changed(beforeN7, Row(2, "N7", b)), "NzaUzr NzaUza NzaNzu NzaBzu NzaPzu NzaUbz NzaRf1");
  EXPECT_EQ(Changed(beforeN8, Row(2, "N8", b)), "NzaUzr NzaUza NzaNzu NzaBzu NzaPzu NzaUbz NzaRf1");
  // The work rows come out alike.
  for (const char* pnr : {"N7", "N8"}) {
    EXPECT_EQ(Amounts("NzaNza, NzaBzA, NzaAbz, NzaPza, NzaNzu, NzaUza, NzaBzu, NzaPzu, NzaUbz", 1, pnr, a),
              "420.00 420.00 360.00 0.00 45.00 45.00 60.00 15.00 50.00")
        << pnr;
  }
  EXPECT_EQ(tree_.Value("select count(*) from Kzt561Mlt"), "0");
}

// An open row between two closed rows is written back as read; the event
// numbers of the second closed row go on from the first, under one run key.
TEST_P(EvalRun, OpenRowBetweenTwoClosedRows) {
  const std::string r1 = "2004-10-26 08:00:00";
  const std::string r2 = "2004-10-26 10:30:00";
  const std::string r3 = "2004-10-26 11:00:00";
  Marker("APL1", "N7", "2004-10-26 16:00:00");
  ShiftModel("EMO1", 360, {{720, 735}});
  Nza({.dtm = r1, .edt = "2004-10-26 10:00:00"});
  Nza({.sa = 2, .dtm = "2004-10-26 09:00:00", .edt = "2004-10-26 09:15:00", .bmk = "PU", .emk = "PW"});
  Nza({.dtm = r2, .edt = "", .emk = "", .end = 0});
  Nza({.dtm = r3, .edt = "2004-10-26 13:00:00"});
  Watch();
  const auto openBefore = Row(1, "N7", r2);

  EXPECT_EQ(tree_.Batch({"NACHTLAUF"}), 0);
  EXPECT_EQ(LogEntries(), Events{});

  EXPECT_EQ(TimelinesByRow(), (std::vector<Events>{{"1 AB 2004-10-26 08:00:00", "2 AE 2004-10-26 10:00:00",
                                                    "3 PU 2004-10-26 09:00:00", "4 PW 2004-10-26 09:15:00",
                                                    "5 BP 2004-10-26 12:00:00", "6 EP 2004-10-26 12:15:00"},
                                                   {},
                                                   {"7 AB 2004-10-26 11:00:00", "8 AE 2004-10-26 13:00:00",
                                                    "9 BP 2004-10-26 12:00:00", "10 EP 2004-10-26 12:15:00"}}));
  EXPECT_EQ(WatchedRunKeys().size(), 1u);
  EXPECT_EQ(Watched("NZA"), (Events{"NZA 1 N7 " + r1, "NZA 1 N7 " + r2, "NZA 1 N7 " + r3}));

  const char* cols = "NzaNza, NzaBzA, NzaPza, NzaNzu, NzaUza, NzaBzu";
  EXPECT_EQ(Amounts(cols, 1, "N7", r1), "105.00 105.00 0.00 15.00 15.00 15.00");
  EXPECT_EQ(Amounts(cols, 1, "N7", r3), "105.00 120.00 15.00 0.00 0.00 0.00");
  EXPECT_EQ(Changed(openBefore, Row(1, "N7", r2)), "");
  EXPECT_NE(Value("NzaDat", 1, "N7", r2), "<null>");
  // The switch is clear: the interruption row keeps its values.
  EXPECT_EQ(Value("NzaErf", 2, "N7", "2004-10-26 09:00:00"), "ALT");
  EXPECT_EQ(Amounts("NzaUza", 2, "N7", "2004-10-26 09:00:00"), "9.99");
}

// Breaks of the shift model's plan: a night model's break after midnight on
// the next day, a break ending at minute 1440 at 23:59:59 of its day, and a
// model whose plan is not valid on the row's day.
TEST_P(EvalRun, ShiftModelBreaksOnTheirDays) {
  const std::string night = "2004-10-27 22:00:00";
  const std::string day = "2004-10-27 08:00:00";
  Calendar("20041020", "20041031");
  ShiftModel("NAC", 1320, {{120, 150}, {1410, 1440}});
  ShiftModel("ALT", 360, {{720, 750}}, "2004-01-01 00:00:00", "2004-06-30 00:00:00");
  Marker("APL1", "N7", "2004-10-28 06:00:00");
  Marker("APL2", "N7", "2004-10-27 16:00:00");
  Nza({.dtm = night, .edt = "2004-10-28 06:00:00", .emo = "NAC"});
  Nza({.dtm = day, .edt = "2004-10-27 16:00:00", .emo = "ALT", .apl = "APL2"});
  Watch();

  EXPECT_EQ(tree_.Batch({"NACHTLAUF"}), 0);
  EXPECT_EQ(LogEntries(), Events{});

  std::vector<Events> timelines = TimelinesByRow();
  ASSERT_EQ(timelines.size(), 2u);
  // The two plan rows share their model's begin, so their order is open:
  // compare the events without their numbers.
  Events breaks;
  for (std::size_t i = 2; i < timelines[0].size(); ++i) breaks.push_back(timelines[0][i].substr(2));
  std::sort(breaks.begin(), breaks.end());
  EXPECT_EQ(breaks, (Events{"BP 2004-10-27 23:30:00", "BP 2004-10-28 02:00:00", "EP 2004-10-27 23:59:59",
                            "EP 2004-10-28 02:30:00"}));
  EXPECT_EQ(timelines[1], (Events{"1 AB 2004-10-27 08:00:00", "2 AE 2004-10-27 16:00:00"}));

  // 22:00-23:30 work, 23:30-23:59:59 break, 23:59:59-02:00 work, 02:00-02:30
  // break, 02:30-06:00 work.
  const char* cols = "NzaNza, NzaBzA, NzaPza";
  EXPECT_EQ(Amounts(cols, 1, "N7", night), "420.01 480.00 59.59");
  EXPECT_EQ(tree_.Amounts("select " + std::string(cols) + " from Kzt590Nza where NzaApl='APL2'"),
            "480.00 480.00 0.00");
}

// Every failed insert or update is logged by the step that made it, and the
// run goes on with the next event, row and marker. The database refuses the
// chosen writes through triggers.
TEST_P(EvalRun, FailedWritesAreLoggedAndTheRunGoesOn) {
  const std::string d = "2004-10-26 ";
  Switch(1);
  Marker("APL1", "N7", d + "18:00:00");
  Marker("APL1", "N8", d + "19:00:00");
  ShiftModel("EMO1", 360, {{840, 870}, {880, 890}});
  // The refused begin and end events of the rows themselves.
  Nza({.dtm = d + "08:00:00", .edt = d + "09:00:00", .bmk = "BG", .emo = "KEIN"});
  Nza({.dtm = d + "09:00:00", .edt = d + "10:00:00", .emk = "EG", .emo = "KEIN"});
  RefuseEvent("BG", d + "08:00:00");
  RefuseEvent("EG", d + "10:00:00");
  // The refused begin of one interruption and end of another.
  Nza({.dtm = d + "10:00:00", .edt = d + "12:00:00", .emo = "KEIN"});
  Nza({.sa = 2, .dtm = d + "10:30:00", .edt = d + "10:45:00", .bmk = "UG", .emk = "PW"});
  Nza({.sa = 2, .dtm = d + "11:00:00", .edt = d + "11:15:00", .bmk = "PU", .emk = "UW"});
  RefuseEvent("UG", d + "10:30:00");
  RefuseEvent("UW", d + "11:15:00");
  // The refused begin of the first break and end of the second.
  Nza({.dtm = d + "13:00:00", .edt = d + "15:00:00"});
  RefuseEvent("BP", d + "14:00:00");
  RefuseEvent("EP", d + "14:50:00");
  // A refused update of a work row, then of an interruption row's share.
  Nza({.dtm = d + "15:00:00", .edt = d + "16:00:00", .emo = "KEIN"});
  RefuseUpdate(1, d + "15:00:00");
  Nza({.dtm = d + "16:00:00", .edt = d + "17:00:00", .emo = "KEIN"});
  Nza({.sa = 2, .dtm = d + "16:10:00", .edt = d + "16:20:00", .bmk = "PU", .emk = "PW"});
  RefuseUpdate(2, d + "16:10:00");
  // Person N8: a work row booked with interruption codes, whose interruption
  // row is not found (1403) and whose update finds nothing; then a row whose
  // interruption gets its share.
  Nza({.pnr = "N8", .dtm = d + "08:00:00", .edt = d + "09:00:00", .bmk = "AU", .emk = "AW", .emo = "KEIN"});
  Nza({.pnr = "N8", .dtm = d + "09:00:00", .edt = d + "10:00:00", .emo = "KEIN"});
  Nza({.sa = 2, .pnr = "N8", .dtm = d + "09:15:00", .edt = d + "09:30:00", .bmk = "PU", .emk = "PW"});
  const auto refusedBefore = Row(1, "N7", d + "15:00:00");
  const std::vector<std::pair<std::string, std::string>> interruptions = {
      {"N7", d + "10:30:00"}, {"N7", d + "11:00:00"}, {"N7", d + "16:10:00"}};
  std::vector<std::vector<std::pair<std::string, std::string>>> interruptionsBefore;
  for (const auto& [pnr, dtm] : interruptions) interruptionsBefore.push_back(Row(2, pnr, dtm));

  EXPECT_EQ(tree_.Batch({"NACHTLAUF"}), 0);

  EXPECT_EQ(LogEntries(), (Events{"Mlt_BeginnEnde() / Fehler Mlt_PKeyIns(1) / -2290",
                                  "Mlt_BeginnEnde() / Fehler Mlt_PKeyIns(2) / -2290",
                                  "Mlt_Unterbr_Nza(1) / Fehler Mlt_PKeyIns / -2290",
                                  "Mlt_Unterbr_Nza(2) / Fehler Mlt_PKeyIns / -2290",
                                  "Mlt_ZeitDaten_Bde() / Fehler Mlt_PKeyIns(1) / -2290",
                                  "Mlt_ZeitDaten_BDE() / Fehler Mlt_PKeyIns(2) / -2290",
                                  "Nza_MPA_Arbeitszeit / Nza_PKeyUpd / -2290",
                                  "Nza_PKeyUpd(SA_B) / Nza_PKeyUpd / -2290",
                                  "Nza_SA_B_Readk() / Nza_PKeyReadk / 1403",
                                  "Nza_PKeyUpd(SA_B) / Nza_PKeyUpd / 1403"}));

  const char* cols = "NzaNza, NzaBzA, NzaPza, NzaNzu, NzaUza, NzaBzu";
  struct Expected {
    std::string pnr, dtm, amounts;
  } rows[] = {
      {"N7", d + "08:00:00", "0.00 0.00 0.00 0.00 0.00 0.00"},       // only its end event
      {"N7", d + "09:00:00", "0.00 0.00 0.00 0.00 0.00 0.00"},       // work never ends
      {"N7", d + "10:00:00", "60.00 60.00 0.00 60.00 60.00 60.00"},  // interrupted from 11:00 on
      {"N7", d + "13:00:00", "100.00 120.00 20.00 0.00 0.00 0.00"},  // break from 14:40 on
      {"N7", d + "16:00:00", "50.00 50.00 0.00 10.00 10.00 10.00"},
      {"N8", d + "08:00:00", "0.00 0.00 0.00 0.00 0.00 0.00"},       // never at work
      {"N8", d + "09:00:00", "45.00 45.00 0.00 15.00 15.00 15.00"},
  };
  for (const Expected& e : rows) {
    EXPECT_EQ(Amounts(cols, 1, e.pnr, e.dtm), e.amounts) << e.pnr << " " << e.dtm;
    EXPECT_EQ(Value("NzaErf", 1, e.pnr, e.dtm), "Nza_MPA") << e.pnr << " " << e.dtm;
  }
  EXPECT_EQ(Changed(refusedBefore, Row(1, "N7", d + "15:00:00")), "");
  // No interruption row of N7 got a share: one lost its begin event (its end
  // finds no interruption begun in this sweep), one its end event, one its
  // update. The run went on to the next marker.
  for (std::size_t i = 0; i < interruptions.size(); ++i) {
    const auto& [pnr, dtm] = interruptions[i];
    EXPECT_EQ(Changed(interruptionsBefore[i], Row(2, pnr, dtm)), "") << pnr << " " << dtm;
  }
  EXPECT_EQ(Amounts("NzaUza, NzaUzr, NzaNzu, NzaBzu, NzaPzu, NzaUbz, NzaRf1", 2, "N8", d + "09:15:00"),
            "15.00 0.00 15.00 15.00 0.00 0.00 0.00");
  EXPECT_EQ(tree_.Value("select count(*) from Kzt561Mlt"), "0");
  EXPECT_EQ(tree_.Value("select count(*) from Kzt554Err where ErrFnr=7011"), "2");
}

INSTANTIATE_TEST_SUITE_P(Engines, EvalRun, AllEngines(), EngineName);

}  // namespace
