// The writer of the run-protocol row (Kzt554Err) of every marker taken. The
// rows of the evaluation's findings are written by the evaluation
// (Write_Protokoll, timemodel/TimeModelDay.h).
#pragma once

#include "db/Records.h"
#include "eval/Mel.h"

// Protocol row of a marker taken (ErrFnr 7011).
void Fehler_AuftragAfo(const MelSatz& mel);
