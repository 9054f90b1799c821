// End-to-end runs of the batch over work rows kept under a personnel time
// model: attendance from bookings or planned times, break models, night
// models across midnight, days without a model in the run protocol, the
// timeline gone. On every engine.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EngineFixture.h"
#include "NzaRunFixture.h"

namespace {

using Events = std::vector<std::string>;

class TimeModelRun : public NzaRunTest {
 protected:
  void SetUp() override {
    NzaRunTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    Marker("APL1", "N7", "2004-10-28 16:00:00");
    Calendar("20041020", "20041031");
  }

  // The time values that depend on the flags, work row of N7 at `dtm`.
  std::string Work(const std::string& dtm) {
    return Amounts("NzaNza, NzaBzA, NzaPza, NzaAbz, NzaNzu, NzaUza, NzaBzu, NzaUbz, NzaPzu", 1, "N7", dtm);
  }
};

TEST_P(TimeModelRun, BookedAttendanceWithMergedBreakAndADayWithoutModel) {
  const std::string row = "2004-10-27 08:00:00";
  // Model on the 27th only; the 26th, the day before the row, has none.
  WorkingTimeModel("M1", 420, 960, "PS1");
  ModelDay("N7", "2004-10-27", "M1");
  DayFrame("N7", "2004-10-27", "2004-10-27 06:00:00", "2004-10-27 16:00:00");
  Booking("N7", "2004-10-27 07:00:00", "2004-10-27 12:00:00");
  Booking("N7", "2004-10-27 12:30:00", "2004-10-27 16:00:00");
  // The model break 11:45 to 12:15 overlaps the booking gap 12:00 to 12:30.
  BreakEntry("PS1", 1, 705, 735);
  Nza({.dtm = row, .edt = "2004-10-27 16:00:00", .pzm = 1});
  Nza({.sa = 2, .dtm = "2004-10-27 14:00:00", .edt = "2004-10-27 14:45:00", .bmk = "PU", .emk = "PW"});

  EXPECT_EQ(tree_.Batch({"NACHTLAUF"}), 0);
  EXPECT_EQ(LogEntries(), Events{});

  // KM 07:00, AB 08:00, BP 11:45, EP 12:30, PU 14:00, PW 14:45, AE 16:00,
  // GH 16:00: 390 minutes of work outside breaks and interruptions, 45 in the
  // break, 45 interrupted, all of it attended.
  EXPECT_EQ(Work(row), "390.00 435.00 45.00 435.00 45.00 45.00 45.00 45.00 0.00");
  EXPECT_EQ(Value("NzaErf", 1, "N7", row), "Nza_MPA");
  EXPECT_EQ(tree_.Value("select count(*) from Kzt561Mlt"), "0");
  EXPECT_EQ(Protocol(), (Events{"7011  " + tree_.Value("select ErrEdt from Kzt554Err where ErrFnr=7011"),
                                "7004 N7 2004-10-26 00:00:01"}));
  EXPECT_EQ(tree_.Value("select ErrPgm || ' ' || ErrBer || ' ' || ErrFun from Kzt554Err where ErrFnr=7004"),
            "Nza_MPA BDE NZM");
}

// A night row from 21:30 to 06:00 whose first day, the day before its begin,
// has no model. On the 27th a night model 22:00 to 06:00 with a break model
// entry at 02:00 to 02:30, booked from 22:15 to the end of the day frame at
// 06:00; on the 28th the same model without bookings. Interrupted 01:00 to
// 01:30.
//
//   AB 21:30 .. KM 22:15    45 min work, not attended
//   KM 22:15 .. PU 01:00   165 min work, attended
//   PU 01:00 .. PW 01:30    30 min interrupted, attended
//   PW 01:30 .. BP 02:00    30 min work, attended
//   BP 02:00 .. EP 02:30    30 min work in the break, attended
//   EP 02:30 .. AE 06:00   210 min work, attended
//
// NzaNza 45+165+30+210 = 450, NzaBzA 450+30 = 480, NzaPza 30, NzaAbz
// 165+30+30+210 = 435, NzaNzu = NzaUza = NzaBzu = NzaUbz = 30, NzaPzu 0.
TEST_P(TimeModelRun, NightRowAcrossMidnightWhoseFirstDayHasNoModel) {
  const std::string row = "2004-10-27 21:30:00";
  WorkingTimeModel("N1", 1320, 360, "PSN");
  BreakEntry("PSN", 1, 120, 150);
  ModelDay("N7", "2004-10-27", "N1");
  ModelDay("N7", "2004-10-28", "N1");
  DayFrame("N7", "2004-10-27", "2004-10-27 20:00:00", "2004-10-28 06:00:00");
  DayFrame("N7", "2004-10-28", "2004-10-28 20:00:00", "2004-10-29 06:00:00");
  Booking("N7", "2004-10-27 22:15:00", "2004-10-28 06:00:00");
  Nza({.dtm = row, .edt = "2004-10-28 06:00:00", .pzm = 1});
  Nza({.sa = 2, .dtm = "2004-10-28 01:00:00", .edt = "2004-10-28 01:30:00", .bmk = "PU", .emk = "PW"});
  Watch();

  EXPECT_EQ(tree_.Batch({"NACHTLAUF"}), 0);
  EXPECT_EQ(LogEntries(), Events{});

  EXPECT_EQ(Work(row), "450.00 480.00 30.00 435.00 30.00 30.00 30.00 30.00 0.00");
  // The walk: the 26th gives its protocol row; the 27th arrival at the
  // booking, departure at the frame end numbered 999, the break on the next
  // day; the 28th planned attendance numbered on from 999, its break on the
  // 29th. Nothing was removed by the cleanup, and the timeline is gone.
  EXPECT_EQ(Watched("ERR 7004"), Events{"ERR 7004 N7 2004-10-26 00:00:01"});
  EXPECT_EQ(TimelinesByRow(),
            (std::vector<Events>{{"1 AB 2004-10-27 21:30:00", "2 AE 2004-10-28 06:00:00", "3 PU 2004-10-28 01:00:00",
                                  "4 PW 2004-10-28 01:30:00", "5 KM 2004-10-27 22:15:00", "999 GH 2004-10-28 06:00:00",
                                  "6 BP 2004-10-28 02:00:00", "7 EP 2004-10-28 02:30:00", "1000 KM 2004-10-28 22:00:00",
                                  "1001 GH 2004-10-29 06:00:00", "1002 BP 2004-10-29 02:00:00",
                                  "1003 EP 2004-10-29 02:30:00"}}));
  EXPECT_EQ(tree_.Value("select count(*) from Kzt561Mlt"), "0");
  EXPECT_EQ(Protocol().size(), 2u);
}

// A night row whose own begin day has no model either: only the 28th, an
// early model 04:00 to 12:00 without bookings, gives attendance, from 04:00
// to the row's end at 06:00.
TEST_P(TimeModelRun, NightRowWhoseBeginDayHasNoModel) {
  const std::string row = "2004-10-27 22:00:00";
  WorkingTimeModel("F1", 240, 720, "");
  ModelDay("N7", "2004-10-28", "F1");
  DayFrame("N7", "2004-10-28", "2004-10-28 03:00:00", "2004-10-28 13:00:00");
  Nza({.dtm = row, .edt = "2004-10-28 06:00:00", .pzm = 1});

  EXPECT_EQ(tree_.Batch({"NACHTLAUF"}), 0);
  EXPECT_EQ(LogEntries(), Events{});

  EXPECT_EQ(Work(row), "480.00 480.00 0.00 120.00 0.00 0.00 0.00 0.00 0.00");
  Events protocol = Protocol();
  ASSERT_EQ(protocol.size(), 3u);
  EXPECT_EQ(Events(protocol.begin() + 1, protocol.end()),
            (Events{"7004 N7 2004-10-26 00:00:01", "7004 N7 2004-10-27 00:00:01"}));
}

INSTANTIATE_TEST_SUITE_P(Engines, TimeModelRun, AllEngines(), EngineName);

}  // namespace
