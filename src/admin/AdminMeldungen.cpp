#include "admin/AdminMeldungen.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <system_error>
#include <utility>

namespace {

// The backup name: the extension (from the first '.' after the last path
// separator on) replaced by ".old", or ".old" appended.
std::string Sicherung(const std::string& pfad) {
  const std::size_t sep = pfad.find_last_of("/\\");
  const std::size_t punkt = pfad.find('.', sep == std::string::npos ? 0 : sep + 1);
  return (punkt == std::string::npos ? pfad : pfad.substr(0, punkt)) + ".old";
}

// "DD.MM.YY" and "HH:MM:SS" as yyyymmddHHMMSS (20YY); "" when malformed.
std::string Stempel(const std::string& datum, const std::string& zeit) {
  if (datum.size() != 8 || zeit.size() != 8 || datum[2] != '.' || datum[5] != '.' || zeit[2] != ':' || zeit[5] != ':')
    return "";
  const std::string s = "20" + datum.substr(6, 2) + datum.substr(3, 2) + datum.substr(0, 2) + zeit.substr(0, 2) +
                        zeit.substr(3, 2) + zeit.substr(6, 2);
  for (char c : s) {
    if (c < '0' || c > '9') return "";
  }
  return s;
}

struct Eintrag {
  std::string datum, zeit, message, funktion, code;
  bool ende = false;  // its ErrorCode line was read to its CR LF
};

using Gruppen = std::map<std::pair<std::string, std::string>, MeldungGruppe>;

void Zaehlen(const Eintrag& e, const std::string& ab, MeldungStand* stand, Gruppen* gruppen) {
  if (!e.ende) return;
  const std::string wann = Stempel(e.datum, e.zeit);
  if (!ab.empty() && (wann.empty() || wann < ab)) return;
  ++stand->eintraege;
  if (Meldung_BeendetLauf(e.funktion)) ++stand->laufEnde;
  MeldungGruppe& g = (*gruppen)[{e.funktion, e.message}];
  g.funktion = e.funktion;
  g.message = e.message;
  ++g.anzahl;
  if (wann >= g.letzte) {
    g.letzte = wann;
    g.letzterCode = std::atoi(e.code.c_str());
  }
}

// Reads one file; false when it exists and cannot be read.
bool Lesen(const std::string& pfad, const std::string& ab, MeldungStand* stand, Gruppen* gruppen, bool* da,
           std::string* fehler) {
  *da = false;
  std::error_code ec;
  const std::filesystem::file_status st = std::filesystem::status(pfad, ec);
  if (st.type() == std::filesystem::file_type::not_found) return true;
  if (ec || st.type() != std::filesystem::file_type::regular) {
    *fehler = pfad + ": not a readable file";
    return false;
  }
  std::ifstream in(pfad, std::ios::binary);
  if (!in) {
    *fehler = pfad + ": cannot be opened for reading";
    return false;
  }
  *da = true;
  Eintrag e;
  bool imEintrag = false;
  auto feld = [](const std::string& zeile, const char* name, std::string* wert) {
    const std::size_t n = std::strlen(name);
    if (zeile.compare(0, n, name) != 0) return false;
    *wert = zeile.substr(n);
    return true;
  };
  for (std::string zeile; std::getline(in, zeile);) {
    // Every line of an entry ends in CR LF; a line without its CR is one the
    // writer has not finished.
    const bool ganz = !in.eof() && !zeile.empty() && zeile.back() == '\r';
    if (ganz) zeile.pop_back();
    if (!zeile.empty() && zeile[0] == '\xFE') {
      if (imEintrag) Zaehlen(e, ab, stand, gruppen);
      e = Eintrag{};
      imEintrag = true;
      continue;
    }
    if (!imEintrag) continue;
    if (feld(zeile, "System-Date: ", &e.datum) || feld(zeile, "System-Time: ", &e.zeit) ||
        feld(zeile, "Message____: ", &e.message) || feld(zeile, "Funktion___: ", &e.funktion)) {
      continue;
    }
    if (feld(zeile, "ErrorCode__: ", &e.code)) e.ende = ganz;
  }
  if (imEintrag) Zaehlen(e, ab, stand, gruppen);
  if (in.bad()) {
    *fehler = pfad + ": read error";
    return false;
  }
  return true;
}

}  // namespace

bool Meldung_BeendetLauf(const std::string& funktion) {
  return funktion == "dbConnect" || funktion == "Nzs_Ermitteln";
}

bool Meldungen_Zaehlen(const std::string& pfad, const std::string& ab, MeldungStand* stand, std::string* fehler) {
  *stand = MeldungStand{};
  Gruppen gruppen;
  bool da = false;
  // The backup holds the older entries: those before the file's rotation.
  if (!Lesen(Sicherung(pfad), ab, stand, &gruppen, &da, fehler)) return false;
  if (!Lesen(pfad, ab, stand, &gruppen, &da, fehler)) return false;
  stand->datei = da;
  for (auto& g : gruppen) stand->gruppen.push_back(std::move(g.second));
  std::stable_sort(stand->gruppen.begin(), stand->gruppen.end(),
                   [](const MeldungGruppe& a, const MeldungGruppe& b) { return a.anzahl > b.anzahl; });
  return true;
}
