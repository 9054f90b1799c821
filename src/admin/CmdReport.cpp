// welfrast-admin report SERVICE [--workplace APL] [--person PNR] [--html FILE]:
// what the batch left in the database, as plain aligned text or as a page.

#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "admin/AdminArgs.h"
#include "admin/AdminBericht.h"
#include "admin/AdminZeilen.h"
#include "admin/Commands.h"
#include "admin/ReportHtml.h"
#include "db/engine/session/DbSession.h"
#include "db/engine/DbStatus.h"
#include "util/Clock.h"

namespace {

// kCmd names the command in every usage and failure message passed to the Admin_ helpers.
const char kCmd[] = "report";

void ReportUsage() {
  // ADMIN_LAUF_PAUSE is the gap that groups protocol rows into one run. It is cast to long long to
  // match %lld.
  std::printf(
      "usage: welfrast-admin report SERVICE [--workplace APL] [--person PNR] [--html FILE]\n\n"
      "Shows what the batch left in the database:\n"
      "  - the work rows (Kzt590Nza, NzaSa 1) with begin, end and time buckets, numbered\n"
      "    (welfrast-admin explain SERVICE --row N shows how the batch arrives at row N);\n"
      "  - the interruption rows (NzaSa 2) with their shares of the interrupted time;\n"
      "  - the protocol rows (Kzt554Err) of the latest run: the newest row and every\n"
      "    row before it written less than %lld seconds after its predecessor;\n"
      "  - timeline events (Kzt561Mlt) left behind, which a sound run does not leave.\n"
      "Times are shown as hours:minutes, with :seconds where there are any; the\n"
      "database holds them in the minutes.seconds form (90 seconds are 1.30).\n\n"
      "  --workplace APL   only usage-time rows of workplace APL\n"
      "  --person PNR      only usage-time rows of personnel number PNR\n"
      "  --html FILE       write the report as one page FILE instead (no script, nothing\n"
      "                    loaded from elsewhere, printable), with the picture of every\n"
      "                    evaluated work row as explain --svg draws it\n"
      "The filters apply to the usage-time rows; protocol rows and timeline events\n"
      "are always shown whole.\n"
      "SERVICE is sqlite:PATH, postgresql://..., pgservice:NAME or odbc:NAME (login from\n"
      "WELFRAST_LOGIN and WELFRAST_PASSWORD); the database must exist.\n",
      static_cast<long long>(ADMIN_LAUF_PAUSE));
}

}  // namespace

int Admin_Report(int argc, char** argv) {
  const char* apl = nullptr;
  const char* pnr = nullptr;
  const char* html = nullptr;
  // Each option fills its const char* target, which stays nullptr when the option is absent. Three
  // options and one positional slot are passed, and count receives the number of positionals
  // found.
  const AdminOption options[] = {{"--workplace", &apl, nullptr}, {"--person", &pnr, nullptr}, {"--html", &html, nullptr}};
  const char* pos[1] = {};
  int count = 0;
  switch (Admin_ParseArgs(kCmd, argc, argv, options, 3, pos, 1, &count)) {
    case AdminParse::Help: ReportUsage(); return 0;
    case AdminParse::Error: return 2;
    case AdminParse::Ok: break;
  }
  if (count != 1) return Admin_UsageError(kCmd, "expected SERVICE");
  // An empty --html argument is rejected here, before the database is opened.
  if (html != nullptr && *html == '\0') return Admin_UsageError(kCmd, "--html needs a file name");
  AdminZeilenFilter f;
  f.apl = apl;
  f.pnr = pnr;
  // A nonzero result from the filter check is already the exit code and is returned as it is.
  if (const int rc = AdminZeilen_FilterPruefen(kCmd, f)) return rc;

  std::unique_ptr<DbDriver> db(Admin_OpenExisting(kCmd, pos[0]));
  if (db == nullptr) return 1;
  // Locals are destroyed in reverse order, so Db_Install(nullptr) runs before the unique_ptr
  // deletes db, on every return below.
  struct Abbau {
    ~Abbau() { Db_Install(nullptr); }
  } abbau;
  // Everything is read before anything is written, so a failure gives one
  // line on stderr and no half report.
  AdminBericht b;
  int st = AdminBericht_Lesen(f, &b);
  if (st != DB_OK) return Admin_Fail(kCmd, "reading the database failed: %s (status %d)", Admin_StatusText(st), st);
  if (html == nullptr) {
    std::fputs(AdminBericht_Text(b).c_str(), stdout);
    // The exit code also covers the flush, so a write error on stdout yields 1 even after the text
    // has been formatted.
    return std::fflush(stdout) == 0 ? 0 : 1;
  }

  std::vector<ReportBild> bilder;
  st = ReportHtml_Bilder(db.get(), b, &bilder);
  // ORA_UNIMPLEMENTED gets its own message. Any other non-OK status falls to the generic one
  // below.
  if (st == ORA_UNIMPLEMENTED)
    return Admin_Fail(kCmd, "this database engine's driver cannot undo a trial run, which the pictures need");
  if (st != DB_OK) return Admin_Fail(kCmd, "drawing the work rows failed: %s (status %d)", Admin_StatusText(st), st);
  // stand holds the local time as "YYYY-MM-DD HH:MM:SS", which is 19 characters plus the
  // terminator, within the 32-byte buffer.
  std::tm tm{};
  Clock_LocalNow(&tm);
  char stand[32];
  std::strftime(stand, sizeof stand, "%Y-%m-%d %H:%M:%S", &tm);
  const std::string seite = ReportHtml_Seite(b, bilder, stand);
  // The page is written in binary mode over any old content. close() comes before the !out test so
  // that a failure flushing on close is caught as well.
  std::ofstream out(html, std::ios::binary | std::ios::trunc);
  out << seite;
  out.close();
  if (!out) return Admin_Fail(kCmd, "cannot write %s", html);
  std::size_t gezeichnet = 0;
  // Only pictures with SVG text count as drawn. For example, 5 work rows of which 3 have an SVG
  // print "5 work rows, 3 evaluated ones drawn".
  for (const ReportBild& bild : bilder) gezeichnet += bild.svg.empty() ? 0 : 1;
  std::printf("report written to %s: %zu work rows, %zu evaluated ones drawn\n", html, b.arbeit.size(), gezeichnet);
  return std::fflush(stdout) == 0 ? 0 : 1;
}
