// Statement functions over the processing parameters, the calendar shift and
// the shift models' break plans. Each returns the database status.
#pragma once

#include "db/Records.h"

int Nzp_PKeyReadk(NzpSatz& nzp);
int Bak_Versatz_Read(BakSatz& bak);
// Moves a date by whole days through the calendar table (one row per day;
// dates are moved through it, not by arithmetic); on any status but 0 the
// output is the input date. Returns the statement's status.
int Bak_DatumVersatz(int days, const char* datum, char (&out)[9]);
int Emo_Pausen_Open(const char* emo, const char* ttp, const char* datum);
int Emo_Pausen_Read(EmoPmsSatz& rec);
int Emo_Pausen_Close();
