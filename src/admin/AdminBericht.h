// The report of welfrast-admin: what the batch left in the database, read
// once into tables (the work rows, numbered as explain --row takes them, the
// interruption rows, the protocol rows of the latest run, the timeline events
// left behind) with the legend of every column shown. report prints it as
// aligned text, report --html as a page.
#pragma once

#include <string>
#include <vector>

#include "admin/AdminTabelle.h"
#include "admin/AdminZeilen.h"

// One part of the report: its heading, its table (no rows: the part is
// empty, said by leer), and a line under the table.
struct AdminBerichtTeil {
  std::string titel;
  AdminTabelle tabelle;
  std::string leer;  // the text instead of the table when it has no row
  std::string fuss;  // a summary under the table, "" for none
};

// The meaning of one column.
struct AdminSpalte {
  std::string name;
  std::string text;  // may run over several lines
};

struct AdminLegende {
  std::string titel;  // may run over several lines
  std::vector<AdminSpalte> spalten;
};

struct AdminBericht {
  std::vector<AdminZeile> arbeit;  // the work rows, in the order of their numbers (from 1)
  AdminBerichtTeil teile[4];       // work rows, interruption rows, protocol rows, timeline events
  std::string zeiten;              // how times are written
  std::vector<AdminLegende> legenden;  // of the tables shown
};

// Protocol rows closer together than this (seconds) belong to one run.
constexpr long ADMIN_LAUF_PAUSE = 60;

// Reads the report from the session's database; 0 or the status of the
// statement that failed.
int AdminBericht_Lesen(const AdminZeilenFilter& f, AdminBericht* b);

// The report as aligned text.
std::string AdminBericht_Text(const AdminBericht& b);
