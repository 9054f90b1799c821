// The trace of one work row's evaluation, for the operators' explain: the
// timeline builders note each event they write and where it came from, the
// day walk of the personnel time model notes each day, the cleanup notes the
// events it removes, and the sweep notes every event it reads and the
// interval before it with the flags in force and the counters it added to.
// The batch never sets MltSpur_Aktiv: with it null nothing is noted and
// nothing else changes.
#pragma once

#include <cstdint>
#include <vector>

#include "db/Records.h"
#include "eval/Sweep.h"
#include "eval/Zeitwerte.h"

// Where an event came from.
enum MltHerkunft : int {
  MLT_HK_ZEILE = 0,          // the work row's own begin or end
  MLT_HK_UNTERBRECHUNG,      // an interruption row (SA_B)
  MLT_HK_SCHICHTPAUSE,       // the break plan of the row's shift model
  MLT_HK_ARBEITSZEITMODELL,  // the planned working time of the personnel time model
  MLT_HK_BUCHUNG,            // a booking within the day frame
  MLT_HK_PAUSENMODELL        // the break model of the working-time model
};

// One event a builder wrote, or tried to write.
struct MltSpurEreignis {
  int32_t Lfn;
  char Obj[4];
  char Dat[9];
  char Uhr[7];
  int Herkunft;        // MltHerkunft
  char Detail[160];     // which row, plan, model or booking, in words
  int Status;          // status of the insert (0 written)
  int Geloescht;       // 1 when the cleanup removed it again
  int StatusLoeschen;  // status of that delete
};

// How the day walk of the personnel time model treated one day.
enum MltTagArt : int {
  MLT_TAG_MODELL = 0,   // a working-time model: the day's events were built
  MLT_TAG_OHNE_MODELL,  // no model: protocol row 7004, no events
  MLT_TAG_FEHLER        // the model could not be read: no events
};

struct MltSpurTag {
  char Tag[9];
  int Art;        // MltTagArt
  char Azt[11];   // the model of the day (MLT_TAG_MODELL)
  int32_t AzvNov; // its planned begin and end, minutes of the day
  int32_t AzvNob;
  char Psm[11];   // its break model
};

// One event the sweep read, and the interval from the previous handled event
// up to it.
struct MltSpurSchritt {
  int32_t Lfn;
  char Obj[4];
  char Dat[9];
  char Uhr[7];
  int Behandelt;      // 0: code outside the table or no complete instant, skipped
  int Intervall;      // 1 when a handled event came before: the fields below hold
  char VonObj[4];     // that event's code
  char VonDat[9];
  char VonUhr[7];
  int32_t Sekunden;
  int FlagAB;         // the flags in force during the interval
  int FlagPU;
  int FlagBP;
  int FlagKM;
  int32_t Zuwachs[MLT_Z_ANZAHL];  // seconds each counter gained
};

// The share of one interruption row (SA_B) that the sweep writes when
// Nzp5Aak is set.
struct MltSpurAnteil {
  char Dat[9];  // the interruption row's begin
  char Uhr[7];
  double NzaUza, NzaUzr, NzaNzu, NzaBzu, NzaPzu, NzaUbz, NzaRf1;
  int Status;   // status of the update (1403: no such row)
};

struct MltSpur {
  std::vector<MltSpurEreignis> Ereignisse;
  std::vector<MltSpurAnteil> Anteile;
  std::vector<MltSpurTag> Tage;
  std::vector<MltSpurSchritt> Schritte;
  int Gefegt;        // 1 once the sweep has run
  int32_t Summe[MLT_Z_ANZAHL];  // the counters at the end of the sweep
};

// The trace being filled; null in the batch.
extern MltSpur* MltSpur_Aktiv;

// Notes an event a builder wrote with status `status`.
void MltSpur_Ereignis(const MltSatz& mlt, int herkunft, const char* detail, int status);
// Notes that the cleanup deleted the event(s) of mlt's MltLfn.
void MltSpur_Geloescht(const MltSatz& mlt, int status);
// Notes one day of the day walk; ztg as Azv_Tag_Ermitteln left it.
void MltSpur_Tag(const ZtgSatz& ztg, int art);
// Notes one event the sweep read: the state before and after its handler.
void MltSpur_Schritt(const MltZustand& vor, const MltZustand& nach, const MltSatz& mlt, MltEreignis art);
// Notes the share written into the interruption row `b`.
void MltSpur_Anteil(const NzaSatz& b, int status);
// Notes the end of the sweep.
void MltSpur_Ende(const MltZustand& z);
