/*
 * Runs one row's evaluation inside a driver trial that is rolled back at once, catching its trace
 * through the global MltSpur_Aktiv.
 */
#include "admin/AdminProbe.h"

#include "db/engine/DbStatus.h"
#include "eval/Eval.h"
#include "run/Nzp.h"

int Admin_Probelauf(DbDriver* db, const char* runKey, const NzaSatz& nza, NzaSatz* out, MltSpur* spur,
                    bool* undo) {
  *undo = false;
  int st = db->TrialBegin();
  if (st != DB_OK) return st;
  *out = nza;
  int lfn = 0;
  MltSpur_Aktiv = spur;
  Nza_Auswerten(runKey, *out, lfn, NzaKontext{Nzp5Aak});
  MltSpur_Aktiv = nullptr;
  *undo = true;
  return db->TrialRollback();
}
