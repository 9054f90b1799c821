// welfrast-admin report SERVICE [--workplace APL] [--person PNR]: what the
// batch left in the database, as plain aligned text.

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "admin/AdminArgs.h"
#include "admin/AdminKalender.h"
#include "admin/AdminTabelle.h"
#include "admin/AdminZeilen.h"
#include "admin/Commands.h"
#include "db/engine/DbDriver.h"
#include "db/engine/DbStatus.h"
#include "util/Text.h"

namespace {

const char kCmd[] = "report";

// Protocol rows closer together than this belong to one run of the batch.
constexpr int64_t kLaufPause = 60;

void ReportUsage() {
  std::printf(
      "usage: welfrast-admin report SERVICE [--workplace APL] [--person PNR]\n\n"
      "Shows what the batch left in the database:\n"
      "  - the work rows (Kzt590Nza, NzaSa 1) with begin, end and time buckets, numbered\n"
      "    (welfrast-admin explain SERVICE --row N shows how the batch arrives at row N);\n"
      "  - the interruption rows (NzaSa 2) with their shares of the interrupted time;\n"
      "  - the protocol rows (Kzt554Err) of the latest run: the newest row and every\n"
      "    row before it written less than %lld seconds after its predecessor;\n"
      "  - timeline events (Kzt561Mlt) left behind, which a sound run does not leave.\n"
      "Times are shown as hours:minutes, with :seconds where there are any; the\n"
      "database holds them in the minutes.seconds form (90 seconds are 1.30).\n\n"
      "  --workplace APL   only usage-time rows of workplace APL\n"
      "  --person PNR      only usage-time rows of personnel number PNR\n"
      "The filters apply to the usage-time rows; protocol rows and timeline events\n"
      "are always shown whole.\n"
      "SERVICE is sqlite:PATH, postgresql://..., pgservice:NAME or odbc:NAME (login from\n"
      "WELFRAST_LOGIN and WELFRAST_PASSWORD); the database must exist.\n",
      static_cast<long long>(kLaufPause));
}

// Seconds since 1970 of a yyyymmddHHMMSS text; -1 for anything else.
int64_t StempelSekunden(const char* t) {
  if (std::strlen(t) != 14) return -1;
  for (int i = 0; i < 14; ++i) {
    if (t[i] < '0' || t[i] > '9') return -1;
  }
  auto zahl = [&](int at, int n) {
    int v = 0;
    for (int i = 0; i < n; ++i) v = v * 10 + (t[at + i] - '0');
    return v;
  };
  return Kal_TagNummer(zahl(0, 4), zahl(4, 2), zahl(6, 2)) * 86400 + zahl(8, 2) * 3600 + zahl(10, 2) * 60 +
         zahl(12, 2);
}

// The recorder column, or why the row could not be read (the batch leaves
// such a row alone).
std::string ErfOderFehler(const AdminZeile& z) {
  return z.Fehler != 0 ? std::string("unreadable ").append(std::to_string(z.Fehler)) : Admin_Feld(z.Erf);
}

// A time value in the minutes.seconds form as hours:minutes[:seconds].
std::string Zeit(double wert) { return Admin_Dauer(Admin_Sekunden(wert), ADMIN_DAUER_HM); }

std::string Ende(const AdminZeile& z) { return z.End <= 0 && z.Fehler == 0 ? "(open)" : Admin_Zeitpunkt(z.Edt); }

void ArbeitDrucken(const std::vector<AdminZeile>& rows) {
  std::printf("Work rows (Kzt590Nza, NzaSa 1)\n");
  if (rows.empty()) {
    std::printf("none\n");
    return;
  }
  AdminTabelle t;
  t.kopf = {"Row", "Workplace", "Order", "Pos", "Person", "Begin", "End", "Pzm", "Nza", "BzA",
            "Pza", "Nzu",       "Uza",   "Bzu", "Pzu",    "Abz",   "Ubz", "Erf"};
  t.rechts = {true, false, false, false, false, false, false, true, true, true,
              true, true,  true,  true,  true,  true,  true,  false};
  int bewertet = 0;
  int offen = 0;
  for (const AdminZeile& z : rows) {
    if (z.Fehler == 0 && std::strcmp(z.Erf, "Nza_MPA") == 0) ++bewertet;
    if (z.Fehler == 0 && z.End <= 0) ++offen;
    // The number is the row's place in this list: explain --row takes it.
    t.zeilen.push_back({std::to_string(t.zeilen.size() + 1), Admin_Feld(z.Apl), Admin_Feld(z.Apk), Admin_Feld(z.App),
                        Admin_Feld(z.Pnr), Admin_Zeitpunkt(z.Dtm), Ende(z), std::to_string(z.Pzm), Zeit(z.Nza),
                        Zeit(z.BzA), Zeit(z.Pza), Zeit(z.Nzu), Zeit(z.Uza), Zeit(z.Bzu), Zeit(z.Pzu), Zeit(z.Abz),
                        Zeit(z.Ubz), ErfOderFehler(z)});
  }
  AdminTabelle_Drucken(t);
  std::printf("%zu work rows: %d evaluated (Erf Nza_MPA), %d still open\n", rows.size(), bewertet, offen);
}

void UnterbrechungDrucken(const std::vector<AdminZeile>& rows) {
  std::printf("Interruption rows (Kzt590Nza, NzaSa 2) and their shares of the interrupted time\n");
  if (rows.empty()) {
    std::printf("none\n");
    return;
  }
  AdminTabelle t;
  t.kopf = {"Workplace", "Order", "Pos", "Person", "Begin", "End", "Codes", "Uza",
            "Nzu",       "Bzu",   "Pzu", "Ubz",    "Uzr",   "Rf1", "Erf"};
  t.rechts = {false, false, false, false, false, false, false, true, true, true, true, true, true, true, false};
  for (const AdminZeile& z : rows) {
    t.zeilen.push_back({Admin_Feld(z.Apl), Admin_Feld(z.Apk), Admin_Feld(z.App), Admin_Feld(z.Pnr),
                        Admin_Zeitpunkt(z.Dtm), Ende(z), Admin_Feld(z.Bmk) + "/" + Admin_Feld(z.Emk), Zeit(z.Uza),
                        Zeit(z.Nzu), Zeit(z.Bzu), Zeit(z.Pzu), Zeit(z.Ubz), Zeit(z.Uzr), Zeit(z.Rf1),
                        ErfOderFehler(z)});
  }
  AdminTabelle_Drucken(t);
}

struct Protokoll {
  char Dat[32], Fun[16], Edt[32], Pnr[64], Apl[64], Apk[64], App[64];
  int32_t Fnr;
};

const char kErrSql[] =
    "select TO_CHAR(ErrDat,'yyyymmddHH24MISS') ,ErrFnr ,ErrFun ,TO_CHAR(ErrEdt,'yyyymmddHH24MISS') ,ErrPnr ,ErrApl "
    ",ErrApk ,ErrApp  from Kzt554Err order by ErrDat desc";
const char kErrAnzahl[] = "select count(*) into :b0:b1  from Kzt554Err";

// The rows of the latest run, oldest first, and the number of all rows.
int ProtokollLesen(std::vector<Protokoll>* lauf, int32_t* alle) {
  const DbOut n[] = {DbOutInt(*alle)};
  int st = Db_Exec(kErrAnzahl, nullptr, 0, n, 1);
  if (st != DB_OK) return st;
  st = Db_Open(CUR_MRK_KNG, kErrSql, nullptr, 0);
  if (st != DB_OK) return st;
  // Newest first, back to the first pause between two runs.
  Protokoll p{};
  const DbOut o[] = {DbOutTxt(p.Dat), DbOutInt(p.Fnr), DbOutTxt(p.Fun), DbOutTxt(p.Edt),
                     DbOutTxt(p.Pnr), DbOutTxt(p.Apl), DbOutTxt(p.Apk), DbOutTxt(p.App)};
  int64_t vorher = -1;
  while ((st = Db_Fetch(CUR_MRK_KNG, o)) == DB_OK || Db_RowFault(st)) {
    if (st != DB_OK) continue;  // a protocol row that cannot be read is left out
    const int64_t s = StempelSekunden(p.Dat);
    if (s < 0 || (vorher >= 0 && vorher - s > kLaufPause)) break;
    vorher = s;
    lauf->push_back(p);
  }
  Db_Close(CUR_MRK_KNG);
  if (st != DB_OK && st != DB_NOTFOUND) return st;
  std::sort(lauf->begin(), lauf->end(), [](const Protokoll& a, const Protokoll& b) {
    if (int c = std::strcmp(a.Dat, b.Dat)) return c < 0;
    if (a.Fnr != b.Fnr) return a.Fnr > b.Fnr;
    for (auto f : {&Protokoll::Apl, &Protokoll::Apk, &Protokoll::App, &Protokoll::Pnr}) {
      if (int c = std::strcmp(a.*f, b.*f)) return c < 0;
    }
    return std::strcmp(a.Edt, b.Edt) < 0;
  });
  return DB_OK;
}

void ProtokollDrucken(const std::vector<Protokoll>& lauf, int32_t alle) {
  if (lauf.empty()) {
    std::printf("Protocol rows (Kzt554Err) of the latest run\nnone (%d rows in the table)\n", alle);
    return;
  }
  std::printf("Protocol rows (Kzt554Err) of the latest run, %s to %s: %zu of %d rows in the table\n",
              Admin_Zeitpunkt(lauf.front().Dat).c_str(), Admin_Zeitpunkt(lauf.back().Dat).c_str(), lauf.size(), alle);
  AdminTabelle t;
  t.kopf = {"Written", "Fnr", "Fun", "Event", "Person", "Workplace", "Order", "Pos", "Meaning"};
  t.rechts = {false, true, false, false, false, false, false, false, false};
  for (const Protokoll& r : lauf) {
    const char* bedeutung = r.Fnr == 7011 ? "marker taken" : r.Fnr == 7004 ? "no working-time model on the day" : "-";
    t.zeilen.push_back({Admin_Zeitpunkt(r.Dat), std::to_string(r.Fnr), Admin_Feld(r.Fun), Admin_Zeitpunkt(r.Edt),
                        Admin_Feld(r.Pnr), Admin_Feld(r.Apl), Admin_Feld(r.Apk), Admin_Feld(r.App), bedeutung});
  }
  AdminTabelle_Drucken(t);
}

const char kMltSql[] =
    "select MltErf ,MltDat ,MltLfn ,MltObj ,TO_CHAR(MltMdt,'yyyymmddHH24MISS') ,MltPnr ,MltApl ,MltApk ,MltApp  "
    "from Kzt561Mlt order by MltErf,MltDat,MltMdt,MltLfn";

int ZeitstrahlLesen(AdminTabelle* tab) {
  AdminTabelle& t = *tab;
  int st = Db_Open(CUR_MLT_PKEY, kMltSql, nullptr, 0);
  if (st != DB_OK) return st;
  char erf[64], dat[64], obj[16], mdt[32], pnr[64], apl[64], apk[64], app[64];
  int32_t lfn = 0;
  const DbOut o[] = {DbOutTxt(erf), DbOutTxt(dat), DbOutInt(lfn), DbOutTxt(obj), DbOutTxt(mdt),
                     DbOutTxt(pnr), DbOutTxt(apl), DbOutTxt(apk), DbOutTxt(app)};
  t.kopf = {"Erf", "Run key", "Lfn", "Code", "At", "Person", "Workplace", "Order", "Pos"};
  t.rechts = {false, false, true, false, false, false, false, false, false};
  while ((st = Db_Fetch(CUR_MLT_PKEY, o)) == DB_OK || Db_RowFault(st)) {
    const std::string code = st == DB_OK ? Admin_Feld(obj) : std::string("unreadable ").append(std::to_string(st));
    t.zeilen.push_back({Admin_Feld(erf), Admin_Feld(dat), std::to_string(lfn), code, Admin_Zeitpunkt(mdt),
                        Admin_Feld(pnr), Admin_Feld(apl), Admin_Feld(apk), Admin_Feld(app)});
  }
  Db_Close(CUR_MLT_PKEY);
  return st == DB_NOTFOUND ? DB_OK : st;
}

void ZeitstrahlDrucken(const AdminTabelle& t) {
  if (t.zeilen.empty()) {
    std::printf("Timeline events left behind (Kzt561Mlt): none\n");
  } else {
    std::printf("Timeline events left behind (Kzt561Mlt): %zu\n", t.zeilen.size());
    AdminTabelle_Drucken(t);
  }
}

// One column of a table and what it shows; a text may run over several
// lines.
struct Spalte {
  const char* name;
  const char* text;
};

const Spalte kZeilenSpalten[] = {
    {"Row", "the work row's number in this report; welfrast-admin explain --row N explains it"},
    {"Workplace", "NzaApl, the workplace"},
    {"Order", "NzaApk, the order"},
    {"Pos", "NzaApp, the order position"},
    {"Person", "NzaPnr, the personnel number"},
    {"Begin", "NzaDtm, when the row began"},
    {"End", "NzaEdt, when it ended; (open) while NzaEnd is 0: the batch evaluates closed rows only"},
    {"Pzm", "NzaPzm: 1 = breaks and attendance come from the person's personnel time model\n"
            "(working-time model, day frame, bookings, break model); any other value = the\n"
            "breaks come from the break plan of the row's shift model (NzaEmo)"},
    {"Codes", "NzaBmk/NzaEmk, the event codes of the interruption's begin and end: PU, AU\n"
              "and UG open an interruption, PW, AW and WG close it"},
    {"Erf", "NzaErf, the program step that last changed the row; Nza_MPA once the batch\n"
            "has evaluated it"},
};

const Spalte kArbeitSpalten[] = {
    {"Nza", "uninterrupted work outside breaks"},
    {"Pza", "uninterrupted work in breaks"},
    {"BzA", "all uninterrupted work (Nza + Pza)"},
    {"Nzu", "interrupted work outside breaks"},
    {"Uza", "interrupted work outside breaks (the same as Nzu)"},
    {"Pzu", "interrupted work in breaks"},
    {"Bzu", "all interrupted work (Nzu + Pzu)"},
    {"Abz", "uninterrupted work during attendance (from KM to GH, personnel time model only)"},
    {"Ubz", "interrupted work during attendance"},
};

const Spalte kAnteilSpalten[] = {
    {"Uza", "interrupted work outside breaks"},
    {"Nzu", "interrupted work outside breaks (the same as Uza)"},
    {"Pzu", "interrupted work in breaks"},
    {"Bzu", "all interrupted work (Nzu + Pzu)"},
    {"Ubz", "interrupted work during attendance"},
    {"Uzr", "interrupted work outside breaks, written instead of Uza, Nzu and Bzu when\n"
            "the work row's NzaRau is 1 (otherwise 0)"},
    {"Rf1", "interrupted work in breaks, written instead of Pzu when the work row's\n"
            "NzaRau is 1 (otherwise 0)"},
};

const Spalte kProtokollSpalten[] = {
    {"Written", "ErrDat, when the batch wrote the row"},
    {"Fnr", "ErrFnr, the kind of row: 7011 an NZS marker taken, 7004 a day without a\n"
            "working-time model"},
    {"Fun", "ErrFun: LZA for a marker taken, NZM for a day without a working-time model"},
    {"Event", "ErrEdt: for 7011 the moment the marker was taken, for 7004 00:00:01 of the\n"
              "day without a model"},
    {"Person", "ErrPnr, the person without a model (7004); empty for a marker"},
    {"Workplace", "ErrApl, the marker's workplace (7011)"},
    {"Order", "ErrApk, the marker's order (7011)"},
    {"Pos", "ErrApp, the marker's order position (7011)"},
    {"Meaning", "the kind of row in words"},
};

const Spalte kZeitstrahlSpalten[] = {
    {"Erf", "MltErf, the evaluation that wrote the event (Nza_MPA)"},
    {"Run key", "MltDat, the moment the batch took the marker (yyyymmddHHMMSS); one\n"
                "timeline per marker and run"},
    {"Lfn", "MltLfn, the event's running number within the marker's events"},
    {"Code", "MltObj, the event: AB work begins, AE work ends, BP/EP a break begins/ends,\n"
             "PU/PW an interruption begins/ends, KM/GH attendance begins/ends, and others"},
    {"At", "MltMdt, when the event happens"},
    {"Person", "MltPnr, the work row's personnel number"},
    {"Workplace", "MltApl, the work row's workplace"},
    {"Order", "MltApk, the work row's order"},
    {"Pos", "MltApp, the work row's order position"},
};

// The width of the name column of every legend.
constexpr int kNamenBreite = 10;

template <std::size_t N>
void LegendeDrucken(const char* titel, const Spalte (&spalten)[N]) {
  std::printf("\n%s\n", titel);
  for (const Spalte& sp : spalten) {
    const char* t = sp.text;
    std::printf("  %-*s", kNamenBreite, sp.name);
    for (;;) {
      const char* nl = std::strchr(t, '\n');
      const int len = static_cast<int>(nl != nullptr ? nl - t : std::strlen(t));
      std::printf(" %.*s\n", len, t);
      if (nl == nullptr) break;
      t = nl + 1;
      std::printf("  %-*s", kNamenBreite, "");
    }
  }
}

// What every printed column means; the legend of a table is left out when
// the table is.
void LegendenDrucken(bool zeilen, bool arbeit, bool anteile, bool protokoll, bool zeitstrahl) {
  std::printf(
      "Times are hours:minutes (with :seconds where there are any); the database holds them as\n"
      "minutes.seconds (90 seconds are 1.30).\n");
  if (zeilen) LegendeDrucken("Columns of the work and interruption rows:", kZeilenSpalten);
  if (arbeit) LegendeDrucken("Time values of a work row, written by the batch:", kArbeitSpalten);
  if (anteile) {
    LegendeDrucken("Shares of an interruption row: the part of its work row's time values that fell into\n"
                   "this interruption, written when processing parameter key 5 was on at the run:",
                   kAnteilSpalten);
  }
  if (protokoll) LegendeDrucken("Columns of the protocol rows:", kProtokollSpalten);
  if (zeitstrahl) LegendeDrucken("Columns of the timeline events:", kZeitstrahlSpalten);
}

}  // namespace

