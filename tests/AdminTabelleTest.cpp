// How welfrast-admin prints: the table layout and the forms of durations,
// time values and instants that report and explain share.
#include <gtest/gtest.h>

#include <string>

#include "admin/AdminTabelle.h"

namespace {

TEST(AdminTabelle, ColumnsAsWideAsTheirWidestCellNumbersRightAligned) {
  AdminTabelle t;
  t.kopf = {"Row", "Workplace", "Nza", "Erf"};
  t.rechts = {true, false, true};  // Erf not listed: left-aligned
  t.zeilen = {{"1", "DREH01", "6:45", "Nza_MPA"}, {"12", "FRAES02", "124:05:30", ""}};
  EXPECT_EQ(AdminTabelle_Text(t),
            "Row  Workplace        Nza  Erf\n"
            "  1  DREH01          6:45  Nza_MPA\n"
            " 12  FRAES02    124:05:30\n");

  // Indented, all left-aligned: the layout explain prints; a row of empty
  // cells keeps no blanks.
  AdminTabelle e;
  e.einzug = 2;
  e.kopf = {"Lfn", "Code", "At"};
  e.zeilen = {{"1", "AB", "2004-10-26 08:00:00"}, {"", "", ""}, {"10", "PW", "-"}};
  EXPECT_EQ(AdminTabelle_Text(e),
            "  Lfn  Code  At\n"
            "  1    AB    2004-10-26 08:00:00\n"
            "\n"
            "  10   PW    -\n");
}

TEST(AdminTabelle, DurationsTimeValuesAndInstants) {
  struct Dauer {
    int64_t s;
    const char* hm;   // the report's form
    const char* hms;  // explain's form
  } dauern[] = {
      {0, "0:00", "0:00:00"},        {90, "0:01:30", "0:01:30"},   {24300, "6:45", "6:45:00"},
      {-90, "-0:01:30", "-0:01:30"}, {-3600, "-1:00", "-1:00:00"}, {360000 + 59, "100:00:59", "100:00:59"},
  };
  for (const Dauer& d : dauern) {
    EXPECT_EQ(Admin_Dauer(d.s, ADMIN_DAUER_HM), d.hm) << d.s;
    EXPECT_EQ(Admin_Dauer(d.s, ADMIN_DAUER_HMS), d.hms) << d.s;
  }

  // minutes.seconds: 1.30 is 90 seconds, not one and a half minutes.
  EXPECT_EQ(Admin_Sekunden(1.30), 90);
  EXPECT_EQ(Admin_Sekunden(405.00), 24300);
  EXPECT_EQ(Admin_Sekunden(7.59), 479);
  EXPECT_EQ(Admin_Sekunden(-1.30), -90);
  EXPECT_EQ(Admin_Wert(45.0), "45.00");
  EXPECT_EQ(Admin_Wert(1.3), "1.30");

  EXPECT_EQ(Admin_Zeitpunkt("20041026080000"), "2004-10-26 08:00:00");
  EXPECT_EQ(Admin_Zeitpunkt(""), "-");
  EXPECT_EQ(Admin_Zeitpunkt("2004102608"), "2004102608");  // not a timestamp: as it is
  EXPECT_EQ(Admin_Zeitpunkt("20041026", "080000"), "2004-10-26 08:00:00");
  EXPECT_EQ(Admin_Zeitpunkt("", ""), "-");
  EXPECT_EQ(Admin_Zeitpunkt("20041026", ""), "20041026 ");
  EXPECT_EQ(Admin_Uhr("143000"), "14:30:00");
  EXPECT_EQ(Admin_Uhr(""), "");
  EXPECT_EQ(Admin_Feld(""), "-");
  EXPECT_EQ(Admin_Feld("N7"), "N7");
}

}  // namespace
