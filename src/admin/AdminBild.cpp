/*
 * Builds a lane picture of one work row from a sweep trace and draws it as SVG. AdminBild_Bauen
 * measures everything in seconds from the row's begin and cuts the row's span at each handled
 * event. It labels each piece of the four lanes by the sweep interval around it, then works out
 * the clock ticks and splits the events into those drawn and those listed as outside.
 * AdminBild_Svg places these at fixed coordinates with a colour per kind of piece.
 * AdminBild_Schreiben writes that SVG to a file.
 */
#include "admin/AdminBild.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "admin/AdminTabelle.h"
#include "eval/Sweep.h"
#include "util/Zeit.h"

namespace {

// ---------------------------------------------------------------------------
// The model

// Seconds from the row's begin to an instant.
int32_t Ab(const char* beg, const char* dat, const char* uhr) {
  // Joins 8 date characters and 6 time characters into a 14-character stamp and measures it
  // against beg with Zeit_Differenz.
  char t[15];
  std::snprintf(t, sizeof t, "%.8s%.6s", dat, uhr);
  return Zeit_Differenz(t, beg);
}

// The lane names, in the order BahnArt's switch numbers them: 0 work, 1 break, 2 interruption, 3
// attendance.
const char* const kBahnName[ADMIN_BILD_BAHNEN] = {"work", "break", "interruption", "attendance"};

// What a lane shows for an interval of the sweep (null: outside every interval).
const char* BahnArt(int bahn, const MltSpurSchritt* s) {
  // A piece that no interval covers is drawn as closed.
  if (s == nullptr) return "off";
  // A lane whose flag is off is closed. Otherwise it shows the first counter that grew in this
  // interval, in a fixed priority, or "none" when the lane is open but no counter grew. In lane 0,
  // Nza wins over Pza, Nzu and Pzu.
  const int32_t* z = s->Zuwachs;
  switch (bahn) {
    case 0:
      if (!s->FlagAB) return "off";
      return z[MLT_Z_NZA] > 0   ? "Nza"
             : z[MLT_Z_PZA] > 0 ? "Pza"
             : z[MLT_Z_NZU] > 0 ? "Nzu"
             : z[MLT_Z_PZU] > 0 ? "Pzu"
                                : "none";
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

// ---------------------------------------------------------------------------
// The drawing

// Colour and legend text of each kind of piece a lane shows.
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

// Finds the colour and legend of a piece's kind by name.
const Art& ArtVon(const char* klasse) {
  for (const Art& a : kArten) {
    if (std::strcmp(a.klasse, klasse) == 0) return a;
  }
  // An unknown kind falls back to kArten[6], the grey "none" entry.
  return kArten[6];
}

// Escapes the four characters that would break SVG text or a double-quoted attribute.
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

}  // namespace

AdminBild AdminBild_Bauen(const MltSpur& spur, const NzaSatz& nza, const std::string& titel) {
  AdminBild bild{};
  bild.Titel = titel;
  char beg[15];
  std::snprintf(beg, sizeof beg, "%.8s%.6s", nza.NzaDtmDat, nza.NzaDtmUhr);
  // The span is 0 when the row's end time is incomplete, and a negative difference is raised to 0.
  // Either way the picture has no pieces and every event falls outside.
  const int32_t spanne = Mlt_Zeitpunkt_Vollstaendig(nza.NzaEdtDat, nza.NzaEdtUhr)
                             ? std::max<int32_t>(Ab(beg, nza.NzaEdtDat, nza.NzaEdtUhr), 0)
                             : 0;
  bild.Spanne = spanne;

  // The pieces of the span: cut at every event the sweep handled.
  std::vector<int32_t> grenzen = {0, spanne};
  for (const MltSpurSchritt& s : spur.Schritte) {
    if (!s.Behandelt) continue;
    const int32_t t = Ab(beg, s.Dat, s.Uhr);
    if (t > 0 && t < spanne) grenzen.push_back(t);
  }
  std::sort(grenzen.begin(), grenzen.end());
  grenzen.erase(std::unique(grenzen.begin(), grenzen.end()), grenzen.end());
  for (int bahn = 0; bahn < ADMIN_BILD_BAHNEN; ++bahn) {
    bild.Bahnen[bahn].Name = kBahnName[bahn];
    for (std::size_t i = 0; i + 1 < grenzen.size(); ++i) {
      const int32_t a = grenzen[i];
      const int32_t b = grenzen[i + 1];
      // The interval of the sweep this piece lies in.
      const MltSpurSchritt* in = nullptr;
      // Of the intervals that cover the whole piece, the last one in Schritte wins.
      for (const MltSpurSchritt& s : spur.Schritte) {
        if (!s.Intervall) continue;
        if (Ab(beg, s.VonDat, s.VonUhr) <= a && Ab(beg, s.Dat, s.Uhr) >= b) in = &s;
      }
      bild.Bahnen[bahn].Stuecke.push_back({a, b, BahnArt(bahn, in)});
    }
  }

  // The clock: at most 16 steps over the span, on whole steps of the day.
  const int32_t beginSek = Ab(beg, nza.NzaDtmDat, "000000") * -1;
  static const int32_t schritte[] = {900, 1800, 3600, 7200, 10800, 21600, 43200, 86400};
  int32_t schritt = schritte[std::size(schritte) - 1];
  // Takes the smallest step that gives at most 16 ticks. A span of 18000 seconds gives 20 ticks at
  // 900, so 1800 is chosen. Spans too long even for 86400 keep 86400.
  for (int32_t s : schritte) {
    if (spanne / s <= 16) {
      schritt = s;
      break;
    }
  }
  // The first tick falls on the next whole step of the day. With beginSek 30000 and step 1800,
  // 30000 % 1800 = 1200, so t starts at 600, which is 08:30. The outer % makes it 0 when the begin
  // already lies on a step.
  for (int32_t t = (schritt - beginSek % schritt) % schritt; t <= spanne; t += schritt) {
    // The time of day wraps at midnight, so a row past midnight shows 00:00, 00:30 and so on.
    bild.Takte.push_back({t, (beginSek + t) % 86400});
  }

  // The events the sweep read.
  for (const MltSpurSchritt& s : spur.Schritte) {
    // Events without a complete time, or before the begin or after the end, go to Draussen as text
    // instead of being drawn. Skipped events are still shown, with a mark.
    const bool messbar = Mlt_Zeitpunkt_Vollstaendig(s.Dat, s.Uhr);
    const int32_t t = messbar ? Ab(beg, s.Dat, s.Uhr) : -1;
    // The text is the event code plus the first five characters of Admin_Uhr's text.
    std::string text = std::string(s.Obj).append(1, ' ').append(messbar ? Admin_Uhr(s.Uhr).substr(0, 5) : "(no time)");
    if (!s.Behandelt) text.append(" (skipped)");
    if (!messbar || t < 0 || t > spanne) {
      bild.Draussen.push_back(text);
    } else {
      bild.Ereignisse.push_back({s.Obj, t, text});
    }
  }
  return bild;
}

std::string AdminBild_Svg(const AdminBild& bild) {
  const double links = 150;
  const double breite = 1000;
  const double laneHoehe = 30;
  const double laneAbstand = 44;
  const double laneOben = 130;
  // Pixels per second. The max with 1 keeps a zero span from dividing by zero.
  const double skala = breite / std::max<int32_t>(bild.Spanne, 1);
  auto X = [&](int32_t s) { return links + s * skala; };

  std::string svg;
  char buf[512];
  // The height covers the title, the event rows, the four lanes, the clock and the outside line,
  // plus 22 pixels per legend row. The legend has two entries per row, rounded up: 8 kinds give 4
  // rows.
  const double hoehe = laneOben + 4 * laneAbstand + 70 + 22.0 * ((std::size(kArten) + 1) / 2);
  std::snprintf(buf, sizeof buf,
                "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%.0f\" height=\"%.0f\" viewBox=\"0 0 %.0f %.0f\" "
                "font-family=\"sans-serif\" font-size=\"12\" data-span-seconds=\"%d\">\n",
                links + breite + 40, hoehe, links + breite + 40, hoehe, bild.Spanne);
  svg.append(buf);
  svg.append("<rect x=\"0\" y=\"0\" width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n");
  svg.append("<text x=\"10\" y=\"22\" font-size=\"15\" font-weight=\"bold\">")
      .append(Esc(bild.Titel))
      .append("</text>\n");

  // Lanes.
  for (int lane = 0; lane < ADMIN_BILD_BAHNEN; ++lane) {
    const AdminBildBahn& bahn = bild.Bahnen[lane];
    const double y = laneOben + lane * laneAbstand;
    std::snprintf(buf, sizeof buf, "<text x=\"10\" y=\"%.1f\">%s</text>\n", y + laneHoehe / 2 + 4, bahn.Name);
    svg.append(buf);
    std::snprintf(buf, sizeof buf, "<g data-lane=\"%s\">\n", bahn.Name);
    svg.append(buf);
    for (const AdminBildStueck& st : bahn.Stuecke) {
      const Art& art = ArtVon(st.Art);
      // The tooltip gives the piece's length and the meaning of its colour.
      const std::string tip = Admin_Dauer(st.Bis - st.Von, ADMIN_DAUER_HMS).append(1, ' ').append(art.legende);
      // The data attributes carry the piece's seconds and kind alongside its drawn size.
      std::snprintf(buf, sizeof buf,
                    "<rect x=\"%.2f\" y=\"%.1f\" width=\"%.2f\" height=\"%.0f\" fill=\"%s\" stroke=\"#ffffff\" "
                    "stroke-width=\"0.5\" data-seconds=\"%d\" data-counter=\"%s\"><title>",
                    X(st.Von), y, (st.Bis - st.Von) * skala, laneHoehe, art.farbe, st.Bis - st.Von, art.klasse);
      svg.append(buf).append(Esc(tip)).append("</title></rect>\n");
    }
    svg.append("</g>\n");
    // A grey frame over the full lane width, drawn after the pieces so it stays visible where
    // pieces are pale.
    std::snprintf(buf, sizeof buf,
                  "<rect x=\"%.2f\" y=\"%.1f\" width=\"%.2f\" height=\"%.0f\" fill=\"none\" stroke=\"#616161\"/>\n",
                  links, y, breite, laneHoehe);
    svg.append(buf);
  }

  // The clock under the lanes.
  const double yAchse = laneOben + 4 * laneAbstand;
  for (const AdminBildTakt& t : bild.Takte) {
    std::snprintf(buf, sizeof buf,
                  "<line x1=\"%.2f\" y1=\"%.1f\" x2=\"%.2f\" y2=\"%.1f\" stroke=\"#bdbdbd\"/>"
                  "<text x=\"%.2f\" y=\"%.1f\" text-anchor=\"middle\" fill=\"#616161\">%02d:%02d</text>\n",
                  X(t.At), yAchse - 6, X(t.At), yAchse, X(t.At), yAchse + 10, t.Tageszeit / 3600,
                  t.Tageszeit / 60 % 60);
    svg.append(buf);
  }

  // The events as labelled ticks, staggered in four rows.
  int reihe = 0;
  for (const AdminBildEreignis& e : bild.Ereignisse) {
    // Labels cycle through four heights (48, 66, 84 and 102), so neighbouring events are less
    // likely to overlap; each dashed line runs from its label down to the clock.
    const double yText = 48 + 18 * (reihe++ % 4);
    std::snprintf(buf, sizeof buf,
                  "<g data-event=\"%s\"><line x1=\"%.2f\" y1=\"%.1f\" x2=\"%.2f\" y2=\"%.1f\" stroke=\"#212121\" "
                  "stroke-dasharray=\"3,2\"/><text x=\"%.2f\" y=\"%.1f\" text-anchor=\"middle\">",
                  Esc(e.Obj).c_str(), X(e.At), yText + 4, X(e.At), yAchse - 2, X(e.At), yText);
    svg.append(buf).append(Esc(e.Text)).append("</text></g>\n");
  }
  double yLegende = yAchse + 34;
  if (!bild.Draussen.empty()) {
    std::string draussen;
    for (const std::string& d : bild.Draussen) {
      if (!draussen.empty()) draussen.append(", ");
      draussen.append(d);
    }
    // The outside events are joined with commas into one line, and the legend moves down 20 pixels
    // to make room.
    std::snprintf(buf, sizeof buf, "<text x=\"%.0f\" y=\"%.1f\" fill=\"#424242\">", links, yLegende);
    svg.append(buf).append("outside the row's span or without a time: ").append(Esc(draussen)).append("</text>\n");
    yLegende += 20;
  }

  // Legend.
  int k = 0;
  for (const Art& a : kArten) {
    // Legend entries alternate between two columns 420 pixels apart, filling row by row.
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
  return svg;
}

// Returns false when the file cannot be opened, when fewer bytes are written than the SVG holds,
// or when closing fails. Binary mode writes the text unchanged.
bool AdminBild_Schreiben(const char* pfad, const AdminBild& bild) {
  const std::string svg = AdminBild_Svg(bild);
  std::FILE* f = std::fopen(pfad, "wb");
  if (f == nullptr) return false;
  const bool ok = std::fwrite(svg.data(), 1, svg.size(), f) == svg.size();
  return std::fclose(f) == 0 && ok;
}
