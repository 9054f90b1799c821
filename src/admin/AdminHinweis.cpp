/*
 * Builds the copyable commands of the demo's closing hint and finds the running program's folder.
 * Program paths come from Programm, which joins folder and name in the form's spelling, and every
 * word of a command is quoted by ShWort or CmdWort to match that form.
 */
#include "admin/AdminHinweis.h"

#include <filesystem>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#endif

namespace fs = std::filesystem;

namespace {

// A word for sh: in single quotes, a single quote inside as '\''.
std::string ShWort(const std::string& s) {
  // Example: it's becomes 'it'\''s', where the quote closes, an escaped quote follows, and a new
  // quote opens.
  std::string out(1, '\'');
  for (char c : s) {
    if (c == '\'') {
      out.append("'\\''");
    } else {
      out.push_back(c);
    }
  }
  out.push_back('\'');
  return out;
}

// A word for cmd.exe: in double quotes (a Windows path holds none).
std::string CmdWort(const std::string& s) {
  std::string out(1, '"');
  out.append(s).push_back('"');
  return out;
}

std::string Programm(const std::string& ordner, const char* name, HinweisForm form) {
  std::string pfad = ordner;
  const char trenner = form == HinweisForm::Windows ? '\\' : '/';
  // A separator is added only when the folder does not already end in one; on Windows a trailing
  // '/' counts too. An empty folder gets none, so the program stays a bare name.
  if (!pfad.empty() && pfad.back() != trenner && !(form == HinweisForm::Windows && pfad.back() == '/')) {
    pfad.push_back(trenner);
  }
  pfad.append(name);
  if (form == HinweisForm::Windows) pfad.append(".exe");
  return pfad;
}

}  // namespace

HinweisForm Hinweis_Plattform() {
#ifdef _WIN32
  return HinweisForm::Windows;
#else
  return HinweisForm::Posix;
#endif
}

std::string Demo_Hinweis(const DemoPfade& p, HinweisForm form) {
  const std::string batch = Programm(p.programme, "welfrast", form);
  const std::string admin = Programm(p.programme, "welfrast-admin", form);
  // Same "sqlite:" prefix that Admin_SchemaEngine recognises.
  const std::string dienst = std::string("sqlite:").append(p.datenbank);
  std::string text;
  if (form == HinweisForm::Windows) {
    // cd /d also changes the drive.
    text.append("Run the batch there with one argument, then look at what it did (in cmd.exe):\n");
    text.append("  cd /d ").append(CmdWort(p.arbeit)).append(" && ").append(CmdWort(batch)).append(" DEMO\n");
    text.append("  ").append(CmdWort(admin)).append(" report ").append(CmdWort(dienst)).append(1, '\n');
  } else {
    text.append("Run the batch there with one argument, then look at what it did:\n");
    text.append("  cd ").append(ShWort(p.arbeit)).append(" && ").append(ShWort(batch)).append(" DEMO\n");
    text.append("  ").append(ShWort(admin)).append(" report ").append(ShWort(dienst)).append(1, '\n');
  }
  return text;
}

std::string Admin_ProgrammOrdner() {
#ifdef _WIN32
  wchar_t buf[32768];
  const DWORD n = GetModuleFileNameW(nullptr, buf, static_cast<DWORD>(sizeof buf / sizeof buf[0]));
  // A count equal to the buffer size may mean a truncated path, so it is treated as unknown, like
  // the failure value 0.
  if (n == 0 || n >= sizeof buf / sizeof buf[0]) return "";
  const fs::path self(std::wstring(buf, n));
#else
  std::error_code ec;
  // /proc/self/exe links to the running executable; where it cannot be read the folder is empty.
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return "";
#endif
  return self.parent_path().string();
}
