/*
 * Fills the explain trace of one work row's evaluation; every function returns at once while
 * MltSpur_Aktiv is null. Otherwise each appends a record to one of the trace's vectors, except
 * MltSpur_Geloescht, which marks events noted earlier by MltSpur_Ereignis. MltSpur_Schritt links
 * each handled step to the last handled one before it, so the sweep must call it in event order.
 */
#include "eval/Spur.h"

#include <cstring>

#include "util/Text.h"
#include "util/Zeit.h"

MltSpur* MltSpur_Aktiv = nullptr;

namespace {

// The previous event the sweep handled, null before the first.
const MltSpurSchritt* Vorheriger(const MltSpur& spur) {
  // Searches backward, so skipped steps (Behandelt 0) are passed over and the interval starts at
  // the last handled event.
  for (auto it = spur.Schritte.rbegin(); it != spur.Schritte.rend(); ++it) {
    if (it->Behandelt) return &*it;
  }
  return nullptr;
}

}  // namespace

void MltSpur_Ereignis(const MltSatz& mlt, int herkunft, const char* detail, int status) {
  if (MltSpur_Aktiv == nullptr) return;
  MltSpurEreignis e{};
  e.Lfn = mlt.MltLfn;
  Txt_Copy(e.Obj, mlt.MltObj);
  Txt_Copy(e.Dat, mlt.MltMdtDat);
  Txt_Copy(e.Uhr, mlt.MltMdtUhr);
  e.Herkunft = herkunft;
  Txt_Copy(e.Detail, detail);
  e.Status = status;
  MltSpur_Aktiv->Ereignisse.push_back(e);
}

void MltSpur_Geloescht(const MltSatz& mlt, int status) {
  if (MltSpur_Aktiv == nullptr) return;
  // The delete goes by MltLfn: every written event of that number is gone.
  for (MltSpurEreignis& e : MltSpur_Aktiv->Ereignisse) {
    // Only events whose insert succeeded and are not yet marked deleted are touched; a failed
    // delete records its status but leaves Geloescht at 0.
    if (e.Lfn != mlt.MltLfn || e.Status != 0 || e.Geloescht) continue;
    if (status == 0) e.Geloescht = 1;
    e.StatusLoeschen = status;
  }
}

void MltSpur_Tag(const ZtgSatz& ztg, int art) {
  if (MltSpur_Aktiv == nullptr) return;
  MltSpurTag t{};
  Txt_Copy(t.Tag, ztg.ZtgVon);
  t.Art = art;
  // Model fields are filled only on model days; other days keep them zero.
  if (art == MLT_TAG_MODELL) {
    Txt_Copy(t.Azt, ztg.ZtgAzt);
    t.AzvNov = ztg.AzvNov;
    t.AzvNob = ztg.AzvNob;
    Txt_Copy(t.Psm, ztg.AzvPsm);
  }
  MltSpur_Aktiv->Tage.push_back(t);
}

void MltSpur_Schritt(const MltZustand& vor, const MltZustand& nach, const MltSatz& mlt, MltEreignis art) {
  if (MltSpur_Aktiv == nullptr) return;
  MltSpur& spur = *MltSpur_Aktiv;
  const MltSpurSchritt* v = Vorheriger(spur);
  MltSpurSchritt s{};
  s.Lfn = mlt.MltLfn;
  Txt_Copy(s.Obj, mlt.MltObj);
  Txt_Copy(s.Dat, mlt.MltMdtDat);
  Txt_Copy(s.Uhr, mlt.MltMdtUhr);
  // Mlt_Ereignis gives MLT_UNBEKANNT for an unknown code or incomplete instant, so such a step is
  // listed without an interval.
  s.Behandelt = art != MLT_UNBEKANNT ? 1 : 0;
  if (s.Behandelt && v != nullptr) {
    s.Intervall = 1;
    Txt_Copy(s.VonObj, v->Obj);
    Txt_Copy(s.VonDat, v->Dat);
    Txt_Copy(s.VonUhr, v->Uhr);
    char von[15];
    char bis[15];
    std::memcpy(von, s.VonDat, 8);
    std::memcpy(von + 8, s.VonUhr, 6);
    von[14] = '\0';
    std::memcpy(bis, s.Dat, 8);
    std::memcpy(bis + 8, s.Uhr, 6);
    bis[14] = '\0';
    s.Sekunden = Zeit_Differenz(bis, von);
    // Flags are taken from the state before the handler, those in force during the interval; a
    // SumNza of 300 before and 420 after gives Zuwachs 120.
    s.FlagAB = vor.FlagAB;
    s.FlagPU = vor.FlagPU;
    s.FlagBP = vor.FlagBP;
    s.FlagKM = vor.FlagKM;
    int32_t a[MLT_Z_ANZAHL];
    int32_t b[MLT_Z_ANZAHL];
    Mlt_Zaehler(vor, a);
    Mlt_Zaehler(nach, b);
    for (int k = 0; k < MLT_Z_ANZAHL; ++k) s.Zuwachs[k] = b[k] - a[k];
  }
  spur.Schritte.push_back(s);
}

void MltSpur_Anteil(const NzaSatz& b, int status) {
  if (MltSpur_Aktiv == nullptr) return;
  MltSpurAnteil a{};
  Txt_Copy(a.Dat, b.NzaDtmDat);
  Txt_Copy(a.Uhr, b.NzaDtmUhr);
  a.NzaUza = b.NzaUza;
  a.NzaUzr = b.NzaUzr;
  a.NzaNzu = b.NzaNzu;
  a.NzaBzu = b.NzaBzu;
  a.NzaPzu = b.NzaPzu;
  a.NzaUbz = b.NzaUbz;
  a.NzaRf1 = b.NzaRf1;
  a.Status = status;
  MltSpur_Aktiv->Anteile.push_back(a);
}

void MltSpur_Ende(const MltZustand& z) {
  if (MltSpur_Aktiv == nullptr) return;
  MltSpur_Aktiv->Gefegt = 1;
  Mlt_Zaehler(z, MltSpur_Aktiv->Summe);
}
