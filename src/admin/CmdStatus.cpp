// welfrast-admin status SERVICE [--log FILE] [--json | --openmetrics]: did
// the last night's run work, for an operator and for monitoring (exit codes
// of a monitoring plugin, JSON, or OpenMetrics text for a textfile
// collector). Reads only.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "admin/AdminArgs.h"
#include "admin/AdminMeldungen.h"
#include "admin/AdminStatus.h"
#include "admin/Commands.h"
#include "db/engine/session/DbSession.h"
#include "db/engine/DbStatus.h"

namespace {

// kCmd names the command in the usage and failure messages of the Admin_ helpers.
const char kCmd[] = "status";

// The states of a monitoring plugin, which are its exit codes.
enum Stufe : int { OK = 0, WARNING = 1, CRITICAL = 2, UNKNOWN = 3 };
// This array is indexed by Stufe, so its order must match the enum values 0 to 3.
const char* const kStufenName[] = {"OK", "WARNING", "CRITICAL", "UNKNOWN"};

struct Schwellen {
  long maxAlterStunden = 26;  // a waiting marker untaken longer: CRITICAL
  long zeilenLiegen = 1;      // rows the latest run left unevaluated: CRITICAL from this many on (0: never)
  long logEintraege = 1;      // log entries since the latest run began: WARNING from this many on (0: never)
  long zeitstrahlReste = 1;   // timeline events left while no run holds the lock: WARNING (0: never)
};

void StatusUsage() {
  // A default-constructed Schwellen supplies the printed defaults, so the help always shows the
  // values used when an option is absent.
  const Schwellen s;
  std::printf(
      "usage: welfrast-admin status SERVICE [--log FILE] [--json | --openmetrics]\n"
      "                             [--max-age HOURS] [--rows-left N] [--log-entries N] [--events-left N]\n\n"
      "Tells whether the nightly run worked, changing nothing:\n"
      "  - the latest run: its first and last protocol row (Kzt554Err; rows less than\n"
      "    %lld seconds apart are one run), the markers it took (7011), the days without\n"
      "    a working-time model (7004), and how long ago it ended;\n"
      "  - whether a run holds the run lock now (tested without waiting, never kept);\n"
      "  - the NZS markers waiting, and the longest time one has gone without a run\n"
      "    taking it;\n"
      "  - the closed work rows of those markers not evaluated (NzaErf not Nza_MPA),\n"
      "    and how many of them the latest run took and left (ended before it began,\n"
      "    their marker dated before it);\n"
      "  - the timeline events (Kzt561Mlt) left behind;\n"
      "  - with --log FILE (the batch's Msg/Welfrast.Txt, and its Welfrast.old): the\n"
      "    entries written from a minute before the latest run began on, counted by\n"
      "    function and message. The file is only read, never locked.\n\n"
      "The first line says OK, WARNING, CRITICAL or UNKNOWN and why; the exit code is\n"
      "the monitoring plugins' one:\n"
      "  0 OK\n"
      "  1 WARNING   log entries since the latest run began (--log-entries N, default %ld),\n"
      "              timeline events left behind while no run holds the lock\n"
      "              (--events-left N, default %ld)\n"
      "  2 CRITICAL  a waiting NZS marker not taken by a run for more than --max-age\n"
      "              HOURS (default %ld; before any run, since its marker time), work\n"
      "              rows the latest run left unevaluated (--rows-left N, default %ld;\n"
      "              not judged while a run holds the lock), or a log entry with which a\n"
      "              run ended before its markers (Funktion dbConnect or Nzs_Ermitteln)\n"
      "  3 UNKNOWN   the database cannot be opened or read, the log cannot be read,\n"
      "              or the command line is wrong\n"
      "A threshold of 0 turns its check off. A run that finds no NZS marker writes no\n"
      "protocol row: with the queue empty, no run is ever missed.\n\n"
      "  --json          the same as one JSON object\n"
      "  --openmetrics   the same as OpenMetrics text (metrics welfrast_*), for the\n"
      "                  textfile collector of the Prometheus node exporter\n"
      "Times are the database's (protocol rows, markers) and this machine's local\n"
      "clock (now, the log).\n"
      "SERVICE is sqlite:PATH, postgresql://..., pgservice:NAME or odbc:NAME (login from\n"
      "WELFRAST_LOGIN and WELFRAST_PASSWORD).\n",
      static_cast<long long>(STATUS_LAUF_PAUSE), s.logEintraege, s.zeitstrahlReste, s.maxAlterStunden,
      s.zeilenLiegen);
}

// A null text means the option was not given: *out keeps its default and the call succeeds. Empty
// text, trailing characters, a leading sign and values above max all return false. A value too
// large for long comes back from strtol clamped, and the max test then rejects it.
bool ZahlLesen(const char* text, long max, long* out) {
  if (text == nullptr) return true;
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || v < 0 || v > max || text[0] == '-' || text[0] == '+') return false;
  *out = v;
  return true;
}

