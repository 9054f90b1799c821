// The operators' tool end to end: the demo installation run by the real
// batch and read back by the report, the calendar, the settings file, and
// what every kind of bad input gives.

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "DbFixture.h"
#include "EngineFixture.h"
#include "RunFixture.h"
#include "admin/AdminKalender.h"
#include "config/Ini.h"

namespace {

namespace fs = std::filesystem;

// A path in the platform's own form, as the tool prints paths.
std::string Native(const std::string& path) { return fs::path(path).make_preferred().string(); }

const std::string kAdmin = std::string(WELFRAST_BIN_DIR) + "/welfrast-admin";
const std::string kBatch = std::string(WELFRAST_BIN_DIR) + "/welfrast";

struct Ergebnis {
  int exitCode;
  std::string out, err;
};

Ergebnis Admin(const std::vector<std::string>& args, const std::string& cwd) {
  const std::string outFile = cwd + "/admin-test.out";
  Ergebnis r;
  r.exitCode = RunProgram(kAdmin, args, cwd, outFile);
  r.out = ReadFile(outFile);
  r.err = ReadFile(outFile + ".err");
#ifdef _WIN32
  // The tool's text output ends its lines with CR LF there.
  for (std::string* t : {&r.out, &r.err}) {
    std::string plain;
    for (std::size_t i = 0; i < t->size(); ++i) {
      if (!((*t)[i] == '\r' && i + 1 < t->size() && (*t)[i + 1] == '\n')) plain += (*t)[i];
    }
    *t = plain;
  }
#endif
  return r;
}

std::vector<std::string> Tokens(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> t;
  for (std::string w; in >> w;) t.push_back(w);
  return t;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> l;
  std::istringstream in(text);
  for (std::string s; std::getline(in, s);) {
    if (!s.empty() && s.back() == '\r') s.pop_back();  // Windows' text output
    l.push_back(s);
  }
  return l;
}

// The rows of the report's table under the line that starts with `title`:
// the line after the title is the column header, the rows run up to the
// next empty line or summary line.
std::vector<std::vector<std::string>> Table(const std::string& report, const std::string& title) {
  std::vector<std::vector<std::string>> rows;
  const std::vector<std::string> lines = Lines(report);
  std::size_t i = 0;
  while (i < lines.size() && lines[i].rfind(title, 0) != 0) ++i;
  for (i += 2; i < lines.size() && !lines[i].empty() && lines[i].find("work rows:") == std::string::npos; ++i) {
    rows.push_back(Tokens(lines[i]));
  }
  return rows;
}

// "H:MM" or "H:MM:SS" (with a leading "-" for negative values) in seconds.
long Seconds(const std::string& hms) {
  const bool minus = !hms.empty() && hms[0] == '-';
  std::vector<long> parts;
  std::stringstream in(minus ? hms.substr(1) : hms);
  for (std::string p; std::getline(in, p, ':');) parts.push_back(std::stol(p));
  long s = parts.size() >= 2 ? parts[0] * 3600 + parts[1] * 60 + (parts.size() == 3 ? parts[2] : 0) : -999999;
  return minus ? -s : s;
}

// Seconds of a stored time value in the minutes.seconds form (405.3 is 405
// minutes and 30 seconds).
long StoredSeconds(double v) {
  const long hundredths = std::lround(v * 100.0);
  return hundredths / 100 * 60 + hundredths % 100;
}

struct Db {
  sqlite3* h = nullptr;
  explicit Db(const std::string& path) { EXPECT_EQ(sqlite3_open_v2(path.c_str(), &h, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK); }
  ~Db() { sqlite3_close(h); }
  // Every row of a query, each column as text ("" for NULL).
  std::vector<std::vector<std::string>> Rows(const std::string& sql) {
    std::vector<std::vector<std::string>> rows;
    sqlite3_stmt* st = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(h, sql.c_str(), -1, &st, nullptr), SQLITE_OK) << sql;
    while (st != nullptr && sqlite3_step(st) == SQLITE_ROW) {
      std::vector<std::string> r;
      for (int c = 0; c < sqlite3_column_count(st); ++c) {
        const unsigned char* t = sqlite3_column_text(st, c);
        r.push_back(t != nullptr ? reinterpret_cast<const char*>(t) : "");
      }
      rows.push_back(r);
    }
    sqlite3_finalize(st);
    return rows;
  }
};

std::string Line(const std::string& out, const std::string& label) {
  for (const std::string& l : Lines(out)) {
    if (l.rfind(label, 0) == 0) return l.substr(label.size());
  }
  return "";
}

// ---------------------------------------------------------------------------

class AdminDemo : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = dir_.path() + "/demo";
    const Ergebnis demo = Admin({"demo", Native(root_)}, dir_.path());
    ASSERT_EQ(demo.exitCode, 0) << demo.err;
    work_ = Line(demo.out, "  working directory  ");
    db_ = Line(demo.out, "  database           ");
    ASSERT_EQ(work_, Native(root_ + "/site/bde/batch/welfrast")) << demo.out;
    ASSERT_EQ(db_, Native(root_ + "/welfrast.db"));
    ASSERT_EQ(RunProgram(kBatch, {"DEMO"}, work_, dir_.path() + "/batch.out"), 0);
  }

  TempDir dir_;
  std::string root_, work_, db_;
};

