// Bad data through the real batch: one value at a time that another program
// of the system may have stored (a date that is no date, a number that is no
// number or no whole number, a text longer than the batch's field or holding
// a zero byte, NULL), in every column the batch reads of markers, work rows,
// interruption rows and shift models, and tables missing. For each: the run
// ends; the row holding the value is either evaluated or left exactly as it
// was with a log entry naming it; every other row comes out exactly as in a
// clean run over the same data without the unreadable row.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "RunFixture.h"

namespace {

// The usage-time columns compared, NzaDat (renewed by every update) last.
const char kSpalten[] =
    "WfId,NzaSa,NzaApl,NzaApk,NzaApp,NzaPnr,NzaDtm,NzaBeg,NzaBbn,NzaBln,NzaBmk,NzaEdt,NzaEnd,NzaEbn,NzaEln,NzaEmk,"
    "NzaUbg,NzaRau,NzaVar,Nza00A,Nza00U,Nza00S,NzaEmo,NzaWtg,NzaJtg,NzaTtp,NzaJwo,NzaWoc,NzaPzm,NzaMaz,NzaNzr,"
    "NzaBzr,NzaUzr,NzaPzr,NzaRbz,NzaNza,NzaBzA,NzaUza,NzaPza,NzaAbz,NzaNzu,NzaBzu,NzaPzu,NzaUbz,NzaSol,NzaIst,"
    "NzaPau,NzaRf1,NzaRf2,NzaRf3,NzaFnr,NzaErf,NzaGum,NzaAum,NzaTnr";

// One usage-time row of the scene; `id` goes into the tests' own column
// WfId, which names the row whatever is stored in the batch's columns.
struct Zeile {
  int id;
  int sa;
  const char* apl;
  const char* pnr;
  const char* dtm;
  const char* edt;  // nullptr: NULL (an open row)
  const char* bmk;
  const char* emk;
  int end;
  const char* emo;
};

// Two markers: workplace APL1 of person N7 with two closed work rows, an open
// one and an interruption; WORKPLACE2 (ten characters, a full key) of N8 with
// one work row and its interruption. Shift models EMO1 and EMO2 with a break
// each; interruption shares are written (Nzp5Aak 1).
const Zeile kZeilen[] = {
    {1, 1, "APL1", "N7", "2004-10-26 08:00:00", "2004-10-26 16:00:00", "AB", "AE", 1, "EMO1"},
    {2, 1, "APL1", "N7", "2004-10-27 08:00:00", "2004-10-27 12:00:00", "AB", "AE", 1, "EMO1"},
    {3, 1, "APL1", "N7", "2004-10-28 08:00:00", nullptr, "AB", "", 0, "EMO1"},
    {4, 2, "APL1", "N7", "2004-10-26 14:00:00", "2004-10-26 14:45:00", "PU", "PW", 1, ""},
    {5, 1, "WORKPLACE2", "N8", "2004-10-26 07:00:00", "2004-10-26 15:00:00", "AB", "AE", 1, "EMO2"},
    {6, 2, "WORKPLACE2", "N8", "2004-10-26 09:00:00", "2004-10-26 09:30:00", "PU", "PW", 1, ""},
    {7, 1, "APL3", "N9", "2004-10-26 08:00:00", "2004-10-26 16:00:00", "AB", "AE", 1, ""},
};

void Szene(RunTree& t) {
  t.Sql("alter table Kzt590Nza add WfId integer");
  t.Sql("alter table Kzt563Mrk add WfId integer");
  for (const Zeile& z : kZeilen) {
    const std::string edt = z.edt == nullptr ? std::string("NULL") : std::string("'") + z.edt + "'";
    t.Sql(std::string("insert into Kzt590Nza (WfId,NzaSa,NzaApl,NzaApk,NzaApp,NzaPnr,NzaDtm,NzaBeg,NzaBbn,NzaBln,"
                      "NzaBmk,NzaEdt,NzaEnd,NzaEbn,NzaEln,NzaEmk,NzaUbg,NzaRau,NzaVar,Nza00A,Nza00U,Nza00S,NzaEmo,"
                      "NzaWtg,NzaJtg,NzaTtp,NzaJwo,NzaWoc,NzaPzm,NzaMaz,NzaNzr,NzaBzr,NzaUzr,NzaPzr,NzaRbz,NzaNza,"
                      "NzaBzA,NzaUza,NzaPza,NzaAbz,NzaNzu,NzaBzu,NzaPzu,NzaUbz,NzaSol,NzaIst,NzaPau,NzaRf1,NzaRf2,"
                      "NzaRf3,NzaFnr,NzaErf,NzaGum,NzaAum,NzaTnr) values (") +
          std::to_string(z.id) + "," + std::to_string(z.sa) + ",'" + z.apl + "','K1','P1','" + z.pnr + "','" + z.dtm +
          "',11,12,13,'" + z.bmk + "'," + edt + "," + std::to_string(z.end) + ",14,15,'" + z.emk + "','U',0,16,17,18,19,'" +
          z.emo + "',3,300,'T1','2004',44," + (z.id == 7 ? "1" : "0") + ",20,9.99,9.99,9.99,9.99,9.99,9.99,9.99,9.99,9.99,9.99,9.99,9.99,9.99,9.99,"
          "9.99,9.99,9.99,9.99,3.21,4.32,21,'ALT',5.5,6.5,'TNR')");
  }
  t.Sql("insert into Kzt563Mrk (WfId,MrkKng,MrkApl,MrkApk,MrkApp,MrkPnr,MrkBnr,MrkObj,MrkMdt,MrkEsb) values "
        "(1,'NZS','APL1','K1','P1','N7',1,'OBJ','2004-10-26 06:00:00','E')");
  t.Sql("insert into Kzt563Mrk (WfId,MrkKng,MrkApl,MrkApk,MrkApp,MrkPnr,MrkBnr,MrkObj,MrkMdt,MrkEsb) values "
        "(2,'NZS','WORKPLACE2','K1','P1','N8',2,'OBJ','2004-10-26 06:30:00','E')");
  t.Sql("insert into Kzt563Mrk (WfId,MrkKng,MrkApl,MrkApk,MrkApp,MrkPnr,MrkBnr,MrkObj,MrkMdt,MrkEsb) values "
        "(3,'NZS','APL3','K1','P1','N9',3,'OBJ','2004-10-26 07:00:00','E')");
  // Row 7 under the personnel time model of N9: planned 08:00 to 16:00 with
  // a break model of 10:00 to 10:15, booked 08:00 to 12:00 and 12:30 to
  // 16:00.
  t.Sql("insert into Kzt140Azv (AzvNum,AzvGvo,AzvPsm,AzvMav,AzvMab,AzvNov,AzvNob,AzvGlv,AzvGlb,AzvKev,AzvKeb,"
        "AzvSol) values ('AZ1','2004-01-01 00:00:00','PS1',0,0,480,960,0,0,0,0,0)");
  for (const char* day : {"2004-10-25", "2004-10-26"}) {
    t.Sql(std::string("insert into Kzt329Ztg (ZtgPnr,ZtgVon,ZtgAzt,ZtgAgr,ZtgTtp) values ('N9','") + day +
          " 00:00:00','AZ1','AG','T1')");
  }
  t.Sql("insert into Kzt327Tag (TagPnr,TagTag,TagVon,TagUhr,TagBis,TagEnd,TagTgb,TagOne) values ('N9',"
        "'2004-10-26 00:00:00','2004-10-26 00:00:00','2004-10-26 08:00:00','2004-10-26 00:00:00',"
        "'2004-10-26 16:00:00','',0)");
  for (const char* b : {"'2004-10-26 08:00:00',480,'2004-10-26 12:00:00',720",
                        "'2004-10-26 12:30:00',750,'2004-10-26 16:00:00',960"}) {
    const std::string v = b;
    t.Sql("insert into Kzt328Bup (BupPnr,BupVon,BupUhr,BupFkt,BupBis,BupEnd,BupFfk,BupTvo,BupTbi,BupAvo,BupAbi,"
          "BupWzv,BupWzb) values ('N9','2004-10-26 00:00:00'," + v.substr(0, 21) + ",0,'2004-10-26 00:00:00'," +
          v.substr(26, 21) + ",0," + v.substr(22, 3) + "," + v.substr(48, 3) + ",0,0,0,0)");
  }
  t.Sql("insert into Kzt143Pse (PseNum,PseLfd,PseVon,PseBis,PseMin,PseMax,PseInt,PsePse) values "
        "('PS1',1,600,615,0,0,0,0)");
  t.Sql("insert into Kzt591Nzp (NzpAkz,NzpGvn,NzpGbi,NzpAak) values (5,'" + TableDay(-1) + "','" + TableDay(1) +
        "',1)");
  for (const char* emo : {"EMO1", "EMO2"}) {
    const std::string e = emo;
    t.Sql("insert into Kzt533Emo (EmoEmo,EmoTtp,EmoTxt,EmoBeg,EmoEnd,EmoPmo) values ('" + e + "','T1','" + e +
          "',360,0,'P" + e + "')");
    t.Sql("insert into Kzt536Pmz (PmzPmo,PmzPms,PmzGvo,PmzGbi) values ('P" + e + "','P" + e +
          "','2004-01-01 00:00:00','2004-12-31 00:00:00')");
  }
  t.Sql("insert into Kzt535Pms (PmsNum,PmsBeg,PmsEnd,PmsInt,PmsPse,PmsBzt,PmsPrz) values ('PEMO1',720,750,0,0,0,0)");
  t.Sql("insert into Kzt535Pms (PmsNum,PmsBeg,PmsEnd,PmsInt,PmsPse,PmsBzt,PmsPrz) values ('PEMO2',600,615,0,0,0,0)");
}

// One bad value. `store` puts it into the scene; `without` takes the
// unreadable row out of a clean scene ("" when the row is readable and
// evaluated); `row` is the WfId of the usage-time row holding it (0 for
// none). The log entry expected: Funktion, Message and code ("" for none).
struct Fall {
  const char* name;
  const char* store;
  const char* without;
  int row;
  const char* funktion;
  const char* message;
  int code;
  bool pg;  // PostgreSQL can store it
};

#define A1 "Nza_PKey_Read Sa=1 Apl=APL1 Apk=K1 App=P1 Pnr=N7 Dtm="
#define A3 "Nza_PKey_Read Sa=1 Apl=APL1 Apk=K1 App=P1 Pnr=N7 Dtm=20041028080000"
#define B4 "Nza_Unterbr_Read Sa=2 Apl=APL1 Apk=K1 App=P1 Pnr=N7 Dtm="
#define NZA(col, val, id) "update Kzt590Nza set " col "=" val " where WfId=" #id
#define OHNE(id) "delete from Kzt590Nza where WfId=" #id

const Fall kFaelle[] = {
    // Begin and end of a work row that are no date-time.
    {"DtmOutOfRange", NZA("NzaDtm", "'2026-13-45 25:61:61'", 1), OHNE(1), 1, "Nza_MPA_Arbeitszeit", A1, -1861, false},
    {"DtmEmpty", NZA("NzaDtm", "''", 1), OHNE(1), 1, "Nza_MPA_Arbeitszeit", A1, -1861, false},
    {"DtmText", NZA("NzaDtm", "'abc'", 1), OHNE(1), 1, "Nza_MPA_Arbeitszeit", A1, -1861, false},
    {"DtmNoSuchDay", NZA("NzaDtm", "'2026-02-30 00:00:00'", 1), OHNE(1), 1, "Nza_MPA_Arbeitszeit", A1, -1861, false},
    {"DtmNumber", NZA("NzaDtm", "20041026", 1), OHNE(1), 1, "Nza_MPA_Arbeitszeit", A1, -1861, false},
    {"EdtOutOfRange", NZA("NzaEdt", "'2004-10-26 24:00:00'", 1), OHNE(1), 1, "Nza_MPA_Arbeitszeit",
     A1 "20041026080000", -1861, false},
    {"EdtText", NZA("NzaEdt", "'16:00'", 2), OHNE(2), 2, "Nza_MPA_Arbeitszeit", A1 "20041027080000", -1861, false},
    // Whole numbers that are none, or do not fit.
    {"EndText", NZA("NzaEnd", "'abc'", 1), OHNE(1), 1, "Nza_MPA_Arbeitszeit", A1 "20041026080000", -1722, false},
    {"PzmEmpty", NZA("NzaPzm", "''", 1), OHNE(1), 1, "Nza_MPA_Arbeitszeit", A1 "20041026080000", -1722, false},
    {"BegFraction", NZA("NzaBeg", "2.5", 1), OHNE(1), 1, "Nza_MPA_Arbeitszeit", A1 "20041026080000", -1406, false},
    {"FnrFraction", NZA("NzaFnr", "21.25", 3), OHNE(3), 3, "Nza_MPA_Arbeitszeit", A3, -1406, false},
    {"BbnOverflow", NZA("NzaBbn", "4294967296", 1), OHNE(1), 1, "Nza_MPA_Arbeitszeit", A1 "20041026080000", -1455,
     false},
    {"GumText", NZA("NzaGum", "'1,5'", 2), OHNE(2), 2, "Nza_MPA_Arbeitszeit", A1 "20041027080000", -1722, false},
    // Texts longer than the batch's fields, or holding a zero byte.
    {"TnrLong", NZA("NzaTnr", "'TNR-123456789012345678'", 1), OHNE(1), 1, "Nza_MPA_Arbeitszeit",
     A1 "20041026080000", -1406, true},
    {"BmkLong", NZA("NzaBmk", "'ABXX'", 2), OHNE(2), 2, "Nza_MPA_Arbeitszeit", A1 "20041027080000", -1406, true},
    {"EmkLong", NZA("NzaEmk", "'AEXX'", 1), OHNE(1), 1, "Nza_MPA_Arbeitszeit", A1 "20041026080000", -1406, true},
    {"TtpLong", NZA("NzaTtp", "'T123'", 1), OHNE(1), 1, "Nza_MPA_Arbeitszeit", A1 "20041026080000", -1406, true},
    {"UbgLong", NZA("NzaUbg", "'U12345'", 2), OHNE(2), 2, "Nza_MPA_Arbeitszeit", A1 "20041027080000", -1406, true},
    {"EmoLong", NZA("NzaEmo", "'EMO1456789X'", 1), OHNE(1), 1, "Nza_MPA_Arbeitszeit", A1 "20041026080000", -1406,
     true},
    {"JwoLong", NZA("NzaJwo", "'20041'", 1), OHNE(1), 1, "Nza_MPA_Arbeitszeit", A1 "20041026080000", -1406, true},
    {"ErfLongOpenRow", NZA("NzaErf", "'RECORDER9'", 3), OHNE(3), 3, "Nza_MPA_Arbeitszeit", A3, -1406, true},
    {"TnrZeroByte", NZA("NzaTnr", "'TN' || char(0) || 'R'", 1), OHNE(1), 1, "Nza_MPA_Arbeitszeit",
     A1 "20041026080000", -1406, false},
    // NULL reads as 0 or the empty text: the row is evaluated.
    {"BegNull", NZA("NzaBeg", "NULL", 1), "", 1, "", "", 0, true},
    {"TnrNull", NZA("NzaTnr", "NULL", 2), "", 2, "", "", 0, true},
    // The interruption row: it takes no part, and says so.
    {"InterruptionDtmText", NZA("NzaDtm", "'abc'", 4), OHNE(4), 4, "Mlt_Unterbr_Nza", B4, -1861, false},
    {"InterruptionEdtText", NZA("NzaEdt", "'14:45 2004-10-26'", 4), OHNE(4), 4, "Mlt_Unterbr_Nza",
     B4 "20041026140000", -1861, false},
    {"InterruptionEdtNoDay", NZA("NzaEdt", "'2004-10-32 14:45:00'", 4), OHNE(4), 4, "Mlt_Unterbr_Nza",
     B4 "20041026140000", -1861, false},
    {"InterruptionTnrLong", NZA("NzaTnr", "'TNR-123456789012345678'", 4), OHNE(4), 4, "Mlt_Unterbr_Nza",
     B4 "20041026140000", -1406, true},
    {"InterruptionRauText", NZA("NzaRau", "'x'", 4), OHNE(4), 4, "Mlt_Unterbr_Nza", B4 "20041026140000", -1722,
     false},
    // Markers: a marker that cannot be read, or whose key does not fit, is
    // not taken; the next one is.
    {"MarkerMdtText", "update Kzt563Mrk set MrkMdt='gestern' where WfId=1", "delete from Kzt563Mrk where WfId=1", 0,
     "Nzs_Verarbeiten", "Mrk_Kng_Read Apl=APL1 Apk=K1 App=P1 Pnr=N7", -1861, false},
    {"MarkerBnrText", "update Kzt563Mrk set MrkBnr='B1' where WfId=1", "delete from Kzt563Mrk where WfId=1", 0,
     "Nzs_Verarbeiten", "Mrk_Kng_Read Apl=APL1 Apk=K1 App=P1 Pnr=N7", -1722, false},
    {"MarkerAplCutToAnother", "update Kzt563Mrk set MrkApl='WORKPLACE2X' where WfId=2",
     "delete from Kzt563Mrk where WfId=2", 0, "Nzs_Verarbeiten", "Mrk_Kng_Read Apl= Apk=K1 App=P1 Pnr=N8", -1406, true},
    {"MarkerPnrLong", "update Kzt563Mrk set MrkPnr='N7XXXXXXX' where WfId=1", "delete from Kzt563Mrk where WfId=1", 0,
     "Nzs_Verarbeiten", "Mrk_Kng_Read Apl=APL1 Apk=K1 App=P1 Pnr=", -1406, true},
    {"MarkerMdtNull", "update Kzt563Mrk set MrkMdt=NULL where WfId=1", "", 0, "", "", 0, true},
    // Shift models: a break that cannot be read is left out, the other
    // models keep theirs.
    {"PlanValidFromText", "update Kzt536Pmz set PmzGvo='2004-01-01 00:00' || 'x' where PmzPmo='PEMO1'",
     "delete from Kzt536Pmz where PmzPmo='PEMO1'", 0, "Mlt_ZeitDaten_Bde()", "Emo_Pausen_Read Emo= Ttp= Pms=", -1861,
     false},
    {"BreakBeginText", "update Kzt535Pms set PmsBeg='12:00' where PmsNum='PEMO1'",
     "delete from Kzt535Pms where PmsNum='PEMO1'", 0, "Mlt_ZeitDaten_Bde()", "Emo_Pausen_Read Emo=EMO1 Ttp=T1 Pms=PEMO1",
     -1722, false},
    {"ModelBeginFraction", "update Kzt533Emo set EmoBeg=360.5 where EmoEmo='EMO2'",
     "delete from Kzt533Emo where EmoEmo='EMO2'", 0, "Mlt_ZeitDaten_Bde()", "Emo_Pausen_Read Emo=EMO2 Ttp=T1 Pms=PEMO2",
     -1406, false},
    {"ModelTextLong", "update Kzt533Emo set EmoTxt='EMO1 long text' where EmoEmo='EMO1'",
     "delete from Kzt533Emo where EmoEmo='EMO1'", 0, "Mlt_ZeitDaten_Bde()", "Emo_Pausen_Read Emo=EMO1 Ttp=T1 Pms=PEMO1",
     -1406, true},
    // The personnel time model: an entry that cannot be read is left out.
    {"BookingMinuteText", "update Kzt328Bup set BupTvo='8h' where BupTvo=750",
     "delete from Kzt328Bup where BupTvo=750", 0, "Mlt_PA_Datem_PZM", "Bup_AbrTag_Read()", -1722, false},
    {"BookingDateText", "update Kzt328Bup set BupVon='26.10.2004' where BupTvo=750",
     "delete from Kzt328Bup where BupTvo=750", 0, "Mlt_PA_Datem_PZM", "Bup_AbrTag_Read()", -1861, false},
    {"BreakEntryText", "update Kzt143Pse set PseVon='10:00' where PseNum='PS1'",
     "delete from Kzt143Pse where PseNum='PS1'", 0, "Mlt_PA_Pausen_PZM", "Cursor: Pse_PKey_Read()", -1722, false},
    {"ModelDayTypeLong", "update Kzt329Ztg set ZtgTtp='T1234' where ZtgVon='2004-10-26 00:00:00'",
     "delete from Kzt329Ztg where ZtgVon='2004-10-26 00:00:00'", 0, "Azv_Tag_Ermitteln", "Ztg_AzvTag_Read", -1406,
     true},
    {"CalendarDayText", "update Kzt133Bak set BakDtm='2004-11-31 00:00:00' where BakDtm='2004-11-15 00:00:00'",
     "delete from Kzt133Bak where BakDtm='2004-11-15 00:00:00'", 0, "Mlt_ZeitDaten_PZM", "Bak_Zeitraum_Read", -1861,
     false},
    // Tables missing: the failed open is logged.
    {"MarkerTableMissing", "drop table Kzt563Mrk", "delete from Kzt563Mrk", 0, "Nzs_Verarbeiten", "Mrk_Kng_Open", -942,
     true},
    {"UsageTableMissing", "alter table Kzt590Nza rename to Kzt590Alt", "", 0, "Nza_MPA_Arbeitszeit", "Nza_PKey_Open",
     -942, true},
};

using Dump = std::vector<std::vector<std::string>>;

class BadDataRun : public ::testing::TestWithParam<std::string> {
 protected:
  // A scene installed, `sql` stored into it and the batch run; the usage-
  // time rows after the run.
  struct Lauf {
    Dump rows;
    std::vector<LogLine> log;
    std::string protocol;  // the markers taken, as workplaces in protocol order
    std::vector<std::string> before;  // the bad row before the run
    std::vector<std::string> after;   // and after it
    int exit = -2;
  };

