// welfrast-admin verify SERVICE ...: the shadow run. Every work row the
// batch (or the program before it) has already evaluated is evaluated again
// by the batch's own steps, each row in a trial of its own that is undone
// right after it, and the eighteen time values it would write are compared
// with those the row holds; with the interruption shares on (Nzp5Aak), also
// the shares it would write into the row's interruption rows. Nothing is
// committed, no protocol row and no message-log entry is written (the tool
// never opens the message log, so the steps' entries go nowhere).

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <iterator>
#include <memory>
#include <string>
#include <vector>
#ifdef _WIN32
#include <io.h>
#include <process.h>
#else
#include <unistd.h>
#endif

#include "admin/AdminProbe.h"
#include "admin/AdminArgs.h"
#include "admin/Commands.h"
#include "db/DbMel.h"
#include "db/Records.h"
#include "db/engine/session/DbSession.h"
#include "db/engine/DbStatus.h"
#include "eval/Eval.h"
#include "eval/spur/Spur.h"
#include "eval/spur/Zeitwerte.h"
#include "run/Nzp.h"
#include "util/Text.h"

namespace {

// Re-evaluates stored work rows and reports where a fresh evaluation would write other values.
// Admin_Verify first reads every matching row key into memory through the selection cursor and
// closes it. For each key it then re-reads the full row, runs Admin_Probelauf under a run key of
// its own, and compares the computed row and the trace's interruption shares with what is stored,
// using Gleich at two decimals. Each row ends in one Ergebnis counter, and Stoerung turns a
// refused write in the trace into a not-comparable reason. The report goes to stdout, the progress
// line to stderr, and an optional CSV is written last.
const char kCmd[] = "verify";

void VerifyUsage() {
  std::printf(
      "usage: welfrast-admin verify SERVICE [--workplace APL] [--person PNR] [--from DAY] [--to DAY]\n"
      "                             [--csv FILE]\n\n"
      "The shadow run: every work row (Kzt590Nza, NzaSa 1) already evaluated (NzaErf \"Nza_MPA\")\n"
      "whose begin lies in the range is evaluated again by the batch's own steps, each row in a\n"
      "trial of its own that is undone right after it (so a row's locks are held for that row\n"
      "only), and compared with what the row holds:\n"
      "  - the eighteen time values, at their stored resolution (minutes.seconds);\n"
      "  - with the interruption shares on (processing parameter 5, Nzp5Aak), the shares the\n"
      "    batch writes into the interruption rows within the row.\n"
      "On a terminal a progress line shows the rows done, rows per second and the time left.\n"
      "At the end: rows compared, equal, differing, not comparable (with why), and every\n"
      "differing row with the columns that differ, stored against computed.\n"
      "Nothing is committed; no protocol row and no message-log entry is written.\n\n"
      "  --workplace APL, --person PNR   only the rows of that workplace / person\n"
      "  --from DAY, --to DAY            only rows that begin on these days or between them\n"
      "                                  (DAY as YYYY-MM-DD or yyyymmdd)\n"
      "  --csv FILE                      also write one line per differing value to FILE\n"
      "Exit 0 when every row compared equal, 1 when any differs or cannot be compared (or\n"
      "on a database failure), 2 for a usage error.\n"
      "SERVICE is sqlite:PATH, postgresql://..., pgservice:NAME or odbc:NAME (login from\n"
      "WELFRAST_LOGIN and WELFRAST_PASSWORD).\n");
}

// The rows already evaluated, in the report's order, with their recorder.
const char kAuswahl[] =
    "select NzaApl ,NzaApk ,NzaApp ,NzaPnr ,TO_CHAR(NzaDtm,'yyyymmdd') ,TO_CHAR(NzaDtm,'HH24MISS') ,NzaErf  from "
    "Kzt590Nza where ((((NzaSa=:b0 and (:b1=0 or NzaApl=:b2)) and (:b3=0 or NzaPnr=:b4)) and "
    "TO_CHAR(NzaDtm,'yyyymmdd')>=:b5) and TO_CHAR(NzaDtm,'yyyymmdd')<=:b6) order by NzaApl,NzaApk,NzaApp,NzaPnr,"
    "NzaDtm";

// Pairs a column name with a pointer to the NzaSatz field, so one loop can read, compare and name
// each share through b.*feld.
struct ZeitWert {
  const char* name;
  double NzaSatz::*feld;
};
// The shares the sweep writes into an interruption row.
const ZeitWert kAnteile[] = {
    {"NzaUza", &NzaSatz::NzaUza}, {"NzaUzr", &NzaSatz::NzaUzr}, {"NzaNzu", &NzaSatz::NzaNzu},
    {"NzaBzu", &NzaSatz::NzaBzu}, {"NzaPzu", &NzaSatz::NzaPzu}, {"NzaUbz", &NzaSatz::NzaUbz},
    {"NzaRf1", &NzaSatz::NzaRf1},
};

// Time values hold whole seconds as minutes.seconds: two decimals are their
// whole resolution.
bool Gleich(double a, double b) { return std::llround(a * 100.0) == std::llround(b * 100.0); }

// Formats a value at the two decimals the comparison uses, so 7.3 prints as 7.30.
std::string Wert(double v) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.2f", v);
  return buf;
}

