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

#include "admin/AdminArgs.h"
#include "admin/Commands.h"
#include "db/DbMel.h"
#include "db/engine/DbDriver.h"
#include "db/engine/DbStatus.h"
#include "eval/Eval.h"
#include "eval/spur/Spur.h"
#include "run/Nzp.h"
#include "util/Text.h"
#include "util/Zeit.h"

namespace {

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

// "YYYY-MM-DD HH:MM:SS" of a date and a time text.
std::string Zeitpunkt(const char* dat, const char* uhr) {
  if (std::strlen(dat) != 8 || std::strlen(uhr) != 6) {
    std::string s(dat);
    s.append(1, ' ').append(uhr);
    return s == " " ? std::string("-") : s;
  }
  char buf[24];
  std::snprintf(buf, sizeof buf, "%.4s-%.2s-%.2s %.2s:%.2s:%.2s", dat, dat + 4, dat + 6, uhr, uhr + 2, uhr + 4);
  return buf;
}

std::string Uhr(const char* uhr) {
  if (std::strlen(uhr) != 6) return uhr;
  char buf[12];
  std::snprintf(buf, sizeof buf, "%.2s:%.2s:%.2s", uhr, uhr + 2, uhr + 4);
  return buf;
}

std::string Dauer(int64_t s) {
  const bool minus = s < 0;
  if (minus) s = -s;
  char buf[40];
  std::snprintf(buf, sizeof buf, "%s%lld:%02lld:%02lld", minus ? "-" : "", static_cast<long long>(s / 3600),
                static_cast<long long>(s / 60 % 60), static_cast<long long>(s % 60));
  return buf;
}

std::string Wert(double v) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.2f", v);
  return buf;
}

std::string Feld(const char* t) { return *t == '\0' ? "-" : t; }

const char* const kZaehlerName[MLT_Z_ANZAHL] = {"Nza", "BzA", "Uza", "Abz", "Pza", "Nzu", "Bzu", "Ubz", "Pzu"};

const char* HerkunftText(int h) {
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
  for (int k = 0; k < MLT_Z_ANZAHL; ++k) {
    if (s.Zuwachs[k] == 0) continue;
    if (!out.empty()) out.append(1, ' ');
    out.append(kZaehlerName[k]);
  }
  if (out.empty()) return s.Sekunden == 0 ? std::string("- (no time)") : std::string("- (not counted)");
  return out;
}

// A table printed with aligned columns.
struct Tabelle {
  std::vector<std::string> kopf;
  std::vector<std::vector<std::string>> zeilen;

  void Drucken() const {
    std::vector<std::size_t> breite(kopf.size());
    for (std::size_t c = 0; c < kopf.size(); ++c) breite[c] = kopf[c].size();
    for (const auto& z : zeilen) {
      for (std::size_t c = 0; c < z.size() && c < breite.size(); ++c) breite[c] = std::max(breite[c], z[c].size());
    }
    auto zeile = [&](const std::vector<std::string>& z) {
      std::string out(2, ' ');
      for (std::size_t c = 0; c < z.size() && c < breite.size(); ++c) {
        if (c > 0) out.append(2, ' ');
        out.append(z[c]).append(breite[c] - z[c].size(), ' ');
      }
      while (!out.empty() && out.back() == ' ') out.pop_back();
      std::printf("%s\n", out.c_str());
    };
    zeile(kopf);
    for (const auto& z : zeilen) zeile(z);
  }
};

// ---------------------------------------------------------------------------
// Choosing the row

struct Auswahl {
  const char* row = nullptr;
  const char* apl = nullptr;
  const char* apk = nullptr;
  const char* app = nullptr;
  const char* pnr = nullptr;
  const char* begin = nullptr;
  const char* svg = nullptr;
};

