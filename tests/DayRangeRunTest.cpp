// The five per-person lookups that compare a day as text, run on every
// engine over rows around the day's edges (the day before, the day at
// 00:00:00 and at 23:59:59, the day after, NULL dates, dates the column
// holds in other forms) with bound texts that are days and texts that are
// none: each gives what the same statement gives without the range its
// dialect adds (the same text with every bind after a comparison put in
// parentheses, which no dialect turns into a range).
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "db/DbMel.h"
#include "db/engine/DbStatus.h"
#include "util/Text.h"

namespace {

// Passes every statement on with the binds after its comparisons in
// parentheses: the statement means the same and keeps its plain comparisons.
class UntranslatedDriver : public DbDriver {
 public:
  explicit UntranslatedDriver(DbDriver* real) : real_(real) {}

  int Execute(const char* sql, const DbIn* in, int nin, const DbOut* out, int nout) override {
    return real_->Execute(Plain(sql), in, nin, out, nout);
  }
  int OpenCursor(int cursor, const char* sql, const DbIn* in, int nin) override {
    return real_->OpenCursor(cursor, Plain(sql), in, nin);
  }
  int FetchCursor(int cursor, const DbOut* out, int nout) override { return real_->FetchCursor(cursor, out, nout); }
  int CloseCursor(int cursor) override { return real_->CloseCursor(cursor); }
  int Commit() override { return real_->Commit(); }

  int rewritten = 0;  // texts that had a bind after a comparison

 private:
  const char* Plain(const char* sql) {
    static const std::regex compared("(<=|>=|=):(b[0-9]+)");
    std::string plain = std::regex_replace(sql, compared, "$1(:$2)");
    if (plain != sql) ++rewritten;
    return texts_.insert(plain).first->c_str();
  }