  static Lauf Laufen(const std::string& engine, const std::string& sql, int row) {
    Lauf l;
    RunTree t(engine);
    t.Install();
    if (::testing::Test::HasFatalFailure() || ::testing::Test::IsSkipped()) return l;
    EXPECT_EQ(t.Admin({"calendar", t.service(), "20041001", "20041130"}), 0) << t.AdminErr();
    Szene(t);
    if (!sql.empty()) t.Sql(sql);
    const std::string table = sql.find("Kzt590Alt") != std::string::npos ? "Kzt590Alt" : "Kzt590Nza";
    const std::string badRow = "select " + std::string(kSpalten) + ",NzaDat from " + table + " where WfId=" +
                               std::to_string(row);
    if (row != 0) {
      SqlRows r = t.Rows(badRow);
      if (r.size() == 1) l.before = r[0];
    }
    l.exit = t.Batch({"NACHTLAUF"});
    l.rows = t.Rows("select " + std::string(kSpalten) + " from " + table + " order by WfId");
    if (row != 0) {
      SqlRows r = t.Rows(badRow);
      if (r.size() == 1) l.after = r[0];
    }
    for (const std::vector<std::string>& p :
         t.Rows(std::string("select ErrApl from Kzt554Err where ErrFnr=7011 order by ") + t.InsertOrder())) {
      l.protocol += p[0] + ' ';
    }
    l.log = t.Log();
    return l;
  }

