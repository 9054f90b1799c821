// The eighteen time values the sweep writes into a work row, and the nine
// counters of the sweep that fill the first nine of them. Time value k below
// MLT_Z_ANZAHL is counter k's; the sweep sets the others to 0.
#pragma once

#include "db/Records.h"

// The counters of the sweep, in the order of the time values they become.
enum MltZaehler : int {
  MLT_Z_NZA = 0,
  MLT_Z_BZA,
  MLT_Z_UZA,
  MLT_Z_ABZ,
  MLT_Z_PZA,
  MLT_Z_NZU,
  MLT_Z_BZU,
  MLT_Z_UBZ,
  MLT_Z_PZU,
  MLT_Z_ANZAHL
};

// One time value of a usage-time row.
struct NzaZeitwert {
  const char* Spalte;     // the column, "NzaNza"
  const char* Name;       // its short name, "Nza"; for the first nine the counter's
  double NzaSatz::*Feld;  // its field in NzaSatz
};

constexpr int NZA_ZEITWERTE = 18;

inline constexpr NzaZeitwert kZeitwerte[NZA_ZEITWERTE] = {
    {"NzaNza", "Nza", &NzaSatz::NzaNza}, {"NzaBzA", "BzA", &NzaSatz::NzaBzA}, {"NzaUza", "Uza", &NzaSatz::NzaUza},
    {"NzaAbz", "Abz", &NzaSatz::NzaAbz}, {"NzaPza", "Pza", &NzaSatz::NzaPza}, {"NzaNzu", "Nzu", &NzaSatz::NzaNzu},
    {"NzaBzu", "Bzu", &NzaSatz::NzaBzu}, {"NzaUbz", "Ubz", &NzaSatz::NzaUbz}, {"NzaPzu", "Pzu", &NzaSatz::NzaPzu},
    {"NzaNzr", "Nzr", &NzaSatz::NzaNzr}, {"NzaBzr", "Bzr", &NzaSatz::NzaBzr}, {"NzaUzr", "Uzr", &NzaSatz::NzaUzr},
    {"NzaRbz", "Rbz", &NzaSatz::NzaRbz}, {"NzaPzr", "Pzr", &NzaSatz::NzaPzr}, {"NzaSol", "Sol", &NzaSatz::NzaSol},
    {"NzaIst", "Ist", &NzaSatz::NzaIst}, {"NzaPau", "Pau", &NzaSatz::NzaPau}, {"NzaRf1", "Rf1", &NzaSatz::NzaRf1},
};
