// Time-model dispatcher: walks the calendar days a usage-time row touches and
// builds the time-model events of every day on which the person has a
// working-time model.
#include "timemodel/TimeModel.h"

#include <cstdio>

#include "db/DbMel.h"
#include "db/Dbstd.h"
#include "db/Status.h"
#include "eval/spur/Spur.h"
#include "log/Log.h"
#include "timemodel/TimeModelDay.h"
#include "util/Text.h"
#include "util/Zeit.h"

void Pzm_Zeitpunkt(char (&out)[15], const char* datum, const char* uhrzeit) {
  // Both parts come from fields of at most 8 and 6 characters; the precision
  // keeps the text inside the timestamp even if a caller passes more.
  std::snprintf(out, sizeof out, "%8.8s%6.6s", datum, uhrzeit);
}

void Pzm_EreignisVorbereiten(MltSatz& mlt, const char* runKey, const ZtgSatz& ztg) {
  mlt = {};
  Txt_Copy(mlt.MltErf, NZA_MPA_ERF);
  Txt_Copy(mlt.MltDat, runKey);
  Txt_Copy(mlt.MltJwo, ztg.ZtgVon);  // the year: first four characters
  Txt_Copy(mlt.MltPnr, ztg.ZtgPnr);
  Txt_Copy(mlt.MltArg, ztg.ZtgAzt);
  Txt_Copy(mlt.MltEmo, ztg.ZtgAgr);
  Txt_Copy(mlt.MltTtp, ztg.ZtgTtp);
  mlt.MltWoc = ztg.BakWch;
  mlt.MltWtg = ztg.BakWtg;
  mlt.MltJtg = ztg.BakJtg;
}

void Write_Protokoll(ErrSatz& err) {
  Txt_Copy(err.ErrPgm, NZA_MPA_ERF);
  Txt_Clear(err.ErrErf);
  Txt_Copy(err.ErrBer, "BDE");
  Txt_Copy(err.ErrFun, "NZM");
  int status = Err_PKeyIns(err);
  if (status != 0) Log_Fmsg("Write_Protokoll", "Err_PKeyIns", status);
}

int Azv_Tag_Ermitteln(ZtgSatz& ztg) {
  int result = 1;
  int art = MLT_TAG_MODELL;  // for the trace
  int st = Ztg_AzvTag_Open(ztg.ZtgPnr, ztg.ZtgVon);
  if (st == 0) {
    int stRead = Ztg_AzvTag_Read(ztg);
    while (Db_RowFault(stRead)) {
      // A model row that cannot be read without loss is left out.
      Log_Fmsg("Azv_Tag_Ermitteln", "Ztg_AzvTag_Read", stRead);
      stRead = Ztg_AzvTag_Read(ztg);
    }
    if (stRead != 0 && stRead != DB_NOTFOUND) {
      // A failed read is a database failure, not a finding about the person.
      Log_Fmsg("Azv_Tag_Ermitteln", "Ztg_AzvTag_Read", stRead);
      result = 0;
      art = MLT_TAG_FEHLER;
    } else if (stRead != 0) {
      // No model valid on the day: record the finding, skip the day.
      ErrSatz err{};
      Txt_Copy(err.ErrPnr, ztg.ZtgPnr);
      std::snprintf(err.ErrEdt, sizeof err.ErrEdt, "%8s%6s", ztg.ZtgVon, "000001");
      err.ErrFnr = 7004;
      Write_Protokoll(err);
      result = 0;
      art = MLT_TAG_OHNE_MODELL;
    }
    Ztg_AzvTag_Close();
  } else {
    // Without an open cursor no model was read for this day; the record still
    // holds the previous day's model (or nothing). The day is skipped. This is
    // a database failure, not a finding about the person, so it goes to the
    // message log and not into the run protocol.
    Log_Fmsg("Azv_Tag_Ermitteln", "Ztg_AzvTag_Open", st);
    result = 0;
    art = MLT_TAG_FEHLER;
  }

  // Day-specific times replace the model's wherever a row exists.
  GazSatz gaz{};
  Txt_Copy(gaz.GazPnr, ztg.ZtgPnr);
  Txt_Copy(gaz.GazDtm, ztg.ZtgVon);
  const int stGaz = Gaz_PKeyReadk(gaz);
  if (stGaz == 0) {
    ztg.AzvNov = gaz.GazNov;
    ztg.AzvNob = gaz.GazNob;
    ztg.AzvMav = gaz.GazMav;
    ztg.AzvMab = gaz.GazMab;
  } else if (stGaz != DB_NOTFOUND) {
    Log_Fmsg("Azv_Tag_Ermitteln", "Gaz_PKeyReadk", stGaz);
  }
  MltSpur_Tag(ztg, art);
  return result;
}

void Mlt_PA_Tag_PZM(const char* runKey, const ZtgSatz& ztg) {
  // A failed lookup leaves the counter at 0; the inserts it then refuses
  // are logged by the builders.
  int lfn = 0;
  Mlt_MaxLfn(runKey, NZA_MPA_ERF, lfn);
  Mlt_PA_Daten_PZM(runKey, ztg, lfn);
  Mlt_PA_Pausen_PZM(runKey, ztg, lfn);
}

void Mlt_ZeitDaten_PZM(const char* runKey, NzaSatz nza) {
  char von[9];
  if (Bak_DatumVersatz(-1, nza.NzaDtmDat, von) != 0) Txt_Copy(von, nza.NzaDtmDat);
  char bis[9];
  Txt_Copy(bis, nza.NzaEdtDat);

  ZtgSatz ztg{};
  Txt_Copy(ztg.ZtgPnr, nza.NzaPnr);  // time-model personnel numbers hold 8

  const int stOpen = Bak_Zeitraum_Open(von, bis);
  if (stOpen != 0) {
    Log_Fmsg("Mlt_ZeitDaten_PZM", "Bak_Zeitraum_Open", stOpen);
    return;
  }
  BakSatz bak{};
  int st = Bak_Zeitraum_Read(bak);
  while (st == 0 || Db_RowFault(st)) {
    if (st != 0) {
      // A calendar day that cannot be read is left out.
      Log_Fmsg("Mlt_ZeitDaten_PZM", "Bak_Zeitraum_Read", st);
    } else {
      Txt_Copy(ztg.ZtgVon, bak.BakDtm);
      if (Azv_Tag_Ermitteln(ztg) == 1) Mlt_PA_Tag_PZM(runKey, ztg);
    }
    st = Bak_Zeitraum_Read(bak);
  }
  if (st != DB_NOTFOUND) Log_Fmsg("Mlt_ZeitDaten_PZM", "Bak_Zeitraum_Read", st);
  Bak_Zeitraum_Close();
}
