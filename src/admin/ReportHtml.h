// welfrast-admin report --html FILE: the report as one self-contained page
// (no script, no file or address it loads: the style and every picture are
// in the page), readable offline and printable: the report's tables and
// legend, the protocol rows of the latest run, the timeline events left
// behind, and the picture of each evaluated work row as explain --svg draws
// it.
#pragma once

#include <string>
#include <vector>

#include "admin/AdminBericht.h"
#include "db/engine/DbDriver.h"

// The picture of one work row, by its number in the report.
struct ReportBild {
  long nummer = 0;
  std::string titel;
  std::string svg;     // the SVG drawing; "" when the row could not be drawn
  std::string grund;   // why not
};

// The page. `stand` says when the report was made.
std::string ReportHtml_Seite(const AdminBericht& b, const std::vector<ReportBild>& bilder, const std::string& stand);

// Draws every evaluated work row of the report (NzaErf Nza_MPA) as explain
// does: the batch's own steps in a trial of the session, undone at the end.
// Returns 0, or the status of a failure that ends the report (the trial could
// not be begun or undone); a row that cannot be drawn gets its reason.
int ReportHtml_Bilder(DbDriver* db, const AdminBericht& b, std::vector<ReportBild>* out);
