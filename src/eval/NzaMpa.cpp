// The per-marker driver: walks the marker's work rows in begin order, has the
// timeline of every closed row built, swept and deleted, and writes each row
// back.
#include <cstdio>

#include "db/DbMel.h"
#include "db/Status.h"
#include "eval/Eval.h"
#include "eval/Sweep.h"
#include "log/Log.h"
#include "timemodel/TimeModel.h"
#include "util/Text.h"
#include "util/Zeit.h"

void Nza_Auswerten(const char* runKey, NzaSatz& nza, int& lfn, const NzaKontext& kontext) {
  Mlt_BeginnEnde(runKey, nza, lfn);
  Mlt_Unterbr_Nza(runKey, nza, lfn);
  if (nza.NzaPzm == 1) {
    Mlt_ZeitDaten_PZM(runKey, nza);
  } else {
    Mlt_ZeitDaten_Bde(runKey, nza, lfn);
  }
  Mlt_Auswertung(runKey, nza, kontext);
  Mlt_Loeschen(runKey);
  Txt_Copy(nza.NzaErf, NZA_MPA_ERF);
}

int Nza_MPA(MelSatz mel, const NzaKontext& kontext) {
  // Running number of the timeline events; it goes on across the rows of the
  // marker.
  int lfn = 0;

  char runKey[40];
  char leer[9];
  Get_Zeitstempel(runKey, leer, 4);

  NzaSatz nza = {};
  nza.NzaSa = 1;
  Txt_Copy(nza.NzaApl, mel.KeyApl);
  Txt_Copy(nza.NzaApk, mel.KeyApk);
  Txt_Copy(nza.NzaApp, mel.KeyApp);
  Txt_Copy(nza.NzaPnr, mel.KeyPnr);

  const int stOpen = Nza_PKey_Open(nza);
  if (stOpen != 0) {
    Log_Fmsg("Nza_MPA_Arbeitszeit", "Nza_PKey_Open", stOpen);
    return stOpen;
  }

  int st = Nza_PKey_Read(nza);
  while (st == 0 || Db_RowFault(st)) {
    if (st != 0) {
      // A row that cannot be read without loss is neither evaluated nor
      // written back: the update would store what was read.
      Nza_Zeile_Melden("Nza_MPA_Arbeitszeit", "Nza_PKey_Read", nza, st);
      st = Nza_PKey_Read(nza);
      continue;
    }
    if (nza.NzaEnd > 0) Nza_Auswerten(runKey, nza, lfn, kontext);
    const int stUpd = Nza_PKeyUpd(nza);
    if (stUpd != 0) Log_Fmsg("Nza_MPA_Arbeitszeit", "Nza_PKeyUpd", stUpd);
    st = Nza_PKey_Read(nza);
  }
  if (st != DB_NOTFOUND) Log_Fmsg("Nza_MPA_Arbeitszeit", "Nza_PKey_Read", st);
  const int stClose = Nza_PKey_Close();
  if (stClose != 0) Log_Fmsg("Nza_MPA_Arbeitszeit", "Nza_PKey_Close", stClose);
  return stClose;
}

void Nza_Zeile_Melden(const char* funktion, const char* callee, const NzaSatz& nza, int status) {
  char message[160];
  std::snprintf(message, sizeof message, "%s Sa=%d Apl=%s Apk=%s App=%s Pnr=%s Dtm=%s%s", callee,
                static_cast<int>(nza.NzaSa), nza.NzaApl, nza.NzaApk, nza.NzaApp, nza.NzaPnr, nza.NzaDtmDat,
                nza.NzaDtmUhr);
  Log_Fmsg(funktion, message, status);
}