// A duration for people: "45 s", "12 min", "5 h 03 min", "3 days 4 h".
std::string Dauer(int64_t s) {
  // Negative differences print as "0 s".
  if (s < 0) s = 0;
  char buf[64];
  // The larger units only start at 48 hours. For example, 5400 s gives "1 h 30 min", 172799 s
  // still gives "47 h 59 min", and 200000 s gives "2 days 7 h".
  if (s < 60) {
    std::snprintf(buf, sizeof buf, "%lld s", static_cast<long long>(s));
  } else if (s < 3600) {
    std::snprintf(buf, sizeof buf, "%lld min", static_cast<long long>(s / 60));
  } else if (s < 48 * 3600) {
    std::snprintf(buf, sizeof buf, "%lld h %02lld min", static_cast<long long>(s / 3600),
                  static_cast<long long>(s / 60 % 60));
  } else {
    std::snprintf(buf, sizeof buf, "%lld days %lld h", static_cast<long long>(s / 86400),
                  static_cast<long long>(s / 3600 % 24));
  }
  return buf;
}

// A 14-character yyyymmddHHMMSS stamp becomes "yyyy-mm-dd HH:MM:SS". Any other length is returned
// unchanged, except that an empty text becomes "-".
std::string Zeit(const std::string& t) {
  if (t.size() != 14) return t.empty() ? "-" : t;
  return t.substr(0, 4) + "-" + t.substr(4, 2) + "-" + t.substr(6, 2) + " " + t.substr(8, 2) + ":" + t.substr(10, 2) +
         ":" + t.substr(12, 2);
}

std::string Anzahl(long n, const char* eins, const char* mehr) {
  // The singular is used only for exactly 1, so 0 takes the plural: "0 log entries".
  return std::to_string(n) + " " + (n == 1 ? eins : mehr);
}

// Everything the outputs show, judged.
struct Befund {
  Stufe stufe = OK;
  std::vector<std::string> gruende;  // each raising the state above OK
  std::string jetzt;                 // yyyymmddHHMMSS
  bool db = false;                   // the database was read
  // d is filled by Status_Lesen and is only meaningful once db is true.
  StatusDaten d;
  int64_t endeVor = -1;              // seconds since the latest run's last protocol row
  int64_t unberuehrt = -1;           // longest a waiting marker went untaken; -1: none waits
  bool mitLog = false;
  // logAb stays empty when no run was found. In that case the whole log is counted, which the text
  // output prints as "in all".
  std::string logPfad, logAb;
  MeldungStand log;
};

void Heben(Befund* b, Stufe s, const std::string& grund) {
  // The state only ever rises, but every reason is kept. A WARNING that comes after a CRITICAL
  // still appears among the reasons while the state stays CRITICAL.
  if (s > b->stufe) b->stufe = s;
  b->gruende.push_back(grund);
}

