#include "run/Nzs.h"

#include <cstdio>

#include "db/DbDb.h"
#include "db/DbMel.h"
#include "db/engine/DbStatus.h"
#include "eval/Eval.h"
#include "log/Log.h"
#include "run/Mel.h"
#include "run/Nzp.h"
#include "run/Protokoll.h"
#include "util/Text.h"
#include "util/Zeit.h"

namespace {
// The first 8 characters of the command-line argument.
char g_argument_key[9] = "";
}  // namespace

int Nzs_Ermitteln(int argc, char** argv) {
  Log_Init(7, ".\\Msg\\Welfrast.Txt");

  int status = dbConnect();
  if (status != 0) {
    Log_Fmsg("dbConnect", "Fehlerhafte Connect mit der DB ", status);
    return 0;
  }
  if (argc != 2) {
    Log_Fmsg("Nzs_Ermitteln", "Anzahl Parameter <> 6", argc);
    return 0;
  }
  if (!Nzs_Alleinlauf()) return 0;
  Nzp_Laden();
  Txt_Copy(g_argument_key, argv[1]);
  Nzs_Verarbeiten();
  dbCommit();
  dbEnde();
  return 0;
}

namespace {
// Sessions a run opens anew after losses; one whose session goes again and
// again (a statement that takes the server down, say) gives up.
constexpr int MAX_NEUCONNECTS = 5;
int g_neuconnects = 0;

// Takes the run lock and removes the timeline events that dead runs left
// behind; 0, or the failed step's status with its name in *step.
int Alleinlauf(const char** step) {
  // Two runs on one database would work on each other's timelines: a run
  // started while another one works waits for it as for any lock (a few
  // seconds, enough for one that is just ending), then ends, logged, and
  // leaves the queue to the next run (markers are never removed by a run,
  // so nothing is lost). Waiting without end could hold it behind a run
  // that hangs.
  *step = "dbLaufSperre";
  const int sperre = dbLaufSperre();
  if (sperre == DB_NOTFOUND) return 0;  // the engine keeps no run lock
  if (sperre != 0) return sperre;
  // Holding the lock, this run is the only one: every timeline event of the
  // batch still in the table was left by a run that died before deleting it
  // (killed, or its connection lost). They go before the first marker, so
  // that no sweep of this run can meet an event it did not write itself,
  // whatever run key it takes. A run that cannot remove them does not start.
  *step = "Mlt_ErfDel";
  const int st = Mlt_ErfDel("Nza_MPA");
  if (st != 0 && st != DB_NOTFOUND) return st;
  return 0;
}
}  // namespace

bool Nzs_Alleinlauf() {
  const char* step = "";
  const int st = Alleinlauf(&step);
  if (st != 0) Log_Fmsg("Nzs_Ermitteln", step, st);
  return st == 0;
}

int Nzs_Sitzung() {
  const int verlust = dbVerloren();
  if (verlust == 0) return 0;
  // The lost session is not used any more: its statements would all fail,
  // one log entry each, for every marker left. A new session takes the run
  // lock again and removes what the lost one left behind, as a run does at
  // its start.
  int st = verlust;
  if (g_neuconnects < MAX_NEUCONNECTS) {
    ++g_neuconnects;
    st = dbNeuConnect();
    if (st == ORA_UNIMPLEMENTED) st = verlust;  // the engine's driver cannot open it anew
    if (st == 0) {
      const char* step = "";
      st = Alleinlauf(&step);
    }
  }
  if (st == 0) {
    Log_Fmsg("Nzs_Verarbeiten", "Verbindung verloren, neu verbunden", verlust);
    return 1;
  }
  Log_Fmsg("Nzs_Verarbeiten", "Verbindung verloren, Lauf beendet", st);
  return -1;
}

void Nzs_Verarbeiten() {
  MrkSatz mrk{};
  Txt_Copy(mrk.MrkKng, "NZS");
  const int stOpen = Mrk_Kng_Open(mrk);
  if (stOpen != 0) {
    Log_Fmsg("Nzs_Verarbeiten", "Mrk_Kng_Open", stOpen);
    return;
  }
  int st = Mrk_Kng_Read(mrk);
  while (st == 0 || Db_RowFault(st)) {
    if (st != 0) {
      // A marker that cannot be read without loss is not taken: a key cut
      // to its field could name another workplace's, order's or person's
      // rows.
      char message[96];
      std::snprintf(message, sizeof message, "Mrk_Kng_Read Apl=%s Apk=%s App=%s Pnr=%s", mrk.MrkApl, mrk.MrkApk,
                    mrk.MrkApp, mrk.MrkPnr);
      Log_Fmsg("Nzs_Verarbeiten", message, st);
      st = Mrk_Kng_Read(mrk);
      continue;
    }
    MelSatz mel{};
    Txt_Copy(mel.KeyPnr, mrk.MrkPnr);
    Txt_Copy(mel.KeyApl, mrk.MrkApl);
    Txt_Copy(mel.KeyApk, mrk.MrkApk);
    Txt_Copy(mel.KeyApp, mrk.MrkApp);
    char datum[40];
    char uhrzeit[9];
    Get_Zeitstempel(datum, uhrzeit, 3);
    Txt_Copy(mel.KeyDat, datum);
    Txt_Copy(mel.KeyUhr, uhrzeit);
    // A step during which the session was lost is done again on a new
    // one: the protocol row when its insert was cut off, the marker's
    // evaluation whole (what was committed of it is evaluated again to the
    // same values).
    int sitzung = 0;
    do {
      Fehler_AuftragAfo(mel);
    } while ((sitzung = Nzs_Sitzung()) > 0);
    if (sitzung < 0) break;
    Txt_Copy(mel.MelErf, g_argument_key);
    do {
      Nza_MPA(mel);
    } while ((sitzung = Nzs_Sitzung()) > 0);
    if (sitzung < 0) break;
    st = Mrk_Kng_Read(mrk);
  }
  if (st != DB_NOTFOUND && st != 0) Log_Fmsg("Nzs_Verarbeiten", "Mrk_Kng_Read", st);
  const int stClose = Mrk_Kng_Close();
  // A session lost for good has been named once; its cursor goes with it.
  if (stClose != 0 && dbVerloren() == 0) Log_Fmsg("Nzs_Verarbeiten", "Mrk_Kng_Close", stClose);
}
