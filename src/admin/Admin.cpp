/*
 * Dispatches the first argument of welfrast-admin to a subcommand from a fixed table, or prints
 * the usage or the version text. Each table entry pairs a name with a handler and the one-line
 * summary that Usage prints. A handler receives argv shifted by one, so the subcommand name is its
 * argv[0] and its result becomes the exit code. Usage mistakes return 2 and help returns 0.
 */
#include "admin/Admin.h"

#include <cstdio>
#include <cstring>

#include "admin/AdminVersion.h"
#include "admin/Commands.h"

namespace {

struct Command {
  const char* name;
  int (*run)(int argc, char** argv);  // argv[0] is the subcommand
  const char* summary;
};

// Usage lists the commands in this order. Lookup takes the first entry whose name matches, and
// entries with a null name are skipped both when listing and when looking up.
const Command kCommands[] = {
    {"init", Admin_Init, "create the tables the batch reads and writes"},
    {"calendar", Admin_Calendar, "add days to the calendar table"},
    {"settings", Admin_Settings, "write the encrypted settings file with the database login"},
    {"encrypt", Admin_Encrypt, "print the stored (encrypted) form of a settings value"},
    {"check", Admin_Check, "tell whether a database is ready for the batch (changes nothing)"},
    {"report", Admin_Report, "show the work rows, buckets, protocol and leftovers of the batch"},
    {"status", Admin_Status, "tell whether the nightly run worked, for monitoring (changes nothing)"},
    {"explain", Admin_Explain, "show step by step what the batch would do with one work row"},
    {"verify", Admin_Verify, "evaluate the rows already evaluated again and compare (changes nothing)"},
    {"demo", Admin_Demo, "create a complete demo installation to run the batch in"},
};

void Usage(std::FILE* to) {
  std::fprintf(to, "usage: welfrast-admin COMMAND [ARGS]\n\ncommands:\n");
  for (const Command& c : kCommands) {
    if (c.name != nullptr) std::fprintf(to, "  %-10s %s\n", c.name, c.summary);
  }
  std::fprintf(to,
               "\nAn installation: init SERVICE, calendar SERVICE FROM TO, settings ... FILE;\n"
               "then run the batch in its working directory and look with report SERVICE;\n"
               "explain SERVICE --row N shows how the batch arrives at one row's values;\n"
               "verify SERVICE compares the values the rows hold with those the batch computes.\n"
               "demo DIR builds all of it with sample data.\n"
               "welfrast-admin COMMAND --help describes a command;\n"
               "welfrast-admin --version prints the version and the database engines of this build.\n");
}

}  // namespace

int Admin_Main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "welfrast-admin: missing command (try --help)\n");
    return 2;
  }
  if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
    Usage(stdout);
    return 0;
  }
  if (std::strcmp(argv[1], "--version") == 0) {
    if (argc > 2) {
      std::fprintf(stderr, "welfrast-admin: --version takes no arguments\n");
      return 2;
    }
    std::fputs(Admin_VersionText().c_str(), stdout);
    // Returns 1 if the version text cannot be flushed to stdout.
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  for (const Command& c : kCommands) {
    if (c.name != nullptr && std::strcmp(c.name, argv[1]) == 0) return c.run(argc - 1, argv + 1);
  }
  // The unknown name is echoed cut to 40 characters.
  std::fprintf(stderr, "welfrast-admin: unknown command '%.40s' (try --help)\n", argv[1]);
  return 2;
}