// The order of the checks below is the order of the reasons in every output form.
void Beurteilen(const Schwellen& sw, Befund* b) {
  const StatusDaten& d = b->d;
  const char* jetzt = b->jetzt.c_str();
  // endeVor stays -1 when no run was found or when Status_Abstand cannot compute the distance.
  if (d.lauf.gefunden) Status_Abstand(d.lauf.Ende, jetzt, &b->endeVor);
  // The markers dated before the latest run began were taken by it; the
  // others by no run yet.
  if (d.MarkerWartend > 0) {
    int64_t u = 0;
    // If more markers wait than are dated after the latest run began, the older ones have gone
    // untaken since that run ended. For example, with 5 waiting and 2 new, u is the larger of
    // endeVor and the age of the oldest new marker.
    if (d.lauf.gefunden && d.MarkerWartend > d.MarkerNeu) u = std::max<int64_t>(u, b->endeVor);
    int64_t neu = 0;
    if (d.MarkerNeu > 0 && Status_Abstand(d.AeltesterNeu, jetzt, &neu)) u = std::max(u, neu);
    // Before any run, markers without a date count as waiting for ever.
    if (!d.lauf.gefunden && d.AeltesterNeu[0] == '\0') u = INT64_MAX / 2;
    b->unberuehrt = u;
  }
  // While a run holds the lock, the checks on rows left and timeline events are skipped.
  const bool laeuft = d.sperre.zustand == StatusSperreZustand::Gehalten;
  // The threshold is in hours and is compared in seconds: the default 26 becomes 93600 s.
  if (sw.maxAlterStunden > 0 && b->unberuehrt > sw.maxAlterStunden * 3600) {
    Heben(b, CRITICAL,
          d.lauf.gefunden ? Anzahl(d.MarkerWartend, "NZS marker waits", "NZS markers wait") +
                                ", not taken by a run for more than " + std::to_string(sw.maxAlterStunden) + " h"
                          : Anzahl(d.MarkerWartend, "NZS marker waits", "NZS markers wait") +
                                " and no run has taken a marker yet");
  }
  // These thresholds apply "from N on". The default 1 means that any single row left raises
  // CRITICAL, and 0 disables the check.
  if (!laeuft && sw.zeilenLiegen > 0 && d.ZeilenLiegen >= sw.zeilenLiegen) {
    Heben(b, CRITICAL, Anzahl(d.ZeilenLiegen, "closed work row", "closed work rows") +
                           " left unevaluated by the latest run");
  }
  // Entries that ended a run have no threshold: any one of them is CRITICAL.
  if (b->mitLog && b->log.laufEnde > 0) {
    Heben(b, CRITICAL, Anzahl(b->log.laufEnde, "log entry", "log entries") +
                           " of a run that ended before its markers");
  }
  if (b->mitLog && sw.logEintraege > 0 && b->log.eintraege >= sw.logEintraege) {
    Heben(b, WARNING, Anzahl(b->log.eintraege, "log entry", "log entries") +
                          (d.lauf.gefunden ? " since the latest run began" : " (no run found)"));
  }
  if (!laeuft && sw.zeitstrahlReste > 0 && d.ZeitstrahlReste >= sw.zeitstrahlReste) {
    Heben(b, WARNING, Anzahl(d.ZeitstrahlReste, "timeline event", "timeline events") +
                          " left behind (the next run removes them)");
  }
}

// ---------------------------------------------------------------------------
// Plain text

std::string Kopfzeile(const Befund& b) {
  // The reasons are joined with "; ". Without reasons, the OK line summarises the latest run
  // instead.
  std::string s = std::string("WELFRAST ") + kStufenName[b.stufe] + ": ";
  if (!b.gruende.empty()) {
    for (std::size_t i = 0; i < b.gruende.size(); ++i) s += (i > 0 ? "; " : "") + b.gruende[i];
    return s;
  }
  const StatusDaten& d = b.d;
  if (!d.lauf.gefunden) return s + "no run has taken a marker yet, none waits";
  return s + "latest run ended " + Dauer(b.endeVor) + " ago, " + Anzahl(d.lauf.Marker, "marker", "markers") +
         " taken";
}

