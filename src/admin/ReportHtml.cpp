/*
 * Builds the HTML report page together with the per-row SVG pictures it embeds. For each evaluated
 * work row of the report, ReportHtml_Bilder reruns the batch's steps in an undone trial and draws
 * the trace. Each picture is numbered by the row's 1-based place in b.arbeit. ReportHtml_Seite
 * takes those pictures and writes the four report parts as tables, the legend and the figures,
 * linking a first-column cell of the first part to the figure whose number equals its text. Every
 * database text goes through H on its way into the page.
 */
#include "admin/AdminProbe.h"
#include "admin/ReportHtml.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <unistd.h>

#include "admin/AdminBild.h"
#include "db/DbMel.h"
#include "db/Records.h"
#include "db/engine/DbDriver.h"
#include "db/engine/DbStatus.h"
#include "eval/Eval.h"
#include "eval/spur/Spur.h"
#include "run/Nzp.h"
#include "util/Text.h"

namespace {

// A text of the database (single bytes of the system's character set,
// Latin-1) for the page (UTF-8), with the characters HTML gives a meaning
// written as references; a line break of a legend text becomes a blank.
std::string H(const std::string& s) {
  std::string out;
  // unsigned char keeps bytes above 0x7F positive, so the 0x80 test and the shifts below see the
  // byte's real value.
  for (unsigned char c : s) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      case '\n': out += ' '; break;
      default:
        // A Latin-1 byte from 0x80 to 0xFF becomes its two-byte UTF-8 form, so 0xE4 gives 0xC3
        // 0xA4.
        if (c >= 0x80) {
          out += static_cast<char>(0xC0 | (c >> 6));
          out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x20 && c != '\t') {
          // Control bytes other than tab become U+FFFD; line breaks never get here, because the
          // case above already turned them into blanks.
          out += "&#xFFFD;";
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out;
}

// Goes straight into the page's style element, so the page needs no separate stylesheet; the print
// rules drop the row shading and the link colour.
const char kStil[] =
    "body{font-family:sans-serif;font-size:11pt;color:#111;margin:1.5em}"
    "h1{font-size:1.5em;margin:0 0 .2em}"
    "h2{font-size:1.15em;margin:1.6em 0 .4em;border-bottom:1px solid #999}"
    "h3{font-size:1em;margin:1em 0 .3em}"
    "p.stand{color:#555;margin:0 0 1em}"
    "table{border-collapse:collapse;font-size:9.5pt;margin:.3em 0}"
    "th,td{border:1px solid #bbb;padding:2px 6px;white-space:nowrap;vertical-align:top}"
    "th{background:#e8e8e8;text-align:left}"
    "td.r,th.r{text-align:right;font-variant-numeric:tabular-nums}"
    "tbody tr:nth-child(even) td{background:#f6f6f6}"
    "dl{margin:.2em 0 .8em}dt{font-weight:bold;float:left;clear:left;width:6.5em}dd{margin:0 0 .15em 7em}"
    "figure{margin:1em 0 1.6em;break-inside:avoid;page-break-inside:avoid}"
    "figcaption{font-weight:bold;margin-bottom:.3em}"
    "figure svg{max-width:100%;height:auto;border:1px solid #ddd}"
    "a{color:#1a4f8a}"
    "@media print{body{margin:0;font-size:10pt}h2{break-after:avoid;page-break-after:avoid}"
    "a{color:inherit;text-decoration:none}tbody tr:nth-child(even) td{background:none}}";

// The rows that get a picture: read without fault, closed (End above zero) and recorded by the
// batch (Erf equal to NZA_MPA_ERF).
bool Bewertet(const AdminZeile& z) { return z.Fehler == 0 && z.End > 0 && std::strcmp(z.Erf, NZA_MPA_ERF) == 0; }

void Tabelle(const AdminTabelle& t, const std::vector<ReportBild>* bilder, std::string* out) {
  std::string& o = *out;
  // Columns without an entry in rechts are left-aligned.
  auto rechts = [&](std::size_t c) { return c < t.rechts.size() && t.rechts[c]; };
  o += "<table>\n<thead><tr>";
  for (std::size_t c = 0; c < t.kopf.size(); ++c) o += std::string(rechts(c) ? "<th class=\"r\">" : "<th>") + H(t.kopf[c]) + "</th>";
  o += "</tr></thead>\n<tbody>\n";
  for (const auto& z : t.zeilen) {
    o += "<tr>";
    for (std::size_t c = 0; c < z.size(); ++c) {
      std::string zelle = H(z[c]);
      // The work row's number leads to its picture.
      if (c == 0 && bilder != nullptr) {
        for (const ReportBild& b : *bilder) {
          // The match is on text, so a cell is linked only when its text is exactly the picture's
          // decimal number. A picture without SVG gets no link, since its figure holds only the
          // reason.
          if (std::to_string(b.nummer) == z[c] && !b.svg.empty()) zelle = "<a href=\"#row-" + z[c] + "\">" + zelle + "</a>";
        }
      }
      o += std::string(rechts(c) ? "<td class=\"r\">" : "<td>") + zelle + "</td>";
    }
    o += "</tr>\n";
  }
  o += "</tbody>\n</table>\n";
}

}  // namespace

std::string ReportHtml_Seite(const AdminBericht& b, const std::vector<ReportBild>& bilder, const std::string& stand) {
  std::string o =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\" />\n"
      "<title>Welfrast report</title>\n<style>";
  o += kStil;
  o += "</style>\n</head>\n<body>\n<h1>Welfrast report</h1>\n<p class=\"stand\">What the batch left in the database, "
       "as of " + H(stand) + ".</p>\n";
  // The four parts are written in order, and only part 0's table gets links to the pictures.
  for (std::size_t i = 0; i < 4; ++i) {
    const AdminBerichtTeil& t = b.teile[i];
    o += "<section>\n<h2>" + H(t.titel) + "</h2>\n";
    // An empty table is replaced by the part's leer text, or by nothing when that text is empty
    // too.
    if (t.tabelle.zeilen.empty()) {
      if (!t.leer.empty()) o += "<p>" + H(t.leer) + "</p>\n";
    } else {
      Tabelle(t.tabelle, i == 0 ? &bilder : nullptr, &o);
    }
    if (!t.fuss.empty()) o += "<p>" + H(t.fuss) + "</p>\n";
    o += "</section>\n";
  }
  o += "<section>\n<h2>Legend</h2>\n<p>" + H(b.zeiten) + "</p>\n";
  for (const AdminLegende& l : b.legenden) {
    o += "<h3>" + H(l.titel) + "</h3>\n<dl>\n";
    for (const AdminSpalte& s : l.spalten) o += "<dt>" + H(s.name) + "</dt><dd>" + H(s.text) + "</dd>\n";
    o += "</dl>\n";
  }
  o += "</section>\n";
  o += "<section>\n<h2>The evaluated work rows, step by step</h2>\n";
  if (bilder.empty()) {
    o += "<p>No work row has been evaluated (NzaErf Nza_MPA).</p>\n";
  } else {
    o += "<p>Each evaluated work row as welfrast-admin explain SERVICE --row N --svg draws it: the batch's own "
         "steps run again on the row in a trial that is undone, one lane each for work, break, interruption and "
         "attendance, every interval coloured by the counter it counts to.</p>\n";
  }
  for (const ReportBild& bild : bilder) {
    o += "<figure id=\"row-" + std::to_string(bild.nummer) + "\">\n<figcaption>Row " + std::to_string(bild.nummer) +
         ": " + H(bild.titel) + "</figcaption>\n";
    // The SVG goes in unescaped, as markup, while the reason text is escaped.
    o += bild.svg.empty() ? "<p>Not drawn: " + H(bild.grund) + "</p>\n" : bild.svg;
    o += "</figure>\n";
  }
  o += "</section>\n</body>\n</html>\n";
  return o;
}

int ReportHtml_Bilder(DbDriver* db, const AdminBericht& b, std::vector<ReportBild>* out) {
  // out is cleared first, so after an early error return it holds only the pictures made before
  // the failure.
  out->clear();
  // The run-wide switch, read as the batch reads it at its start.
  Nzp_Laden();
  // A run key the batch can never take: its keys are 14 digits of the clock.
  char runKey[15];
  std::snprintf(runKey, sizeof runKey, "H%06u%07u", static_cast<unsigned>(std::time(nullptr)) % 1000000u,
                static_cast<unsigned>(getpid()) % 10000000u);
  // The picture number is the row's 1-based position in b.arbeit and is kept when earlier rows are
  // skipped, so the numbers can have gaps.
  for (std::size_t i = 0; i < b.arbeit.size(); ++i) {
    const AdminZeile& z = b.arbeit[i];
    if (!Bewertet(z)) continue;
    ReportBild bild;
    bild.nummer = static_cast<long>(i + 1);
    bild.titel = std::string(z.Apl) + "/" + z.Apk + "/" + z.App + "/" + z.Pnr + "  " + Admin_Zeitpunkt(z.Dtm) +
                 " to " + Admin_Zeitpunkt(z.Edt);
    NzaSatz nza{};
    nza.NzaSa = 1;
    // Dtm must hold 14 characters: the first 8 go to the day field and the rest to the time field.
    if (!Txt_Fits(nza.NzaApl, z.Apl) || !Txt_Fits(nza.NzaApk, z.Apk) || !Txt_Fits(nza.NzaApp, z.App) ||
        !Txt_Fits(nza.NzaPnr, z.Pnr) || std::strlen(z.Dtm) != 14) {
      bild.grund = "its key does not fit the batch's fields";
      out->push_back(bild);
      continue;
    }
    Txt_Copy(nza.NzaApl, z.Apl);
    Txt_Copy(nza.NzaApk, z.Apk);
    Txt_Copy(nza.NzaApp, z.App);
    Txt_Copy(nza.NzaPnr, z.Pnr);
    Txt_CopyN(nza.NzaDtmDat, sizeof nza.NzaDtmDat, z.Dtm);
    Txt_Copy(nza.NzaDtmUhr, z.Dtm + 8);
    int st = Nza_PKeyReadk(nza);
    if (st != DB_OK) {
      bild.grund = "it cannot be read as the batch reads it (status " + std::to_string(st) + ")";
      out->push_back(bild);
      continue;
    }
    MltSpur spur{};
    NzaSatz neu{};
    bool undo = false;
    st = Admin_Probelauf(db, runKey, nza, &neu, &spur, &undo);
    // Unlike a failed read, a failed trial ends the whole pass with its status instead of
    // recording a reason; the undo flag is not consulted.
    if (st != DB_OK) return st;
    std::string svg = AdminBild_Svg(AdminBild_Bauen(spur, nza, "Work row " + bild.titel));
    // Inline: without the XML declaration of a file of its own.
    if (svg.compare(0, 5, "<?xml") == 0) svg.erase(0, svg.find('\n') + 1);
    bild.svg = svg;
    out->push_back(bild);
  }
  return DB_OK;
}