// The work rows in the order and with the filters of the report.
const char kReihenfolge[] =
    "select NzaApl ,NzaApk ,NzaApp ,NzaPnr ,TO_CHAR(NzaDtm,'yyyymmdd') ,TO_CHAR(NzaDtm,'HH24MISS')  from Kzt590Nza "
    "where ((NzaSa=:b0 and (:b1=0 or NzaApl=:b2)) and (:b3=0 or NzaPnr=:b4)) order by NzaApl,NzaApk,NzaApp,NzaPnr,"
    "NzaDtm";

// The key of the n-th row (from 1); 1403 when there are fewer rows. Rows
// that cannot be read without loss count as the report lists them; the n-th
// being one gives its row fault.
int ReiheLesen(long n, const Auswahl& a, NzaSatz* nza) {
  const int16_t sa = 1;
  const int32_t mitApl = a.apl != nullptr ? 1 : 0;
  const int32_t mitPnr = a.pnr != nullptr ? 1 : 0;
  const DbIn in[] = {DbInShort("b0", sa), DbInInt("b1", mitApl), DbInTxt("b2", a.apl != nullptr ? a.apl : ""),
                     DbInInt("b3", mitPnr), DbInTxt("b4", a.pnr != nullptr ? a.pnr : "")};
  int st = Db_Open(CUR_NZA_PKEY, kReihenfolge, in);
  if (st != DB_OK) return st;
  const DbOut o[] = {DbOutTxt(nza->NzaApl), DbOutTxt(nza->NzaApk),    DbOutTxt(nza->NzaApp),
                     DbOutTxt(nza->NzaPnr), DbOutTxt(nza->NzaDtmDat), DbOutTxt(nza->NzaDtmUhr)};
  long i = 0;
  while ((st = Db_Fetch(CUR_NZA_PKEY, o)) == DB_OK || Db_RowFault(st)) {
    if (++i == n) break;
  }
  Db_Close(CUR_NZA_PKEY);
  return st;
}

// BEGIN as 'YYYY-MM-DD HH:MM:SS' or yyyymmddHHMMSS into date and time texts.
bool BeginLesen(const char* t, NzaSatz* nza) {
  char ziffern[15];
  std::size_t n = 0;
  const std::size_t len = std::strlen(t);
  if (len != 14 && len != 19) return false;
  for (std::size_t i = 0; i < len; ++i) {
    const char c = t[i];
    if (c >= '0' && c <= '9') {
      if (n == 14) return false;
      ziffern[n++] = c;
    } else if (len != 19 || !((i == 4 || i == 7) ? c == '-' : i == 10 ? c == ' ' : (i == 13 || i == 16) && c == ':')) {
      return false;
    }
  }
  if (n != 14) return false;
  ziffern[14] = '\0';
  Txt_CopyN(nza->NzaDtmDat, sizeof nza->NzaDtmDat, ziffern);
  Txt_Copy(nza->NzaDtmUhr, ziffern + 8);
  return true;
}

// ---------------------------------------------------------------------------
// The picture

// Colour and legend text of each kind of interval a lane shows.
struct Art {
  const char* klasse;
  const char* farbe;
  const char* legende;
};
const Art kArten[] = {
    {"Nza", "#2e7d32", "Nza: uninterrupted work outside breaks"},
    {"Pza", "#f9a825", "Pza: uninterrupted work in a break"},
    {"Nzu", "#c62828", "Nzu = Uza: interrupted work outside breaks"},
    {"Pzu", "#6a1b9a", "Pzu: interrupted work in a break"},
    {"Abz", "#1565c0", "Abz: attended uninterrupted work"},
    {"Ubz", "#00838f", "Ubz: attended interrupted work"},
    {"none", "#9e9e9e", "open, but counted nowhere"},
    {"off", "#f4f4f4", "closed"},
};

const Art& ArtVon(const char* klasse) {
  for (const Art& a : kArten) {
    if (std::strcmp(a.klasse, klasse) == 0) return a;
  }
  return kArten[6];
}

std::string Esc(const std::string& s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '&': out.append("&amp;"); break;
      case '<': out.append("&lt;"); break;
      case '>': out.append("&gt;"); break;
      case '"': out.append("&quot;"); break;
      default: out.append(1, c);
    }
  }
  return out;
}

