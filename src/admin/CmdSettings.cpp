// welfrast-admin settings --login L --password P --service S FILE: writes the
// encrypted settings file the batch reads its database login from.

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "admin/AdminArgs.h"
#include "admin/AdminSettings.h"
#include "admin/Commands.h"

namespace {

// kCmd names the command in the usage and failure messages of the Admin_ helpers.
const char kCmd[] = "settings";

void SettingsUsage() {
  std::printf(
      "usage: welfrast-admin settings --login L --password P --service S [--force] FILE\n\n"
      "Writes the settings file FILE with the database login of the batch: the three\n"
      "entries LOGIN, PASS and NET8, each value stored encrypted (at most %zu\n"
      "characters each). The file is created readable by its owner only (mode 0600).\n\n"
      "  --login L      database user\n"
      "  --password P   its password; '-' reads it from the first line of standard\n"
      "                 input, so that it does not show in the process list\n"
      "  --service S    the database: sqlite:PATH (a relative PATH is taken from the\n"
      "                 batch's working directory), postgresql://HOST/DB or\n"
      "                 pgservice:NAME or odbc:NAME (an ODBC data source)\n"
      "  --force        replace an existing FILE\n\n"
      "The batch reads ..\\..\\..\\..\\files\\korvalis.ini relative to its working\n"
      "directory: for a working directory ROOT/a/b/c/d, FILE is ROOT/files/korvalis.ini.\n",
      SETTINGS_WERT_MAX);
}

}  // namespace

int Admin_Settings(int argc, char** argv) {
  const char* login = nullptr;
  const char* password = nullptr;
  const char* service = nullptr;
  bool force = false;
  // --force has no value and sets the bool through the third field; the other three options take a
  // string.
  const AdminOption options[] = {
      {"--login", &login, nullptr},
      {"--password", &password, nullptr},
      {"--service", &service, nullptr},
      {"--force", nullptr, &force},
  };
  const char* pos[1] = {};
  int count = 0;
  switch (Admin_ParseArgs(kCmd, argc, argv, options, 4, pos, 1, &count)) {
    case AdminParse::Help: SettingsUsage(); return 0;
    case AdminParse::Error: return 2;
    case AdminParse::Ok: break;
  }
  // The checks run in this order, so only the first missing piece is reported.
  if (login == nullptr) return Admin_UsageError(kCmd, "--login is missing");
  if (password == nullptr) return Admin_UsageError(kCmd, "--password is missing");
  if (service == nullptr) return Admin_UsageError(kCmd, "--service is missing");
  if (count != 1) return Admin_UsageError(kCmd, "expected the settings FILE");
  // The service form is checked before standard input is read, so a wrong command line does not
  // consume the password line.
  if (!Admin_ServiceKnown(service)) {
    return Admin_UsageError(kCmd, "unknown service form (expected sqlite:PATH, postgresql://..., pgservice:NAME or odbc:NAME)");
  }

  std::string fromStdin;
  if (std::strcmp(password, "-") == 0) {
    // The error path is taken only when getline fails with nothing read. A last line without a
    // newline still yields its text. An empty line yields an empty password, which is passed on to
    // Settings_Text.
    if (!std::getline(std::cin, fromStdin) && fromStdin.empty()) {
      return Admin_Fail(kCmd, "--password -: no line on standard input");
    }
    // This strips a CRLF line ending: "pw\r\n" becomes "pw".
    if (!fromStdin.empty() && fromStdin.back() == '\r') fromStdin.pop_back();
    // password now points into fromStdin, which lives until the function returns, past every use
    // below.
    password = fromStdin.c_str();
  }

  std::string text;
  std::string error;
  // Values that Settings_Text rejects are reported as usage errors. A failure writing the file
  // goes through Admin_Fail instead.
  if (!Settings_Text(login, password, service, &text, &error)) return Admin_UsageError(kCmd, "%s", error.c_str());
  if (!Settings_Schreiben(pos[0], text, force, &error)) return Admin_Fail(kCmd, "%s", error.c_str());
  std::printf("settings written to %s (LOGIN, PASS, NET8)\n", pos[0]);
  return 0;
}