int Admin_Report(int argc, char** argv) {
  const char* apl = nullptr;
  const char* pnr = nullptr;
  const AdminOption options[] = {{"--workplace", &apl, nullptr}, {"--person", &pnr, nullptr}};
  const char* pos[1] = {};
  int count = 0;
  switch (Admin_ParseArgs(kCmd, argc, argv, options, 2, pos, 1, &count)) {
    case AdminParse::Help: ReportUsage(); return 0;
    case AdminParse::Error: return 2;
    case AdminParse::Ok: break;
  }
  if (count != 1) return Admin_UsageError(kCmd, "expected SERVICE");
  AdminZeilenFilter f;
  f.apl = apl;
  f.pnr = pnr;
  if (const int rc = AdminZeilen_FilterPruefen(kCmd, f)) return rc;

  std::unique_ptr<DbDriver> db(Admin_OpenExisting(kCmd, pos[0]));
  if (db == nullptr) return 1;
  // Everything is read before anything is printed, so a failure gives one
  // line on stderr and no half report.
  std::vector<AdminZeile> arbeit;
  std::vector<AdminZeile> unterbrechung;
  std::vector<Protokoll> lauf;
  int32_t alle = 0;
  AdminTabelle zeitstrahl;
  int st = AdminZeilen_Lesen(1, f, &arbeit);
  if (st == DB_OK) st = AdminZeilen_Lesen(2, f, &unterbrechung);
  if (st == DB_OK) st = ProtokollLesen(&lauf, &alle);
  if (st == DB_OK) st = ZeitstrahlLesen(&zeitstrahl);
  Db_Install(nullptr);
  if (st != DB_OK) return Admin_Fail(kCmd, "reading the database failed: %s (status %d)", Admin_StatusText(st), st);

  ArbeitDrucken(arbeit);
  std::printf("\n");
  UnterbrechungDrucken(unterbrechung);
  std::printf("\n");
  ProtokollDrucken(lauf, alle);
  std::printf("\n");
  ZeitstrahlDrucken(zeitstrahl);
  std::printf("\n");
  LegendenDrucken(!arbeit.empty() || !unterbrechung.empty(), !arbeit.empty(), !unterbrechung.empty(), !lauf.empty(),
                  !zeitstrahl.zeilen.empty());
  return std::fflush(stdout) == 0 ? 0 : 1;
}
