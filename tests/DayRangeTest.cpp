// A day compared as text, TO_CHAR(column,'yyyymmdd') against a bound text,
// turned into a range on the column by the SQLite and PostgreSQL dialects:
// which comparisons take a range, the texts in and out, the bounds derived
// from bound texts (a date, the day before the calendar's end, texts that are
// no date), and which of the batch's statements change.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "admin/AdminStatements.h"
#include "db/engine/sql/PgDialect.h"
#include "db/engine/sql/SqlDayRange.h"
#include "db/engine/sql/SqliteDialect.h"

namespace {

std::string NativeSqlite(const std::string& sql) {
  SqlShape shape;
  EXPECT_TRUE(Sql_Parse(sql.c_str(), &shape)) << sql;
  return Sqlite_Dialect(shape);
}

TEST(DayRange, SqliteSingleRowSelectsTakeTheDaysRange) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      // The day frame: from the day until the next day, the comparison kept.
      {"select TagOne into :b0:b1  from Kzt327Tag where (TagPnr=:b0 and TO_CHAR(TagTag,'yyyymmdd')=:b15)",
       "select TagOne   from Kzt327Tag where (TagPnr=:b0 and (TagTag>=WF_DAY_FROM(:b15) and "
       "TagTag<WF_DAY_UNTIL(:b15) and TO_CHAR(TagTag,'yyyymmdd')=:b15))"},
      // Followed by another condition; the select list keeps its own TO_CHAR.
      {"select TO_CHAR(GpsDtm,'yyyymmdd') ,GpsLfd into :b0:b1,:b2:b3  from Kzt323Gps where ((GpsPnr=:b0 and "
       "TO_CHAR(GpsDtm,'yyyymmdd')=:b2) and GpsLfd=:b20)",
       "select WF_FETCH_CHAR(GpsDtm,'yyyymmdd') ,GpsLfd   from Kzt323Gps where ((GpsPnr=:b0 and "
       "(GpsDtm>=WF_DAY_FROM(:b2) and GpsDtm<WF_DAY_UNTIL(:b2) and TO_CHAR(GpsDtm,'yyyymmdd')=:b2)) and GpsLfd=:b20)"},
      // Up to a day: until the next day; from a day: from it.
      {"select A into :b0:b1  from T where TO_CHAR(D,'yyyymmdd')<=:b1 and TO_CHAR(E,'YYYYMMDD')>=:b2",
       "select A   from T where (D<WF_DAY_UNTIL(:b1) and TO_CHAR(D,'yyyymmdd')<=:b1) and "
       "(E>=WF_DAY_FROM(:b2) and TO_CHAR(E,'YYYYMMDD')>=:b2)"},
      // Cursors keep their text: the rows their conditions pass over are
      // reported when a stored date there is no date.
      {"select A  from T where (P=:b0 and TO_CHAR(D,'yyyymmdd')=:b1)",
       "select A  from T where (P=:b0 and TO_CHAR(D,'yyyymmdd')=:b1)"},
      // The start of a window (CONCAT) stays as it is.
      {"select A into :b0:b1  from T where (P=:b0 and CONCAT(TO_CHAR(D,'yyyymmdd'),TO_CHAR(U,'HH24MISS'))>=:b1)",
       "select A   from T where (P=:b0 and CONCAT(TO_CHAR(D,'yyyymmdd'),TO_CHAR(U,'HH24MISS'))>=:b1)"},
      // Not a whole conjunct, or a text with "or" / "not": no range.
      {"select A into :b0:b1  from T where P=:b0 or TO_CHAR(D,'yyyymmdd')=:b1",
       "select A   from T where P=:b0 or TO_CHAR(D,'yyyymmdd')=:b1"},
      {"select A into :b0:b1  from T where not (TO_CHAR(D,'yyyymmdd')=:b1)",
       "select A   from T where not (TO_CHAR(D,'yyyymmdd')=:b1)"},
      {"select A into :b0:b1  from T where TO_CHAR(D,'yyyymmdd')=:b1||'x'",
       "select A   from T where TO_CHAR(D,'yyyymmdd')=:b1||'x'"},
      {"select A into :b0:b1  from T where X+TO_CHAR(D,'yyyymmdd')=:b1",
       "select A   from T where X+TO_CHAR(D,'yyyymmdd')=:b1"},
      // Another format, an expression, a literal, a bind in parentheses,
      // another operator: no range.
      {"select A into :b0:b1  from T where TO_CHAR(D,'yyyymmddHH24MISS')=:b1 and TO_CHAR(D+1,'yyyymmdd')=:b2 and "
       "TO_CHAR(D,'yyyymmdd')='20041026' and TO_CHAR(D,'yyyymmdd')=(:b3) and TO_CHAR(D,'yyyymmdd')<:b4",
       "select A   from T where TO_CHAR(D,'yyyymmddHH24MISS')=:b1 and TO_CHAR(D+1,'yyyymmdd')=:b2 and "
       "TO_CHAR(D,'yyyymmdd')='20041026' and TO_CHAR(D,'yyyymmdd')=(:b3) and TO_CHAR(D,'yyyymmdd')<:b4"},
      // Inside a literal nothing is touched.
      {"select A into :b0:b1  from T where B='and TO_CHAR(D,''yyyymmdd'')=:b1' and C=:b2",
       "select A   from T where B='and TO_CHAR(D,''yyyymmdd'')=:b1' and C=:b2"},
  };
  for (const Case& c : cases) EXPECT_EQ(NativeSqlite(c.in), c.out) << c.in;
}