// A date of 8 and a time of 6 digits.
bool Vollstaendig(const char* dat, const char* uhr) {
  auto ziffern = [](const char* t, std::size_t n) {
    if (std::strlen(t) != n) return false;
    for (std::size_t i = 0; i < n; ++i) {
      if (t[i] < '0' || t[i] > '9') return false;
    }
    return true;
  };
  return ziffern(dat, 8) && ziffern(uhr, 6);
}

// Seconds from the row's begin to an instant.
int32_t Ab(const char* beg, const char* dat, const char* uhr) {
  char t[15];
  std::snprintf(t, sizeof t, "%.8s%.6s", dat, uhr);
  return Zeit_Differenz(t, beg);
}

// What a lane shows for an interval of the sweep (null: outside every interval).
const char* LaneArt(int lane, const MltSpurSchritt* s) {
  if (s == nullptr) return "off";
  const int32_t* z = s->Zuwachs;
  switch (lane) {
    case 0:
      if (!s->FlagAB) return "off";
      return z[MLT_Z_NZA] > 0 ? "Nza" : z[MLT_Z_PZA] > 0 ? "Pza" : z[MLT_Z_NZU] > 0 ? "Nzu" : z[MLT_Z_PZU] > 0 ? "Pzu" : "none";
    case 1:
      if (!s->FlagBP) return "off";
      return z[MLT_Z_PZA] > 0 ? "Pza" : z[MLT_Z_PZU] > 0 ? "Pzu" : "none";
    case 2:
      if (!s->FlagPU) return "off";
      return z[MLT_Z_NZU] > 0 ? "Nzu" : z[MLT_Z_PZU] > 0 ? "Pzu" : "none";
    default:
      if (!s->FlagKM) return "off";
      return z[MLT_Z_ABZ] > 0 ? "Abz" : z[MLT_Z_UBZ] > 0 ? "Ubz" : "none";
  }
}

