// One work row through the batch's own evaluation, in a trial of the
// session that is undone at once: what explain shows, verify compares and
// the report's page draws.
#pragma once

#include "db/Records.h"
#include "db/engine/DbDriver.h"
#include "eval/spur/Spur.h"

// Evaluates `nza` (read as the batch reads it) under `runKey` in a trial:
// the row as the evaluation left it goes to *out, its events and intervals
// to *spur. Returns DB_OK; otherwise the status of the trial's start
// (*undo false; ORA_UNIMPLEMENTED when the driver cannot hold a trial and
// nothing was run) or of its undo (*undo true).
int Admin_Probelauf(DbDriver* db, const char* runKey, const NzaSatz& nza, NzaSatz* out, MltSpur* spur,
                    bool* undo);