// Turns an 8-digit day and a 6-digit time into "YYYY-MM-DD HH:MM:SS", so "20261005" and "080000"
// give "2026-10-05 08:00:00"; other lengths are joined unchanged with one blank, so a malformed
// key still appears as read.
std::string Zeitpunkt(const char* dat, const char* uhr) {
  if (std::strlen(dat) != 8 || std::strlen(uhr) != 6) return std::string(dat).append(1, ' ').append(uhr);
  char buf[24];
  std::snprintf(buf, sizeof buf, "%.4s-%.2s-%.2s %.2s:%.2s:%.2s", dat, dat + 4, dat + 6, uhr, uhr + 2, uhr + 4);
  return buf;
}

// DAY as YYYY-MM-DD or yyyymmdd into 8 digits.
bool TagLesen(const char* t, char (&out)[9]) {
  const std::size_t len = std::strlen(t);
  std::size_t n = 0;
  // A dash is accepted only in a 10-character day, at positions 4 and 7. Any other dash count
  // leaves other than 8 digits, so "2026-10-05" and "20261005" pass, "2026-1005" fails at its dash
  // and "2026101-05" fails at its ninth digit.
  for (std::size_t i = 0; i < len; ++i) {
    const char c = t[i];
    if (c >= '0' && c <= '9') {
      // A ninth digit ends the parse before it would be written past out[7]; out[8] stays free for
      // the terminator.
      if (n == 8) return false;
      out[n++] = c;
    } else if (!(len == 10 && (i == 4 || i == 7) && c == '-')) {
      return false;
    }
  }
  if (n != 8 || (len != 8 && len != 10)) return false;
  out[8] = '\0';
  // Only the ranges 1..12 and 1..31 are checked; the digits are then used as text in the
  // selection's comparisons with TO_CHAR(NzaDtm,'yyyymmdd').
  const int monat = (out[4] - '0') * 10 + (out[5] - '0');
  const int tag = (out[6] - '0') * 10 + (out[7] - '0');
  return monat >= 1 && monat <= 12 && tag >= 1 && tag <= 31;
}

// One differing value. For a time value spalte is the column name; for an interruption share it
// also carries that interruption row's begin.
struct Abweichung {
  std::string spalte;  // the column, for a share "SA_B <begin> <column>"
  double gespeichert;
  double berechnet;
};

// One selected row, kept so the cursor can be closed before the first trial; key holds only the
// primary key fields, and the rest of the row is read later by Nza_PKeyReadk.
struct Zeile {
  NzaSatz key{};
  std::string wer;  // "W1/K1/P1/N1 2026-10-05 08:00:00"
  int lesen = DB_OK;  // row fault of the selection
};

// verglichen counts every selected row, and each row ends in exactly one of gleich, anders or
// nicht. abweichend points into the zeilen vector, which is not resized once the loop starts, so
// the pointers stay valid while the report is printed.
struct Ergebnis {
  long verglichen = 0, gleich = 0, anders = 0, nicht = 0;
  std::vector<std::string> warumNicht;
  std::vector<std::pair<const Zeile*, std::vector<Abweichung>>> abweichend;
};