// The demo's calendar reaches past today, as an installation's does, so a
// fresh demo is ready for the batch by the check's own measure.
TEST_F(AdminDemo, CheckFindsTheDemoReady) {
  const Ergebnis check = Admin({"check", "sqlite:" + db_}, dir_.path());
  EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
  EXPECT_NE(check.out.find("\nready for the batch\n"), std::string::npos) << check.out;
  EXPECT_NE(check.out.find("calendar: "), std::string::npos) << check.out;
}

// After the demo's run: OK, with what the run did.
TEST_F(AdminDemo, StatusAfterTheDemoRunIsOkWithItsFigures) {
  const Ergebnis st = Admin({"status", "sqlite:" + db_, "--log", work_ + "/Msg/Welfrast.Txt"}, dir_.path());
  EXPECT_EQ(st.exitCode, 0) << st.out << st.err;
  EXPECT_NE(st.out.find(": 3 markers taken, 1 day without a working-time model (7004)"), std::string::npos) << st.out;
  EXPECT_NE(st.out.find("NZS markers      3 waiting, 0 of them dated after the latest run began"), std::string::npos)
      << st.out;
  EXPECT_NE(st.out.find("work rows        0 closed rows"), std::string::npos) << st.out;
  EXPECT_NE(st.out.find("message log      0 entries since "), std::string::npos) << st.out;
}

constexpr int kBuckets = 9;  // Nza BzA Pza Nzu Uza Bzu Pzu Abz Ubz, as the report lists them

