#include "admin/AdminZeilen.h"

#include <cstring>

#include "admin/AdminArgs.h"
#include "db/engine/session/DbSession.h"
#include "db/engine/DbStatus.h"

namespace {

const char kNzaSql[] =
    "select NzaApl ,NzaApk ,NzaApp ,NzaPnr ,TO_CHAR(NzaDtm,'yyyymmddHH24MISS') ,TO_CHAR(NzaEdt,'yyyymmddHH24MISS') "
    ",NzaEnd ,NzaPzm ,NzaBmk ,NzaEmk ,NzaNza ,NzaBzA ,NzaPza ,NzaNzu ,NzaUza ,NzaBzu ,NzaPzu ,NzaAbz ,NzaUbz "
    ",NzaUzr ,NzaRf1 ,NzaErf  from Kzt590Nza where ((NzaSa=:b0 and (:b1=0 or NzaApl=:b2)) and (:b3=0 or "
    "NzaPnr=:b4)) order by NzaApl,NzaApk,NzaApp,NzaPnr,NzaDtm";

// At most `bis` rows (0: all).
int Lesen(int16_t sa, const AdminZeilenFilter& f, std::size_t bis, std::vector<AdminZeile>* out) {
  const int32_t mitApl = f.apl != nullptr ? 1 : 0;
  const int32_t mitPnr = f.pnr != nullptr ? 1 : 0;
  const DbIn in[] = {DbInShort("b0", sa), DbInInt("b1", mitApl), DbInTxt("b2", f.apl != nullptr ? f.apl : ""),
                     DbInInt("b3", mitPnr), DbInTxt("b4", f.pnr != nullptr ? f.pnr : "")};
  int st = Db_Open(CUR_NZA_PKEY, kNzaSql, in);
  if (st != DB_OK) return st;
  AdminZeile z{};
  const DbOut o[] = {DbOutTxt(z.Apl), DbOutTxt(z.Apk), DbOutTxt(z.App), DbOutTxt(z.Pnr), DbOutTxt(z.Dtm),
                     DbOutTxt(z.Edt), DbOutInt(z.End), DbOutInt(z.Pzm), DbOutTxt(z.Bmk), DbOutTxt(z.Emk),
                     DbOutDbl(z.Nza), DbOutDbl(z.BzA), DbOutDbl(z.Pza), DbOutDbl(z.Nzu), DbOutDbl(z.Uza),
                     DbOutDbl(z.Bzu), DbOutDbl(z.Pzu), DbOutDbl(z.Abz), DbOutDbl(z.Ubz), DbOutDbl(z.Uzr),
                     DbOutDbl(z.Rf1), DbOutTxt(z.Erf)};
  while ((bis == 0 || out->size() < bis) && ((st = Db_Fetch(CUR_NZA_PKEY, o)) == DB_OK || Db_RowFault(st))) {
    z.Fehler = st;
    out->push_back(z);
  }
  Db_Close(CUR_NZA_PKEY);
  return st == DB_NOTFOUND || Db_RowFault(st) ? DB_OK : st;
}

}  // namespace

int AdminZeilen_FilterPruefen(const char* cmd, const AdminZeilenFilter& f) {
  // The keys of a usage-time row (NzaApl, NzaPnr) hold 10 characters.
  if (f.apl != nullptr && std::strlen(f.apl) > 10)
    return Admin_UsageError(cmd, "a workplace key has at most 10 characters");
  if (f.pnr != nullptr && std::strlen(f.pnr) > 10)
    return Admin_UsageError(cmd, "a personnel number has at most 10 characters");
  return 0;
}

int AdminZeilen_Lesen(int16_t sa, const AdminZeilenFilter& f, std::vector<AdminZeile>* out) {
  return Lesen(sa, f, 0, out);
}

int AdminZeilen_Nummer(long n, const AdminZeilenFilter& f, AdminZeile* zeile) {
  if (n < 1) return DB_NOTFOUND;
  std::vector<AdminZeile> zeilen;
  const int st = Lesen(1, f, static_cast<std::size_t>(n), &zeilen);
  if (st != DB_OK) return st;
  if (zeilen.size() < static_cast<std::size_t>(n)) return DB_NOTFOUND;
  *zeile = zeilen.back();
  return zeile->Fehler;
}
