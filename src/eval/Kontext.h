// What the evaluation takes from the run that calls it: the switches the run
// loaded once at its start. The evaluation reads no state of the run; the
// run (or the operators' explain) fills this record and hands it down.
#pragma once

struct NzaKontext {
  // The processing-parameter switch of key 5 (Nzp5Aak): 1 when the sweep
  // also gives every interruption row (SA_B) its share of the interrupted
  // time, 0 when it leaves them untouched.
  int Nzp5Aak;
};