// Quotes a field only when it holds a comma, quote, CR or LF, and doubles each quote inside, so
// a"b becomes "a""b".
std::string CsvFeld(const std::string& s) {
  if (s.find_first_of(",\"\r\n") == std::string::npos) return s;
  std::string out = "\"";
  for (char c : s) {
    if (c == '"') out.append(1, '"');
    out.append(1, c);
  }
  return out.append(1, '"');
}

// Decides whether the progress line, which is redrawn with carriage returns, is written at all;
// when stderr goes to a file it is left out.
bool AmTerminal() {
#ifdef _WIN32
  return _isatty(_fileno(stderr)) != 0;
#else
  return isatty(fileno(stderr)) != 0;
#endif
}

unsigned ProzessNummer() {
#ifdef _WIN32
  return static_cast<unsigned>(_getpid());
#else
  return static_cast<unsigned>(getpid());
#endif
}

// Why an evaluation cannot be compared: a write of its steps the database
// refused (the batch would have logged it). Empty when it ran clean.
std::string Stoerung(const MltSpur& spur) {
  // The first fault found is returned: timeline events are checked before day models, and day
  // models before shares.
  for (const MltSpurEreignis& e : spur.Ereignisse) {
    if (e.Status != 0) return "a timeline insert was refused (status " + std::to_string(e.Status) + ")";
    if (e.StatusLoeschen != 0) return "a timeline delete failed (status " + std::to_string(e.StatusLoeschen) + ")";
  }
  for (const MltSpurTag& t : spur.Tage) {
    if (t.Art == MLT_TAG_FEHLER) return "the working-time model of a day could not be read";
  }
  // A share whose interruption row was not found is no fault; the main loop also skips such
  // shares.
  for (const MltSpurAnteil& a : spur.Anteile) {
    if (a.Status != 0 && a.Status != DB_NOTFOUND)
      return "an interruption row's update failed (status " + std::to_string(a.Status) + ")";
  }
  return "";
}

}  // namespace

