// What welfrast-admin status reads from a database: the latest run of the
// batch as its protocol rows show it, whether a run holds the run lock now,
// the NZS markers waiting, the work rows of those markers not evaluated, and
// the timeline events left behind. Reading changes nothing.
#pragma once

#include <cstdint>
#include <string>

#include "db/engine/DbDriver.h"

// Protocol rows closer together than this (seconds) belong to one run.
constexpr int64_t STATUS_LAUF_PAUSE = 60;

// The latest run: the newest protocol row and every row before it written
// less than STATUS_LAUF_PAUSE seconds after its predecessor.
struct StatusLauf {
  bool gefunden = false;
  char Beginn[15] = "";   // its first protocol row, yyyymmddHHMMSS (the database's clock)
  char Ende[15] = "";     // its last one
  int32_t Marker = 0;     // rows 7011: markers taken
  int32_t Tage7004 = 0;   // rows 7004: days without a working-time model
};

enum class StatusSperreZustand { Frei, Gehalten, Unbekannt };

// The run lock now.
struct StatusSperre {
  StatusSperreZustand zustand = StatusSperreZustand::Unbekannt;
  std::string wer;  // who holds it, as far as the engine tells ("" when it does not)
  std::string wie;  // how it was tested, or why it could not be
};

struct StatusDaten {
  StatusLauf lauf;
  StatusSperre sperre;
  int32_t MarkerWartend = 0;       // NZS markers in the queue (a run takes every one of them)
  int32_t MarkerNeu = 0;           // of them dated after the latest run began (no run took them yet)
  char AeltesterNeu[15] = "";      // the oldest of those, yyyymmddHHMMSS
  int32_t ZeilenOffen = 0;         // closed work rows of waiting markers not evaluated (NzaErf not Nza_MPA)
  int32_t ZeilenLiegen = 0;        // of them ended before the latest run began, their marker dated before it:
                                   // rows that run took and left unevaluated
  int32_t ZeitstrahlReste = 0;     // timeline events in Kzt561Mlt
};

// Reads everything but the run lock from the session's database; 0 or the
// status of the statement that failed.
int Status_Lesen(StatusDaten* d);

// Tests the run lock of the database of `service`, opened as `db` (the
// session), without waiting and without keeping it:
//  - SQLite (natively or through ODBC): the lock file beside the database
//    file is locked without waiting and let go at once when that succeeds; a
//    missing lock file means no run ever held it (it is not created). On
//    Linux the holder's process is named from /proc/locks.
//  - PostgreSQL (libpq or ODBC): nothing is taken; pg_locks tells whether a
//    session holds the advisory lock, and pg_stat_activity which one.
//  - Oracle through ODBC: not tested (Unbekannt).
StatusSperre Status_Sperre(const char* service, DbDriver* db);

// Seconds since 1970 of a yyyymmddHHMMSS text read as this machine's local
// time; false for anything else.
bool Status_Epoche(const char* stempel, int64_t* sekunden);

// Seconds from `von` to `bis` (both yyyymmddHHMMSS, no time zone); false when
// one is no such text.
bool Status_Abstand(const char* von, const char* bis, int64_t* sekunden);

// The yyyymmddHHMMSS text `sekunden` after (before, when negative) the
// moment `stempel`; "" when it is no such text.
std::string Status_Verschoben(const char* stempel, int64_t sekunden);

// The local clock now as yyyymmddHHMMSS.
std::string Status_Jetzt();