  // The clean run over the scene with `without` applied, once per engine.
  const Lauf& Referenz(const std::string& without) {
    static std::map<std::string, Lauf> cache;
    const std::string key = GetParam() + '|' + without;
    auto it = cache.find(key);
    if (it == cache.end()) it = cache.emplace(key, Laufen(GetParam(), without, 0)).first;
    return it->second;
  }
};

TEST_P(BadDataRun, EachBadValueIsEvaluatedOrLoggedAndTheOtherRowsAreAsInACleanRun) {
  const bool pg = GetParam() == "postgresql" || GetParam() == "odbc-postgresql";  // dates stored as timestamps
  int checked = 0;
  for (const Fall& f : kFaelle) {
    if (pg && !f.pg) continue;
    // sqliteodbc (a test vehicle) runs the translated texts, whose strftime
    // makes a stored date that is no date NULL before the driver sees it,
    // and ends a text at a zero byte: these faults cannot show there.
    static const std::set<std::string> notOverSqliteOdbc = {
        "BookingDateText", "CalendarDayText", "DtmEmpty", "DtmNoSuchDay", "DtmNumber",
        "DtmOutOfRange", "DtmText", "EdtOutOfRange", "EdtText", "InterruptionDtmText",
        "InterruptionEdtNoDay", "InterruptionEdtText", "MarkerMdtText", "PlanValidFromText", "TnrZeroByte"};
    if (GetParam() == "odbc-sqlite" && notOverSqliteOdbc.count(f.name) != 0) {
      std::printf("[ SKIPPED  ] case %s over sqliteodbc: a bad date is read as NULL, a text ends at a zero byte\n",
                  f.name);
      continue;
    }
    SCOPED_TRACE(f.name);
    const Lauf& ref = Referenz(f.without);
    if (::testing::Test::IsSkipped()) return;
    ASSERT_EQ(ref.exit, 0);
    const Lauf l = Laufen(GetParam(), f.store, f.row);
    ASSERT_EQ(l.exit, 0) << "the batch crashed or hung";
    ++checked;

    // Every other row exactly as in the clean run without the unreadable
    // one (the table renamed away: every row untouched).
    Dump other;
    for (const std::vector<std::string>& r : l.rows) {
      if (r[0] != std::to_string(f.row)) other.push_back(r);
    }
    if (f.store == std::string("alter table Kzt590Nza rename to Kzt590Alt")) {
      // Nothing evaluated: every row as the scene holds it.
      ASSERT_EQ(other.size(), std::size(kZeilen));
      for (const std::vector<std::string>& r : other) EXPECT_EQ(r[51], "ALT") << "row " << r[0];
    } else {
      Dump expected;
      for (const std::vector<std::string>& r : ref.rows) {
        if (r[0] != std::to_string(f.row)) expected.push_back(r);
      }
      EXPECT_EQ(other, expected);
    }
    EXPECT_EQ(l.protocol, ref.protocol);

    if (f.code != 0) {
      // The failure is logged, with the row's key as far as it can be read.
      bool found = false;
      for (const LogLine& e : l.log) {
        if (e.funktion == f.funktion && e.message == f.message && e.errorCode == f.code) found = true;
      }
      std::string all;
      for (const LogLine& e : l.log) all += e.funktion + " / " + e.message + " / " + std::to_string(e.errorCode) + "\n";
      EXPECT_TRUE(found) << "expected " << f.funktion << " / " << f.message << " / " << f.code << ", log:\n" << all;
      // The row holding the value is left exactly as it was.
      if (f.row != 0) {
        EXPECT_FALSE(l.before.empty());
        EXPECT_EQ(l.after, l.before);
      }
    } else if (f.row != 0) {
      // Readable: the row is evaluated.
      ASSERT_FALSE(l.after.empty());
      const int end = std::atoi(l.after[12].c_str());
      if (end > 0) {
        EXPECT_EQ(l.after[51], "Nza_MPA");
      }
    }
  }
  EXPECT_GT(checked, 0);
  // The clean run evaluates the closed work rows, shares out the
  // interruptions and leaves the open row alone.
  const Lauf& clean = Referenz("");
  ASSERT_EQ(clean.rows.size(), std::size(kZeilen));
  std::string erf;
  for (const std::vector<std::string>& r : clean.rows) erf += r[51] + ' ';
  EXPECT_EQ(erf, "Nza_MPA Nza_MPA ALT ALT Nza_MPA ALT Nza_MPA ");
  EXPECT_EQ(Amounts({clean.rows[0][35]}), "405.00");  // NzaNza of row 1: 8 h less the break and the interruption
  EXPECT_EQ(Amounts({clean.rows[3][37]}), "45.00");   // NzaUza of the interruption row 4
  EXPECT_EQ(clean.protocol, "APL1 APL3 WORKPLACE2 ");
}

INSTANTIATE_TEST_SUITE_P(Engines, BadDataRun, AllEngines(), EngineName);

}  // namespace

