// The same installation evaluated by the real batch on SQLite and on
// PostgreSQL, natively and through ODBC: markers with work rows,
// interruption rows, shift break plans (a day and a night model) and rows
// under a personnel time model. Every engine must leave the same rows: every
// column of every usage-time row, every protocol row, the same message-log
// entries; PostgreSQL through ODBC the very values the libpq driver leaves.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "RunFixture.h"

namespace {

struct NzaRow {
  int sa;
  const char* apk;
  const char* pnr;
  const char* dtm;
  const char* edt;  // nullptr: open row
  const char* bmk;
  const char* emk;
  const char* emo;
  const char* ttp;
  int pzm;
  int rau;
};

void Arrange(RunTree& t) {
  t.Sql("insert into Kzt591Nzp (NzpAkz,NzpGvn,NzpGbi,NzpAak) values (5,'" + TableDay(-1) + "','" + TableDay(1) + "',1)");
  // Queue: three markers with rows, one without, one of another kind.
  t.Sql("insert into Kzt563Mrk (MrkKng,MrkApl,MrkApk,MrkApp,MrkPnr,MrkBnr,MrkObj,MrkMdt,MrkEsb) values "
        "('NZS','APL1','K1','P1','N7',1,'OBJ','2004-10-26 16:00:00','E'),"
        "('NZS','APL1','K2','P1','N8',2,'OBJ','2004-10-28 12:00:00','E'),"
        "('NZS','APL2','K1','P1','N9',3,'OBJ','2004-10-27 06:00:00','E'),"
        "('NZS','APL3','K1','P1','N0',4,'OBJ','2004-10-27 06:00:00','E'),"
        "('XYZ','APL1','K1','P1','N7',5,'OBJ','2004-10-26 16:00:00','E')");
  for (int d = 24; d <= 29; ++d) {
    t.Sql("insert into Kzt133Bak (BakDtm,BakJhr,BakMon,BakTag,BakWch,BakWtg,BakJtg) values ('2004-10-" +
          std::to_string(d) + " 00:00:00',2004,10," + std::to_string(d) + ",44," + std::to_string((d - 25 + 7) % 7 + 1) +
          "," + std::to_string(274 + d) + ")");
  }
  // A day model with a lunch break and a night model whose break falls
  // after midnight.
  t.Sql("insert into Kzt533Emo (EmoEmo,EmoTtp,EmoTxt,EmoBeg,EmoEnd,EmoPmo) values "
        "('EMO1','T1','Frueh',360,840,'PMO1'),('EMO2','T2','Nacht',1320,360,'PMO2')");
  t.Sql("insert into Kzt536Pmz (PmzPmo,PmzPms,PmzGvo,PmzGbi) values "
        "('PMO1','PMS1','2004-01-01 00:00:00','2004-12-31 00:00:00'),"
        "('PMO2','PMS2','2004-01-01 00:00:00','2004-12-31 00:00:00')");
  t.Sql("insert into Kzt535Pms (PmsNum,PmsBeg,PmsEnd,PmsInt,PmsPse,PmsBzt,PmsPrz) values "
        "('PMS1',720,750,0,0,0,0),('PMS2',0,30,0,0,0,0)");
  // Person N8 under a working-time model on the 27th and 28th: a day frame
  // and two bookings on the 27th, no frame on the 28th.
  t.Sql("insert into Kzt140Azv (AzvNum,AzvGvo,AzvPsm,AzvMav,AzvMab,AzvNov,AzvNob,AzvGlv,AzvGlb,AzvKev,AzvKeb,"
        "AzvSol) values ('M1','2004-01-01 00:00:00','PS1',0,0,420,960,0,0,0,0,0)");
  t.Sql("insert into Kzt329Ztg (ZtgPnr,ZtgVon,ZtgAzt,ZtgAgr,ZtgTtp) values "
        "('N8','2004-10-27 00:00:00','M1','AG','T1'),('N8','2004-10-28 00:00:00','M1','AG','T1')");
  t.Sql("insert into Kzt327Tag (TagPnr,TagTag,TagVon,TagUhr,TagBis,TagEnd,TagTgb,TagOne) values "
        "('N8','2004-10-27 00:00:00','2004-10-27 00:00:00','2004-10-27 06:00:00','2004-10-27 00:00:00',"
        "'2004-10-27 16:00:00','',0)");
  t.Sql("insert into Kzt328Bup (BupPnr,BupVon,BupUhr,BupFkt,BupBis,BupEnd,BupFfk,BupTvo,BupTbi,BupAvo,BupAbi,"
        "BupWzv,BupWzb) values "
        "('N8','2004-10-27 00:00:00','2004-10-27 07:00:00',0,'2004-10-27 00:00:00','2004-10-27 12:00:00',0,420,"
        "720,0,0,0,0),"
        "('N8','2004-10-27 00:00:00','2004-10-27 12:30:00',0,'2004-10-27 00:00:00','2004-10-27 16:00:00',0,750,"
        "960,0,0,0,0)");
  t.Sql("insert into Kzt143Pse (PseNum,PseLfd,PseVon,PseBis,PseMin,PseMax,PseInt,PsePse) values "
        "('PS1',1,705,735,0,0,0,0)");

  const NzaRow rows[] = {
      {1, "K1", "N7", "2004-10-26 08:00:00", "2004-10-26 16:00:00", "AB", "AE", "EMO1", "T1", 0, 0},
      {2, "K1", "N7", "2004-10-26 14:00:00", "2004-10-26 14:45:00", "PU", "PW", "EMO1", "T1", 0, 0},
      {1, "K1", "N7", "2004-10-26 17:00:00", nullptr, "AB", "", "EMO1", "T1", 0, 0},
      {1, "K2", "N8", "2004-10-27 08:00:00", "2004-10-27 16:00:00", "AB", "AE", "EMO1", "T1", 1, 0},
      {2, "K2", "N8", "2004-10-27 14:00:00", "2004-10-27 14:45:00", "PU", "PW", "EMO1", "T1", 1, 0},
      {1, "K2", "N8", "2004-10-28 08:00:00", "2004-10-28 12:00:00", "AB", "AE", "EMO1", "T1", 1, 0},
      {1, "K1", "N9", "2004-10-26 22:00:00", "2004-10-27 06:00:00", "AB", "AE", "EMO2", "T2", 0, 0},
      {2, "K1", "N9", "2004-10-27 02:00:00", "2004-10-27 02:20:00", "UG", "UW", "EMO2", "T2", 0, 1},
  };
  for (const NzaRow& r : rows) {
    std::string apl = std::string(r.pnr) == "N9" ? "APL2" : "APL1";
    t.Sql("insert into Kzt590Nza (NzaSa,NzaApl,NzaApk,NzaApp,NzaPnr,NzaDtm,NzaBmk,NzaEdt,NzaEmk,NzaEnd,NzaRau,"
          "NzaEmo,NzaTtp,NzaPzm,NzaNzr,NzaBzr,NzaUzr,NzaPzr,NzaRbz,NzaNza,NzaBzA,NzaUza,NzaPza,NzaAbz,NzaNzu,"
          "NzaBzu,NzaPzu,NzaUbz,NzaSol,NzaIst,NzaPau,NzaRf1,NzaRf2,NzaRf3,NzaErf,NzaTnr,NzaFnr,NzaGum) values (" +
          std::to_string(r.sa) + ",'" + apl + "','" + r.apk + "','P1','" + r.pnr + "','" + r.dtm + "','" + r.bmk +
          "'," + (r.edt != nullptr ? "'" + std::string(r.edt) + "'" : std::string("NULL")) + ",'" + r.emk + "'," +
          (r.edt != nullptr ? "1" : "0") + "," + std::to_string(r.rau) + ",'" + r.emo + "','" + r.ttp + "'," +
          std::to_string(r.pzm) +
          ",9.99,9.99,9.99,9.99,9.99,9.99,9.99,9.99,9.99,9.99,9.99,9.99,9.99,9.99,9.99,9.99,9.99,9.99,3.21,4.32,"
          "'ALT','TNR',77,5.43)");
  }
}

// Every column of the usage-time rows, in key order.
constexpr const char* kNzaColumns =
    "NzaSa,NzaApl,NzaApk,NzaApp,NzaPnr,NzaDtm,NzaBeg,NzaBbn,NzaBln,NzaBmk,NzaEdt,NzaEnd,NzaEbn,NzaEln,NzaEmk,"
    "NzaUbg,NzaRau,NzaVar,Nza00A,Nza00U,Nza00S,NzaEmo,NzaWtg,NzaJtg,NzaTtp,NzaJwo,NzaWoc,NzaPzm,NzaMaz,NzaNzr,"
    "NzaBzr,NzaUzr,NzaPzr,NzaRbz,NzaNza,NzaBzA,NzaUza,NzaPza,NzaAbz,NzaNzu,NzaBzu,NzaPzu,NzaUbz,NzaSol,NzaIst,"
    "NzaPau,NzaRf1,NzaRf2,NzaRf3,NzaFnr,NzaErf,NzaGum,NzaAum,NzaTnr,NzaDat";
constexpr const char* kErrColumns =
    "ErrErf,ErrEdt,ErrBer,ErrPnr,ErrApl,ErrApk,ErrApp,ErrFnr,ErrBnr,ErrPgm,ErrFun,ErrDat,ErrObj";

std::vector<std::string> Split(const char* list) {
  std::vector<std::string> out;
  std::string cur;
  for (const char* p = list; *p != '\0'; ++p) {
    if (*p == ',') {
      out.push_back(cur);
      cur.clear();
    } else {
      cur += *p;
    }
  }
  out.push_back(cur);
  return out;
}

// A value as both engines must agree on it: numbers by their value (one
// engine writes 405, the other 405.0), the clock columns by their date.
std::string Normal(const std::string& column, const std::string& v, bool exact) {
  if (v == "<null>") return v;
  if (column == "NzaDat" || column == "ErrDat" || (column == "ErrEdt" && v.compare(0, 4, "2004") != 0))
    return v.substr(0, 10);
  if (exact) return v;
  char* end = nullptr;
  double d = std::strtod(v.c_str(), &end);
  if (!v.empty() && end != nullptr && *end == '\0') {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.6f", d);
    return buf;
  }
  return v;
}

// The rows as text; `exact` keeps the values as the database gives them
// (apart from the clock columns).
std::vector<std::string> Table(RunTree& t, const char* columns, const std::string& order, bool exact = false) {
  std::vector<std::string> names = Split(columns);
  std::vector<std::string> out;
  for (const std::vector<std::string>& r : t.Rows(std::string("select ") + columns + " from " + order)) {
    std::string line;
    for (std::size_t i = 0; i < r.size() && i < names.size(); ++i) line += names[i] + "=" + Normal(names[i], r[i], exact) + " ";
    out.push_back(line);
  }
  return out;
}

class EngineCompare : public ::testing::Test {
 protected:
  void SetUp() override {
    for (RunTree* t : {&pg_, &lite_, &odbcPg_, &odbcLite_}) {
      t->Install();
      if (IsSkipped() || HasFatalFailure()) return;
    }
  }
  RunTree lite_{"sqlite"};
  RunTree pg_{"postgresql"};
  RunTree odbcPg_{"odbc-postgresql"};
  RunTree odbcLite_{"odbc-sqlite"};
};

// Compares the rows and the log `t` left with those of `ref`.
void ExpectSame(RunTree& ref, RunTree& t, bool exact) {
  SCOPED_TRACE(std::string(t.Engine()) + " against " + ref.Engine());
  const std::string nzaOrder = "Kzt590Nza order by NzaApl,NzaApk,NzaApp,NzaPnr,NzaSa,NzaDtm";
  std::vector<std::string> nzaRef = Table(ref, kNzaColumns, nzaOrder, exact);
  std::vector<std::string> nza = Table(t, kNzaColumns, nzaOrder, exact);
  ASSERT_EQ(nzaRef.size(), 8u);
  ASSERT_EQ(nza.size(), nzaRef.size());
  for (std::size_t i = 0; i < nzaRef.size(); ++i) EXPECT_EQ(nza[i], nzaRef[i]) << "row " << i;
  std::string errOrder = std::string("Kzt554Err order by ");
  EXPECT_EQ(Table(t, kErrColumns, errOrder + t.InsertOrder(), exact),
            Table(ref, kErrColumns, errOrder + ref.InsertOrder(), exact));
  std::vector<LogLine> logRef = ref.Log();
  std::vector<LogLine> log = t.Log();
  ASSERT_EQ(log.size(), logRef.size()) << ReadFile(t.logPath()) << "\n----\n" << ReadFile(ref.logPath());
  for (std::size_t i = 0; i < logRef.size(); ++i) {
    EXPECT_EQ(log[i].funktion, logRef[i].funktion) << i;
    EXPECT_EQ(log[i].message, logRef[i].message) << i;
    EXPECT_EQ(log[i].errorCode, logRef[i].errorCode) << i;
    EXPECT_EQ(log[i].msgArt, logRef[i].msgArt) << i;
  }
}

TEST_F(EngineCompare, EveryEngineLeavesTheSameRowsAndLog) {
  for (RunTree* t : {&lite_, &pg_, &odbcPg_, &odbcLite_}) {
    SCOPED_TRACE(t->Engine());
    Arrange(*t);
    EXPECT_EQ(t->Batch({"NACHTLAUF"}), 0) << t->BatchOutput();
  }

  ExpectSame(lite_, pg_, false);
  ExpectSame(lite_, odbcLite_, false);
  ExpectSame(lite_, odbcPg_, false);
  // The batch through psqlODBC leaves a PostgreSQL database identical to
  // the libpq driver's run on the same data.
  ExpectSame(pg_, odbcPg_, true);

  // What was compared is an evaluation, not two untouched copies: every
  // closed work row evaluated, the finding of the 26th (no model for N8) and
  // the day without a frame (the 28th) reported, the timelines gone.
  for (RunTree* t : {&lite_, &pg_, &odbcPg_, &odbcLite_}) {
    SCOPED_TRACE(t->Engine());
    EXPECT_EQ(t->Value("select count(*) from Kzt590Nza where NzaSa=1 and NzaErf='Nza_MPA'"), "4");
    EXPECT_EQ(t->Value("select count(*) from Kzt554Err where ErrFnr=7011"), "4");
    EXPECT_EQ(t->Value("select count(*) from Kzt554Err where ErrFnr=7004 and ErrPnr='N8'"), "1");
    EXPECT_EQ(t->Value("select count(*) from Kzt561Mlt"), "0");
    EXPECT_EQ(t->Amounts("select NzaNza, NzaBzA, NzaPza from Kzt590Nza where NzaSa=1 and NzaPnr='N7' and "
                         "NzaDtm='2004-10-26 08:00:00'"),
              "405.00 435.00 30.00");
  }
  bool noFrame = false;
  for (const LogLine& l : lite_.Log()) {
    if (l.funktion == "Tag_PKeyReadk" && l.message == "Mlt_PA_Daten_PZM" && l.errorCode == 1403) noFrame = true;
  }
  EXPECT_TRUE(noFrame) << ReadFile(lite_.logPath());
}

}  // namespace