TEST(DayRange, PostgresComparisonsTakeRangesWithDerivedBounds) {
  struct Case {
    const char* in;
    const char* out;
    std::vector<std::string> params;  // per marker: bind name and format
  } cases[] = {
      {"select TagOne into :b0:b1  from Kzt327Tag where (TagPnr=:b0 and TO_CHAR(TagTag,'yyyymmdd')=:b15)",
       "select TagOne   from Kzt327Tag where (TagPnr=$1 and ((TagTag>=$2 and TagTag<$3 or "
       "TagTag<TIMESTAMP '0001-01-01 00:00:00') and TO_CHAR(TagTag,'yyyymmdd')=$4))",
       {"b0", "b15#from", "b15#until", "b15"}},
      // Up to a day keeps its text: a year after 9999 has a longer text,
      // which sorts below the days of the years 2000 and after.
      {"select A  from T where (K=:b0 and TO_CHAR(D,'yyyymmdd')<=:b1) order by D desc",
       "select A  from T where (K=$1 and TO_CHAR(D,'yyyymmdd')<=$2) order by D desc", {"b0", "b1"}},
      // A window's start: from the day, also the rows without a date.
      {"select A  from T where ((P=:b0 and CONCAT(TO_CHAR(V,'yyyymmdd'),TO_CHAR(U,'HH24MISS'))>=:b1) and "
       "CONCAT(TO_CHAR(B,'yyyymmdd'),TO_CHAR(E,'HH24MISS'))<=:b2) order by P,V,U",
       "select A  from T where ((P=$1 and ((V>=$2 or V<TIMESTAMP '0001-01-01 00:00:00' or V IS NULL) and "
       "CONCAT(TO_CHAR(V,'yyyymmdd'),TO_CHAR(U,'HH24MISS'))>=$3)) and "
       "CONCAT(TO_CHAR(B,'yyyymmdd'),TO_CHAR(E,'HH24MISS'))<=$4) order by P,V,U",
       {"b0", "b1#from", "b1", "b2"}},
      // Beside a TO_DATE parameter of its own.
      {"select A  from T where TO_CHAR(D,'yyyymmdd')>=:b0 and E=TO_DATE(:b0,'yyyymmdd')",
       "select A  from T where ((D>=$1 or D<TIMESTAMP '0001-01-01 00:00:00') and TO_CHAR(D,'yyyymmdd')>=$2) and "
       "E=$3",
       {"b0#from", "b0", "b0yyyymmdd"}},
      // No range where "or" is in the text.
      {"select A  from T where P=:b0 or TO_CHAR(D,'yyyymmdd')=:b1",
       "select A  from T where P=$1 or TO_CHAR(D,'yyyymmdd')=$2", {"b0", "b1"}},
  };
  for (const Case& c : cases) {
    SqlStatement st;
    ASSERT_TRUE(Pg_Translate(c.in, &st)) << c.in;
    EXPECT_EQ(st.text, c.out) << c.in;
    std::vector<std::string> params;
    for (std::size_t k = 0; k < st.source.size(); ++k)
      params.push_back(st.shape.names[static_cast<std::size_t>(st.source[k])] + st.dateFormat[k]);
    EXPECT_EQ(params, c.params) << c.in;
  }
}