  DbDriver* real_;
  std::set<std::string> texts_;
};

// A cursor's rows in an order of their own: rows that the statement's
// "order by" does not tell apart (several rows of one day here) come in the
// order of the engine's plan, which the range may change.
void Unordered(std::vector<std::string>* rows, std::vector<std::string>* out) {
  std::sort(rows->begin(), rows->end());
  out->insert(out->end(), rows->begin(), rows->end());
}

class DayRangeRunTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    InstallSchema();
    if (HasFatalFailure()) return;
    Rows();
  }

  void Sql(const std::string& sql) { engine_->Exec(sql); }

  // Dates of the columns: the days around 2004-10-26 and its edges, and what
  // only one kind of engine can hold.
  void Rows() {
    const bool pg = engine_->IsPg();
    const std::vector<std::string> days = {"2004-10-25 00:00:00", "2004-10-26 00:00:00", "2004-10-26 23:59:59",
                                           "2004-10-27 00:00:00", "2004-10-28 23:59:59", "2004-10-24 23:59:59"};
    std::vector<std::string> odd;
    if (pg) {
      odd = {"2004-10-28 00:00:00 BC", "2004-10-27 12:00:00 BC"};  // to_char gives them the same text
    } else {
      // Stored dates in their shorter and 'T' forms, and texts that are no date.
      odd = {"2004-10-30", "2004-10-31T08:00:00", "2004-10-29x", "2004-10-2", "26.10.2004"};
    }
    std::vector<std::string> all = days;
    all.insert(all.end(), odd.begin(), odd.end());
    int k = 0;
    for (const std::string& d : all) {
      ++k;
      const std::string n = std::to_string(k);
      const std::string q = "'" + d + "'";
      for (const char* p : {"P1", "P2"}) {
        const std::string pnr = std::string("'") + p + "'";
        Sql("insert into Kzt327Tag (TagPnr,TagTag,TagVon,TagUhr,TagBis,TagEnd,TagTgb,TagOne) values (" + pnr + "," +
            q + ",'2004-10-26 00:00:00','2004-10-26 06:00:00','2004-10-27 00:00:00','2004-10-27 06:00:00','T" + n +
            "'," + n + ")");
        Sql("insert into Kzt322Gaz values (" + pnr + "," + q + "," + n + ",2,3,4,5,6,7,8,9)");
        Sql("insert into Kzt323Gps values (" + pnr + "," + q + ",1," + n + ",2,3,4,5,6)");
        Sql("insert into Kzt323Gps values (" + pnr + "," + q + ",2," + n + ",12,13,14,15,16)");
        Sql("insert into Kzt329Ztg values (" + pnr + "," + q + ",'AZ1','AGR" + n + "','TT1')");
        Sql("insert into Kzt328Bup (BupPnr,BupVon,BupUhr,BupBis,BupEnd,BupTvo,BupTbi) values (" + pnr + "," + q +
            "," + q + "," + q + "," + q + "," + n + ",1)");
      }
      Sql("insert into " + Ddl("Kzt133Bak", "kzsystem.Kzt133Bak") + " values (" + q + ",2004,10," + n + ",44," +
          n + ",300)");
      Sql("insert into Kzt140Azv values ('AZ1'," + q + ",'PS" + n + "'," + n + ",2,3,4,5,6,7,8,9)");
    }
    // A version of the model from a year after 9999: to_char gives it a text
    // of nine digits, below every day of the years 2000 and after.
    if (pg) Sql("insert into Kzt140Azv values ('AZ1','10000-01-01 00:00:00','PSX',0,2,3,4,5,6,7,8,9)");
    // Bookings without a date: the window's start compares their time alone.
    Sql("insert into Kzt328Bup (BupPnr,BupVon,BupUhr,BupBis,BupEnd,BupTvo,BupTbi) values "
        "('P1',NULL,'2004-10-26 21:00:00',NULL,NULL,90,2),"
        "('P1',NULL,NULL,NULL,NULL,91,2),('P1','2004-10-26 08:00:00',NULL,'2004-10-26 09:00:00',NULL,92,2)");
  }

  // Runs the lookups for every bound text on the installed driver; one line
  // per call and fetch.
  std::vector<std::string> Lookups() {
    static const char* const kDays[] = {"20041024", "20041025", "20041026", "20041027", "20041028",
                                        "20041030", "20041031", "20231301", "",         "abc",
                                        "2004102",  "200410261", "20041026000000"};
    std::vector<std::string> out;
    auto status = [](int st) { return " st=" + std::to_string(st); };
    for (const char* day : kDays) {
      const std::string at = std::string("[") + day + "] ";
      TagSatz t = {};
      Txt_Copy(t.TagPnr, "P1");
      Txt_Copy(t.TagTag, day);
      int st = Tag_PKeyReadk(t);
      out.push_back(at + "Tag" + status(st) + " " + t.TagTgb + " " + std::to_string(t.TagOne));

      GazSatz g = {};
      Txt_Copy(g.GazPnr, "P1");
      Txt_Copy(g.GazDtm, day);
      st = Gaz_PKeyReadk(g);
      out.push_back(at + "Gaz" + status(st) + " " + g.GazDtm + " " + std::to_string(g.GazMav));

      for (int lfd : {1, 2}) {
        GpsSatz s = {};
        Txt_Copy(s.GpsPnr, "P1");
        Txt_Copy(s.GpsDtm, day);
        s.GpsLfd = lfd;
        st = Gps_PKeyReadk(s);
        out.push_back(at + "Gps" + status(st) + " " + s.GpsDtm + " " + std::to_string(s.GpsVon) + "/" +
                      std::to_string(s.GpsBis));
      }

      st = Ztg_AzvTag_Open("P1", day);
      out.push_back(at + "Ztg open" + status(st));
      if (st != 0) st = DB_NOTFOUND;
      std::vector<std::string> rows;
      for (int i = 0; st != DB_NOTFOUND && i < 40; ++i) {
        ZtgSatz z = {};
        st = Ztg_AzvTag_Read(z);
        rows.push_back(at + "Ztg" + status(st) + " " + z.ZtgVon + " " + z.ZtgAgr + " " + z.AzvPsm + " " +
                       std::to_string(z.BakWtg));
      }
      Ztg_AzvTag_Close();
      Unordered(&rows, &out);
    }

    struct Window {
      const char *von, *uhr, *bis, *end;
    } windows[] = {
        {"20041026", "000000", "20041026", "235959"}, {"20041026", "060000", "20041027", "060000"},
        {"20041025", "000000", "20041028", "000000"}, {"20041026", "200000", "20041026", "235959"},
        {"", "", "", ""},                             {"abc", "", "zzzzzzzz", ""},
        {"20231301", "000000", "20231302", "000000"}, {"2004", "", "2005", ""},
        {"0000", "", "99991231", "235959"},           {"20041031", "000000", "99991231", "235959"},
    };
    for (const Window& w : windows) {
      TagSatz t = {};
      Txt_Copy(t.TagPnr, "P1");
      Txt_Copy(t.TagVon, w.von);
      Txt_Copy(t.TagUhr, w.uhr);
      Txt_Copy(t.TagBis, w.bis);
      Txt_Copy(t.TagEnd, w.end);
      const std::string at = std::string("[") + w.von + w.uhr + "-" + w.bis + w.end + "] ";
      int st = Bup_AbrTag_Open(t);
      out.push_back(at + "Bup open" + status(st));
      if (st != 0) st = DB_NOTFOUND;
      std::vector<std::string> rows;
      for (int i = 0; st != DB_NOTFOUND && i < 40; ++i) {
        BupSatz b = {};
        st = Bup_AbrTag_Read(b);
        rows.push_back(at + "Bup" + status(st) + " " + b.BupVon + b.BupUhr + "-" + b.BupBis + b.BupEnd + " " +
                       std::to_string(b.BupTvo));
      }
      Bup_AbrTag_Close();
      Unordered(&rows, &out);
    }
    return out;
  }
};