bool SvgSchreiben(const char* pfad, const MltSpur& spur, const NzaSatz& nza, const std::string& titel) {
  char beg[15];
  std::snprintf(beg, sizeof beg, "%.8s%.6s", nza.NzaDtmDat, nza.NzaDtmUhr);
  const int32_t spanne =
      Vollstaendig(nza.NzaEdtDat, nza.NzaEdtUhr) ? std::max<int32_t>(Ab(beg, nza.NzaEdtDat, nza.NzaEdtUhr), 0) : 0;

  const double links = 150;
  const double breite = 1000;
  const double laneHoehe = 30;
  const double laneAbstand = 44;
  const double laneOben = 130;
  const double skala = breite / std::max<int32_t>(spanne, 1);
  auto X = [&](int32_t s) { return links + s * skala; };

  // The pieces of the span: cut at every event the sweep handled.
  std::vector<int32_t> grenzen = {0, spanne};
  for (const MltSpurSchritt& s : spur.Schritte) {
    if (!s.Behandelt) continue;
    const int32_t t = Ab(beg, s.Dat, s.Uhr);
    if (t > 0 && t < spanne) grenzen.push_back(t);
  }
  std::sort(grenzen.begin(), grenzen.end());
  grenzen.erase(std::unique(grenzen.begin(), grenzen.end()), grenzen.end());

  std::string svg;
  char buf[512];
  const double hoehe = laneOben + 4 * laneAbstand + 70 + 22.0 * ((std::size(kArten) + 1) / 2);
  std::snprintf(buf, sizeof buf,
                "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%.0f\" height=\"%.0f\" viewBox=\"0 0 %.0f %.0f\" "
                "font-family=\"sans-serif\" font-size=\"12\" data-span-seconds=\"%d\">\n",
                links + breite + 40, hoehe, links + breite + 40, hoehe, spanne);
  svg.append(buf);
  svg.append("<rect x=\"0\" y=\"0\" width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n");
  svg.append("<text x=\"10\" y=\"22\" font-size=\"15\" font-weight=\"bold\">").append(Esc(titel)).append("</text>\n");

  // Lanes.
  const char* const laneName[4] = {"work", "break", "interruption", "attendance"};
  for (int lane = 0; lane < 4; ++lane) {
    const double y = laneOben + lane * laneAbstand;
    std::snprintf(buf, sizeof buf, "<text x=\"10\" y=\"%.1f\">%s</text>\n", y + laneHoehe / 2 + 4, laneName[lane]);
    svg.append(buf);
    std::snprintf(buf, sizeof buf, "<g data-lane=\"%s\">\n", laneName[lane]);
    svg.append(buf);
    for (std::size_t i = 0; i + 1 < grenzen.size(); ++i) {
      const int32_t a = grenzen[i];
      const int32_t b = grenzen[i + 1];
      // The interval of the sweep this piece lies in.
      const MltSpurSchritt* in = nullptr;
      for (const MltSpurSchritt& s : spur.Schritte) {
        if (!s.Intervall) continue;
        if (Ab(beg, s.VonDat, s.VonUhr) <= a && Ab(beg, s.Dat, s.Uhr) >= b) in = &s;
      }
      const Art& art = ArtVon(LaneArt(lane, in));
      std::string tip = Dauer(b - a).append(1, ' ').append(art.legende);
      std::snprintf(buf, sizeof buf,
                    "<rect x=\"%.2f\" y=\"%.1f\" width=\"%.2f\" height=\"%.0f\" fill=\"%s\" stroke=\"#ffffff\" "
                    "stroke-width=\"0.5\" data-seconds=\"%d\" data-counter=\"%s\"><title>",
                    X(a), y, (b - a) * skala, laneHoehe, art.farbe, b - a, art.klasse);
      svg.append(buf).append(Esc(tip)).append("</title></rect>\n");
    }
    svg.append("</g>\n");
    std::snprintf(buf, sizeof buf,
                  "<rect x=\"%.2f\" y=\"%.1f\" width=\"%.2f\" height=\"%.0f\" fill=\"none\" stroke=\"#616161\"/>\n",
                  links, y, breite, laneHoehe);
    svg.append(buf);
  }

  // The clock under the lanes.
  const int32_t beginSek = Ab(beg, nza.NzaDtmDat, "000000") * -1;
  static const int32_t schritte[] = {900, 1800, 3600, 7200, 10800, 21600, 43200, 86400};
  int32_t schritt = schritte[std::size(schritte) - 1];
  for (int32_t s : schritte) {
    if (spanne / s <= 16) {
      schritt = s;
      break;
    }
  }
  const double yAchse = laneOben + 4 * laneAbstand;
  for (int32_t t = (schritt - beginSek % schritt) % schritt; t <= spanne; t += schritt) {
    const int32_t tag = (beginSek + t) % 86400;
    std::snprintf(buf, sizeof buf,
                  "<line x1=\"%.2f\" y1=\"%.1f\" x2=\"%.2f\" y2=\"%.1f\" stroke=\"#bdbdbd\"/>"
                  "<text x=\"%.2f\" y=\"%.1f\" text-anchor=\"middle\" fill=\"#616161\">%02d:%02d</text>\n",
                  X(t), yAchse - 6, X(t), yAchse, X(t), yAchse + 10, tag / 3600, tag / 60 % 60);
    svg.append(buf);
  }

  // The events as labelled ticks, staggered in three rows.
  int reihe = 0;
  std::string draussen;
  for (const MltSpurSchritt& s : spur.Schritte) {
    const bool messbar = Vollstaendig(s.Dat, s.Uhr);
    const int32_t t = messbar ? Ab(beg, s.Dat, s.Uhr) : -1;
    std::string text = std::string(s.Obj).append(1, ' ').append(messbar ? Uhr(s.Uhr).substr(0, 5) : "(no time)");
    if (!s.Behandelt) text.append(" (skipped)");
    if (!messbar || t < 0 || t > spanne) {
      if (!draussen.empty()) draussen.append(", ");
      draussen.append(text);
      continue;
    }
    const double yText = 48 + 18 * (reihe++ % 4);
    std::snprintf(buf, sizeof buf,
                  "<g data-event=\"%s\"><line x1=\"%.2f\" y1=\"%.1f\" x2=\"%.2f\" y2=\"%.1f\" stroke=\"#212121\" "
                  "stroke-dasharray=\"3,2\"/><text x=\"%.2f\" y=\"%.1f\" text-anchor=\"middle\">",
                  Esc(s.Obj).c_str(), X(t), yText + 4, X(t), yAchse - 2, X(t), yText);
    svg.append(buf).append(Esc(text)).append("</text></g>\n");
  }
  double yLegende = yAchse + 34;
  if (!draussen.empty()) {
    std::snprintf(buf, sizeof buf, "<text x=\"%.0f\" y=\"%.1f\" fill=\"#424242\">", links, yLegende);
    svg.append(buf).append("outside the row's span or without a time: ").append(Esc(draussen)).append("</text>\n");
    yLegende += 20;
  }

  // Legend.
  int k = 0;
  for (const Art& a : kArten) {
    const double x = links + (k % 2) * 420;
    const double y = yLegende + (k / 2) * 20;
    std::snprintf(buf, sizeof buf,
                  "<rect x=\"%.0f\" y=\"%.1f\" width=\"14\" height=\"14\" fill=\"%s\" stroke=\"#616161\"/>"
                  "<text x=\"%.0f\" y=\"%.1f\">",
                  x, y - 11, a.farbe, x + 20, y);
    svg.append(buf).append(Esc(a.legende)).append("</text>\n");
    ++k;
  }
  svg.append("</svg>\n");

  std::FILE* f = std::fopen(pfad, "wb");
  if (f == nullptr) return false;
  const bool ok = std::fwrite(svg.data(), 1, svg.size(), f) == svg.size();
  return std::fclose(f) == 0 && ok;
}

