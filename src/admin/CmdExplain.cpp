// welfrast-admin explain SERVICE ...: what the batch would do with one work
// row, step by step. The row is evaluated by the batch's own steps (builders,
// time model, sweep, timeline deletion) inside a trial of the database
// session that is undone at the end, so nothing is committed, and the trace
// the steps fill on the way is printed: the timeline events and where each
// came from, the intervals of the sweep with their flags and counters, and
// the eighteen time values beside those the row holds now. --svg draws the
// same as lanes over the row's span.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "admin/AdminProbe.h"
#include "admin/AdminArgs.h"
#include "admin/AdminBild.h"
#include "admin/AdminTabelle.h"
#include "admin/AdminZeilen.h"
#include "admin/Commands.h"
#include "db/DbMel.h"
#include "db/engine/session/DbSession.h"
#include "db/engine/DbStatus.h"
#include "eval/Eval.h"
#include "eval/spur/Spur.h"
#include "eval/spur/Zeitwerte.h"
#include "run/Nzp.h"
#include "util/Text.h"

namespace {

// The command name, passed to argument parsing and to every usage and failure message.
const char kCmd[] = "explain";

void ExplainUsage() {
  std::printf(
      "usage: welfrast-admin explain SERVICE --row N [--workplace APL] [--person PNR] [--svg FILE]\n"
      "       welfrast-admin explain SERVICE --workplace APL --order APK --position APP --person PNR\n"
      "                              --begin BEGIN [--svg FILE]\n\n"
      "Shows what the batch would do with one work row (Kzt590Nza, NzaSa 1), step by step:\n"
      "  - the timeline events in time order, each with where it came from (the row, an\n"
      "    interruption row, the shift model's break plan, the working-time model, a booking,\n"
      "    the break model) and the events the cleanup of repeated codes removes;\n"
      "  - for a row under a personnel time model, each day of the day walk, with the\n"
      "    protocol row 7004 of a day without a working-time model;\n"
      "  - every interval between consecutive events with the flags in force (work, break,\n"
      "    interruption, attendance) and the counters it adds to;\n"
      "  - the eighteen time values the batch would write beside those the row holds now,\n"
      "    differences marked with '*'.\n"
      "The row is evaluated by the batch's own steps in a trial of the database session that\n"
      "is undone at the end: no table changes, nothing is committed, no protocol row and no\n"
      "message-log entry is written. Its timeline uses a run key of its own, which no run of\n"
      "the batch can take. Event numbers start at 1, as for the first row of a marker.\n\n"
      "  --row N           the row numbered N in the work rows of 'welfrast-admin report'\n"
      "                    (with the same --workplace and --person filters)\n"
      "  --workplace APL, --order APK, --position APP, --person PNR, --begin BEGIN\n"
      "                    the row by its key; BEGIN as 'YYYY-MM-DD HH:MM:SS' or yyyymmddHHMMSS\n"
      "  --svg FILE        also draw the row's span as an SVG picture: one lane each for work,\n"
      "                    break, interruption and attendance, each interval coloured by the\n"
      "                    counter it counts to, the events as labelled ticks, a legend\n"
      "A row that is still open, which the batch writes back unevaluated, gets one line.\n"
      "SERVICE is sqlite:PATH, postgresql://... or pgservice:NAME (login from\n"
      "WELFRAST_LOGIN and WELFRAST_PASSWORD); the database must exist. An engine whose\n"
      "driver cannot undo a trial is refused before anything runs.\n");
}

// ---------------------------------------------------------------------------
// Texts

const char* HerkunftText(int h) {
  // Maps a trace event's origin code to the word in the From column; an unknown code prints as '?'
  // instead of failing.
  switch (h) {
    case MLT_HK_ZEILE: return "row";
    case MLT_HK_UNTERBRECHUNG: return "interruption";
    case MLT_HK_SCHICHTPAUSE: return "break plan";
    case MLT_HK_ARBEITSZEITMODELL: return "working-time model";
    case MLT_HK_BUCHUNG: return "booking";
    case MLT_HK_PAUSENMODELL: return "break model";
    default: return "?";
  }
}

// Joins the names of the flags set on one interval with '+', always in the order work, break,
// interruption, attendance; e.g. work and break open gives "work+break", and no flag gives "-".
std::string Flags(const MltSpurSchritt& s) {
  std::string out;
  auto add = [&](int on, const char* name) {
    if (!on) return;
    if (!out.empty()) out.append(1, '+');
    out.append(name);
  };
  add(s.FlagAB, "work");
  add(s.FlagBP, "break");
  add(s.FlagPU, "interruption");
  add(s.FlagKM, "attendance");
  return out.empty() ? std::string("-") : out;
}

std::string Zaehler(const MltSpurSchritt& s) {
  std::string out;
  // Names every time value this interval added to (a nonzero Zuwachs entry), separated by spaces,
  // in kZeitwerte order.
  for (int k = 0; k < MLT_Z_ANZAHL; ++k) {
    if (s.Zuwachs[k] == 0) continue;
    if (!out.empty()) out.append(1, ' ');
    out.append(kZeitwerte[k].Name);
  }
  // An interval that counted nowhere is told apart: zero seconds long reads "- (no time)", while a
  // real span with nothing counted reads "- (not counted)".
  if (out.empty()) return s.Sekunden == 0 ? std::string("- (no time)") : std::string("- (not counted)");
  return out;
}

// ---------------------------------------------------------------------------
// Choosing the row

struct Auswahl {
  // Each pointer stays null unless its option was given; Admin_Explain tells the --row form from
  // the key form by whether row is null.
  const char* row = nullptr;
  const char* apl = nullptr;
  const char* apk = nullptr;
  const char* app = nullptr;
  const char* pnr = nullptr;
  const char* begin = nullptr;
  const char* svg = nullptr;
};

// The key of the work row numbered n in the report into nza. A row that
// cannot be read without loss, or whose key does not fit the batch's fields,
// gives its row fault.
int ReiheLesen(long n, const AdminZeilenFilter& f, NzaSatz* nza) {
  AdminZeile z{};
  const int st = AdminZeilen_Nummer(n, f, &z);
  if (st != DB_OK) return st;
  // An empty Dtm marks a row without a begin and skips the length rule; otherwise Dtm must have
  // exactly 14 characters, split into date and time after the eighth.
  const bool ohneZeit = z.Dtm[0] == '\0';
  // All four key texts are checked before any is copied, so a failing row leaves nza unchanged and
  // returns ORA_TRUNCATED.
  if (!Txt_Fits(nza->NzaApl, z.Apl) || !Txt_Fits(nza->NzaApk, z.Apk) || !Txt_Fits(nza->NzaApp, z.App) ||
      !Txt_Fits(nza->NzaPnr, z.Pnr) || (!ohneZeit && std::strlen(z.Dtm) != 14)) {
    return ORA_TRUNCATED;
  }
  Txt_Copy(nza->NzaApl, z.Apl);
  Txt_Copy(nza->NzaApk, z.Apk);
  Txt_Copy(nza->NzaApp, z.App);
  Txt_Copy(nza->NzaPnr, z.Pnr);
  Txt_CopyN(nza->NzaDtmDat, ohneZeit ? 1 : sizeof nza->NzaDtmDat, z.Dtm);
  Txt_Copy(nza->NzaDtmUhr, z.Dtm + (ohneZeit ? 0 : 8));
  return DB_OK;
}

// BEGIN as 'YYYY-MM-DD HH:MM:SS' or yyyymmddHHMMSS into date and time texts.
bool BeginLesen(const char* t, NzaSatz* nza) {
  char ziffern[15];
  std::size_t n = 0;
  const std::size_t len = std::strlen(t);
  // Only the two accepted lengths go on: 14 for the compact form, 19 for the form with separators.
  if (len != 14 && len != 19) return false;
  for (std::size_t i = 0; i < len; ++i) {
    const char c = t[i];
    if (c >= '0' && c <= '9') {
      // A fifteenth digit can only mean a digit stood where a separator belongs, so the text is
      // refused.
      if (n == 14) return false;
      ziffern[n++] = c;
    } else if (len != 19 || !((i == 4 || i == 7) ? c == '-' : i == 10 ? c == ' ' : (i == 13 || i == 16) && c == ':')) {
      return false;
    }
  }
  if (n != 14) return false;
  ziffern[14] = '\0';
  // As in ReiheLesen, the date takes the first eight digits, bounded by its field size, and the
  // time takes the digits from offset 8.
  Txt_CopyN(nza->NzaDtmDat, sizeof nza->NzaDtmDat, ziffern);
  Txt_Copy(nza->NzaDtmUhr, ziffern + 8);
  return true;
}

// ---------------------------------------------------------------------------
// The printout

void Drucken(const MltSpur& spur, const NzaSatz& jetzt, const NzaSatz& neu, const char* runKey) {
  // Events in the order the sweep reads them: instant, then number.
  std::vector<MltSpurEreignis> ev = spur.Ereignisse;
  // Events are ordered by date text, then time text, then Lfn; stable_sort keeps the trace order
  // among events equal in all three.
  std::stable_sort(ev.begin(), ev.end(), [](const MltSpurEreignis& a, const MltSpurEreignis& b) {
    if (int c = std::strcmp(a.Dat, b.Dat)) return c < 0;
    if (int c = std::strcmp(a.Uhr, b.Uhr)) return c < 0;
    return a.Lfn < b.Lfn;
  });
  std::printf("Timeline events in time order\n");
  AdminTabelle t;
  t.einzug = 2;
  t.kopf = {"Lfn", "Code", "At", "From", "Where"};
  int geschrieben = 0;
  for (const MltSpurEreignis& e : ev) {
    std::string wo = e.Detail;
    // Each event falls into exactly one case: a refused insert never reached the timeline, a
    // removed event was never swept, and only the rest count toward geschrieben.
    if (e.Status != 0) {
      wo.append("; insert refused (status ").append(std::to_string(e.Status)).append("): not in the timeline");
    } else if (e.Geloescht) {
      wo.append("; removed by the cleanup of repeated codes: not swept");
    } else {
      ++geschrieben;
      if (e.StatusLoeschen != 0) wo.append("; the cleanup's delete failed (status ").append(std::to_string(e.StatusLoeschen)).append(")");
      // A swept event is still marked skipped when a sweep step with the same Lfn and code has
      // Behandelt unset.
      for (const MltSpurSchritt& s : spur.Schritte) {
        if (s.Lfn == e.Lfn && !s.Behandelt && std::strcmp(s.Obj, e.Obj) == 0) {
          wo.append("; skipped by the sweep (code outside its table or no complete time)");
          break;
        }
      }
    }
    t.zeilen.push_back(
        {std::to_string(e.Lfn), Admin_Feld(e.Obj), Admin_Zeitpunkt(e.Dat, e.Uhr), HerkunftText(e.Herkunft), wo});
  }
  if (t.zeilen.empty()) {
    std::printf("  none\n");
  } else {
    AdminTabelle_Drucken(t);
  }
  // geschrieben counts only events neither refused nor removed, while ev.size() counts every
  // traced event.
  std::printf("%d events swept, %zu written in all\n", geschrieben, ev.size());

  // The day table appears only when the trace holds days; the usage text ties these to rows under
  // a personnel time model.
  if (!spur.Tage.empty()) {
    std::printf("\nDays of the personnel time model (the day before the row's begin to its end day)\n");
    AdminTabelle tage;
    tage.einzug = 2;
    tage.kopf = {"Day", "Model", "What the batch does"};
    for (const MltSpurTag& d : spur.Tage) {
      const std::string tag = Admin_Zeitpunkt(d.Tag, "000000").substr(0, 10);
      char text[200];
      if (d.Art == MLT_TAG_MODELL) {
        // Planned times are minutes since midnight; e.g. AzvNov 420 and AzvNob 930 print as
        // 07:00-15:30.
        std::snprintf(text, sizeof text, "working-time model %s, planned %02d:%02d-%02d:%02d, break model %s",
                      Admin_Feld(d.Azt).c_str(), d.AzvNov / 60, d.AzvNov % 60, d.AzvNob / 60, d.AzvNob % 60,
                      Admin_Feld(d.Psm).c_str());
        tage.zeilen.push_back({tag, Admin_Feld(d.Azt), text});
      } else if (d.Art == MLT_TAG_OHNE_MODELL) {
        std::snprintf(text, sizeof text,
                      "no working-time model: no events; protocol row 7004 for person %s at %s (not written here)",
                      Admin_Feld(jetzt.NzaPnr).c_str(), Admin_Zeitpunkt(d.Tag, "000001").c_str());
        tage.zeilen.push_back({tag, "-", text});
      } else {
        tage.zeilen.push_back({tag, "?", "the working-time model could not be read: no events"});
      }
    }
    AdminTabelle_Drucken(tage);
  }

  std::printf("\nIntervals of the sweep (time counts only while work is open)\n");
  AdminTabelle iv;
  iv.einzug = 2;
  iv.kopf = {"From", "To", "Length", "Open", "Counts to"};
  // Only steps marked as intervals become rows; the other steps still count for the skip check in
  // the event table.
  for (const MltSpurSchritt& s : spur.Schritte) {
    if (!s.Intervall) continue;
    iv.zeilen.push_back({std::string(s.VonObj).append(1, ' ').append(Admin_Zeitpunkt(s.VonDat, s.VonUhr)),
                         std::string(s.Obj).append(1, ' ').append(Admin_Zeitpunkt(s.Dat, s.Uhr)),
                         Admin_Dauer(s.Sekunden, ADMIN_DAUER_HMS), Flags(s), Zaehler(s)});
  }
  if (iv.zeilen.empty()) {
    std::printf("  none\n");
  } else {
    AdminTabelle_Drucken(iv);
  }
  // The end counters are printed only when spur.Gefegt is set, and then all MLT_Z_ANZAHL values
  // are listed, zeros included.
  if (spur.Gefegt) {
    std::string summe;
    for (int k = 0; k < MLT_Z_ANZAHL; ++k) {
      if (!summe.empty()) summe.append(", ");
      summe.append(kZeitwerte[k].Name).append(1, ' ').append(Admin_Dauer(spur.Summe[k], ADMIN_DAUER_HMS));
    }
    std::printf("Counters at the end: %s\n", summe.c_str());
  }

  if (!spur.Anteile.empty()) {
    std::printf("\nShares of the interruption rows (Nzp5Aak on): what the batch writes into them (not written here)\n");
    AdminTabelle an;
    an.einzug = 2;
    an.kopf = {"Begin", "Uza", "Uzr", "Nzu", "Bzu", "Pzu", "Ubz", "Rf1", "Update"};
    for (const MltSpurAnteil& x : spur.Anteile) {
      an.zeilen.push_back({Admin_Zeitpunkt(x.Dat, x.Uhr), Admin_Wert(x.NzaUza), Admin_Wert(x.NzaUzr),
                           Admin_Wert(x.NzaNzu), Admin_Wert(x.NzaBzu), Admin_Wert(x.NzaPzu), Admin_Wert(x.NzaUbz),
                           Admin_Wert(x.NzaRf1),
                           x.Status == 0             ? std::string("the row")
                           : x.Status == DB_NOTFOUND ? std::string("no such row: nothing changes")
                                                     : std::string("fails, status ").append(std::to_string(x.Status))});
    }
    AdminTabelle_Drucken(an);
  }

  std::printf("\nTime values (minutes.seconds): what the batch would write, what the row holds now\n");
  AdminTabelle w;
  w.einzug = 2;
  w.kopf = {"Column", "Batch", "Now", "Differs"};
  int anders = 0;
  for (const NzaZeitwert& z : kZeitwerte) {
    // Each kZeitwerte entry holds a member pointer, read both from neu, the trial's result, and
    // from jetzt, the row as read before the trial.
    const double a = neu.*z.Feld;
    const double b = jetzt.*z.Feld;
    // Values are compared after rounding to hundredths, the minutes.seconds precision; e.g. 8.3
    // and 8.30 agree, while 8.30 and 8.31 differ and are marked.
    const bool diff = std::llround(a * 100.0) != std::llround(b * 100.0);
    if (diff) ++anders;
    w.zeilen.push_back({z.Spalte, Admin_Wert(a), Admin_Wert(b), diff ? "*" : ""});
  }
  AdminTabelle_Drucken(w);
  std::printf("%d of %d time values differ; the batch also sets NzaErf \"Nza_MPA\" (now %s)\n", anders, NZA_ZEITWERTE,
              Admin_Feld(jetzt.NzaErf).c_str());
  std::printf("\nNothing was written: the evaluation ran in a trial under run key %s, undone at the end.\n", runKey);
}

}  // namespace