TEST_P(DayRangeRunTest, LookupsGiveWhatThePlainComparisonGives) {
  const std::vector<std::string> ranged = Lookups();
  UntranslatedDriver plain(driver_);
  Db_Install(&plain);
  const std::vector<std::string> untranslated = Lookups();
  Db_Install(driver_);
  EXPECT_GT(plain.rewritten, 0);
  ASSERT_EQ(ranged.size(), untranslated.size());
  for (std::size_t i = 0; i < ranged.size(); ++i) EXPECT_EQ(ranged[i], untranslated[i]) << i;

  // The cases reach the edges: a day with a row at 00:00:00 and one at
  // 23:59:59 is two rows; the next day one; a day that is only late one.
  auto has = [&](const std::string& start, const std::string& part = "") {
    for (const std::string& r : ranged) {
      if (r.compare(0, start.size(), start) == 0 && r.find(part) != std::string::npos) return true;
    }
    return false;
  };
  EXPECT_TRUE(has("[20041026] Tag st=-1422")) << "two rows of one day";
  EXPECT_TRUE(has("[20041025] Gaz st=0 20041025 1"));
  EXPECT_TRUE(has("[20041024] Gps st=0 20041024 6/2"));
  EXPECT_TRUE(has("[20041026] Ztg st=0 20041026 AGR2 PS"));
  EXPECT_TRUE(has("[20231301] Tag st=1403"));
  // A window from 20:00 finds the booking without a date at 21:00: its
  // text is the time alone, "210000", above "20041026200000".
  EXPECT_TRUE(has("[20041026200000-20041026235959] Bup st=0 210000-", " 90"));
  if (engine_->IsPg()) {
    // to_char gives a date before Christ the text of the same day after.
    EXPECT_TRUE(has("[20041028] Tag st=-1422"));
    EXPECT_TRUE(has("[20041027] Tag st=-1422"));
    EXPECT_TRUE(has("[20041026] Ztg st=0 20041026 AGR2 PSX"));
  } else {
    EXPECT_TRUE(has("[20041027] Tag st=0 T4 4"));
    EXPECT_TRUE(has("[20041030] Tag st=0 T7 7"));  // stored as 'YYYY-MM-DD'
    EXPECT_TRUE(has("[20041031] Gaz st=0 20041031 8"));
  }
}

INSTANTIATE_TEST_SUITE_P(Engines, DayRangeRunTest, AllEngines(), EngineName);

}  // namespace
