// How welfrast-admin prints: tables with aligned columns, durations, instants
// and time values, the same for every subcommand.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A table printed with aligned columns, the header first, each column as wide
// as its widest cell, two blanks between columns and no blanks at the end of
// a line.
struct AdminTabelle {
  std::vector<std::string> kopf;
  std::vector<bool> rechts;  // right-aligned columns (numbers); a column not listed is left-aligned
  std::vector<std::vector<std::string>> zeilen;
  int einzug = 0;  // blanks before every line
};

// The table's lines, each ending in a newline.
std::string AdminTabelle_Text(const AdminTabelle& t);

// Prints AdminTabelle_Text to stdout.
void AdminTabelle_Drucken(const AdminTabelle& t);

// How a duration shows its seconds.
enum AdminDauerForm : int {
  ADMIN_DAUER_HM,  // H:MM, with :SS only where there are any
  ADMIN_DAUER_HMS  // always H:MM:SS
};

// Seconds as hours:minutes[:seconds], a negative one with a leading "-".
std::string Admin_Dauer(int64_t sekunden, AdminDauerForm form);

// Seconds of a time value in the minutes.seconds form (1.30 is 90 seconds).
int64_t Admin_Sekunden(double wert);

// A time value as stored, with two decimals ("405.00").
std::string Admin_Wert(double wert);

// yyyymmddHHMMSS as "YYYY-MM-DD HH:MM:SS"; any other text as it is, "-" for
// an empty one.
std::string Admin_Zeitpunkt(const char* stempel);

// A date (yyyymmdd) and a time (HHMMSS) as "YYYY-MM-DD HH:MM:SS"; texts of
// other lengths as "date time", "-" when both are empty.
std::string Admin_Zeitpunkt(const char* dat, const char* uhr);

// HHMMSS as "HH:MM:SS"; any other text as it is.
std::string Admin_Uhr(const char* uhr);

// A text, "-" when it is empty.
std::string Admin_Feld(const char* text);
