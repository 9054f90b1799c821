/*
 * Writes one run-protocol row for each marker taken, keyed by the marker's workplace fields and
 * taking time; a failed insert is only logged.
 */
#include "run/Protokoll.h"

#include <cstdio>

#include "db/DbMel.h"
#include "log/Log.h"
#include "util/Text.h"

void Fehler_AuftragAfo(const MelSatz& mel) {
  ErrSatz err{};
  Txt_Copy(err.ErrBer, "BDE");
  Txt_Copy(err.ErrFun, "LZA");
  Txt_Copy(err.ErrApk, mel.KeyApk);
  Txt_Copy(err.ErrApp, mel.KeyApp);
  Txt_Copy(err.ErrApl, mel.KeyApl);
  // Date and time are joined into one timestamp text, right-aligned to 8 and 6 characters.
  std::snprintf(err.ErrEdt, sizeof err.ErrEdt, "%8s%6s", mel.KeyDat, mel.KeyUhr);
  err.ErrFnr = 7011;
  int status = Err_PKeyIns(err);
  if (status != 0) Log_Fmsg("Fehler_AuftragAfo", "Err_PKeyIns", status);
}
