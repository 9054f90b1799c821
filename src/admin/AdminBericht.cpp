/*
 * Reads what the batch left in the session's database into an AdminBericht and turns it into text.
 * AdminBericht_Lesen runs four reads in a fixed order: work rows (set 1), interruption rows (set
 * 2), the protocol rows of the latest run, and the timeline events. It returns the status of the
 * first read that fails before it fills any part. Otherwise it fills the four parts with headings,
 * right-alignment flags and one text cell per column, and adds a legend only for the tables that
 * have rows. AdminBericht_Text prints the parts, the times note and the legends in that order,
 * with each legend text broken at its newlines under a fixed-width name column.
 */
#include "admin/AdminBericht.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "admin/AdminKalender.h"
#include "db/Records.h"
#include "db/engine/session/DbSession.h"
#include "db/engine/DbStatus.h"

namespace {

// Seconds since 1970 of a yyyymmddHHMMSS text; -1 for anything else.
int64_t StempelSekunden(const char* t) {
  // Any length other than 14 and any non-digit give -1, which ProtokollLesen treats as the end of
  // the latest run.
  if (std::strlen(t) != 14) return -1;
  for (int i = 0; i < 14; ++i) {
    if (t[i] < '0' || t[i] > '9') return -1;
  }
  // Reads n digits from position at as a decimal number, so zahl(8, 2) on "...083005" gives 8.
  auto zahl = [&](int at, int n) {
    int v = 0;
    for (int i = 0; i < n; ++i) v = v * 10 + (t[at + i] - '0');
    return v;
  };
  // The day number from Kal_TagNummer is scaled to seconds and the clock is added. For the clock
  // part 083005 this adds 8*3600 + 30*60 + 5 = 30605.
  return Kal_TagNummer(zahl(0, 4), zahl(4, 2), zahl(6, 2)) * 86400 + zahl(8, 2) * 3600 + zahl(10, 2) * 60 +
         zahl(12, 2);
}

// The recorder column, or why the row could not be read (the batch leaves
// such a row alone).
std::string ErfOderFehler(const AdminZeile& z) {
  // A row whose read failed shows "unreadable " and its status in the Erf column, so an operator
  // sees why its values are missing.
  return z.Fehler != 0 ? std::string("unreadable ").append(std::to_string(z.Fehler)) : Admin_Feld(z.Erf);
}

// A time value in the minutes.seconds form as hours:minutes[:seconds].
std::string Zeit(double wert) { return Admin_Dauer(Admin_Sekunden(wert), ADMIN_DAUER_HM); }

// "(open)" appears only for a readable row with End at or below 0. An unreadable row shows its Edt
// text whatever End holds.
std::string Ende(const AdminZeile& z) { return z.End <= 0 && z.Fehler == 0 ? "(open)" : Admin_Zeitpunkt(z.Edt); }

// One protocol row as fetched. DbOutTxt binds the text buffers and DbOutInt binds Fnr, so every
// fetch overwrites the same object before it is copied into the vector.
struct Protokoll {
  char Dat[32], Fun[16], Edt[32], Pnr[64], Apl[64], Apk[64], App[64];
  int32_t Fnr;
};

// Newest first, so ProtokollLesen can stop at the first gap. The dates come as yyyymmddHH24MISS
// text, the form StempelSekunden parses.
const char kErrSql[] =
    "select TO_CHAR(ErrDat,'yyyymmddHH24MISS') ,ErrFnr ,ErrFun ,TO_CHAR(ErrEdt,'yyyymmddHH24MISS') ,ErrPnr ,ErrApl "
    ",ErrApk ,ErrApp  from Kzt554Err order by ErrDat desc";
// Counts all protocol rows, not only the latest run's, for the count shown in the part's title.
const char kErrAnzahl[] = "select count(*) into :b0:b1  from Kzt554Err";

// The rows of the latest run, oldest first, and the number of all rows.
int ProtokollLesen(std::vector<Protokoll>* lauf, int32_t* alle) {
  // The count is written straight into *alle.
  const DbOut n[] = {DbOutInt(*alle)};
  int st = Db_Exec(kErrAnzahl, nullptr, 0, n, 1);
  if (st != DB_OK) return st;
  st = Db_Open(CUR_MRK_KNG, kErrSql, nullptr, 0);
  if (st != DB_OK) return st;
  // Newest first, back to the first pause between two runs.
  Protokoll p{};
  const DbOut o[] = {DbOutTxt(p.Dat), DbOutInt(p.Fnr), DbOutTxt(p.Fun), DbOutTxt(p.Edt),
                     DbOutTxt(p.Pnr), DbOutTxt(p.Apl), DbOutTxt(p.Apk), DbOutTxt(p.App)};
  // Seconds of the last kept row, which is the next newer one; -1 until a row is kept.
  int64_t vorher = -1;
  // Row faults keep the loop going; any other status, DB_NOTFOUND included, ends it.
  while ((st = Db_Fetch(CUR_MRK_KNG, o)) == DB_OK || Db_RowFault(st)) {
    // A skipped row does not move vorher, so the gap is measured from the last readable row.
    if (st != DB_OK) continue;  // a protocol row that cannot be read is left out
    const int64_t s = StempelSekunden(p.Dat);
    // Rows written at 10:05:00, 10:04:30 and 10:02:00 give gaps of 30 and 150 seconds. The first
    // two are kept, and the third ends the run because 150 > ADMIN_LAUF_PAUSE. Leaving by break
    // keeps st at DB_OK.
    if (s < 0 || (vorher >= 0 && vorher - s > ADMIN_LAUF_PAUSE)) break;
    vorher = s;
    lauf->push_back(p);
  }
  Db_Close(CUR_MRK_KNG);
  // DB_OK here means the run ended by break, and DB_NOTFOUND means the rows ran out; both count as
  // success.
  if (st != DB_OK && st != DB_NOTFOUND) return st;
  // Oldest first by written time. Within the same second the higher Fnr comes first (7011 before
  // 7004), then workplace, order, position, person and event time compared as text, so equal
  // stamps still come out in a fixed order.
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

// Sorted by recorder, run key, moment and running number, so the events of one marker and run stay
// together in time order.
const char kMltSql[] =
    "select MltErf ,MltDat ,MltLfn ,MltObj ,TO_CHAR(MltMdt,'yyyymmddHH24MISS') ,MltPnr ,MltApl ,MltApk ,MltApp  "
    "from Kzt561Mlt order by MltErf,MltDat,MltMdt,MltLfn";

// Fills tab with every timeline row. A row whose fetch faulted is still listed, with "unreadable"
// and its status in the Code column.
int ZeitstrahlLesen(AdminTabelle* tab) {
  AdminTabelle& t = *tab;
  int st = Db_Open(CUR_MLT_PKEY, kMltSql, nullptr, 0);
  if (st != DB_OK) return st;
  char erf[64], dat[64], obj[16], mdt[32], pnr[64], apl[64], apk[64], app[64];
  int32_t lfn = 0;
  const DbOut o[] = {DbOutTxt(erf), DbOutTxt(dat), DbOutInt(lfn), DbOutTxt(obj), DbOutTxt(mdt),
                     DbOutTxt(pnr), DbOutTxt(apl), DbOutTxt(apk), DbOutTxt(app)};
  // Nine headings, matching the nine cells pushed per row and the nine alignment flags; only Lfn
  // is right-aligned.
  t.kopf = {"Erf", "Run key", "Lfn", "Code", "At", "Person", "Workplace", "Order", "Pos"};
  t.rechts = {false, false, true, false, false, false, false, false, false};
  while ((st = Db_Fetch(CUR_MLT_PKEY, o)) == DB_OK || Db_RowFault(st)) {
    const std::string code = st == DB_OK ? Admin_Feld(obj) : std::string("unreadable ").append(std::to_string(st));
    t.zeilen.push_back({Admin_Feld(erf), Admin_Feld(dat), std::to_string(lfn), code, Admin_Zeitpunkt(mdt),
                        Admin_Feld(pnr), Admin_Feld(apl), Admin_Feld(apk), Admin_Feld(app)});
  }
  Db_Close(CUR_MLT_PKEY);
  // Running out of rows is success; any other ending status is passed on.
  return st == DB_NOTFOUND ? DB_OK : st;
}

// One column of a table and what it shows; a text may run over several
// lines.
struct Spalte {
  const char* name;
  const char* text;
};

// Each entry gives a column name and its legend text. A text with newlines is printed over several
// lines by AdminBericht_Text.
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

// Copies a fixed column table into a legend; N is taken from the array, so the whole table is
// always copied.
template <std::size_t N>
AdminLegende Legende(const char* titel, const Spalte (&spalten)[N]) {
  AdminLegende l;
  l.titel = titel;
  for (const Spalte& s : spalten) l.spalten.push_back({s.name, s.text});
  return l;
}

// Formats into a 512-byte buffer. vsnprintf cuts longer output to 511 characters, so the result is
// at most that long.
std::string Format(const char* fmt, ...) {
  char buf[512];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  return buf;
}

}  // namespace

// *b is reset first, so a report read before leaves nothing behind.
int AdminBericht_Lesen(const AdminZeilenFilter& f, AdminBericht* b) {
  *b = AdminBericht{};
  std::vector<AdminZeile> unterbrechung;
  std::vector<Protokoll> lauf;
  int32_t alle = 0;
  AdminTabelle zeitstrahl;
  // Each read runs only if the ones before it succeeded; the first failing status is returned
  // before any part is touched.
  int st = AdminZeilen_Lesen(1, f, &b->arbeit);
  if (st == DB_OK) st = AdminZeilen_Lesen(2, f, &unterbrechung);
  if (st == DB_OK) st = ProtokollLesen(&lauf, &alle);
  if (st == DB_OK) st = ZeitstrahlLesen(&zeitstrahl);
  if (st != DB_OK) return st;

  // Part 0 has 18 columns. kopf, rechts and each pushed row must stay the same length and in the
  // same order.
  AdminBerichtTeil& a = b->teile[0];
  a.titel = "Work rows (Kzt590Nza, NzaSa 1)";
  a.leer = "none";
  a.tabelle.kopf = {"Row", "Workplace", "Order", "Pos", "Person", "Begin", "End", "Pzm", "Nza", "BzA",
                    "Pza", "Nzu",       "Uza",   "Bzu", "Pzu",    "Abz",   "Ubz", "Erf"};
  a.tabelle.rechts = {true, false, false, false, false, false, false, true, true, true,
                      true, true,  true,  true,  true,  true,  true,  false};
  int bewertet = 0;
  int offen = 0;
  for (const AdminZeile& z : b->arbeit) {
    // A row counts as evaluated only when it was read without error and its Erf is NZA_MPA_ERF.
    if (z.Fehler == 0 && std::strcmp(z.Erf, NZA_MPA_ERF) == 0) ++bewertet;
    // Open uses the same test as Ende, so the footer count matches the "(open)" cells.
    if (z.Fehler == 0 && z.End <= 0) ++offen;
    // The number is the row's place in this list: explain --row takes it.
    a.tabelle.zeilen.push_back({std::to_string(a.tabelle.zeilen.size() + 1), Admin_Feld(z.Apl), Admin_Feld(z.Apk),
                                Admin_Feld(z.App), Admin_Feld(z.Pnr), Admin_Zeitpunkt(z.Dtm), Ende(z),
                                std::to_string(z.Pzm), Zeit(z.Nza), Zeit(z.BzA), Zeit(z.Pza), Zeit(z.Nzu),
                                Zeit(z.Uza), Zeit(z.Bzu), Zeit(z.Pzu), Zeit(z.Abz), Zeit(z.Ubz), ErfOderFehler(z)});
  }
  if (!b->arbeit.empty()) {
    // The footer appears only when there are work rows; an empty part shows leer instead.
    a.fuss = Format("%zu work rows: %d evaluated (Erf Nza_MPA), %d still open", b->arbeit.size(), bewertet, offen);
  }

  AdminBerichtTeil& u = b->teile[1];
  u.titel = "Interruption rows (Kzt590Nza, NzaSa 2) and their shares of the interrupted time";
  u.leer = "none";
  u.tabelle.kopf = {"Workplace", "Order", "Pos", "Person", "Begin", "End", "Codes", "Uza",
                    "Nzu",       "Bzu",   "Pzu", "Ubz",    "Uzr",   "Rf1", "Erf"};
  // Fifteen flags for the fifteen headings; the seven share columns, from Uza to Rf1, are
  // right-aligned.
  u.tabelle.rechts = {false, false, false, false, false, false, false, true, true, true, true, true, true, true, false};
  for (const AdminZeile& z : unterbrechung) {
    u.tabelle.zeilen.push_back({Admin_Feld(z.Apl), Admin_Feld(z.Apk), Admin_Feld(z.App), Admin_Feld(z.Pnr),
                                Admin_Zeitpunkt(z.Dtm), Ende(z), Admin_Feld(z.Bmk) + "/" + Admin_Feld(z.Emk),
                                Zeit(z.Uza), Zeit(z.Nzu), Zeit(z.Bzu), Zeit(z.Pzu), Zeit(z.Ubz), Zeit(z.Uzr),
                                Zeit(z.Rf1), ErfOderFehler(z)});
  }

  AdminBerichtTeil& p = b->teile[2];
  // With no run found, the title still reports how many rows the table holds, for example "none
  // (42 rows in the table)".
  if (lauf.empty()) {
    p.titel = "Protocol rows (Kzt554Err) of the latest run";
    p.leer = Format("none (%d rows in the table)", alle);
  } else {
    // front and back are the oldest and newest rows of the run after the sort.
    p.titel = Format("Protocol rows (Kzt554Err) of the latest run, %s to %s: %zu of %d rows in the table",
                     Admin_Zeitpunkt(lauf.front().Dat).c_str(), Admin_Zeitpunkt(lauf.back().Dat).c_str(), lauf.size(),
                     alle);
  }
  p.tabelle.kopf = {"Written", "Fnr", "Fun", "Event", "Person", "Workplace", "Order", "Pos", "Meaning"};
  p.tabelle.rechts = {false, true, false, false, false, false, false, false, false};
  for (const Protokoll& r : lauf) {
    // The meaning follows from Fnr alone: 7011 and 7004 get words, and any other number gets "-".
    const char* bedeutung = r.Fnr == 7011 ? "marker taken" : r.Fnr == 7004 ? "no working-time model on the day" : "-";
    p.tabelle.zeilen.push_back({Admin_Zeitpunkt(r.Dat), std::to_string(r.Fnr), Admin_Feld(r.Fun),
                                Admin_Zeitpunkt(r.Edt), Admin_Feld(r.Pnr), Admin_Feld(r.Apl), Admin_Feld(r.Apk),
                                Admin_Feld(r.App), bedeutung});
  }

  AdminBerichtTeil& m = b->teile[3];
  // The table is copied whole, headings and flags included, as ZeitstrahlLesen built them.
  m.tabelle = zeitstrahl;
  m.titel = zeitstrahl.zeilen.empty() ? std::string("Timeline events left behind (Kzt561Mlt): none")
                                      : Format("Timeline events left behind (Kzt561Mlt): %zu", zeitstrahl.zeilen.size());

  b->zeiten =
      "Times are hours:minutes (with :seconds where there are any); the database holds them as\n"
      "minutes.seconds (90 seconds are 1.30).";
  // The legend of a table is left out when the table is.
  if (!b->arbeit.empty() || !unterbrechung.empty())
    b->legenden.push_back(Legende("Columns of the work and interruption rows:", kZeilenSpalten));
  // Legends are added in the order the tables appear, and each one only when its table has rows.
  if (!b->arbeit.empty()) b->legenden.push_back(Legende("Time values of a work row, written by the batch:", kArbeitSpalten));
  if (!unterbrechung.empty()) {
    b->legenden.push_back(
        Legende("Shares of an interruption row: the part of its work row's time values that fell into\n"
                "this interruption, written when processing parameter key 5 was on at the run:",
                kAnteilSpalten));
  }
  if (!lauf.empty()) b->legenden.push_back(Legende("Columns of the protocol rows:", kProtokollSpalten));
  if (!zeitstrahl.zeilen.empty()) b->legenden.push_back(Legende("Columns of the timeline events:", kZeitstrahlSpalten));
  return DB_OK;
}

// Each part prints its title, then its table or its leer text, then its footer, then a blank line.
// The times note and the legends follow.
std::string AdminBericht_Text(const AdminBericht& b) {
  // The width of the name column of every legend.
  constexpr int kNamenBreite = 10;
  std::string out;
  for (const AdminBerichtTeil& t : b.teile) {
    out += t.titel + "\n";
    // A part with no rows and an empty leer prints only its title.
    if (t.tabelle.zeilen.empty()) {
      if (!t.leer.empty()) out += t.leer + "\n";
    } else {
      out += AdminTabelle_Text(t.tabelle);
    }
    if (!t.fuss.empty()) out += t.fuss + "\n";
    out += "\n";
  }
  out += b.zeiten + "\n";
  for (const AdminLegende& l : b.legenden) {
    out += '\n';
    out += l.titel;
    out += '\n';
    for (const AdminSpalte& s : l.spalten) {
      std::size_t at = 0;
      bool erste = true;
      for (;;) {
        // Each newline in a legend text starts a new output line. Only the first line carries the
        // name, padded to 10 characters. Later lines get 10 spaces, so every line of text starts
        // after the same 13 characters (2 spaces, the name column, 1 space).
        const std::size_t nl = s.text.find('\n', at);
        out += Format("  %-*s", kNamenBreite, erste ? s.name.c_str() : "");
        out += ' ';
        // Without a further newline the rest of the text is taken; otherwise only the part up to
        // the newline.
        out.append(s.text, at, nl == std::string::npos ? std::string::npos : nl - at);
        out += '\n';
        if (nl == std::string::npos) break;
        at = nl + 1;
        erste = false;
      }
    }
  }
  return out;
}
