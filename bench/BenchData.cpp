// The benchmark's workload: a shop's usage-time rows as the other programs of
// the system leave them, deterministic for a seed. Half the markers ask for
// plain rows (day and night shifts with shift-model breaks, interruption rows
// inside some of them), half for rows kept under a personnel time model (a
// working-time model per day, a day frame, two bookings, a break model). Each
// marker has five work rows on five days; every tenth marker's last row is
// still open.
#include "bench/Bench.h"

#include <cstdio>
#include <string>
#include <vector>

#include "admin/AdminKalender.h"
#include "db/engine/session/DbSession.h"
#include "db/engine/DbStatus.h"
#include "db/Records.h"
#include "db/schema/Schema.h"
#include "util/Clock.h"

namespace {

// Deterministic 64-bit linear congruential generator: one seed always yields the same sequence, so
// a seed reproduces the whole workload, provided the calls come in the same order.
struct Rng {
  unsigned long long s;
  // Advances the state, wrapping modulo 2^64 through unsigned arithmetic, then reduces the bits
  // from 33 upward modulo n; n must not be 0, and every caller passes a positive bound.
  unsigned Next(unsigned n) {
    s = s * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<unsigned>((s >> 33) % n);
  }
};

// Groups inserts into transactions of up to 2000 statements; after the first failing status every
// later Exec is skipped, so that status is what Bench_Fill returns.
struct Writer {
  int status = DB_OK;
  long pending = 0;
  template <std::size_t N>
  void Exec(const char* sql, const DbIn (&in)[N]) {
    if (status != DB_OK) return;
    // A savepoint is opened before the first statement of each group; its own status is not
    // recorded.
    if (pending == 0) Db_Exec("savepoint Bench_Daten_Sp", nullptr, 0);
    status = Db_Exec(sql, in, static_cast<int>(N));
    // The 2000th statement of a group commits it and resets pending, so the next Exec opens a new
    // savepoint.
    if (++pending == 2000) Flush();
  }
  // Commits only when statements are pending and none failed; pending is reset in either case, so
  // the last partial group needs this call.
  void Flush() {
    if (pending > 0 && status == DB_OK) status = Db_Commit();
    pending = 0;
  }
};

// One work row. Several columns share a binding: :b16 (the row's rau) fills NzaRau, NzaVar,
// Nza00A/U/S, NzaMaz and NzaFnr; :b24 (0.0) fills the time columns, NzaGum and NzaAum; and :b15
// ("") fills NzaUbg and NzaTnr.
const char kNzaSql[] =
    "insert into Kzt590Nza (NzaSa,NzaApl,NzaApk,NzaApp,NzaPnr,NzaDtm,NzaBeg,NzaBbn,NzaBln,NzaBmk,NzaEdt,NzaEnd,"
    "NzaEbn,NzaEln,NzaEmk,NzaUbg,NzaRau,NzaVar,Nza00A,Nza00U,Nza00S,NzaWtg,NzaJtg,NzaTtp,NzaEmo,NzaJwo,NzaWoc,"
    "NzaPzm,NzaMaz,NzaNzr,NzaBzr,NzaUzr,NzaPzr,NzaRbz,NzaNza,NzaBzA,NzaUza,NzaPza,NzaAbz,NzaNzu,NzaBzu,NzaPzu,"
    "NzaUbz,NzaSol,NzaIst,NzaPau,NzaRf1,NzaRf2,NzaRf3,NzaFnr,NzaDat,NzaErf,NzaGum,NzaAum,NzaTnr) values (:b0,:b1,"
    ":b2,:b3,:b4,TO_DATE(:b5,'yyyymmddHH24MISS'),:b6,:b7,:b8,:b9,TO_DATE(:b10,'yyyymmddHH24MISS'),:b11,:b12,:b13,"
    ":b14,:b15,:b16,:b16,:b16,:b16,:b16,:b17,:b18,:b19,:b20,:b21,:b22,:b23,:b16,:b24,:b24,:b24,:b24,:b24,:b24,"
    ":b24,:b24,:b24,:b24,:b24,:b24,:b24,:b24,:b24,:b24,:b24,:b24,:b24,:b24,:b16,sysdate,:b25,:b24,:b24,:b15)";

// dtm and edt hold yyyymmddHHMMSS stamps from Stamp; an empty edt marks a row that is still open.
struct Row {
  int16_t sa;
  std::string apl, apk, app, pnr, dtm, bmk, edt, emk, emo, ttp;
  int32_t pzm;
  int32_t rau;
};

// Weekday, day of year and week come from the calendar day of dtm's first eight characters, and
// the year from its first four. bbn is 4000+2*nummer and ebn is one more, so each row gets two
// distinct numbers: nummer 3 gives 4006 and 4007. Open rows get 0 for the end flag and for ebn.
void WriteNza(Writer& w, const Row& r, int32_t nummer) {
  int64_t tag = 0;
  char datum[9];
  // "%.8s" copies at most the yyyymmdd part of the stamp.
  std::snprintf(datum, sizeof datum, "%.8s", r.dtm.c_str());
  Kal_Lesen(datum, &tag);
  const KalTag k = Kal_Tag(tag);
  char jahr[5];
  std::snprintf(jahr, sizeof jahr, "%.4s", r.dtm.c_str());
  const int32_t eins = 1, null = 0;
  const double nullZeit = 0.0;
  const int32_t bbn = 4000 + 2 * nummer, ebn = bbn + 1;
  const int32_t ende = r.edt.empty() ? 0 : 1;
  const int32_t ebnOderNull = ende != 0 ? ebn : 0;
  const DbIn in[] = {
      DbInShort("b0", r.sa),       DbInTxt("b1", r.apl.c_str()),  DbInTxt("b2", r.apk.c_str()),
      DbInTxt("b3", r.app.c_str()), DbInTxt("b4", r.pnr.c_str()), DbInTxt("b5", r.dtm.c_str()),
      DbInInt("b6", eins),         DbInInt("b7", bbn),            DbInInt("b8", eins),
      DbInTxt("b9", r.bmk.c_str()), DbInTxt("b10", r.edt.c_str()), DbInInt("b11", ende),
      DbInInt("b12", ebnOderNull), DbInInt("b13", ende),          DbInTxt("b14", r.emk.c_str()),
      DbInTxt("b15", ""),          DbInInt("b16", r.rau),         DbInInt("b17", k.Wochentag),
      DbInInt("b18", k.Jahrestag), DbInTxt("b19", r.ttp.c_str()), DbInTxt("b20", r.emo.c_str()),
      DbInTxt("b21", jahr),        DbInInt("b22", k.Woche),       DbInInt("b23", r.pzm),
      DbInDbl("b24", nullZeit),    DbInTxt("b25", "BDE"),
  };
  (void)null;
  // Exec takes the array by reference, so its 26 elements are the bind count.
  w.Exec(kNzaSql, in);
}

// Whole days in minute are carried into the date. For example, minute 1800 on day D gives date D+1
// and minute 360, so "0600" then "00". All callers pass minutes of 0 or more.
std::string Stamp(int64_t day, int minute) {
  char d[9];
  Kal_Text(day + minute / 1440, d);
  minute %= 1440;
  std::string out(d);
  // Digits in order: tens of hours, units of hours, tens of minutes, units of minutes.
  out += static_cast<char>('0' + minute / 600);
  out += static_cast<char>('0' + minute / 60 % 10);
  out += static_cast<char>('0' + minute % 60 / 10);
  out += static_cast<char>('0' + minute % 10);
  out += "00";
  return out;
}

// Writes the two shift models with their break-model links valid from 2020 to 2040, their breaks,
// and the working-time model AZ38 with its break schedule P38. Times are in minutes of the day, so
// NACHT's end 360 lies below its begin 1320.
void Models(Writer& w) {
  struct Emo {
    const char *emo, *txt;
    int32_t beg, end;
    const char *pmo, *pms;
  };
  const Emo modelle[] = {{"TAG", "Tag", 360, 840, "PMT", "PT1"}, {"NACHT", "Nacht", 1320, 360, "PMN", "PN1"}};
  for (const Emo& m : modelle) {
    const DbIn emo[] = {DbInTxt("b0", m.emo), DbInTxt("b1", "T1"),  DbInTxt("b2", m.txt),
                        DbInInt("b3", m.beg), DbInInt("b4", m.end), DbInTxt("b5", m.pmo)};
    w.Exec("insert into Kzt533Emo (EmoEmo,EmoTtp,EmoTxt,EmoBeg,EmoEnd,EmoPmo) values (:b0,:b1,:b2,:b3,:b4,:b5)",
           emo);
    const DbIn pmz[] = {DbInTxt("b0", m.pmo), DbInTxt("b1", m.pms), DbInTxt("b2", "20200101"),
                        DbInTxt("b3", "20401231")};
    w.Exec("insert into Kzt536Pmz (PmzPmo,PmzPms,PmzGvo,PmzGbi) values (:b0,:b1,TO_DATE(:b2,'yyyymmdd'),"
           "TO_DATE(:b3,'yyyymmdd'))",
           pmz);
  }
  struct Pms {
    const char* num;
    int32_t beg, end;
  };
  // The first field names the break model that the break links above refer to; :b3 (0) fills the
  // four trailing columns.
  const Pms pausen[] = {{"PT1", 540, 555}, {"PT1", 720, 750}, {"PN1", 0, 30}, {"PN1", 180, 195}};
  for (const Pms& p : pausen) {
    const int32_t null = 0;
    const DbIn in[] = {DbInTxt("b0", p.num), DbInInt("b1", p.beg), DbInInt("b2", p.end), DbInInt("b3", null)};
    w.Exec("insert into Kzt535Pms (PmsNum,PmsBeg,PmsEnd,PmsInt,PmsPse,PmsBzt,PmsPrz) values "
           "(:b0,:b1,:b2,:b3,:b3,:b3,:b3)",
           in);
  }
  // 420, 930 and 510 match the values History writes into Kzt322Gaz. The breaks below match its
  // Kzt323Gps rows, so history and workload follow the same model.
  const int32_t null = 0, nov = 420, nob = 930, sol = 510;
  const DbIn azv[] = {DbInTxt("b0", "AZ38"), DbInTxt("b1", "20200101"), DbInTxt("b2", "P38"), DbInInt("b3", null),
                      DbInInt("b4", nov),    DbInInt("b5", nob),        DbInInt("b6", sol)};
  w.Exec("insert into Kzt140Azv (AzvNum,AzvGvo,AzvPsm,AzvMav,AzvMab,AzvNov,AzvNob,AzvGlv,AzvGlb,AzvKev,AzvKeb,"
         "AzvSol) values (:b0,TO_DATE(:b1,'yyyymmdd'),:b2,:b3,:b3,:b4,:b5,:b3,:b3,:b3,:b3,:b6)",
         azv);
  struct Pse {
    int32_t lfd, von, bis;
  };
  for (const Pse& p : {Pse{1, 570, 585}, Pse{2, 720, 750}}) {
    const DbIn in[] = {DbInTxt("b0", "P38"), DbInInt("b1", p.lfd), DbInInt("b2", p.von), DbInInt("b3", p.bis),
                       DbInInt("b4", null)};
    w.Exec("insert into Kzt143Pse (PseNum,PseLfd,PseVon,PseBis,PseMin,PseMax,PseInt,PsePse) values "
           "(:b0,:b1,:b2,:b3,:b4,:b4,:b4,:b4)",
           in);
  }
}

// A day of a person under the time model: the model, the day frame and two
// bookings around a gap.
void PersonDay(Writer& w, const std::string& pnr, int64_t day, Rng& rng) {
  // The day is bound as yyyymmdd text; :b1 is used several times in the SQL but bound once by
  // name.
  char d[9];
  Kal_Text(day, d);
  const DbIn ztg[] = {DbInTxt("b0", pnr.c_str()), DbInTxt("b1", d), DbInTxt("b2", "AZ38"), DbInTxt("b3", "MONT"),
                      DbInTxt("b4", "T1")};
  w.Exec("insert into Kzt329Ztg (ZtgPnr,ZtgVon,ZtgAzt,ZtgAgr,ZtgTtp) values (:b0,TO_DATE(:b1,'yyyymmdd'),:b2,:b3,"
         ":b4)",
         ztg);
  // Three draws per call, taken after the work row's rau, beg and len draws in Bench_Fill; moving
  // them would change every later value for the seed. Arrival falls in 400–419, leaving in
  // 930–959, and the gap starts in 650–669.
  const int kommt = 400 + static_cast<int>(rng.Next(20));
  const int geht = 930 + static_cast<int>(rng.Next(30));
  const int luecke = 650 + static_cast<int>(rng.Next(20));
  // The day frame always opens at 06:00 (minute 360) and closes at the leaving time.
  const std::string von = Stamp(day, 360), bis = Stamp(day, geht);
  const int32_t eins = 1;
  const DbIn tag[] = {DbInTxt("b0", pnr.c_str()), DbInTxt("b1", d),         DbInTxt("b2", von.c_str()),
                      DbInTxt("b3", bis.c_str()), DbInTxt("b4", "F1"),      DbInInt("b5", eins)};
  w.Exec("insert into Kzt327Tag (TagPnr,TagTag,TagVon,TagUhr,TagBis,TagEnd,TagTgb,TagOne) values (:b0,"
         "TO_DATE(:b1,'yyyymmdd'),TO_DATE(:b1,'yyyymmdd'),TO_DATE(:b2,'yyyymmddHH24MISS'),TO_DATE(:b1,'yyyymmdd'),"
         "TO_DATE(:b3,'yyyymmddHH24MISS'),:b4,:b5)",
         tag);
  const int32_t null = 0;
  // Two bookings around a 20-minute gap: from arrival to the gap's start, then from 20 minutes
  // later to leaving.
  const int spans[2][2] = {{kommt, luecke}, {luecke + 20, geht}};
  for (const auto& s : spans) {
    const std::string a = Stamp(day, s[0]), b = Stamp(day, s[1]);
    const int32_t tvo = s[0], tbi = s[1];
    const DbIn in[] = {DbInTxt("b0", pnr.c_str()), DbInTxt("b1", d), DbInTxt("b2", a.c_str()),
                       DbInTxt("b3", b.c_str()),   DbInInt("b4", eins), DbInInt("b5", tvo),
                       DbInInt("b6", tbi),         DbInInt("b7", null)};
    w.Exec("insert into Kzt328Bup (BupPnr,BupVon,BupUhr,BupFkt,BupBis,BupEnd,BupFfk,BupTvo,BupTbi,BupAvo,BupAbi,"
           "BupWzv,BupWzb) values (:b0,TO_DATE(:b1,'yyyymmdd'),TO_DATE(:b2,'yyyymmddHH24MISS'),:b4,"
           "TO_DATE(:b1,'yyyymmdd'),TO_DATE(:b3,'yyyymmddHH24MISS'),:b7,:b5,:b6,:b7,:b7,:b7,:b7)",
           in);
  }
}

// The validity window is built from the local date when the fill runs, from one day before it to
// one day after.
void Parameter(Writer& w) {
  std::tm jetzt{};
  Clock_LocalNow(&jetzt);
  const int64_t heute = Kal_TagNummer(jetzt.tm_year + 1900, jetzt.tm_mon + 1, jetzt.tm_mday);
  char gestern[9], morgen[9];
  Kal_Text(heute - 1, gestern);
  Kal_Text(heute + 1, morgen);
  const int32_t akz = 5, aak = 1, null = 0;
  const DbIn in[] = {DbInInt("b0", akz), DbInTxt("b1", gestern), DbInTxt("b2", morgen), DbInInt("b3", aak),
                     DbInInt("b4", null), DbInTxt("b5", "")};
  w.Exec("insert into Kzt591Nzp (NzpAkz,NzpGvn,NzpGbi,NzpAak,NzpAwt,NzpKjh,NzpKmn,NzpKwo,NzpKtg,NzpAan,NzpVfh,"
         "NzpNfh,NzpAus,NzpMrk) values (:b0,TO_DATE(:b1,'yyyymmdd'),TO_DATE(:b2,'yyyymmdd'),:b3,:b4,:b4,:b4,:b4,"
         ":b4,:b4,:b4,:b4,:b5,:b4)",
         in);
}

// History: the years before the workload of every person under the time
// model, as a site keeps them. Each day of history is seven rows: the
// working-time model, the day frame, two bookings, the day model and two
// entries of the break model. A statement per table and person writes all
// of that person's days in one go (the days counted by the engine itself,
// the person, the number of days and the newest day bound), all in one
// transaction, so that millions of rows take seconds, not hours.
constexpr long kHistoryRowsPerDay = 7;

// The day `n` days before the newest (:b2, 'YYYY-MM-DD') at a time of day, as
// each engine writes it.
std::string HistoryDay(SchemaEngine engine, const char* time) {
  // SQLite's date() yields YYYY-MM-DD, and the time is appended as text. PostgreSQL subtracts n
  // day intervals from :b2 cast to a timestamp and adds the time as an interval. With newest day D
  // and n=3, the row lies on D-3 at the given time.
  if (engine == SchemaEngine::Sqlite) return std::string("date(:b2,'-'||n||' days')||' ") + time + "'";
  return std::string("(CAST(:b2 AS timestamp)-n*interval '1 day'+interval '") + time + "')";
}

int History(SchemaEngine engine, const std::vector<std::string>& persons, long days, int64_t newest) {
  const bool lite = engine == SchemaEngine::Sqlite;
  // Both forms yield n = 0 … :b1-1. The SQLite recursion emits n=0 even when :b1 is 0, but History
  // is only called with days above 0.
  const std::string from =
      lite ? " with recursive d(n) as (select 0 union all select n+1 from d where n+1<:b1) select "
           : " select ";
  const std::string tail = lite ? " from d" : " from generate_series(0,:b1-1) d(n)";
  auto day = [&](const char* time) { return HistoryDay(engine, time); };
  // Seven statements, one per row of a history day, as kHistoryRowsPerDay counts. The bookings
  // 410–660 and 680–940 are 06:50–11:00 and 11:20–15:40, matching the times written beside them.
  const std::string sql[] = {
      "insert into Kzt329Ztg (ZtgPnr,ZtgVon,ZtgAzt,ZtgAgr,ZtgTtp)" + from + ":b0," + day("00:00:00") +
          ",:b3,:b4,:b5" + tail,
      "insert into Kzt327Tag (TagPnr,TagTag,TagVon,TagUhr,TagBis,TagEnd,TagTgb,TagOne)" + from + ":b0," +
          day("00:00:00") + "," + day("00:00:00") + "," + day("06:00:00") + "," + day("00:00:00") + "," +
          day("15:30:00") + ",:b6,1" + tail,
      "insert into Kzt328Bup (BupPnr,BupVon,BupUhr,BupFkt,BupBis,BupEnd,BupFfk,BupTvo,BupTbi,BupAvo,BupAbi,BupWzv,"
      "BupWzb)" + from + ":b0," + day("00:00:00") + "," + day("06:50:00") + ",1," + day("00:00:00") + "," +
          day("11:00:00") + ",0,410,660,0,0,0,0" + tail,
      "insert into Kzt328Bup (BupPnr,BupVon,BupUhr,BupFkt,BupBis,BupEnd,BupFfk,BupTvo,BupTbi,BupAvo,BupAbi,BupWzv,"
      "BupWzb)" + from + ":b0," + day("00:00:00") + "," + day("11:20:00") + ",1," + day("00:00:00") + "," +
          day("15:40:00") + ",0,680,940,0,0,0,0" + tail,
      "insert into Kzt322Gaz (GazPnr,GazDtm,GazMav,GazMab,GazNov,GazNob,GazKev,GazGlv,GazGlb,GazKeb,GazSol)" + from +
          ":b0," + day("00:00:00") + ",0,0,420,930,0,0,0,0,510" + tail,
      "insert into Kzt323Gps (GpsPnr,GpsDtm,GpsLfd,GpsVon,GpsBis,GpsMin,GpsMax,GpsInt,GpsPse)" + from + ":b0," +
          day("00:00:00") + ",1,570,585,0,0,0,0" + tail,
      "insert into Kzt323Gps (GpsPnr,GpsDtm,GpsLfd,GpsVon,GpsBis,GpsMin,GpsMax,GpsInt,GpsPse)" + from + ":b0," +
          day("00:00:00") + ",2,720,750,0,0,0,0" + tail,
  };
  char d[9];
  Kal_Text(newest, d);
  // yyyymmdd is turned into YYYY-MM-DD for the date arithmetic in HistoryDay.
  const std::string iso = std::string(d, 4) + "-" + std::string(d + 4, 2) + "-" + std::string(d + 6, 2);
  const int32_t n = static_cast<int32_t>(days);
  for (const std::string& pnr : persons) {
    const DbIn in[] = {DbInTxt("b0", pnr.c_str()), DbInInt("b1", n),     DbInTxt("b2", iso.c_str()),
                       DbInTxt("b3", "AZ38"),      DbInTxt("b4", "MONT"), DbInTxt("b5", "T1"),
                       DbInTxt("b6", "F1")};
    for (const std::string& s : sql) {
      // Each statement is given the names it uses, as binding by name wants.
      std::vector<DbIn> used;
      // Each value is kept when its name occurs in the statement not followed by a digit, so ":b1"
      // would not match inside ":b10". The break adds it at most once, and the order of in is
      // kept. The Kzt329Ztg statement, for example, gets b0 to b5 but not b6.
      for (const DbIn& v : in) {
        const std::string name = std::string(":") + v.name;
        for (std::size_t at = s.find(name); at != std::string::npos; at = s.find(name, at + 1)) {
          const std::size_t end = at + name.size();
          if (end >= s.size() || s[end] < '0' || s[end] > '9') {
            used.push_back(v);
            break;
          }
        }
      }
      // These statements run directly, not through Writer, so they get no savepoint or
      // intermediate commits. The first failure returns at once without committing.
      int st = Db_Exec(s.c_str(), used.data(), static_cast<int>(used.size()));
      if (st != DB_OK) return st;
    }
  }
  // One commit covers every person's history.
  return Db_Commit();
}

}  // namespace

