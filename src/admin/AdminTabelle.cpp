#include "admin/AdminTabelle.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

std::string Formatiert(const char* dat, const char* uhr) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "%.4s-%.2s-%.2s %.2s:%.2s:%.2s", dat, dat + 4, dat + 6, uhr, uhr + 2, uhr + 4);
  return buf;
}

}  // namespace

std::string AdminTabelle_Text(const AdminTabelle& t) {
  std::vector<std::size_t> breite(t.kopf.size());
  for (std::size_t c = 0; c < t.kopf.size(); ++c) breite[c] = t.kopf[c].size();
  for (const auto& z : t.zeilen) {
    for (std::size_t c = 0; c < z.size() && c < breite.size(); ++c) breite[c] = std::max(breite[c], z[c].size());
  }
  std::string text;
  auto zeile = [&](const std::vector<std::string>& z) {
    std::string out(static_cast<std::size_t>(std::max(t.einzug, 0)), ' ');
    for (std::size_t c = 0; c < z.size() && c < breite.size(); ++c) {
      if (c > 0) out.append(2, ' ');
      const std::size_t pad = breite[c] - z[c].size();
      if (c < t.rechts.size() && t.rechts[c]) {
        out.append(pad, ' ').append(z[c]);
      } else {
        out.append(z[c]).append(pad, ' ');
      }
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    text.append(out).append(1, '\n');
  };
  zeile(t.kopf);
  for (const auto& z : t.zeilen) zeile(z);
  return text;
}

void AdminTabelle_Drucken(const AdminTabelle& t) { std::fputs(AdminTabelle_Text(t).c_str(), stdout); }

std::string Admin_Dauer(int64_t s, AdminDauerForm form) {
  const bool minus = s < 0;
  if (minus) s = -s;
  char buf[48];
  if (form == ADMIN_DAUER_HMS || s % 60 != 0) {
    std::snprintf(buf, sizeof buf, "%s%lld:%02lld:%02lld", minus ? "-" : "", static_cast<long long>(s / 3600),
                  static_cast<long long>(s / 60 % 60), static_cast<long long>(s % 60));
  } else {
    std::snprintf(buf, sizeof buf, "%s%lld:%02lld", minus ? "-" : "", static_cast<long long>(s / 3600),
                  static_cast<long long>(s / 60 % 60));
  }
  return buf;
}

int64_t Admin_Sekunden(double wert) {
  const long long hundertstel = std::llround(wert * 100.0);
  return static_cast<int64_t>((hundertstel / 100) * 60 + hundertstel % 100);
}

std::string Admin_Wert(double wert) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.2f", wert);
  return buf;
}

std::string Admin_Zeitpunkt(const char* t) {
  if (std::strlen(t) != 14) return *t == '\0' ? "-" : t;
  return Formatiert(t, t + 8);
}

std::string Admin_Zeitpunkt(const char* dat, const char* uhr) {
  if (std::strlen(dat) != 8 || std::strlen(uhr) != 6) {
    std::string s(dat);
    s.append(1, ' ').append(uhr);
    return s == " " ? std::string("-") : s;
  }
  return Formatiert(dat, uhr);
}

std::string Admin_Uhr(const char* uhr) {
  if (std::strlen(uhr) != 6) return uhr;
  char buf[12];
  std::snprintf(buf, sizeof buf, "%.2s:%.2s:%.2s", uhr, uhr + 2, uhr + 4);
  return buf;
}

std::string Admin_Feld(const char* t) { return *t == '\0' ? "-" : t; }
