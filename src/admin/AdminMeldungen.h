// The batch's message log as welfrast-admin status reads it: the entries
// written from a given moment on, counted by function and message. The file
// is only read (opened for reading, never locked), so a run writing to it
// meanwhile is not held up; an entry still incomplete at the end of the file
// (being written) is not counted.
#pragma once

#include <string>
#include <vector>

struct MeldungGruppe {
  std::string funktion;  // Funktion___ of the entries
  std::string message;   // Message____
  int anzahl = 0;
  int letzterCode = 0;    // ErrorCode__ of the newest of them
  std::string letzte;     // when the newest was written, yyyymmddHHMMSS
};

struct MeldungStand {
  bool datei = false;     // the log file exists
  int eintraege = 0;      // entries from the moment on
  int laufEnde = 0;       // of them entries of a run that ended before its markers (see Meldung_BeendetLauf)
  std::vector<MeldungGruppe> gruppen;  // most entries first, then by function and message
};

// True for an entry with which a run ends without working through the queue:
// a failed connect (Funktion "dbConnect") and the entries of the run's own
// start and end (Funktion "Nzs_Ermitteln": a wrong argument count, the run
// lock held by another run, a lost session that could not be opened anew).
bool Meldung_BeendetLauf(const std::string& funktion);

// Counts the entries of the log file `pfad` (and of its backup, the file
// moved aside by the log's rotation: the name with its extension replaced by
// ".old") written at `ab` (yyyymmddHHMMSS, local time) or later; every entry
// when `ab` is empty. A missing file holds no entry. Returns false with the
// reason in *fehler when a file that exists cannot be read.
bool Meldungen_Zaehlen(const std::string& pfad, const std::string& ab, MeldungStand* stand, std::string* fehler);
