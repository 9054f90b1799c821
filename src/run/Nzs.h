// The batch run: start-up, the marker loop and the end of the run.
#pragma once

// The program's entry; returns the process exit code, always 0.
int Nzs_Ermitteln(int argc, char** argv);

// The marker loop over the NZS markers.
void Nzs_Verarbeiten();

// Makes this run the only one on the database: takes the run lock and
// removes the timeline events that dead runs left behind. False (logged)
// when another run holds the lock or the leftovers cannot be removed; the
// run must then end.
bool Nzs_Alleinlauf();