// Checks the options, finds the work row by report number or by key, reads it and, unless it is
// still open, evaluates it in Admin_Probelauf and prints the trace. Usage errors from parsing
// return 2, and success returns 0.
int Admin_Explain(int argc, char** argv) {
  Auswahl a;
  const AdminOption options[] = {{"--row", &a.row, nullptr},       {"--workplace", &a.apl, nullptr},
                                 {"--order", &a.apk, nullptr},     {"--position", &a.app, nullptr},
                                 {"--person", &a.pnr, nullptr},    {"--begin", &a.begin, nullptr},
                                 {"--svg", &a.svg, nullptr}};
  const char* pos[1] = {};
  int count = 0;
  // 7 is the number of entries in options; pos takes the one positional argument, SERVICE.
  switch (Admin_ParseArgs(kCmd, argc, argv, options, 7, pos, 1, &count)) {
    case AdminParse::Help: ExplainUsage(); return 0;
    case AdminParse::Error: return 2;
    case AdminParse::Ok: break;
  }
  if (count != 1) return Admin_UsageError(kCmd, "expected SERVICE");

  NzaSatz nza{};
  nza.NzaSa = 1;
  long nummer = 0;
  if (a.row != nullptr) {
    // In the --row form the key comes from the report row, so only the report's filters
    // --workplace and --person may go with it.
    if (a.apk != nullptr || a.app != nullptr || a.begin != nullptr)
      return Admin_UsageError(kCmd, "--row takes only --workplace and --person as filters");
    char* ende = nullptr;
    nummer = std::strtol(a.row, &ende, 10);
    // strtol must use up the whole text and give at least 1; e.g. "3x", "" and "0" are refused.
    if (*a.row == '\0' || *ende != '\0' || nummer < 1) return Admin_UsageError(kCmd, "--row needs a number from 1");
  } else {
    if (a.apl == nullptr || a.apk == nullptr || a.app == nullptr || a.pnr == nullptr || a.begin == nullptr)
      return Admin_UsageError(kCmd, "give --row N, or --workplace, --order, --position, --person and --begin");
    // Order and position are checked here; workplace and person are copied only after
    // AdminZeilen_FilterPruefen has accepted the filter.
    if (!Txt_Fits(nza.NzaApk, a.apk) || !Txt_Fits(nza.NzaApp, a.app))
      return Admin_UsageError(kCmd, "an order key has at most 12 characters, a position key at most 5");
    if (!BeginLesen(a.begin, &nza)) return Admin_UsageError(kCmd, "--begin as 'YYYY-MM-DD HH:MM:SS' or yyyymmddHHMMSS");
    Txt_Copy(nza.NzaApk, a.apk);
    Txt_Copy(nza.NzaApp, a.app);
  }
  AdminZeilenFilter filter;
  filter.apl = a.apl;
  filter.pnr = a.pnr;
  if (const int rc = AdminZeilen_FilterPruefen(kCmd, filter)) return rc;
  if (a.row == nullptr) {
    Txt_Copy(nza.NzaApl, a.apl);
    Txt_Copy(nza.NzaPnr, a.pnr);
  }

  // On a null driver the command returns 1 without a message of its own.
  std::unique_ptr<DbDriver> db(Admin_OpenExisting(kCmd, pos[0]));
  if (db == nullptr) return 1;
  // Abbau's destructor resets the installed driver to null on every return below; declared after
  // db, it runs before db releases the driver.
  struct Abbau {
    ~Abbau() { Db_Install(nullptr); }
  } abbau;

  int st = DB_OK;
  if (a.row != nullptr) {
    st = ReiheLesen(nummer, filter, &nza);
    // Not found is checked first, then a row fault, then any other failure, each with its own
    // message.
    if (st == DB_NOTFOUND) {
      return Admin_Fail(kCmd, "there is no work row %ld in the report%s", nummer,
                        a.apl != nullptr || a.pnr != nullptr ? " with these filters" : "");
    }
    if (Db_RowFault(st)) {
      return Admin_Fail(kCmd,
                        "work row %ld cannot be read without loss (status %d): the batch logs it and leaves it "
                        "as it is",
                        nummer, st);
    }
    if (st != DB_OK) return Admin_Fail(kCmd, "reading the work rows failed: %s (status %d)", Admin_StatusText(st), st);
  }
  const std::string wer = std::string("workplace ")
                              .append(nza.NzaApl)
                              .append(", order ")
                              .append(nza.NzaApk)
                              .append(", position ")
                              .append(nza.NzaApp)
                              .append(", person ")
                              .append(nza.NzaPnr)
                              .append(", begin ")
                              .append(Admin_Zeitpunkt(nza.NzaDtmDat, nza.NzaDtmUhr));
  // In both forms the row is then read in full by its key; that stored state is what the printout
  // compares the trial's values against.
  st = Nza_PKeyReadk(nza);
  if (st == DB_NOTFOUND) return Admin_Fail(kCmd, "no work row of %s", wer.c_str());
  if (Db_RowFault(st)) {
    return Admin_Fail(kCmd,
                      "the work row of %s cannot be read without loss (status %d): the batch logs it and leaves "
                      "it as it is",
                      wer.c_str(), st);
  }
  if (st != DB_OK) return Admin_Fail(kCmd, "reading the work row failed: %s (status %d)", Admin_StatusText(st), st);
  // A row with NzaEnd 0 or below has no end, so it gets one line and no trial is run.
  if (nza.NzaEnd <= 0) {
    std::printf("The work row of %s is still open (NzaEnd %d): the batch writes it back unevaluated, with its time "
                "values as they are.\n",
                wer.c_str(), nza.NzaEnd);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }

  // The run-wide switch, read as the batch reads it at start.
  Nzp_Laden();

  // A run key the batch can never take: its keys are 14 digits of the clock.
  char runKey[15];
  // The key is 'X', then six digits from the clock and seven from the process id, so 14 characters
  // fit runKey with its terminator; the leading letter keeps it apart from any all-digit key.
  std::snprintf(runKey, sizeof runKey, "X%06u%07u", static_cast<unsigned>(std::time(nullptr)) % 1000000u,
                static_cast<unsigned>(getpid()) % 10000000u);

  MltSpur spur{};
  NzaSatz neu{};
  bool undo = false;
  // undo separates a failure before the trial began (false) from a failure while undoing it
  // (true); ORA_UNIMPLEMENTED without undo means the driver cannot hold a trial at all.
  st = Admin_Probelauf(db.get(), runKey, nza, &neu, &spur, &undo);
  if (st == ORA_UNIMPLEMENTED && !undo)
    return Admin_Fail(kCmd, "this database engine's driver cannot undo a trial run; nothing was run");
  if (st != DB_OK && !undo)
    return Admin_Fail(kCmd, "starting the trial failed: %s (status %d)", Admin_StatusText(st), st);
  if (st != DB_OK)
    return Admin_Fail(kCmd, "undoing the trial failed: %s (status %d); the session is closed without a commit",
                      Admin_StatusText(st), st);

  std::printf("Work row of %s\n", wer.c_str());
  std::printf(
      "  %s to %s, codes %s/%s, %s%s\n", Admin_Zeitpunkt(nza.NzaDtmDat, nza.NzaDtmUhr).c_str(),
      Admin_Zeitpunkt(nza.NzaEdtDat, nza.NzaEdtUhr).c_str(), Admin_Feld(nza.NzaBmk).c_str(),
      Admin_Feld(nza.NzaEmk).c_str(),
      nza.NzaPzm == 1 ? "personnel time model (NzaPzm 1)"
                      : std::string("shift model ")
                            .append(Admin_Feld(nza.NzaEmo))
                            .append(1, '/')
                            .append(Admin_Feld(nza.NzaTtp))
                            .c_str(),
      Nzp5Aak ? "; interruption shares on (Nzp5Aak): the batch also writes them into the interruption rows" : "");
  std::printf("\n");
  // Drucken receives the row as read (nza) and as the trial evaluated it (neu).
  Drucken(spur, nza, neu, runKey);

  if (a.svg != nullptr) {
    const std::string titel = std::string("Work row ")
                                  .append(nza.NzaApl)
                                  .append(1, '/')
                                  .append(nza.NzaApk)
                                  .append(1, '/')
                                  .append(nza.NzaApp)
                                  .append(1, '/')
                                  .append(nza.NzaPnr)
                                  .append("  ")
                                  .append(Admin_Zeitpunkt(nza.NzaDtmDat, nza.NzaDtmUhr))
                                  .append(" to ")
                                  .append(Admin_Zeitpunkt(nza.NzaEdtDat, nza.NzaEdtUhr));
    // The picture is built from the same trace and row; a failed write fails the command after the
    // text printout is already on stdout.
    if (!AdminBild_Schreiben(a.svg, AdminBild_Bauen(spur, nza, titel)))
      return Admin_Fail(kCmd, "cannot write the picture %s", a.svg);
    std::printf("Picture written to %s\n", a.svg);
  }
  // The exit status is 1 only when stdout cannot be flushed.
  return std::fflush(stdout) == 0 ? 0 : 1;
}