TEST(DayRange, BoundsFromTheBoundText) {
  struct Case {
    const char* text;
    const char* from;   // PostgreSQL's bounds
    const char* until;
  } cases[] = {
      {"20041026", "2004-10-26 00:00:00", "2004-10-27 00:00:00"},
      {"20041231", "2004-12-31 00:00:00", "2005-01-01 00:00:00"},
      {"20040229", "2004-02-29 00:00:00", "2004-03-01 00:00:00"},
      {"20041026235959", "2004-10-26 00:00:00", "2004-10-27 00:00:00"},  // a window's start: its day
      {"00010101", "0001-01-01 00:00:00", "0001-01-02 00:00:00"},
      {"99991231", "9999-12-31 00:00:00", "infinity"},                   // no next day in the calendar
      // No day: no bound on either side.
      {"20231301", "-infinity", "infinity"},
      {"20230229", "-infinity", "infinity"},
      {"20041000", "-infinity", "infinity"},
      {"00000101", "-infinity", "infinity"},  // no year 0 on PostgreSQL
      {"", "-infinity", "infinity"},
      {"abc", "-infinity", "infinity"},
      {"2004102", "-infinity", "infinity"},
      {" 20041026", "-infinity", "infinity"},
      {"2004-10-26", "-infinity", "infinity"},
  };
  for (const Case& c : cases) {
    std::string v;
    bool null = true;
    EXPECT_EQ(Sql_DateParamValue(SQL_DAY_FROM, c.text, &v, &null), 0);
    EXPECT_FALSE(null);
    EXPECT_EQ(v, c.from) << c.text;
    EXPECT_EQ(Sql_DateParamValue(SQL_DAY_UNTIL, c.text, &v, &null), 0);
    EXPECT_FALSE(null);
    EXPECT_EQ(v, c.until) << c.text;
  }
  // SQLite's stored dates know a year 0 (a leap year).
  OraDateTime d{};
  EXPECT_TRUE(Sql_DayUntil("00000229", 0, &d));
  EXPECT_EQ(Ora_Stored(d), "0000-03-01 00:00:00");
  EXPECT_FALSE(Sql_DayFrom("00000229", 1, &d));
  // A TO_DATE format still reads the text, its failures unchanged.
  std::string v;
  bool null = false;
  EXPECT_EQ(Sql_DateParamValue("yyyymmdd", "20041026", &v, &null), 0);
  EXPECT_EQ(v, "2004-10-26 00:00:00");
  EXPECT_EQ(Sql_DateParamValue("yyyymmdd", " ", &v, &null), 0);
  EXPECT_TRUE(null);
  EXPECT_EQ(Sql_DateParamValue("yyyymmdd", "20041326", &v, &null), -1843);
}

// Which of the batch's statements change, per dialect: on PostgreSQL the five
// per-person lookups, the calendar's window, the break models' validity and
// the usage-time row read by its key's day; on SQLite the single-row
// lookups among them.
TEST(DayRange, TheBatchsLookupsThatTakeARange) {
  std::set<std::string> pg, sqlite;
  for (const AdminStatement& s : Admin_BatchStatements()) {
    SqlStatement st;
    ASSERT_TRUE(Pg_Translate(s.sql.c_str(), &st)) << s.sql;
    for (const std::string& f : st.dateFormat) {
      if (f == SQL_DAY_FROM || f == SQL_DAY_UNTIL) pg.insert(s.function);
    }
    if (NativeSqlite(s.sql).find("WF_DAY_") != std::string::npos) sqlite.insert(s.function);
  }
  EXPECT_EQ(pg, (std::set<std::string>{"Bak_Zeitraum", "Bup_AbrTag", "Emo_Pausen", "Gaz_PKeyReadk", "Gps_PKeyReadk",
                                        "Nza_PKeyReadk", "Tag_PKeyReadk", "Ztg_AzvTag"}));
  EXPECT_EQ(sqlite, (std::set<std::string>{"Gaz_PKeyReadk", "Gps_PKeyReadk", "Nza_PKeyReadk", "Tag_PKeyReadk"}));
}

}  // namespace