// ---------------------------------------------------------------------------
// The printout

struct ZeitWert {
  const char* name;
  double NzaSatz::*feld;
};
const ZeitWert kZeitwerte[] = {
    {"NzaNza", &NzaSatz::NzaNza}, {"NzaBzA", &NzaSatz::NzaBzA}, {"NzaUza", &NzaSatz::NzaUza},
    {"NzaAbz", &NzaSatz::NzaAbz}, {"NzaPza", &NzaSatz::NzaPza}, {"NzaNzu", &NzaSatz::NzaNzu},
    {"NzaBzu", &NzaSatz::NzaBzu}, {"NzaUbz", &NzaSatz::NzaUbz}, {"NzaPzu", &NzaSatz::NzaPzu},
    {"NzaNzr", &NzaSatz::NzaNzr}, {"NzaBzr", &NzaSatz::NzaBzr}, {"NzaUzr", &NzaSatz::NzaUzr},
    {"NzaRbz", &NzaSatz::NzaRbz}, {"NzaPzr", &NzaSatz::NzaPzr}, {"NzaSol", &NzaSatz::NzaSol},
    {"NzaIst", &NzaSatz::NzaIst}, {"NzaPau", &NzaSatz::NzaPau}, {"NzaRf1", &NzaSatz::NzaRf1},
};

