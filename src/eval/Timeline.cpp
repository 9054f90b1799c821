// Builders of a work row's temporary timeline: the row's own begin and end,
// its interruptions and the breaks of its shift model.
#include <cstdio>
#include <cstring>

#include "db/DbMel.h"
#include "db/Dbstd.h"
#include "db/Status.h"
#include "eval/Eval.h"
#include "eval/spur/Spur.h"
#include "log/Log.h"
#include "util/Text.h"
#include "util/Zeit.h"

namespace {

// Clears the event and fills the fields every builder sets: the timeline key,
// the next running number and the row's person, workplace and order position.
// MltPnr holds 8 characters; a longer personnel number is cut to 8.
void Mlt_Kopf(MltSatz& mlt, const char* runKey, int& lfn, const NzaSatz& nza) {
  mlt = {};
  Txt_Copy(mlt.MltErf, NZA_MPA_ERF);
  Txt_Copy(mlt.MltDat, runKey);
  ++lfn;
  mlt.MltLfn = lfn;
  Txt_Copy(mlt.MltApl, nza.NzaApl);
  Txt_Copy(mlt.MltApk, nza.NzaApk);
  Txt_Copy(mlt.MltApp, nza.NzaApp);
  Txt_Copy(mlt.MltPnr, nza.NzaPnr);
}

// Log texts of a failed begin and end insert.
struct MltLogText {
  const char* FunktionBeg;
  const char* MessageBeg;
  const char* FunktionEnd;
  const char* MessageEnd;
  int Herkunft;  // MltHerkunft of both events, for the trace
};

// The trace's words for the row an event pair comes from.
void Mlt_ZeileDetail(char (&out)[160], const NzaSatz& nza, int herkunft) {
  if (MltSpur_Aktiv == nullptr) return;
  std::snprintf(out, sizeof out, "%s %s/%s %.8s %.6s - %.8s %.6s",
                herkunft == MLT_HK_ZEILE ? "the work row" : "interruption row", nza.NzaBmk, nza.NzaEmk,
                nza.NzaDtmDat, nza.NzaDtmUhr, nza.NzaEdtDat, nza.NzaEdtUhr);
}

// Writes the begin event (NzaBmk at NzaDtm) and the end event (NzaEmk at
// NzaEdt) of a row; a failed insert is logged and the other still written.
void Mlt_Zweiereignis(const char* runKey, const NzaSatz& nza, int& lfn, const MltLogText& txt) {
  char detail[160] = "";
  Mlt_ZeileDetail(detail, nza, txt.Herkunft);
  MltSatz mlt;
  Mlt_Kopf(mlt, runKey, lfn, nza);
  Txt_Copy(mlt.MltMdtDat, nza.NzaDtmDat);
  Txt_Copy(mlt.MltMdtUhr, nza.NzaDtmUhr);
  Txt_Copy(mlt.MltObj, nza.NzaBmk);
  int st = Mlt_PKeyIns(mlt);
  if (st != 0) Log_Fmsg(txt.FunktionBeg, txt.MessageBeg, st);
  MltSpur_Ereignis(mlt, txt.Herkunft, detail, st);

  Mlt_Kopf(mlt, runKey, lfn, nza);
  Txt_Copy(mlt.MltMdtDat, nza.NzaEdtDat);
  Txt_Copy(mlt.MltMdtUhr, nza.NzaEdtUhr);
  Txt_Copy(mlt.MltObj, nza.NzaEmk);
  st = Mlt_PKeyIns(mlt);
  if (st != 0) Log_Fmsg(txt.FunktionEnd, txt.MessageEnd, st);
  MltSpur_Ereignis(mlt, txt.Herkunft, detail, st);
}

bool Gleich(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

// One break event of the plan: its day is the row's begin day, or the next
// calendar day when the minute lies at or before the model's begin (a night
// model whose break falls after midnight).
int Mlt_Pausenereignis(const char* runKey, const NzaSatz& nza, int& lfn, const EmoPmsSatz& pms,
                       int minute, const char* obj) {
  MltSatz mlt;
  Mlt_Kopf(mlt, runKey, lfn, nza);
  Txt_Copy(mlt.MltMdtDat, nza.NzaDtmDat);
  if (minute <= pms.EmoBeg) {
    char folgetag[9];
    Bak_DatumVersatz(+1, nza.NzaDtmDat, folgetag);
    Txt_Copy(mlt.MltMdtDat, folgetag);
  }
  Min_Uhrzeit(minute, mlt.MltMdtUhr);
  Txt_Copy(mlt.MltObj, obj);
  const int st = Mlt_PKeyIns(mlt);
  if (MltSpur_Aktiv != nullptr) {
    char detail[160];
    std::snprintf(detail, sizeof detail, "shift model %s/%s, break plan %s: %02d:%02d-%02d:%02d", pms.EmoEmo,
                  pms.EmoTtp, pms.PmsNum, pms.PmsBeg / 60, pms.PmsBeg % 60, pms.PmsEnd / 60, pms.PmsEnd % 60);
    MltSpur_Ereignis(mlt, MLT_HK_SCHICHTPAUSE, detail, st);
  }
  return st;
}

}  // namespace

void Mlt_BeginnEnde(const char* runKey, NzaSatz nza, int& lfn) {
  static const MltLogText txt = {"Mlt_BeginnEnde()", "Fehler Mlt_PKeyIns(1)", "Mlt_BeginnEnde()",
                                 "Fehler Mlt_PKeyIns(2)", MLT_HK_ZEILE};
  Mlt_Zweiereignis(runKey, nza, lfn, txt);
}

void Mlt_Unterbr_Nza(const char* runKey, NzaSatz nza, int& lfn) {
  nza.NzaSa = 2;
  if (Gleich(nza.NzaDtmDat, nza.NzaEdtDat) && Gleich(nza.NzaDtmUhr, nza.NzaEdtUhr)) {
    Txt_Copy(nza.NzaDtmUhr, "000000");
    Txt_Copy(nza.NzaEdtUhr, "235959");
  }
  const int stOpen = Nza_Unterbr_Open(nza);
  if (stOpen != 0) {
    Log_Fmsg("Mlt_Unterbr_Nza", "Nza_Unterbr_Open", stOpen);
    return;
  }
  const NzaSatz suche = nza;
  int st = Nza_Unterbr_Read(nza);
  while (st == 0 || Db_RowFault(st)) {
    if (st != 0) {
      // An interruption row that cannot be read without loss takes no part.
      // A row whose begin could not even be tested against the span names
      // nothing; it is named by the key searched.
      NzaSatz name = nza;
      if (name.NzaApl[0] == '\0') {
        name = suche;
        Txt_Clear(name.NzaDtmDat);
        Txt_Clear(name.NzaDtmUhr);
      }
      Nza_Zeile_Melden("Mlt_Unterbr_Nza", "Nza_Unterbr_Read", name, st);
    } else if (Gleich(nza.NzaBmk, "PU") || Gleich(nza.NzaEmk, "PW") || Gleich(nza.NzaBmk, "UG") ||
        Gleich(nza.NzaEmk, "UW")) {
      static const MltLogText txt = {"Mlt_Unterbr_Nza(1)", "Fehler Mlt_PKeyIns", "Mlt_Unterbr_Nza(2)",
                                     "Fehler Mlt_PKeyIns", MLT_HK_UNTERBRECHUNG};
      Mlt_Zweiereignis(runKey, nza, lfn, txt);
    }
    st = Nza_Unterbr_Read(nza);
  }
  if (st != DB_NOTFOUND) Log_Fmsg("Mlt_Unterbr_Nza", "Nza_Unterbr_Read", st);
  const int stClose = Nza_Unterbr_Close();
  if (stClose != 0) Log_Fmsg("Mlt_Unterbr_Nza", "Nza_Unterbr_Close", stClose);
}

void Mlt_ZeitDaten_Bde(const char* runKey, NzaSatz nza, int& lfn) {
  const int stOpen = Emo_Pausen_Open(nza.NzaEmo, nza.NzaTtp, nza.NzaDtmDat);
  if (stOpen != 0) {
    Log_Fmsg("Mlt_ZeitDaten_Bde()", "Emo_Pausen_Open", stOpen);
    return;
  }
  EmoPmsSatz pms = {};
  int stRead = Emo_Pausen_Read(pms);
  while (stRead == 0 || Db_RowFault(stRead)) {
    if (stRead != 0) {
      // A break the plan cannot give without loss is left out.
      char message[64];
      std::snprintf(message, sizeof message, "Emo_Pausen_Read Emo=%s Ttp=%s Pms=%s", pms.EmoEmo, pms.EmoTtp,
                    pms.PmsNum);
      Log_Fmsg("Mlt_ZeitDaten_Bde()", message, stRead);
    } else {
      int st = Mlt_Pausenereignis(runKey, nza, lfn, pms, pms.PmsBeg, "BP");
      if (st != 0) Log_Fmsg("Mlt_ZeitDaten_Bde()", "Fehler Mlt_PKeyIns(1)", st);
      st = Mlt_Pausenereignis(runKey, nza, lfn, pms, pms.PmsEnd, "EP");
      if (st != 0) Log_Fmsg("Mlt_ZeitDaten_BDE()", "Fehler Mlt_PKeyIns(2)", st);
    }
    stRead = Emo_Pausen_Read(pms);
  }
  if (stRead != DB_NOTFOUND) Log_Fmsg("Mlt_ZeitDaten_Bde()", "Emo_Pausen_Read", stRead);
  const int stClose = Emo_Pausen_Close();
  if (stClose != 0) Log_Fmsg("Mlt_ZeitDaten_Bde()", "Emo_Pausen_Close", stClose);
}