void TextDrucken(const Befund& b) {
  std::printf("%s\n", Kopfzeile(b).c_str());
  // If the database was not read, only the header line with its UNKNOWN reason is printed.
  if (!b.db) return;
  const StatusDaten& d = b.d;
  if (d.lauf.gefunden) {
    std::printf("latest run       %s to %s, ended %s ago: %s taken, %s (7004)\n", Zeit(d.lauf.Beginn).c_str(),
                Zeit(d.lauf.Ende).c_str(), Dauer(b.endeVor).c_str(),
                Anzahl(d.lauf.Marker, "marker", "markers").c_str(),
                Anzahl(d.lauf.Tage7004, "day without a working-time model", "days without a working-time model").c_str());
  } else {
    std::printf("latest run       none (no protocol row in Kzt554Err)\n");
  }
  const char* sperre = d.sperre.zustand == StatusSperreZustand::Frei       ? "free"
                       : d.sperre.zustand == StatusSperreZustand::Gehalten ? "held by a run"
                                                                             : "unknown";
  std::printf("run lock         %s%s%s (%s)\n", sperre, d.sperre.wer.empty() ? "" : ": ", d.sperre.wer.c_str(),
              d.sperre.wie.c_str());
  if (d.MarkerWartend == 0) {
    std::printf("NZS markers      none waiting\n");
  } else if (!d.lauf.gefunden) {
    std::printf("NZS markers      %d waiting, none taken by a run yet; the oldest dated %s ago\n", d.MarkerWartend,
                b.unberuehrt >= INT64_MAX / 4 ? "(no date)" : Dauer(b.unberuehrt).c_str());
  } else {
    std::printf("NZS markers      %d waiting, %d of them dated after the latest run began; the longest untaken "
                "for %s\n",
                d.MarkerWartend, d.MarkerNeu, Dauer(b.unberuehrt).c_str());
  }
  std::printf("work rows        %s of waiting markers not evaluated, %d of them left by the latest run\n",
              Anzahl(d.ZeilenOffen, "closed row", "closed rows").c_str(), d.ZeilenLiegen);
  if (d.ZeitstrahlReste == 0) {
    std::printf("timeline events  none left behind\n");
  } else {
    std::printf("timeline events  %d left behind\n", d.ZeitstrahlReste);
  }
  if (!b.mitLog) return;
  // The temporary "since ..." string lives until printf returns, so its c_str() stays valid for
  // the call.
  std::printf("message log      %s %s in %s%s\n", Anzahl(b.log.eintraege, "entry", "entries").c_str(),
              b.logAb.empty() ? "in all" : ("since " + Zeit(b.logAb)).c_str(), b.logPfad.c_str(),
              b.log.datei ? "" : " (no such file: nothing logged yet)");
  if (b.log.gruppen.empty()) return;
  std::printf("  %7s  %-22s  %-10s  %s\n", "entries", "function", "last code", "message");
  for (const MeldungGruppe& g : b.log.gruppen) {
    std::printf("  %7d  %-22s  %-10d  %s\n", g.anzahl, g.funktion.c_str(), g.letzterCode, g.message.c_str());
  }
}

// ---------------------------------------------------------------------------
// JSON and OpenMetrics. The log's texts are single bytes of the system's
// character set (Latin-1): each is written as the character of that code.