void Drucken(const MltSpur& spur, const NzaSatz& jetzt, const NzaSatz& neu, const char* runKey) {
  // Events in the order the sweep reads them: instant, then number.
  std::vector<MltSpurEreignis> ev = spur.Ereignisse;
  std::stable_sort(ev.begin(), ev.end(), [](const MltSpurEreignis& a, const MltSpurEreignis& b) {
    if (int c = std::strcmp(a.Dat, b.Dat)) return c < 0;
    if (int c = std::strcmp(a.Uhr, b.Uhr)) return c < 0;
    return a.Lfn < b.Lfn;
  });
  std::printf("Timeline events in time order\n");
  Tabelle t;
  t.kopf = {"Lfn", "Code", "At", "From", "Where"};
  int geschrieben = 0;
  for (const MltSpurEreignis& e : ev) {
    std::string wo = e.Detail;
    if (e.Status != 0) {
      wo.append("; insert refused (status ").append(std::to_string(e.Status)).append("): not in the timeline");
    } else if (e.Geloescht) {
      wo.append("; removed by the cleanup of repeated codes: not swept");
    } else {
      ++geschrieben;
      if (e.StatusLoeschen != 0) wo.append("; the cleanup's delete failed (status ").append(std::to_string(e.StatusLoeschen)).append(")");
      for (const MltSpurSchritt& s : spur.Schritte) {
        if (s.Lfn == e.Lfn && !s.Behandelt && std::strcmp(s.Obj, e.Obj) == 0) {
          wo.append("; skipped by the sweep (code outside its table or no complete time)");
          break;
        }
      }
    }
    t.zeilen.push_back({std::to_string(e.Lfn), Feld(e.Obj), Zeitpunkt(e.Dat, e.Uhr), HerkunftText(e.Herkunft), wo});
  }
  if (t.zeilen.empty()) {
    std::printf("  none\n");
  } else {
    t.Drucken();
  }
  std::printf("%d events swept, %zu written in all\n", geschrieben, ev.size());

  if (!spur.Tage.empty()) {
    std::printf("\nDays of the personnel time model (the day before the row's begin to its end day)\n");
    Tabelle tage;
    tage.kopf = {"Day", "Model", "What the batch does"};
    for (const MltSpurTag& d : spur.Tage) {
      const std::string tag = Zeitpunkt(d.Tag, "000000").substr(0, 10);
      char text[200];
      if (d.Art == MLT_TAG_MODELL) {
        std::snprintf(text, sizeof text, "working-time model %s, planned %02d:%02d-%02d:%02d, break model %s",
                      Feld(d.Azt).c_str(), d.AzvNov / 60, d.AzvNov % 60, d.AzvNob / 60, d.AzvNob % 60,
                      Feld(d.Psm).c_str());
        tage.zeilen.push_back({tag, Feld(d.Azt), text});
      } else if (d.Art == MLT_TAG_OHNE_MODELL) {
        std::snprintf(text, sizeof text,
                      "no working-time model: no events; protocol row 7004 for person %s at %s (not written here)",
                      Feld(jetzt.NzaPnr).c_str(), Zeitpunkt(d.Tag, "000001").c_str());
        tage.zeilen.push_back({tag, "-", text});
      } else {
        tage.zeilen.push_back({tag, "?", "the working-time model could not be read: no events"});
      }
    }
    tage.Drucken();
  }

  std::printf("\nIntervals of the sweep (time counts only while work is open)\n");
  Tabelle iv;
  iv.kopf = {"From", "To", "Length", "Open", "Counts to"};
  for (const MltSpurSchritt& s : spur.Schritte) {
    if (!s.Intervall) continue;
    const MltSpurSchritt* vor = nullptr;
    for (const MltSpurSchritt& p : spur.Schritte) {
      if (&p == &s) break;
      if (p.Behandelt) vor = &p;
    }
    iv.zeilen.push_back({std::string(vor != nullptr ? vor->Obj : "?").append(1, ' ').append(Zeitpunkt(s.VonDat, s.VonUhr)),
                         std::string(s.Obj).append(1, ' ').append(Zeitpunkt(s.Dat, s.Uhr)), Dauer(s.Sekunden),
                         Flags(s), Zaehler(s)});
  }
  if (iv.zeilen.empty()) {
    std::printf("  none\n");
  } else {
    iv.Drucken();
  }
  if (spur.Gefegt) {
    std::string summe;
    for (int k = 0; k < MLT_Z_ANZAHL; ++k) {
      if (!summe.empty()) summe.append(", ");
      summe.append(kZaehlerName[k]).append(1, ' ').append(Dauer(spur.Summe[k]));
    }
    std::printf("Counters at the end: %s\n", summe.c_str());
  }

  if (!spur.Anteile.empty()) {
    std::printf("\nShares of the interruption rows (Nzp5Aak on): what the batch writes into them (not written here)\n");
    Tabelle an;
    an.kopf = {"Begin", "Uza", "Uzr", "Nzu", "Bzu", "Pzu", "Ubz", "Rf1", "Update"};
    for (const MltSpurAnteil& x : spur.Anteile) {
      an.zeilen.push_back({Zeitpunkt(x.Dat, x.Uhr), Wert(x.NzaUza), Wert(x.NzaUzr), Wert(x.NzaNzu), Wert(x.NzaBzu),
                           Wert(x.NzaPzu), Wert(x.NzaUbz), Wert(x.NzaRf1),
                           x.Status == 0 ? std::string("the row")
                                         : x.Status == DB_NOTFOUND ? std::string("no such row: nothing changes")
                                                                   : std::string("fails, status ").append(std::to_string(x.Status))});
    }
    an.Drucken();
  }

  std::printf("\nTime values (minutes.seconds): what the batch would write, what the row holds now\n");
  Tabelle w;
  w.kopf = {"Column", "Batch", "Now", "Differs"};
  int anders = 0;
  for (const ZeitWert& z : kZeitwerte) {
    const double a = neu.*z.feld;
    const double b = jetzt.*z.feld;
    const bool diff = std::llround(a * 100.0) != std::llround(b * 100.0);
    if (diff) ++anders;
    w.zeilen.push_back({z.name, Wert(a), Wert(b), diff ? "*" : ""});
  }
  w.Drucken();
  std::printf("%d of 18 time values differ; the batch also sets NzaErf \"Nza_MPA\" (now %s)\n", anders,
              Feld(jetzt.NzaErf).c_str());
  std::printf("\nNothing was written: the evaluation ran in a trial under run key %s, undone at the end.\n", runKey);
}

}  // namespace