// Returns 0 when every selected row compared equal, which includes the case where no row was
// selected, and 0 for --help. It returns 1 when a row differs or cannot be compared. A failure
// starting or undoing a trial ends the whole command at once instead of being counted for the row.
int Admin_Verify(int argc, char** argv) {
  const char* apl = nullptr;
  const char* pnr = nullptr;
  const char* von = nullptr;
  const char* bis = nullptr;
  const char* csv = nullptr;
  const AdminOption options[] = {{"--workplace", &apl, nullptr},
                                 {"--person", &pnr, nullptr},
                                 {"--from", &von, nullptr},
                                 {"--to", &bis, nullptr},
                                 {"--csv", &csv, nullptr}};
  const char* pos[1] = {};
  int count = 0;
  // 5 is the length of options and 1 the length of pos; both numbers must follow those arrays when
  // they change.
  switch (Admin_ParseArgs(kCmd, argc, argv, options, 5, pos, 1, &count)) {
    case AdminParse::Help: VerifyUsage(); return 0;
    case AdminParse::Error: return 2;
    case AdminParse::Ok: break;
  }
  if (count != 1) return Admin_UsageError(kCmd, "expected SERVICE");
  // probe only lends its field sizes to Txt_Fits, so a filter longer than its key field is refused
  // before any query runs.
  NzaSatz probe{};
  if (apl != nullptr && !Txt_Fits(probe.NzaApl, apl))
    return Admin_UsageError(kCmd, "a workplace key has at most 10 characters");
  if (pnr != nullptr && !Txt_Fits(probe.NzaPnr, pnr))
    return Admin_UsageError(kCmd, "a personnel number has at most 10 characters");
  // Under text comparison every 8-digit day lies between these defaults, so an absent --from or
  // --to does not limit the range, and the strcmp check below compares two 8-digit texts.
  char tagVon[9] = "00000000";
  char tagBis[9] = "99999999";
  if (von != nullptr && !TagLesen(von, tagVon)) return Admin_UsageError(kCmd, "--from DAY as YYYY-MM-DD or yyyymmdd");
  if (bis != nullptr && !TagLesen(bis, tagBis)) return Admin_UsageError(kCmd, "--to DAY as YYYY-MM-DD or yyyymmdd");
  if (std::strcmp(tagVon, tagBis) > 0) return Admin_UsageError(kCmd, "--from lies after --to");

  std::unique_ptr<DbDriver> db(Admin_OpenExisting(kCmd, pos[0]));
  if (db == nullptr) return 1;
  // Db_Install(nullptr) runs on every return from here on. abbau is declared after db, so it is
  // destroyed first and the driver is uninstalled before the unique_ptr deletes it.
  struct Abbau {
    ~Abbau() { Db_Install(nullptr); }
  } abbau;

  // The rows to compare, taken whole before the first trial (a trial needs
  // a session without open cursors).
  std::vector<Zeile> zeilen;
  {
    const int16_t sa = 1;
    const int32_t mitApl = apl != nullptr ? 1 : 0;
    const int32_t mitPnr = pnr != nullptr ? 1 : 0;
    // b1 and b3 tell the statement whether to filter at all; an absent filter binds 0 there,
    // together with an empty text that is then never compared.
    const DbIn in[] = {DbInShort("b0", sa),     DbInInt("b1", mitApl), DbInTxt("b2", apl != nullptr ? apl : ""),
                       DbInInt("b3", mitPnr),   DbInTxt("b4", pnr != nullptr ? pnr : ""),
                       DbInTxt("b5", tagVon),   DbInTxt("b6", tagBis)};
    int st = Db_Open(CUR_NZA_PKEY, kAuswahl, in);
    if (st != DB_OK)
      return Admin_Fail(kCmd, "reading the work rows failed: %s (status %d)", Admin_StatusText(st), st);
    for (;;) {
      Zeile z;
      z.key.NzaSa = 1;
      char erf[9] = "";
      const DbOut o[] = {DbOutTxt(z.key.NzaApl),    DbOutTxt(z.key.NzaApk),    DbOutTxt(z.key.NzaApp),
                         DbOutTxt(z.key.NzaPnr),    DbOutTxt(z.key.NzaDtmDat), DbOutTxt(z.key.NzaDtmUhr),
                         DbOutTxt(erf)};
      st = Db_Fetch(CUR_NZA_PKEY, o);
      // A row fault still yields a row to report. Any other status, including DB_NOTFOUND at the
      // end of the rows, stops the loop and is judged after the cursor is closed.
      if (st != DB_OK && !Db_RowFault(st)) break;
      // A fixed-width column may hand the recorder back padded.
      for (std::size_t n = std::strlen(erf); n > 0 && erf[n - 1] == ' '; --n) erf[n - 1] = '\0';
      // The recorder is filtered here rather than in the statement. A row read with a fault is
      // kept whatever its recorder shows, since its fields may be incomplete.
      if (st == DB_OK && std::strcmp(erf, NZA_MPA_ERF) != 0) continue;
      z.lesen = st;
      z.wer = std::string(z.key.NzaApl).append(1, '/').append(z.key.NzaApk).append(1, '/').append(z.key.NzaApp)
                  .append(1, '/').append(z.key.NzaPnr).append(1, ' ')
                  .append(Zeitpunkt(z.key.NzaDtmDat, z.key.NzaDtmUhr));
      zeilen.push_back(z);
    }
    Db_Close(CUR_NZA_PKEY);
    // Only DB_NOTFOUND marks a complete read; any other end status discards what was collected.
    if (st != DB_NOTFOUND)
      return Admin_Fail(kCmd, "reading the work rows failed: %s (status %d)", Admin_StatusText(st), st);
  }

  // The run-wide switch, read as the batch reads it at start.
  Nzp_Laden();

  char runKey[15];
  // Run key for the trials: "V", six digits of the clock and seven of the process number, 14
  // characters plus the terminator. At clock 1791200000 and process 4321 it is V2000000004321.
  std::snprintf(runKey, sizeof runKey, "V%06u%07u", static_cast<unsigned>(std::time(nullptr)) % 1000000u,
                ProzessNummer() % 10000000u);

  const bool terminal = AmTerminal();
  const auto start = std::chrono::steady_clock::now();
  auto letzte = start;
  Ergebnis erg;
  for (std::size_t i = 0; i < zeilen.size(); ++i) {
    const Zeile& z = zeilen[i];
    if (terminal) {
      const auto jetzt = std::chrono::steady_clock::now();
      // Draws for the first row and then at most once per 250 ms. For example, 500 rows in 10 s
      // give 50 rows/s, and with 2000 rows that leaves about 30 s. The trailing blanks cover the
      // tail of a longer earlier line.
      if (i == 0 || jetzt - letzte >= std::chrono::milliseconds(250)) {
        letzte = jetzt;
        const double s = std::chrono::duration<double>(jetzt - start).count();
        const double rate = s > 0 ? static_cast<double>(i) / s : 0;
        std::fprintf(stderr, "\rverify: %zu of %zu rows, %.1f rows/s, about %.0f s left   ", i, zeilen.size(), rate,
                     rate > 0 ? static_cast<double>(zeilen.size() - i) / rate : 0.0);
        std::fflush(stderr);
      }
    }
    ++erg.verglichen;
    if (z.lesen != DB_OK) {
      ++erg.nicht;
      erg.warumNicht.push_back(z.wer + ": cannot be read without loss (status " + std::to_string(z.lesen) +
                               "); the batch leaves it as it is");
      continue;
    }
    NzaSatz gespeichert = z.key;
    // The selection brought only the key; this reads the full stored row, which the trial starts
    // from and which supplies the stored side of the comparison.
    int st = Nza_PKeyReadk(gespeichert);
    if (st != DB_OK) {
      ++erg.nicht;
      erg.warumNicht.push_back(z.wer + ": cannot be read (status " + std::to_string(st) + ")");
      continue;
    }
    if (gespeichert.NzaEnd <= 0) {
      ++erg.nicht;
      erg.warumNicht.push_back(z.wer + ": open (NzaEnd " + std::to_string(gespeichert.NzaEnd) +
                               "), the batch writes it back unevaluated");
      continue;
    }

    MltSpur spur{};
    NzaSatz berechnet{};
    bool undo = false;
    // The three checks below read together: with undo false the trial never started, and
    // ORA_UNIMPLEMENTED then means the driver has no way to undo; with undo true any non-OK status
    // is the undo's own.
    st = Admin_Probelauf(db.get(), runKey, gespeichert, &berechnet, &spur, &undo);
    if (st == ORA_UNIMPLEMENTED && !undo)
      return Admin_Fail(kCmd, "this database engine's driver cannot undo a trial run; nothing was run");
    if (st != DB_OK && !undo)
      return Admin_Fail(kCmd, "starting a trial failed: %s (status %d)", Admin_StatusText(st), st);
    if (st != DB_OK)
      return Admin_Fail(kCmd, "undoing a trial failed: %s (status %d); the session is closed without a commit",
                        Admin_StatusText(st), st);

    // A refused write leaves the computed values incomplete, so the row counts as not comparable
    // rather than as differing.
    const std::string stoerung = Stoerung(spur);
    if (!stoerung.empty()) {
      ++erg.nicht;
      erg.warumNicht.push_back(z.wer + ": " + stoerung);
      continue;
    }
    std::vector<Abweichung> ab;
    // Every time value kZeitwerte lists is compared at two decimals, through its Feld member and
    // named by Spalte.
    for (const NzaZeitwert& w : kZeitwerte) {
      if (!Gleich(gespeichert.*w.Feld, berechnet.*w.Feld))
        ab.push_back({w.Spalte, gespeichert.*w.Feld, berechnet.*w.Feld});
    }
    std::string anteilFehler;
    for (const MltSpurAnteil& a : spur.Anteile) {
      if (a.Status != DB_OK) continue;  // no such row: the batch changes nothing
      // The interruption row has the work row's key, except for record type 2 and its own begin
      // taken from the trace.
      NzaSatz b = gespeichert;
      b.NzaSa = 2;
      Txt_Copy(b.NzaDtmDat, a.Dat);
      Txt_Copy(b.NzaDtmUhr, a.Uhr);
      st = Nza_PKeyReadk(b);
      if (st != DB_OK) {
        anteilFehler = "its interruption row at " + Zeitpunkt(a.Dat, a.Uhr) + " cannot be read (status " +
                       std::to_string(st) + ")";
        // One unreadable interruption row makes the whole work row not comparable, and differences
        // already collected for it are dropped.
        break;
      }
      // neu must list the shares in the same order as kAnteile, since both are indexed by k.
      const double neu[] = {a.NzaUza, a.NzaUzr, a.NzaNzu, a.NzaBzu, a.NzaPzu, a.NzaUbz, a.NzaRf1};
      for (std::size_t k = 0; k < std::size(kAnteile); ++k) {
        const double alt = b.*kAnteile[k].feld;
        if (!Gleich(alt, neu[k]))
          ab.push_back({"SA_B " + Zeitpunkt(a.Dat, a.Uhr) + " " + kAnteile[k].name, alt, neu[k]});
      }
    }
    if (!anteilFehler.empty()) {
      ++erg.nicht;
      erg.warumNicht.push_back(z.wer + ": " + anteilFehler);
      continue;
    }
    if (ab.empty()) {
      ++erg.gleich;
    } else {
      ++erg.anders;
      erg.abweichend.push_back({&z, ab});
    }
  }
  const double sekunden = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // Blanks 79 columns of the progress line and returns to its start, so the report that follows is
  // not mixed with its remains.
  if (terminal) std::fprintf(stderr, "\r%79s\r", "");

  // The days are shown only when they were given; the defaults are printed as "any day".
  std::printf("Work rows compared: %ld (evaluated rows, NzaErf \"Nza_MPA\", begin %s to %s%s%s%s%s)\n",
              erg.verglichen, von != nullptr ? tagVon : "any day", bis != nullptr ? tagBis : "any day",
              apl != nullptr ? ", workplace " : "", apl != nullptr ? apl : "", pnr != nullptr ? ", person " : "",
              pnr != nullptr ? pnr : "");
  std::printf("  equal: %ld\n  differing: %ld\n  not comparable: %ld\n", erg.gleich, erg.anders, erg.nicht);
  std::printf("  interruption shares (Nzp5Aak): %s\n", Nzp5Aak ? "on, compared" : "off, not compared");
  std::printf("  %.2f s, %.1f rows/s\n", sekunden, sekunden > 0 ? static_cast<double>(erg.verglichen) / sekunden : 0.0);
  for (const std::string& w : erg.warumNicht) std::printf("not comparable: %s\n", w.c_str());
  for (const auto& [z, ab] : erg.abweichend) {
    std::string text;
    for (const Abweichung& a : ab) {
      if (!text.empty()) text.append("; ");
      text.append(a.spalte).append(" stored ").append(Wert(a.gespeichert)).append(" computed ").append(Wert(a.berechnet));
    }
    std::printf("differs: %s: %s\n", z->wer.c_str(), text.c_str());
  }
  // The same condition as the exit code.
  std::printf(erg.anders == 0 && erg.nicht == 0 ? "all equal\n" : "NOT all equal\n");

  // The CSV is written after the report is printed, so a failure here returns 1 with the report
  // already out. The file is created even when nothing differs, and then holds only the header.
  if (csv != nullptr) {
    // Binary mode keeps each line ending at a single LF on every platform.
    std::FILE* f = std::fopen(csv, "wb");
    if (f == nullptr) return Admin_Fail(kCmd, "cannot write %s", csv);
    std::string out = "workplace,order,position,person,begin,column,stored,computed\n";
    for (const auto& [z, ab] : erg.abweichend) {
      for (const Abweichung& a : ab) {
        // The begin column comes from Zeitpunkt and is not passed through CsvFeld; values use the
        // same two decimals as the report.
        out.append(CsvFeld(z->key.NzaApl)).append(1, ',').append(CsvFeld(z->key.NzaApk)).append(1, ',')
            .append(CsvFeld(z->key.NzaApp)).append(1, ',').append(CsvFeld(z->key.NzaPnr)).append(1, ',')
            .append(Zeitpunkt(z->key.NzaDtmDat, z->key.NzaDtmUhr)).append(1, ',').append(CsvFeld(a.spalte))
            .append(1, ',').append(Wert(a.gespeichert)).append(1, ',').append(Wert(a.berechnet)).append(1, '\n');
      }
    }
    // The whole file is built in memory and written once; a short write and a failing fclose both
    // count as failure.
    const bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
    if (std::fclose(f) != 0 || !ok) return Admin_Fail(kCmd, "cannot write %s", csv);
  }
  // A failed flush means the report may be incomplete, so the run exits 1 even when every row was
  // equal.
  if (std::fflush(stdout) != 0) return 1;
  return erg.anders == 0 && erg.nicht == 0 ? 0 : 1;
}