TEST_F(AdminDemo, TheReportShowsTheBucketsTheBatchWrote) {
  // A sound run leaves no message-log entry.
  EXPECT_EQ(ReadFile(work_ + "/Msg/Welfrast.Txt").find("ErrorCode__"), std::string::npos)
      << ReadFile(work_ + "/Msg/Welfrast.Txt");
  const Ergebnis rep = Admin({"report", "sqlite:" + db_}, dir_.path());
  ASSERT_EQ(rep.exitCode, 0) << rep.err;
  EXPECT_EQ(rep.err, "");

  Db db(db_);
  // Work rows: each report line against its row in the database.
  std::map<std::string, std::vector<std::string>> stored;
  for (const auto& r : db.Rows("select NzaApl||' '||NzaApk||' '||NzaApp||' '||NzaPnr||' '||NzaDtm, NzaNza, NzaBzA, "
                               "NzaPza, NzaNzu, NzaUza, NzaBzu, NzaPzu, NzaAbz, NzaUbz, NzaErf from Kzt590Nza "
                               "where NzaSa=1")) {
    stored[r[0]] = r;
  }
  const auto work = Table(rep.out, "Work rows");
  ASSERT_EQ(work.size(), stored.size()) << rep.out;
  std::map<std::string, std::vector<long>> shown;
  std::size_t number = 0;
  for (const auto& t : work) {
    ASSERT_GE(t.size(), 1u + 4 + 2 + 1 + 1 + kBuckets + 1) << rep.out;
    // Rows are numbered from 1 in the order shown: the number explain --row takes.
    EXPECT_EQ(t[0], std::to_string(++number)) << rep.out;
    const std::string key = t[1] + " " + t[2] + " " + t[3] + " " + t[4] + " " + t[5] + " " + t[6];
    ASSERT_EQ(stored.count(key), 1u) << key;
    const auto& s = stored[key];
    EXPECT_EQ(t.back(), s[10]) << key;
    std::vector<long> secs;
    for (int b = 0; b < kBuckets; ++b) {
      const std::string& cell = t[t.size() - 1 - kBuckets + b];
      secs.push_back(Seconds(cell));
      EXPECT_EQ(secs.back(), StoredSeconds(std::atof(s[1 + b].c_str()))) << key << " bucket " << b << ": " << cell;
    }
    shown[t[4] + " " + t[5] + " " + t[6]] = secs;
  }

  // What the demo is built to show (seconds): the typical day with a break
  // and an interruption, an interruption reaching into the break, the night
  // shift with breaks after midnight, the personnel time model with its
  // attendance, and rows no marker asked for or still open.
  const std::map<std::string, std::vector<long>> expected = {
      {"1001 2026-10-26 10:00:00", {12000, 13200, 1200, 600, 600, 1200, 600, 0, 0}},
      {"1001 2026-10-27 08:00:00", {24300, 26100, 1800, 2700, 2700, 2700, 0, 0, 0}},
      {"1001 2026-10-28 08:00:00", {0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"1002 2026-10-27 22:00:00", {24870, 27570, 2700, 1230, 1230, 1230, 0, 0, 0}},
      {"1003 2026-10-27 07:00:00", {26100, 30000, 3900, 600, 600, 600, 0, 30000, 600}},
      {"1004 2026-10-27 06:00:00", {0, 0, 0, 0, 0, 0, 0, 0, 0}},
  };
  EXPECT_EQ(shown, expected);
  EXPECT_NE(rep.out.find("6 work rows: 4 evaluated (Erf Nza_MPA), 1 still open"), std::string::npos);

  // Interruption rows and their shares Uza Nzu Bzu Pzu Ubz.
  const auto breaks = Table(rep.out, "Interruption rows");
  std::map<std::string, std::vector<long>> shares;
  for (const auto& t : breaks) {
    ASSERT_GE(t.size(), 15u);
    shares[t[3] + " " + t[4] + " " + t[5]] = {Seconds(t[9]), Seconds(t[10]), Seconds(t[11]), Seconds(t[12]),
                                              Seconds(t[13])};
  }
  const std::map<std::string, std::vector<long>> expectedShares = {
      {"1001 2026-10-26 11:50:00", {600, 600, 1200, 600, 0}},
      {"1001 2026-10-27 14:00:00", {2700, 2700, 2700, 0, 0}},
      {"1002 2026-10-28 04:00:00", {1230, 1230, 1230, 0, 0}},
      {"1003 2026-10-27 14:00:00", {600, 600, 600, 0, 600}},
  };
  EXPECT_EQ(shares, expectedShares);
  for (const auto& r : db.Rows("select NzaPnr||' '||NzaDtm, NzaUza, NzaNzu, NzaBzu, NzaPzu, NzaUbz from Kzt590Nza "
                               "where NzaSa=2")) {
    ASSERT_EQ(shares.count(r[0]), 1u) << r[0];
    for (int b = 0; b < 5; ++b) EXPECT_EQ(shares[r[0]][b], StoredSeconds(std::atof(r[1 + b].c_str()))) << r[0];
  }

  // The run's protocol: one row per NZS marker and the day without a model.
  const auto proto = Table(rep.out, "Protocol rows");
  std::vector<std::string> fnr;
  for (const auto& t : proto) fnr.push_back(t.at(2));
  EXPECT_EQ(fnr, (std::vector<std::string>{"7011", "7011", "7011", "7004"})) << rep.out;
  EXPECT_EQ(db.Rows("select ErrPnr, ErrEdt from Kzt554Err where ErrFnr=7004"),
            (std::vector<std::vector<std::string>>{{"1003", "2026-10-26 00:00:01"}}));
  EXPECT_EQ(db.Rows("select count(*) from Kzt554Err")[0][0], "4");
  EXPECT_NE(rep.out.find("Timeline events left behind (Kzt561Mlt): none"), std::string::npos);
  EXPECT_EQ(db.Rows("select count(*) from Kzt561Mlt")[0][0], "0");
}

TEST_F(AdminDemo, FiltersPickTheRowsOfOneWorkplaceOrPerson) {
  struct Case {
    std::vector<std::string> filter;
    std::size_t workRows, interruptionRows;
    int column;
    std::string value;
  } cases[] = {
      {{"--workplace", "DREH01"}, 4, 2, 0, "DREH01"},
      {{"--person", "1003"}, 1, 1, 3, "1003"},
      {{"--workplace=FRAES02", "--person", "1002"}, 1, 1, 0, "FRAES02"},
      {{"--person", "9999"}, 0, 0, 0, ""},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"report", "sqlite:" + db_};
    args.insert(args.end(), c.filter.begin(), c.filter.end());
    const Ergebnis rep = Admin(args, dir_.path());
    ASSERT_EQ(rep.exitCode, 0) << rep.err;
    const auto work = Table(rep.out, "Work rows");
    const auto inter = Table(rep.out, "Interruption rows");
    if (c.workRows == 0) {
      EXPECT_NE(rep.out.find("Work rows (Kzt590Nza, NzaSa 1)\nnone\n"), std::string::npos) << rep.out;
      EXPECT_NE(rep.out.find("of the interrupted time\nnone\n"), std::string::npos) << rep.out;
      continue;
    }
    EXPECT_EQ(work.size(), c.workRows) << c.value;
    EXPECT_EQ(inter.size(), c.interruptionRows) << c.value;
    for (const auto& t : work) EXPECT_EQ(t.at(c.column + 1), c.value);  // after the row number
    for (const auto& t : inter) EXPECT_EQ(t.at(c.column), c.value);
  }
}

