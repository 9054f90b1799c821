// The state of the timeline sweep and its event groups: what the sweep
// (eval/Sweep.h) works on and what the trace notes of each step.
#pragma once

#include <cstdint>

#include "eval/spur/Zeitwerte.h"

// State of one sweep.
struct MltZustand {
  char VonDtm[9];  // date and time of the previous handled event
  char VonUhr[7];
  char BisDtm[9];  // date and time of the current event
  char BisUhr[7];
  int32_t SumNza;  // seconds counters, one per bucket of the same suffix
  int32_t SumBzA;
  int32_t SumUza;
  int32_t SumAbz;
  int32_t SumPza;
  int32_t SumNzu;
  int32_t SumBzu;
  int32_t SumUbz;
  int32_t SumPzu;
  int32_t UbrUza;  // shares of the current interruption, cleared at its begin
  int32_t UbrNzu;
  int32_t UbrBzu;
  int32_t UbrUbz;
  int32_t UbrPzu;
  int FlagRau;     // 1 while Nza_SA_B_Upd runs for a work row with NzaRau 1
  int FlagAB;      // work open
  int FlagKM;      // attendance open
  int FlagPU;      // interruption open
  int FlagBP;      // break open
};

// Event groups of the sweep; MLT_UNBEKANNT for a code outside the table.
enum MltEreignis : int {
  MLT_UNBEKANNT = 0,
  MLT_KM,
  MLT_GH,
  MLT_AB,
  MLT_AE,
  MLT_BP,
  MLT_EP,
  MLT_PU,
  MLT_PW
};

// The nine counters of a sweep's state, in the order of MltZaehler.
void Mlt_Zaehler(const MltZustand& z, int32_t (&out)[MLT_Z_ANZAHL]);
