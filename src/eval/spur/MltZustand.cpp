/*
 * Copies a sweep state's nine seconds counters into an array ordered by MltZaehler.
 */
#include "eval/spur/MltZustand.h"

void Mlt_Zaehler(const MltZustand& z, int32_t (&out)[MLT_Z_ANZAHL]) {
  // Each slot is indexed by its enumerator, so the mapping holds if MltZaehler is reordered.
  out[MLT_Z_NZA] = z.SumNza;
  out[MLT_Z_BZA] = z.SumBzA;
  out[MLT_Z_UZA] = z.SumUza;
  out[MLT_Z_ABZ] = z.SumAbz;
  out[MLT_Z_PZA] = z.SumPza;
  out[MLT_Z_NZU] = z.SumNzu;
  out[MLT_Z_BZU] = z.SumBzu;
  out[MLT_Z_UBZ] = z.SumUbz;
  out[MLT_Z_PZU] = z.SumPzu;
}