int Bench_Fill(SchemaEngine engine, long rows, long history, unsigned long long seed, BenchCounts* counts) {
  int st = Schema_Install(engine);
  if (st != DB_OK) return st;
  int64_t erster = 0;
  Kal_Lesen("20260105", &erster);
  // The persons under the time model (every other marker) and the days of
  // history each of them gets.
  const long markers = (rows + 4) / 5;
  std::vector<std::string> persons;
  // Odd markers only, with the same %07u number the workload loop gives marker m, so the history
  // belongs to the persons the work rows use.
  for (long m = 1; m < markers; m += 2) {
    char pnr[9];
    std::snprintf(pnr, sizeof pnr, "%07u", static_cast<unsigned>(m % 10000000));
    persons.emplace_back(pnr);
  }
  long days = 0;
  if (history > 0 && !persons.empty()) {
    const long perPerson = kHistoryRowsPerDay * static_cast<long>(persons.size());
    // Days are rounded up, so the history can exceed the request. For example, 1000 rows for 10
    // persons gives perPerson 70, so 15 days and 1050 rows.
    days = (history + perPerson - 1) / perPerson;
  }
  const int64_t newest = erster - 8;  // the day before the calendar of the workload
  KalErgebnis k;
  // The lower bound is the oldest history day: newest-(days-1) = erster-7-days. The upper bound
  // erster+70 lies past the latest workload day: first ≤ erster+39, plus 8 days, plus a night
  // shift's carry into the next day.
  st = Kal_Fuellen(erster - 7 - days, erster + 70, &k);
  if (st != DB_OK) return st;
  if (days > 0) {
    st = History(engine, persons, days, newest);
    if (st != DB_OK) return st;
  }
  counts->history = days * kHistoryRowsPerDay * static_cast<long>(persons.size());

  // The seed is mixed by a multiply-add, so seed 0 still starts from a nonzero state.
  Rng rng{seed * 2862933555777941757ULL + 3037000493ULL};
  Writer w;
  Models(w);
  Parameter(w);
  int32_t nummer = 0;
  // The reset zeroes the other counts and keeps the history count computed above.
  const long historyRows = counts->history;
  *counts = BenchCounts{};
  counts->history = historyRows;
  for (long m = 0; m < markers && w.status == DB_OK; ++m) {
    char apl[11], apk[13], pnr[9];
    const unsigned mm = static_cast<unsigned>(m % 10000000);
    // Workplaces cycle through AP000 to AP399; the other identifiers follow m.
    std::snprintf(apl, sizeof apl, "AP%03u", mm % 400);
    std::snprintf(apk, sizeof apk, "A%09u", mm);
    std::snprintf(pnr, sizeof pnr, "%07u", mm);
    const bool pzm = m % 2 == 1;
    const int64_t first = erster + static_cast<int64_t>(m % 40);
    // Only the last marker can hold fewer than five rows (2 in the example above).
    const int perMarker = static_cast<int>(rows - m * 5 < 5 ? rows - m * 5 : 5);
    std::string lastEnd;
    for (int r = 0; r < perMarker; ++r) {
      // A person under the time model works every other day.
      const int64_t day = first + (pzm ? 2 * r : r);
      Row z;
      z.sa = 1;
      z.apl = apl;
      z.apk = apk;
      z.app = "0010";
      z.pnr = pnr;
      z.bmk = "AB";
      z.emk = "AE";
      z.pzm = pzm ? 1 : 0;
      z.rau = static_cast<int32_t>(rng.Next(2));
      int beg, len;
      if (pzm) {
        z.emo = "";
        z.ttp = "";
        beg = 420 + static_cast<int>(rng.Next(30));
        len = 480 + static_cast<int>(rng.Next(40));
        PersonDay(w, z.pnr, day, rng);
      } else if (r % 2 == 0) {
        z.emo = "TAG";
        z.ttp = "T1";
        beg = 360 + static_cast<int>(rng.Next(60));
        len = 420 + static_cast<int>(rng.Next(90));
      } else {
        z.emo = "NACHT";
        z.ttp = "T1";
        // Night rows start at 22:00–22:29 and last 420–479 minutes, so their end stamp falls on
        // the next date.
        beg = 1320 + static_cast<int>(rng.Next(30));
        len = 420 + static_cast<int>(rng.Next(60));
      }
      z.dtm = Stamp(day, beg);
      // Open only for the last row of every tenth marker (m%10 == 9); its end stamp and end marker
      // stay empty.
      const bool open = m % 10 == 9 && r == perMarker - 1;
      z.edt = open ? "" : Stamp(day, beg + len);
      if (open) z.emk = "";
      WriteNza(w, z, ++nummer);
      if (!open) ++counts->closed;
      ++counts->rows;
      lastEnd = open ? z.dtm : z.edt;
      // An interruption in every other closed row.
      if (!open && rng.Next(2) == 0) {
        Row u = z;
        u.sa = 2;
        u.bmk = "PU";
        u.emk = "PW";
        // Since len ≥ 420, the bound len-120 is at least 300. The interruption starts between
        // beg+60 and beg+len-61 and lasts 5 to 44 minutes.
        const int at = beg + 60 + static_cast<int>(rng.Next(static_cast<unsigned>(len - 120)));
        u.dtm = Stamp(day, at);
        u.edt = Stamp(day, at + 5 + static_cast<int>(rng.Next(40)));
        WriteNza(w, u, ++nummer);
      }
    }
    const int32_t bnr = static_cast<int32_t>(5000 + m);
    // The marker's time is 23:59:00 on the date of the last row's end, or of its start when it is
    // open. For a night shift that is the following date.
    const std::string mdt = lastEnd.substr(0, 8) + "235900";
    const DbIn in[] = {DbInTxt("b0", "NZS"), DbInTxt("b1", apl),        DbInTxt("b2", apk),
                       DbInTxt("b3", "0010"), DbInTxt("b4", pnr),       DbInInt("b5", bnr),
                       DbInTxt("b6", mdt.c_str()), DbInTxt("b7", "BDE")};
    w.Exec("insert into Kzt563Mrk (MrkKng,MrkApl,MrkApk,MrkApp,MrkPnr,MrkBnr,MrkMdt,MrkObj,MrkEsb) values (:b0,"
           ":b1,:b2,:b3,:b4,:b5,TO_DATE(:b6,'yyyymmddHH24MISS'),:b7,:b7)",
           in);
    ++counts->markers;
  }
  // Commits the last partial group of inserts.
  w.Flush();
  // PostgreSQL plans by its statistics: the tables analysed as autovacuum
  // would soon after such a fill, whenever the run starts.
  if (w.status == DB_OK && engine == SchemaEngine::Postgres) {
    // The statistics are gathered only when every insert succeeded.
    w.status = Db_Exec("analyze", nullptr, 0);
    if (w.status == DB_OK) w.status = Db_Commit();
  }
  return w.status;
}

// Both outputs are set to 0 first and written only when both queries succeed. closed counts
// finished work rows (NzaSa 1, NzaEnd 1); evaluated counts those whose NzaErf equals NZA_MPA_ERF.
int Bench_Evaluated(long* closed, long* evaluated) {
  int32_t c = 0, e = 0;
  *closed = 0;
  *evaluated = 0;
  const DbOut oc[] = {DbOutInt(c)};
  int st = Db_Exec("select count(*) into :b0:b1 from Kzt590Nza where NzaSa=1 and NzaEnd=1", nullptr, 0, oc, 1);
  if (st != DB_OK) return st;
  const DbIn erf[] = {DbInTxt("b2", NZA_MPA_ERF)};
  const DbOut oe[] = {DbOutInt(e)};
  // Interruption rows and open rows are excluded by the same filters as in the first count, so
  // evaluated can never exceed closed.
  st = Db_SelectInto("select count(*) into :b0:b1 from Kzt590Nza where NzaSa=1 and NzaEnd=1 and NzaErf=:b2", erf,
                     oe);
  if (st != DB_OK) return st;
  *closed = c;
  *evaluated = e;
  return DB_OK;
}