TEST_F(AdminDemo, TheReportShowsARowItCannotReadWithItsFault) {
  // Another program stores a text in a whole-number column of one work row.
  sqlite3* h = nullptr;
  ASSERT_EQ(sqlite3_open(db_.c_str(), &h), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(h,
                         "update Kzt590Nza set NzaEnd='abc' where rowid=(select min(rowid) from Kzt590Nza "
                         "where NzaSa=1 and NzaApl='DREH01')",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  EXPECT_EQ(sqlite3_changes(h), 1);
  sqlite3_close(h);
  const Ergebnis rep = Admin({"report", "sqlite:" + db_, "--workplace", "DREH01"}, dir_.path());
  ASSERT_EQ(rep.exitCode, 0) << rep.err;
  // The row is listed with what could be read and its fault, the others
  // as before.
  EXPECT_EQ(Table(rep.out, "Work rows").size(), 4u) << rep.out;
  std::size_t at = rep.out.find("unreadable -1722");
  EXPECT_NE(at, std::string::npos) << rep.out;
  EXPECT_EQ(rep.out.find("unreadable", at + 1), std::string::npos) << rep.out;
  // Neither counted as evaluated nor as open.
  EXPECT_NE(rep.out.find("4 work rows: 1 evaluated (Erf Nza_MPA), 1 still open"), std::string::npos) << rep.out;

  // explain numbers the rows as the report does: the unreadable one is
  // refused with its fault, every other one is explained.
  int explained = 0;
  for (const auto& t : Table(rep.out, "Work rows")) {
    SCOPED_TRACE(t.at(0));
    const Ergebnis ex = Admin({"explain", "sqlite:" + db_, "--workplace", "DREH01", "--row", t.at(0)}, dir_.path());
    if (t.size() >= 2 && t[t.size() - 2] == "unreadable" && t.back() == "-1722") {
      EXPECT_NE(ex.exitCode, 0);
      EXPECT_NE(ex.err.find("cannot be read without loss (status -1722)"), std::string::npos) << ex.err;
      EXPECT_EQ(ex.out, "");
    } else {
      EXPECT_EQ(ex.exitCode, 0) << ex.err;
      EXPECT_NE(ex.out.find(std::string("ork row of workplace DREH01, order ").append(t.at(2))), std::string::npos)
          << ex.out;
      ++explained;
    }
  }
  EXPECT_EQ(explained, 3);
}

// ---------------------------------------------------------------------------

// Windows' C runtime has no %V and %u to compare with.
#ifndef _WIN32
TEST(AdminCalendar, IsoWeekWeekdayAndDayOfTheYearAgreeWithTheCLibrary) {
  // Every day of 1995 to 2045 against strftime's ISO fields.
  int64_t from = 0, to = 0;
  ASSERT_TRUE(Kal_Lesen("19950101", &from));
  ASSERT_TRUE(Kal_Lesen("20451231", &to));
  for (int64_t n = from; n <= to; ++n) {
    std::time_t t = static_cast<std::time_t>(n) * 86400 + 43200;
    std::tm tm{};
    gmtime_r(&t, &tm);
    char ref[32];
    std::strftime(ref, sizeof ref, "%Y%m%d %V %u %j", &tm);
    const KalTag k = Kal_Tag(n);
    char mine[32];
    std::snprintf(mine, sizeof mine, "%04d%02d%02d %02d %d %03d", k.Jahr, k.Monat, k.Tag, k.Woche, k.Wochentag,
                  k.Jahrestag);
    ASSERT_STREQ(mine, ref);
  }
  for (const char* bad : {"20260230", "20250229", "20261301", "2026101", "202610260", "2026-10-", "abcdefgh",
                          "09991231", "20261000", ""}) {
    int64_t n = 0;
    EXPECT_FALSE(Kal_Lesen(bad, &n)) << bad;
  }
}
#endif

// The calendar command on every engine, the table read back through the
// installation.
class AdminCalendarFill : public RunTreeTest {
 protected:
  // The command's stdout on success.
  std::string Calendar(const char* von, const char* bis) {
    EXPECT_EQ(tree_.Admin({"calendar", tree_.service(), von, bis}), 0) << tree_.AdminErr();
    return tree_.AdminOut();
  }
};

TEST_P(AdminCalendarFill, FillsKnownDaysAndRunningAgainChangesNothing) {
  const std::string first = Calendar("20041229", "20050103");
  EXPECT_NE(first.find("6 days, 6 added, 0 present"), std::string::npos) << first;
  Calendar("20261026", "20261026");

  const std::string all = "select BakDtm, BakJhr, BakMon, BakTag, BakWch, BakWtg, BakJtg from Kzt133Bak order by BakDtm";
  const SqlRows before = tree_.Rows(all);
  struct Day {
    std::vector<std::string> row;
  } known[] = {
      {{"2004-12-31 00:00:00", "2004", "12", "31", "53", "5", "366"}},
      {{"2005-01-01 00:00:00", "2005", "1", "1", "53", "6", "1"}},
      {{"2005-01-03 00:00:00", "2005", "1", "3", "1", "1", "3"}},
      {{"2026-10-26 00:00:00", "2026", "10", "26", "44", "1", "299"}},
  };
  for (const Day& d : known) {
    EXPECT_EQ(tree_.Rows("select BakDtm, BakJhr, BakMon, BakTag, BakWch, BakWtg, BakJtg from Kzt133Bak where "
                         "BakDtm='" + d.row[0] + "'"),
              (SqlRows{d.row}));
  }
  ASSERT_EQ(before.size(), 7u);

  // The same days again change nothing; a wider period adds only its new days.
  const std::string again = Calendar("20041229", "20050103");
  EXPECT_NE(again.find("0 added, 6 present"), std::string::npos) << again;
  EXPECT_EQ(tree_.Rows(all), before);
  const std::string wider = Calendar("20041227", "20050105");
  EXPECT_NE(wider.find("10 days, 4 added, 6 present"), std::string::npos) << wider;
  EXPECT_EQ(tree_.Rows(all).size(), 11u);

  // A day another program wrote differently is reported and kept.
  tree_.Sql("update Kzt133Bak set BakWtg=0 where BakDtm='2005-01-02 00:00:00'");
  const std::string other = Calendar("20050101", "20050103");
  EXPECT_NE(other.find("1 of them with other values, left as they are; the first is 2005-01-02"), std::string::npos)
      << other;
  EXPECT_EQ(tree_.Value("select BakWtg from Kzt133Bak where BakDtm='2005-01-02 00:00:00'"), "0");
}

INSTANTIATE_TEST_SUITE_P(Engines, AdminCalendarFill, AllEngines(), EngineName);

// ---------------------------------------------------------------------------

class AdminSettings : public ::testing::Test {
 protected:
  void SetUp() override { ini_ = tree_.root() + "/files/korvalis.ini"; }

  Ergebnis Write(const std::string& password, bool force = false) {
    std::vector<std::string> args = {"settings", "--login",   "scott", "--password", password,
                                     "--service", "sqlite:../../../../wf.db"};
    if (force) args.push_back("--force");
    args.push_back(ini_);
    return Admin(args, tree_.root());
  }

#ifndef _WIN32
  mode_t Mode() {
    struct stat st {};
    EXPECT_EQ(stat(ini_.c_str(), &st), 0);
    return st.st_mode & 07777;
  }
#endif

  // The three settings as the batch reads them from its working directory.
  std::vector<std::string> BatchReads() {
    const fs::path cwd = fs::current_path();
    fs::current_path(tree_.work());
    char login[INI_WERT_LEN], pass[INI_WERT_LEN], net8[INI_WERT_LEN];
    Ini_DbLogin(login, pass, net8);
    fs::current_path(cwd);
    return {login, pass, net8};
  }

  RunTree tree_{"sqlite"};  // the settings name the tree's SQLite file
  std::string ini_;
};

TEST_F(AdminSettings, RoundTripThroughTheReaderOfTheBatch) {
  const std::string password = "Ti;ger 01";
  const Ergebnis r = Write(password);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out.find(password), std::string::npos);
#ifndef _WIN32
  EXPECT_EQ(Mode(), 0600u);
#endif
  EXPECT_EQ(BatchReads(), (std::vector<std::string>{"scott", password, "sqlite:../../../../wf.db"}));
  char v[64];
  Ini_Lesen("", "PASS", 0, ini_.c_str(), v, sizeof v);
  EXPECT_EQ(std::string(v), password);

  // Three pairs, CR LF at every line end, no plain value in the file.
  const std::string text = ReadFile(ini_);
  EXPECT_EQ(Lines(text).size(), 6u);
  for (std::size_t p = text.find('\n'); p != std::string::npos; p = text.find('\n', p + 1)) {
    ASSERT_GT(p, 0u);
    EXPECT_EQ(text[p - 1], '\r');
  }
  EXPECT_EQ(text.find("scott"), std::string::npos);
  EXPECT_EQ(text.find("Ti;ger"), std::string::npos);

  // The installation the settings describe actually connects: the batch runs
  // without a connect failure.
  ASSERT_EQ(Admin({"init", tree_.service()}, tree_.root()).exitCode, 0);
  EXPECT_EQ(tree_.Batch({"RUN"}), 0);
  EXPECT_TRUE(tree_.Log().empty()) << ReadFile(tree_.logPath());
}

TEST_F(AdminSettings, RefusesToOverwriteWithoutForceAndReplacesWithMode0600) {
  ASSERT_EQ(Write("first").exitCode, 0);
  const std::string before = ReadFile(ini_);
  const Ergebnis again = Write("second");
  EXPECT_NE(again.exitCode, 0);
  EXPECT_EQ(Lines(again.err).size(), 1u) << again.err;
  EXPECT_NE(again.err.find("--force"), std::string::npos);
  EXPECT_EQ(again.err.find("second"), std::string::npos);
  EXPECT_EQ(ReadFile(ini_), before);

#ifndef _WIN32
  // An existing file open to others does not keep its mode when replaced.
  ASSERT_EQ(chmod(ini_.c_str(), 0644), 0);
#endif
  const Ergebnis forced = Write("second", true);
  ASSERT_EQ(forced.exitCode, 0) << forced.err;
#ifndef _WIN32
  EXPECT_EQ(Mode(), 0600u);
#endif
  EXPECT_EQ(BatchReads()[1], "second");
}

TEST_F(AdminSettings, PasswordFromStandardInputAndOverlongValues) {
#ifndef _WIN32  // through the POSIX shell
  const std::string cmd = "printf 'from-stdin\\r\\n' | '" + kAdmin +
                          "' settings --login scott --password - --service sqlite:x.db '" + ini_ + "' >/dev/null";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  EXPECT_EQ(BatchReads()[1], "from-stdin");
  ASSERT_TRUE(fs::remove(ini_));
#endif

  const std::string longPassword = "secret-" + std::string(34, 'p');  // 41 characters
  const Ergebnis r = Write(longPassword);
  EXPECT_NE(r.exitCode, 0);
  EXPECT_EQ(Lines(r.err).size(), 1u) << r.err;
  EXPECT_NE(r.err.find("password"), std::string::npos);
  EXPECT_EQ(r.err.find("secret"), std::string::npos);
  EXPECT_EQ(r.out, "");
  EXPECT_FALSE(fs::exists(ini_)) << "no file for a refused value";
  ASSERT_EQ(Write(std::string(40, 'p')).exitCode, 0);
  EXPECT_EQ(BatchReads()[1], std::string(40, 'p'));
}

// ---------------------------------------------------------------------------

TEST(AdminInput, EveryBadInputGivesOneLineOnStderrAndANonZeroExit) {
  RunTree tree("sqlite");  // bad SQLite files beside a good one
  tree.Install();
  const std::string svc = tree.service();
  const std::string foreign = tree.root() + "/notes.txt";
  { std::ofstream(foreign, std::ios::binary) << "not a database\n"; }
  const std::string otherDb = tree.root() + "/other.db";
  {
    sqlite3* h = nullptr;
    ASSERT_EQ(sqlite3_open(otherDb.c_str(), &h), SQLITE_OK);
    SqlExec(h, "create table Kunden (Nr integer)");
    sqlite3_close(h);
  }
  const std::string missing = tree.root() + "/missing.db";
  const std::string full = tree.root() + "/full";
  fs::create_directory(full);
  { std::ofstream(full + "/x") << "x"; }
  const std::string secret = "postgresql://scott:pw-XYZZY@127.0.0.1:1/shop";

  const std::vector<std::vector<std::string>> cases = {
      {},
      {"bogus"},
      {"report"},
      {"report", svc, "--bogus"},
      {"report", svc, "--workplace"},
      {"report", svc, "extra"},
      {"report", "sqlite:" + foreign},
      {"report", "sqlite:" + otherDb},
      {"report", "sqlite:" + missing},
      {"report", "oracle:shop"},
      {"report", secret},
      {"explain"},
      {"explain", svc},
      {"explain", svc, "--row", "0"},
      {"explain", svc, "--row", "1x"},
      {"explain", svc, "--row", "1", "--begin", "2026-10-26 10:00:00"},
      {"explain", svc, "--row", "1"},
      {"explain", svc, "--workplace", "W", "--order", "K", "--position", "P", "--person", "N"},
      {"explain", svc, "--workplace", "W", "--order", "K", "--position", "P", "--person", "N", "--begin", "2026-10-26"},
      {"explain", svc, "--workplace", "W", "--order", "K", "--position", "P", "--person", "N", "--begin",
       "2026-10-26 10:00:00"},
      {"explain", svc, "--workplace", "W", "--order", "K", "--position", "P", "--person", "N", "--begin",
       "2026-10-26T10:00:00"},
      {"explain", svc, "--workplace", "W", "--order", "K", "--position", "PPPPPP", "--person", "N", "--begin",
       "20261026100000"},
      {"explain", "sqlite:" + missing, "--row", "1"},
      {"explain", secret, "--row", "1"},
      {"calendar", svc, "20260101"},
      {"calendar", svc, "20260230", "20260301"},
      {"calendar", svc, "2026-01-01", "20260102"},
      {"calendar", svc, "20260105", "20260101"},
      {"calendar", svc, "19000101", "20010101"},
      {"calendar", "sqlite:" + foreign, "20260101", "20260102"},
      {"calendar", "sqlite:" + otherDb, "20260101", "20260102"},
      {"calendar", "sqlite:" + missing, "20260101", "20260102"},
      {"calendar", secret, "20260101", "20260102"},
      {"settings", "--login", "a", "--password", "pw-XYZZY", tree.root() + "/s.ini"},
      {"settings", "--login", "a", "--password", "pw-XYZZY", "--service", "nowhere:x", tree.root() + "/s.ini"},
      {"settings", "--login", "a", "--password", "pw-XYZZY", "--service", "sqlite:x"},
      {"settings", "--login", "a", "--password", "pw-XYZZY", "--service", "sqlite:x", tree.root() + "/no/s.ini"},
      {"settings", "--login"},
      {"settings", "--colour", "red"},
      {"demo"},
      {"demo", full},
      {"demo", foreign},
      {"init"},
      {"encrypt"},
  };
  for (const auto& args : cases) {
    std::string what;
    for (const std::string& a : args) what += a + " ";
    const Ergebnis r = Admin(args, tree.root());
    EXPECT_NE(r.exitCode, 0) << what;
    EXPECT_GT(r.exitCode, 0) << what << "(no crash)";
    EXPECT_EQ(Lines(r.err).size(), 1u) << what << "\n" << r.err;
    EXPECT_EQ(r.out, "") << what;
    EXPECT_EQ(r.err.find("XYZZY"), std::string::npos) << what << r.err;
    EXPECT_EQ(r.err.find("scott"), std::string::npos) << what << r.err;
  }
  // Nothing was created on the way.
  EXPECT_FALSE(fs::exists(missing));
  EXPECT_FALSE(fs::exists(tree.root() + "/s.ini"));
  EXPECT_EQ(ReadFile(foreign), "not a database\n");
}

TEST(AdminInput, HelpForTheToolAndEveryCommand) {
  TempDir dir;
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--help"}, {"init", "--help"}, {"calendar", "--help"}, {"settings", "--help"}, {"encrypt", "--help"},
           {"report", "--help"}, {"demo", "-h"}, {"report", "sqlite:x", "--help"}, {"explain", "--help"}}) {
    const Ergebnis r = Admin(args, dir.path());
    EXPECT_EQ(r.exitCode, 0) << args[0];
    EXPECT_EQ(r.out.rfind("usage: welfrast-admin", 0), 0u) << args[0] << ": " << r.out;
    EXPECT_EQ(r.err, "") << args[0];
  }
  const Ergebnis top = Admin({"--help"}, dir.path());
  for (const char* cmd : {"init", "calendar", "settings", "encrypt", "report", "demo", "explain"}) {
    EXPECT_NE(top.out.find(std::string("  ") + cmd + " "), std::string::npos) << cmd;
  }
}

}  // namespace
