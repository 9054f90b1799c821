// The picture of one work row's evaluation (explain --svg): first a lane
// model built from the trace of the evaluation, a plain record of what is to
// be seen, then the SVG drawing of that model.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "db/Records.h"
#include "eval/Spur.h"

// A piece of a lane between two instants, in seconds from the row's begin,
// and what the lane shows there: the counter the time counts to ("Nza",
// "Pza", "Nzu", "Pzu", "Abz", "Ubz"), "none" while the lane's interval is
// open but counts nowhere, "off" while it is closed.
struct AdminBildStueck {
  int32_t Von;
  int32_t Bis;
  const char* Art;
};

// One lane: work, break, interruption or attendance. Its pieces cover the
// row's span, cut at every event the sweep handled.
struct AdminBildBahn {
  const char* Name;
  std::vector<AdminBildStueck> Stuecke;
};

// An event the sweep read, within the row's span, as a labelled tick.
struct AdminBildEreignis {
  std::string Obj;
  int32_t At;        // seconds from the row's begin
  std::string Text;  // "AB 08:00", "(skipped)" added for an event the sweep skipped
};

// A mark of the clock under the lanes.
struct AdminBildTakt {
  int32_t At;         // seconds from the row's begin
  int32_t Tageszeit;  // seconds since midnight
};

constexpr int ADMIN_BILD_BAHNEN = 4;

struct AdminBild {
  std::string Titel;
  int32_t Spanne;  // the row's span in seconds; 0 when its end is not a complete instant
  AdminBildBahn Bahnen[ADMIN_BILD_BAHNEN];
  std::vector<AdminBildTakt> Takte;
  std::vector<AdminBildEreignis> Ereignisse;
  std::vector<std::string> Draussen;  // events outside the span or without a time, as their texts
};

// The lane model of the evaluated row nza from the trace of its sweep.
AdminBild AdminBild_Bauen(const MltSpur& spur, const NzaSatz& nza, const std::string& titel);

// The model drawn as an SVG document.
std::string AdminBild_Svg(const AdminBild& bild);

// Writes the drawing to the file pfad; false when that fails.
bool AdminBild_Schreiben(const char* pfad, const AdminBild& bild);