namespace {

// A database file damaged behind the batch's back: the run ends and says why.
TEST(BadDataFile, ADamagedDatabaseFileIsLogged) {
  for (const long from : {4096L, 4096L * 8}) {
    SCOPED_TRACE(from);
    RunTree t("sqlite");
    t.Install();
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    ASSERT_EQ(t.Admin({"calendar", t.service(), "20041001", "20041130"}), 0) << t.AdminErr();
    Szene(t);
    t.Sql("PRAGMA wal_checkpoint(TRUNCATE)");
    // Everything from `from` on overwritten.
    std::FILE* f = std::fopen(t.db().c_str(), "r+b");
    ASSERT_NE(f, nullptr);
    std::fseek(f, 0, SEEK_END);
    const long size = std::ftell(f);
    ASSERT_GT(size, from);
    std::fseek(f, from, SEEK_SET);
    const std::string junk(static_cast<std::size_t>(size - from), '\x5A');
    std::fwrite(junk.data(), 1, junk.size(), f);
    std::fclose(f);

    ASSERT_EQ(t.Batch({"NACHTLAUF"}), 0) << "the batch crashed or hung";
    const std::vector<LogLine> log = t.Log();
    bool corrupt = false;
    std::string all;
    for (const LogLine& e : log) {
      all += e.funktion + " / " + e.message + " / " + std::to_string(e.errorCode) + "\n";
      if (e.errorCode == -1578) corrupt = true;
    }
    EXPECT_TRUE(corrupt) << all;
  }
}

}  // namespace