std::string Utf8(const std::string& s) {
  std::string out;
  // Each byte is read as Latin-1 and encoded as UTF-8. ASCII is kept as it is, and higher bytes
  // become two bytes: 0xE9 becomes 0xC3 0xA9.
  for (unsigned char c : s) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::string Json(const std::string& s) {
  std::string out = "\"";
  // Escaping runs on the UTF-8 text. Its multibyte sequences are all at least 0x80 and pass
  // through the default branch unchanged.
  for (unsigned char c : Utf8(s)) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

// Only well-formed 14-character stamps become strings; anything else, empty included, becomes JSON
// null.
std::string JsonZeit(const std::string& t) { return t.size() == 14 ? Json(Zeit(t)) : "null"; }

void JsonDrucken(const Befund& b) {
  // The whole object is built in one string and written with a single fputs.
  std::string o = "{\n";
  o += "  \"status\": " + Json(kStufenName[b.stufe]) + ",\n";
  o += "  \"exit_code\": " + std::to_string(b.stufe) + ",\n";
  o += "  \"reasons\": [";
  for (std::size_t i = 0; i < b.gruende.size(); ++i) o += (i > 0 ? ", " : "") + Json(b.gruende[i]);
  o += "],\n";
  o += "  \"checked_at\": " + JsonZeit(b.jetzt) + ",\n";
  o += "  \"database_read\": " + std::string(b.db ? "true" : "false");
  // Each later field begins with ",\n", so the object never ends in a trailing comma whichever
  // blocks are skipped.
  if (b.db) {
    const StatusDaten& d = b.d;
    o += ",\n  \"latest_run\": ";
    if (d.lauf.gefunden) {
      o += "{\"start\": " + JsonZeit(d.lauf.Beginn) + ", \"end\": " + JsonZeit(d.lauf.Ende) +
           ", \"ended_seconds_ago\": " + std::to_string(b.endeVor) +
           ", \"markers_taken\": " + std::to_string(d.lauf.Marker) +
           ", \"days_without_model\": " + std::to_string(d.lauf.Tage7004) + "}";
    } else {
      o += "null";
    }
    const char* sperre = d.sperre.zustand == StatusSperreZustand::Frei       ? "free"
                         : d.sperre.zustand == StatusSperreZustand::Gehalten ? "held"
                                                                               : "unknown";
    o += ",\n  \"run_lock\": {\"state\": " + Json(sperre) + ", \"holder\": " +
         (d.sperre.wer.empty() ? "null" : Json(d.sperre.wer)) + ", \"tested\": " + Json(d.sperre.wie) + "}";
    o += ",\n  \"markers_waiting\": " + std::to_string(d.MarkerWartend);
    o += ",\n  \"markers_dated_after_latest_run_start\": " + std::to_string(d.MarkerNeu);
    // Null covers both "none waits" (-1) and the no-date sentinel.
    o += ",\n  \"marker_untaken_max_seconds\": " +
         (b.unberuehrt < 0 || b.unberuehrt >= INT64_MAX / 4 ? std::string("null") : std::to_string(b.unberuehrt));
    o += ",\n  \"rows_not_evaluated\": " + std::to_string(d.ZeilenOffen);
    o += ",\n  \"rows_left_by_latest_run\": " + std::to_string(d.ZeilenLiegen);
    o += ",\n  \"timeline_events_left\": " + std::to_string(d.ZeitstrahlReste);
  }
  if (b.mitLog) {
    o += ",\n  \"log\": {\"file\": " + Json(b.logPfad) + ", \"exists\": " + (b.log.datei ? "true" : "false") +
         ", \"since\": " + JsonZeit(b.logAb) + ", \"entries\": " + std::to_string(b.log.eintraege) +
         ", \"run_ending_entries\": " + std::to_string(b.log.laufEnde) + ", \"by_function_and_message\": [";
    for (std::size_t i = 0; i < b.log.gruppen.size(); ++i) {
      const MeldungGruppe& g = b.log.gruppen[i];
      o += std::string(i > 0 ? "," : "") + "\n    {\"function\": " + Json(g.funktion) + ", \"message\": " +
           Json(g.message) + ", \"entries\": " + std::to_string(g.anzahl) +
           ", \"last_error_code\": " + std::to_string(g.letzterCode) + ", \"last_at\": " + JsonZeit(g.letzte) + "}";
    }
    // An empty array closes on the same line.
    o += b.log.gruppen.empty() ? "]}" : "\n  ]}";
  }
  o += "\n}\n";
  std::fputs(o.c_str(), stdout);
}

std::string Label(const std::string& s) {
  std::string out;
  // Label values escape backslash, double quote and newline, as the OpenMetrics text format
  // requires inside quotes.
  for (char c : Utf8(s)) {
    if (c == '\\') out += "\\\\";
    else if (c == '"') out += "\\\"";
    else if (c == '\n') out += "\\n";
    else out += c;
  }
  return out;
}

// Familie collects the exposition text. Kopf writes TYPE, an optional UNIT and HELP for one
// metric, and every metric is a gauge.
struct Familie {
  std::string text;
  void Kopf(const char* name, const char* help, const char* unit = nullptr) {
    text += std::string("# TYPE ") + name + " gauge\n";
    if (unit != nullptr) text += std::string("# UNIT ") + name + " " + unit + "\n";
    text += std::string("# HELP ") + name + " " + help + "\n";
  }
  void Wert(const char* name, int64_t v, const std::string& labels = "") {
    text += name + labels + " " + std::to_string(v) + "\n";
  }
  void Gauge(const char* name, const char* help, int64_t v, const char* unit = nullptr) {
    Kopf(name, help, unit);
    Wert(name, v);
  }
};

// Series of the log's counts at most; the rest are summed into one.
constexpr std::size_t kLogSerien = 50;

void OpenMetricsDrucken(const Befund& b) {
  Familie f;
  f.Gauge("welfrast_status", "State of the nightly batch: 0 OK, 1 WARNING, 2 CRITICAL, 3 UNKNOWN.", b.stufe);
  f.Gauge("welfrast_database_up", "1 when the database could be read.", b.db ? 1 : 0);
  if (b.db) {
    const StatusDaten& d = b.d;
    int64_t beginn = 0, ende = 0;
    // The run gauges are written only when both timestamps convert to epoch seconds; otherwise the
    // whole group is left out.
    if (d.lauf.gefunden && Status_Epoche(d.lauf.Beginn, &beginn) && Status_Epoche(d.lauf.Ende, &ende)) {
      f.Gauge("welfrast_last_run_start_timestamp_seconds", "When the latest run wrote its first protocol row.",
              beginn, "seconds");
      f.Gauge("welfrast_last_run_end_timestamp_seconds", "When the latest run wrote its last protocol row.", ende,
              "seconds");
      f.Gauge("welfrast_last_run_end_age_seconds", "How long ago the latest run wrote its last protocol row.",
              b.endeVor, "seconds");
      f.Gauge("welfrast_last_run_markers_taken", "NZS markers the latest run took (protocol rows 7011).",
              d.lauf.Marker);
      f.Gauge("welfrast_last_run_days_without_model",
              "Days without a working-time model the latest run found (protocol rows 7004).", d.lauf.Tage7004);
    }
    // When the lock state is unknown, the gauge is omitted rather than reported as 0.
    if (d.sperre.zustand != StatusSperreZustand::Unbekannt) {
      f.Gauge("welfrast_run_lock_held", "1 while a run holds the run lock.",
              d.sperre.zustand == StatusSperreZustand::Gehalten ? 1 : 0);
    }
    f.Gauge("welfrast_markers_waiting", "NZS markers in the queue.", d.MarkerWartend);
    // This gauge is left out when no marker waits and when the no-date sentinel is set, the same
    // cases the JSON output writes as null.
    if (b.unberuehrt >= 0 && b.unberuehrt < INT64_MAX / 4) {
      f.Gauge("welfrast_marker_untaken_max_seconds", "The longest time a waiting NZS marker has gone without a run.",
              b.unberuehrt, "seconds");
    }
    f.Gauge("welfrast_rows_not_evaluated", "Closed work rows of waiting NZS markers not evaluated.", d.ZeilenOffen);
    f.Gauge("welfrast_rows_left_by_last_run", "Closed work rows the latest run took and left unevaluated.",
            d.ZeilenLiegen);
    f.Gauge("welfrast_timeline_events_left", "Timeline events left behind in Kzt561Mlt.", d.ZeitstrahlReste);
  }
  if (b.mitLog) {
    // One header is followed by one labelled sample per group.
    f.Kopf("welfrast_log_entries", "Message log entries since the latest run began, by function and message.");
    int rest = 0;
    for (std::size_t i = 0; i < b.log.gruppen.size(); ++i) {
      const MeldungGruppe& g = b.log.gruppen[i];
      // With 53 groups, the first 50 become their own series and the counts of the last 3 are
      // summed into one series labelled "(others)".
      if (i >= kLogSerien) {
        rest += g.anzahl;
        continue;
      }
      f.Wert("welfrast_log_entries", g.anzahl,
             "{function=\"" + Label(g.funktion) + "\",message=\"" + Label(g.message) + "\"}");
    }
    if (rest > 0) f.Wert("welfrast_log_entries", rest, "{function=\"\",message=\"(others)\"}");
  }
  // "# EOF" is the terminator the OpenMetrics text format requires at the end of the exposition.
  f.text += "# EOF\n";
  std::fputs(f.text.c_str(), stdout);
}

enum class Form { Text, Json, OpenMetrics };

int Ausgeben(const Befund& b, Form form) {
  switch (form) {
    case Form::Text: TextDrucken(b); break;
    case Form::Json: JsonDrucken(b); break;
    case Form::OpenMetrics: OpenMetricsDrucken(b); break;
  }
  // The exit code is the state, or UNKNOWN when stdout cannot be flushed.
  return std::fflush(stdout) == 0 ? b.stufe : UNKNOWN;
}

int Unbekannt(Befund* b, Form form, const std::string& grund) {
  // The state is set directly instead of through Heben. The report is still printed in the chosen
  // form, so monitoring gets parseable output with the reason.
  b->stufe = UNKNOWN;
  b->gruende.push_back(grund);
  return Ausgeben(*b, form);
}

}  // namespace

int Admin_Status(int argc, char** argv) {
  const char* log = nullptr;
  bool json = false, om = false;
  const char *maxAge = nullptr, *rowsLeft = nullptr, *logEntries = nullptr, *eventsLeft = nullptr;
  const AdminOption options[] = {{"--log", &log, nullptr},           {"--json", nullptr, &json},
                                 {"--openmetrics", nullptr, &om},    {"--max-age", &maxAge, nullptr},
                                 {"--rows-left", &rowsLeft, nullptr}, {"--log-entries", &logEntries, nullptr},
                                 {"--events-left", &eventsLeft, nullptr}};
  const char* pos[1] = {};
  int count = 0;
  // A wrong command line is UNKNOWN to monitoring, not CRITICAL.
  switch (Admin_ParseArgs(kCmd, argc, argv, options, 7, pos, 1, &count)) {
    case AdminParse::Help: StatusUsage(); return 0;
    case AdminParse::Error: return UNKNOWN;
    case AdminParse::Ok: break;
  }
  // The comma operator prints the message but returns UNKNOWN in place of Admin_UsageError's own
  // code.
  if (count != 1) return Admin_UsageError(kCmd, "expected SERVICE"), UNKNOWN;
  if (json && om) return Admin_UsageError(kCmd, "--json and --openmetrics exclude each other"), UNKNOWN;
  Schwellen sw;
  // --max-age accepts up to 24 * 366 = 8784 hours, and the other thresholds up to 1000000000.
  if (!ZahlLesen(maxAge, 24 * 366, &sw.maxAlterStunden) || !ZahlLesen(rowsLeft, 1000000000, &sw.zeilenLiegen) ||
      !ZahlLesen(logEntries, 1000000000, &sw.logEintraege) ||
      !ZahlLesen(eventsLeft, 1000000000, &sw.zeitstrahlReste)) {
    return Admin_UsageError(kCmd, "a threshold is a whole number from 0 on"), UNKNOWN;
  }
  // The service form is checked before any connection is tried, so a malformed SERVICE is a usage
  // error and not a database failure.
  if (!Admin_ServiceKnown(pos[0])) {
    return Admin_UsageError(kCmd, "unknown service form (expected sqlite:PATH, postgresql://..., pgservice:NAME or "
                                  "odbc:NAME)"),
           UNKNOWN;
  }
  const Form form = json ? Form::Json : om ? Form::OpenMetrics : Form::Text;

  Befund b;
  // The current time is taken once. Every age in the report is measured against it, and it is set
  // even when the database cannot be opened.
  b.jetzt = Status_Jetzt();
  int status = 0;
  std::unique_ptr<DbDriver> db(Admin_Open(pos[0], &status));
  if (db == nullptr) {
    return Unbekannt(&b, form, std::string("cannot open the database: ") + Admin_StatusText(status) + " (status " +
                                   std::to_string(status) + ")");
  }
  // Status_Lesen reads through the installed driver. The lock is tested only after a successful
  // read. The driver is uninstalled before the unique_ptr frees it, and both happen before the log
  // is read or anything is printed.
  Db_Install(db.get());
  status = Status_Lesen(&b.d);
  if (status == DB_OK) b.d.sperre = Status_Sperre(pos[0], db.get());
  Db_Install(nullptr);
  db.reset();
  if (status != DB_OK) {
    return Unbekannt(&b, form, std::string("reading the database failed: ") + Admin_StatusText(status) +
                                   " (status " + std::to_string(status) + ")");
  }
  b.db = true;
  if (log != nullptr) {
    b.mitLog = true;
    b.logPfad = log;
    // From a minute before the first protocol row: a run's start comes
    // before its first marker.
    if (b.d.lauf.gefunden) b.logAb = Status_Verschoben(b.d.lauf.Beginn, -STATUS_LAUF_PAUSE);
    std::string fehler;
    // A failure here makes the result UNKNOWN, but the database findings already in b are still
    // printed with it.
    if (!Meldungen_Zaehlen(b.logPfad, b.logAb, &b.log, &fehler)) {
      return Unbekannt(&b, form, "the message log cannot be read: " + fehler);
    }
  }
  // Judging happens only after the database and the log have both been read, because the checks
  // combine the two.
  Beurteilen(sw, &b);
  return Ausgeben(b, form);
}
