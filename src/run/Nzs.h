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

// After a step of the marker loop: 0 while the session is usable; when its
// connection was lost, the session is opened anew, made the only run again
// (as at the start) and 1 returned, so that the step is done again on it;
// -1 when that cannot be done (or the session was lost too often in this
// run): one log entry names the loss, and the loop must end, leaving the
// markers not yet done to the next run.
int Nzs_Sitzung();