int Admin_Explain(int argc, char** argv) {
  Auswahl a;
  const AdminOption options[] = {{"--row", &a.row, nullptr},       {"--workplace", &a.apl, nullptr},
                                 {"--order", &a.apk, nullptr},     {"--position", &a.app, nullptr},
                                 {"--person", &a.pnr, nullptr},    {"--begin", &a.begin, nullptr},
                                 {"--svg", &a.svg, nullptr}};
  const char* pos[1] = {};
  int count = 0;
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
    if (a.apk != nullptr || a.app != nullptr || a.begin != nullptr)
      return Admin_UsageError(kCmd, "--row takes only --workplace and --person as filters");
    char* ende = nullptr;
    nummer = std::strtol(a.row, &ende, 10);
    if (*a.row == '\0' || *ende != '\0' || nummer < 1) return Admin_UsageError(kCmd, "--row needs a number from 1");
  } else {
    if (a.apl == nullptr || a.apk == nullptr || a.app == nullptr || a.pnr == nullptr || a.begin == nullptr)
      return Admin_UsageError(kCmd, "give --row N, or --workplace, --order, --position, --person and --begin");
    if (!Txt_Fits(nza.NzaApk, a.apk) || !Txt_Fits(nza.NzaApp, a.app))
      return Admin_UsageError(kCmd, "an order key has at most 12 characters, a position key at most 5");
    if (!BeginLesen(a.begin, &nza)) return Admin_UsageError(kCmd, "--begin as 'YYYY-MM-DD HH:MM:SS' or yyyymmddHHMMSS");
    Txt_Copy(nza.NzaApk, a.apk);
    Txt_Copy(nza.NzaApp, a.app);
  }
  if (a.apl != nullptr && !Txt_Fits(nza.NzaApl, a.apl))
    return Admin_UsageError(kCmd, "a workplace key has at most 10 characters");
  if (a.pnr != nullptr && !Txt_Fits(nza.NzaPnr, a.pnr))
    return Admin_UsageError(kCmd, "a personnel number has at most 10 characters");
  if (a.row == nullptr) {
    Txt_Copy(nza.NzaApl, a.apl);
    Txt_Copy(nza.NzaPnr, a.pnr);
  }

  std::unique_ptr<DbDriver> db(Admin_OpenExisting(kCmd, pos[0]));
  if (db == nullptr) return 1;
  struct Abbau {
    ~Abbau() { Db_Install(nullptr); }
  } abbau;

  int st = DB_OK;
  if (a.row != nullptr) {
    st = ReiheLesen(nummer, a, &nza);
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
  const std::string wer = std::string("workplace ").append(nza.NzaApl).append(", order ").append(nza.NzaApk)
                              .append(", position ").append(nza.NzaApp).append(", person ").append(nza.NzaPnr)
                              .append(", begin ").append(Zeitpunkt(nza.NzaDtmDat, nza.NzaDtmUhr));
  st = Nza_PKeyReadk(nza);
  if (st == DB_NOTFOUND) return Admin_Fail(kCmd, "no work row of %s", wer.c_str());
  if (Db_RowFault(st)) {
    return Admin_Fail(kCmd,
                      "the work row of %s cannot be read without loss (status %d): the batch logs it and leaves "
                      "it as it is",
                      wer.c_str(), st);
  }
  if (st != DB_OK) return Admin_Fail(kCmd, "reading the work row failed: %s (status %d)", Admin_StatusText(st), st);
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
  std::snprintf(runKey, sizeof runKey, "X%06u%07u", static_cast<unsigned>(std::time(nullptr)) % 1000000u,
                static_cast<unsigned>(getpid()) % 10000000u);

  st = db->TrialBegin();
  if (st == ORA_UNIMPLEMENTED)
    return Admin_Fail(kCmd, "this database engine's driver cannot undo a trial run; nothing was run");
  if (st != DB_OK) return Admin_Fail(kCmd, "starting the trial failed: %s (status %d)", Admin_StatusText(st), st);

  MltSpur spur{};
  NzaSatz neu = nza;
  int lfn = 0;
  MltSpur_Aktiv = &spur;
  Nza_Auswerten(runKey, neu, lfn, NzaKontext{Nzp5Aak});
  MltSpur_Aktiv = nullptr;
  st = db->TrialRollback();
  if (st != DB_OK)
    return Admin_Fail(kCmd, "undoing the trial failed: %s (status %d); the session is closed without a commit",
                      Admin_StatusText(st), st);

  std::printf("Work row of %s\n", wer.c_str());
  std::printf("  %s to %s, codes %s/%s, %s%s\n", Zeitpunkt(nza.NzaDtmDat, nza.NzaDtmUhr).c_str(),
              Zeitpunkt(nza.NzaEdtDat, nza.NzaEdtUhr).c_str(), Feld(nza.NzaBmk).c_str(), Feld(nza.NzaEmk).c_str(),
              nza.NzaPzm == 1 ? "personnel time model (NzaPzm 1)"
                              : std::string("shift model ").append(Feld(nza.NzaEmo)).append(1, '/').append(Feld(nza.NzaTtp)).c_str(),
              Nzp5Aak ? "; interruption shares on (Nzp5Aak): the batch also writes them into the interruption rows"
                      : "");
  std::printf("\n");
  Drucken(spur, nza, neu, runKey);

  if (a.svg != nullptr) {
    const std::string titel = std::string("Work row ").append(nza.NzaApl).append(1, '/').append(nza.NzaApk)
                                  .append(1, '/').append(nza.NzaApp).append(1, '/').append(nza.NzaPnr).append("  ")
                                  .append(Zeitpunkt(nza.NzaDtmDat, nza.NzaDtmUhr)).append(" to ")
                                  .append(Zeitpunkt(nza.NzaEdtDat, nza.NzaEdtUhr));
    if (!SvgSchreiben(a.svg, spur, nza, titel)) return Admin_Fail(kCmd, "cannot write the picture %s", a.svg);
    std::printf("Picture written to %s\n", a.svg);
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}
