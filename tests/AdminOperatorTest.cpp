// What an operator meets first: the version of a build, the demo's closing
// hint (commands that work when copied, in the platform's own form) and the
// report's legend of every column it prints.

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "DbFixture.h"
#include "RunFixture.h"
#include "admin/AdminHinweis.h"
#include "admin/AdminVersion.h"

#ifdef WELFRAST_LIBPQ
#include <libpq-fe.h>
#endif

namespace {

namespace fs = std::filesystem;

const std::string kAdmin = std::string(WELFRAST_BIN_DIR) + "/welfrast-admin";
const std::string kBatch = std::string(WELFRAST_BIN_DIR) + "/welfrast";

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> l;
  std::istringstream in(text);
  for (std::string s; std::getline(in, s);) l.push_back(s);
  return l;
}

struct Lauf {
  int exitCode;
  std::string out, err;
};

Lauf Starten(const std::string& program, const std::vector<std::string>& args, const std::string& cwd,
         const std::vector<std::string>& env = {}) {
  const std::string outFile = cwd + "/operator-test.out";
  Lauf r;
  r.exitCode = RunProgram(program, args, cwd, outFile, env);
  r.out = ReadFile(outFile);
  r.err = ReadFile(outFile + ".err");
  return r;
}

// The version named by the project line of the build description.
std::string ProjectVersion() {
  const std::string cmake = ReadFile(std::string(WELFRAST_SOURCE_DIR) + "/CMakeLists.txt");
  std::smatch m;
  if (!std::regex_search(cmake, m, std::regex(R"(project\(welfrast\s+VERSION\s+([0-9][0-9.]*))"))) return "";
  return m[1];
}

// ---------------------------------------------------------------------------

TEST(AdminVersion, NamesTheProjectVersionAndTheEnginesOfTheBuild) {
  const std::string version = ProjectVersion();
  ASSERT_FALSE(version.empty()) << "no project(welfrast VERSION ...) line";
  const std::vector<std::string> lines = Lines(Admin_VersionText());
  ASSERT_EQ(lines.size(), 2u) << Admin_VersionText();
  EXPECT_EQ(lines[0], "welfrast-admin (welfrast) " + version);
  const std::string engines = lines[1];
  EXPECT_EQ(engines.rfind("engines: SQLite " + std::string(sqlite3_libversion()), 0), 0u) << engines;
#ifdef WELFRAST_LIBPQ
  const std::string libpq = ", PostgreSQL (libpq " + std::to_string(PQlibVersion() / 10000) + ".";
  EXPECT_NE(engines.find(libpq), std::string::npos) << engines;
#else
  EXPECT_EQ(engines.find("PostgreSQL"), std::string::npos) << engines;
#endif
#ifdef WELFRAST_ODBC
  EXPECT_NE(engines.find(", ODBC"), std::string::npos) << engines;
#else
  EXPECT_EQ(engines.find("ODBC"), std::string::npos) << engines;
#endif

  // The program prints the same, and takes nothing after --version.
  TempDir dir;
  const Lauf r = Starten(kAdmin, {"--version"}, dir.path());
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, Admin_VersionText());
  EXPECT_EQ(r.err, "");
  const Lauf extra = Starten(kAdmin, {"--version", "report"}, dir.path());
  EXPECT_EQ(extra.exitCode, 2);
  EXPECT_EQ(extra.out, "");
  EXPECT_EQ(Lines(extra.err).size(), 1u) << extra.err;
  // The tool's help names it.
  EXPECT_NE(Starten(kAdmin, {"--help"}, dir.path()).out.find("--version"), std::string::npos);
}

TEST(AdminVersion, TheBatchTakesVersionAsItsOneArgumentLikeAnyText) {
  // No option of its own: "--version" is the run's argument, the run starts
  // (and here, without a settings file, fails to connect) and prints nothing.
  TempDir dir;
  ASSERT_EQ(mkdir((dir.path() + "/Msg").c_str(), 0755), 0);
  const Lauf r = Starten(kBatch, {"--version"}, dir.path());
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  const std::string log = ReadFile(dir.path() + "/Msg/Welfrast.Txt");
  EXPECT_NE(log.find("Funktion___: dbConnect\r\n"), std::string::npos) << log;
}

// ---------------------------------------------------------------------------

struct HinweisFall {
  const char* what;
  HinweisForm form;
  DemoPfade pfade;
  const char* batchLine;
  const char* reportLine;
};

TEST(DemoHint, CommandsInEachPlatformsFormWithFullPaths) {
  const HinweisFall cases[] = {
      {"installed programs", HinweisForm::Posix,
       {"/usr/bin", "/srv/wf/site/bde/batch/welfrast", "/srv/wf/welfrast.db"},
       "  cd '/srv/wf/site/bde/batch/welfrast' && '/usr/bin/welfrast' DEMO",
       "  '/usr/bin/welfrast-admin' report 'sqlite:/srv/wf/welfrast.db'"},
      {"blank and quote in the paths", HinweisForm::Posix,
       {"/home/o'neil/welfrast build", "/home/o'neil/my demo/site/bde/batch/welfrast", "/home/o'neil/my demo/welfrast.db"},
       "  cd '/home/o'\\''neil/my demo/site/bde/batch/welfrast' && '/home/o'\\''neil/welfrast build/welfrast' DEMO",
       "  '/home/o'\\''neil/welfrast build/welfrast-admin' report 'sqlite:/home/o'\\''neil/my demo/welfrast.db'"},
      {"programs in the root folder", HinweisForm::Posix,
       {"/", "/d/site/bde/batch/welfrast", "/d/welfrast.db"},
       "  cd '/d/site/bde/batch/welfrast' && '/welfrast' DEMO",
       "  '/welfrast-admin' report 'sqlite:/d/welfrast.db'"},
      {"program folder unknown", HinweisForm::Posix,
       {"", "/d/site/bde/batch/welfrast", "/d/welfrast.db"},
       "  cd '/d/site/bde/batch/welfrast' && 'welfrast' DEMO",
       "  'welfrast-admin' report 'sqlite:/d/welfrast.db'"},
      {"Windows, another drive", HinweisForm::Windows,
       {"C:\\Program Files\\Welfrast", "D:\\demo\\site\\bde\\batch\\welfrast", "D:\\demo\\welfrast.db"},
       "  cd /d \"D:\\demo\\site\\bde\\batch\\welfrast\" && \"C:\\Program Files\\Welfrast\\welfrast.exe\" DEMO",
       "  \"C:\\Program Files\\Welfrast\\welfrast-admin.exe\" report \"sqlite:D:\\demo\\welfrast.db\""},
      {"Windows, drive root", HinweisForm::Windows,
       {"C:\\", "C:\\d\\site\\bde\\batch\\welfrast", "C:\\d\\welfrast.db"},
       "  cd /d \"C:\\d\\site\\bde\\batch\\welfrast\" && \"C:\\welfrast.exe\" DEMO",
       "  \"C:\\welfrast-admin.exe\" report \"sqlite:C:\\d\\welfrast.db\""},
      {"Windows, program folder unknown", HinweisForm::Windows,
       {"", "C:\\d\\site\\bde\\batch\\welfrast", "C:\\d\\welfrast.db"},
       "  cd /d \"C:\\d\\site\\bde\\batch\\welfrast\" && \"welfrast.exe\" DEMO",
       "  \"welfrast-admin.exe\" report \"sqlite:C:\\d\\welfrast.db\""},
  };
  for (const HinweisFall& c : cases) {
    const std::string text = Demo_Hinweis(c.pfade, c.form);
    ASSERT_FALSE(text.empty()) << c.what;
    EXPECT_EQ(text.back(), '\n') << c.what;
    const std::vector<std::string> lines = Lines(text);
    ASSERT_EQ(lines.size(), 3u) << c.what << "\n" << text;
    EXPECT_EQ(lines[0].rfind("Run the batch there", 0), 0u) << c.what;
    EXPECT_EQ(lines[0].find("cmd.exe") != std::string::npos, c.form == HinweisForm::Windows) << c.what;
    EXPECT_EQ(lines[1], c.batchLine) << c.what;
    EXPECT_EQ(lines[2], c.reportLine) << c.what;
  }
#ifdef _WIN32
  EXPECT_EQ(Hinweis_Plattform(), HinweisForm::Windows);
#else
  EXPECT_EQ(Hinweis_Plattform(), HinweisForm::Posix);
#endif
}

TEST(DemoHint, ProgramFolderIsWhereTheRunningProgramLies) {
  // The test program is built into the same folder as the two programs.
  const std::string ordner = Admin_ProgrammOrdner();
  ASSERT_FALSE(ordner.empty());
  std::error_code ec;
  EXPECT_TRUE(fs::equivalent(ordner, WELFRAST_BIN_DIR, ec)) << ordner << " " << ec.message();
  EXPECT_TRUE(fs::path(ordner).is_absolute()) << ordner;
}

#ifndef _WIN32
TEST(DemoHint, ThePrintedCommandsWorkWhenCopied) {
  // A demo folder whose path needs quoting, created from another folder; the
  // commands then run through sh from a third folder, with a PATH that does
  // not lead to the programs.
  TempDir dir;
  const std::string root = dir.path() + "/it's a demo";
  const std::string elsewhere = dir.path() + "/elsewhere";
  ASSERT_EQ(mkdir(elsewhere.c_str(), 0755), 0);
  const Lauf demo = Starten(kAdmin, {"demo", root}, dir.path());
  ASSERT_EQ(demo.exitCode, 0) << demo.err;
  const std::vector<std::string> lines = Lines(demo.out);
  ASSERT_GE(lines.size(), 3u) << demo.out;
  const std::string batchCmd = lines[lines.size() - 2];
  const std::string reportCmd = lines[lines.size() - 1];
  ASSERT_EQ(lines[lines.size() - 3].rfind("Run the batch there", 0), 0u) << demo.out;
  const std::string quotedBin = std::string(1, '\'').append(WELFRAST_BIN_DIR);
  EXPECT_NE(batchCmd.find(quotedBin + "/welfrast' DEMO"), std::string::npos) << batchCmd;
  EXPECT_NE(reportCmd.find(quotedBin + "/welfrast-admin' report"), std::string::npos) << reportCmd;

  const std::vector<std::string> env = {"PATH=/usr/bin:/bin"};
  const Lauf batch = Starten("/bin/sh", {"-c", batchCmd}, elsewhere, env);
  EXPECT_EQ(batch.exitCode, 0) << batch.err;
  EXPECT_EQ(batch.out + batch.err, "");
  // The batch ran in the demo's working directory: its rows are evaluated
  // and its message log holds no entry.
  EXPECT_EQ(ReadFile(root + "/site/bde/batch/welfrast/Msg/Welfrast.Txt").find("ErrorCode__"), std::string::npos);
  const Lauf report = Starten("/bin/sh", {"-c", reportCmd}, elsewhere, env);
  EXPECT_EQ(report.exitCode, 0) << report.err;
  EXPECT_EQ(report.out.rfind("Work rows (Kzt590Nza, NzaSa 1)\n", 0), 0u) << report.out;
  EXPECT_NE(report.out.find("6 work rows: 4 evaluated (Erf Nza_MPA), 1 still open"), std::string::npos)
      << report.out;
}
#endif

// ---------------------------------------------------------------------------

// The cells of a table's header line: the report separates columns by at
// least two blanks and names hold at most one in a row.
std::vector<std::string> HeaderCells(const std::string& line) {
  std::vector<std::string> cells;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && line[i] == ' ') ++i;
    std::size_t e = line.find("  ", i);
    if (e == std::string::npos) e = line.size();
    if (e > i) cells.push_back(line.substr(i, e - i));
    i = e;
  }
  return cells;
}

// The report's legend: per section title the column names it explains (a
// name line is "  NAME  text", a continuation line starts with more blanks).
std::map<std::string, std::set<std::string>> Legend(const std::vector<std::string>& lines) {
  std::map<std::string, std::set<std::string>> sections;
  std::string title;
  bool in = false;
  for (const std::string& l : lines) {
    if (l.rfind("Times are hours:minutes", 0) == 0) in = true;
    if (!in || l.empty()) continue;
    if (l.rfind("Columns of ", 0) == 0 || l.rfind("Time values of ", 0) == 0 || l.rfind("Shares of ", 0) == 0) {
      title = l.substr(0, l.find_first_of(",:"));
    } else if (!title.empty() && l.size() > 3 && l.compare(0, 2, "  ") == 0 && l[2] != ' ') {
      const std::size_t e = l.find("  ", 2);
      sections[title].insert(l.substr(2, e == std::string::npos ? std::string::npos : e - 2));
    }
  }
  return sections;
}

struct TabelleLegende {
  const char* titel;                  // the start of the table's title line
  std::vector<const char*> sections;  // the legend sections that explain it
};

const TabelleLegende kTabellen[] = {
    {"Work rows (", {"Columns of the work and interruption rows", "Time values of a work row"}},
    {"Interruption rows (", {"Columns of the work and interruption rows", "Shares of an interruption row"}},
    {"Protocol rows (", {"Columns of the protocol rows"}},
    {"Timeline events left behind (Kzt561Mlt): ", {"Columns of the timeline events"}},
};

// Checks that every column of every table printed is explained in one of its
// sections, and that no section is printed for a table that is not; returns
// the number of tables printed.
int ExpectEveryColumnExplained(const std::string& report) {
  const std::vector<std::string> lines = Lines(report);
  const auto legend = Legend(lines);
  std::set<std::string> wanted;
  int tables = 0;
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    for (const TabelleLegende& t : kTabellen) {
      if (lines[i].rfind(t.titel, 0) != 0 || lines[i + 1].rfind("none", 0) == 0 || lines[i + 1].empty() ||
          lines[i].find(": none") != std::string::npos) {
        continue;
      }
      ++tables;
      for (const char* s : t.sections) wanted.insert(s);
      for (const std::string& cell : HeaderCells(lines[i + 1])) {
        bool found = false;
        for (const char* s : t.sections) {
          const auto it = legend.find(s);
          found = found || (it != legend.end() && it->second.count(cell) > 0);
        }
        EXPECT_TRUE(found) << "column " << cell << " of " << t.titel << " is not explained\n" << report;
      }
    }
  }
  for (const auto& [title, names] : legend) {
    EXPECT_TRUE(wanted.count(title) > 0) << "legend section without its table: " << title;
    EXPECT_FALSE(names.empty()) << title;
  }
  return tables;
}

TEST(ReportLegend, ExplainsEveryColumnOfEveryTablePrinted) {
  TempDir dir;
  const std::string root = dir.path() + "/demo";
  const Lauf demo = Starten(kAdmin, {"demo", root}, dir.path());
  ASSERT_EQ(demo.exitCode, 0) << demo.err;
  ASSERT_EQ(Starten(kBatch, {"DEMO"}, root + "/site/bde/batch/welfrast").exitCode, 0);
  // A timeline event left behind, as a run cut short would leave it, so
  // that the fourth table is printed too.
  {
    sqlite3* h = nullptr;
    ASSERT_EQ(sqlite3_open((root + "/welfrast.db").c_str(), &h), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(h,
                           "insert into Kzt561Mlt (MltErf,MltDat,MltLfn,MltObj,MltMdt,MltPnr,MltApl,MltApk,MltApp) "
                           "values ('Nza_MPA','20261027080000',1,'AB','2026-10-27 08:00:00','1001','DREH01',"
                           "'A2026-0417','0010')",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(h);
  }
  const Lauf full = Starten(kAdmin, {"report", "sqlite:" + root + "/welfrast.db"}, dir.path());
  ASSERT_EQ(full.exitCode, 0) << full.err;
  EXPECT_EQ(ExpectEveryColumnExplained(full.out), 4) << full.out;
  // The columns the report printed without a word before.
  const auto legend = Legend(Lines(full.out));
  for (const char* name : {"Pzm", "Erf", "Codes"}) {
    EXPECT_EQ(legend.at("Columns of the work and interruption rows").count(name), 1u) << name;
  }
  for (const char* name : {"Uzr", "Rf1"}) {
    EXPECT_EQ(legend.at("Shares of an interruption row").count(name), 1u) << name;
  }

  // Only the work rows of one person under a personnel time model: no
  // interruption shares legend when no interruption row is shown.
  const Lauf one = Starten(kAdmin, {"report", "sqlite:" + root + "/welfrast.db", "--person", "1004"}, dir.path());
  ASSERT_EQ(one.exitCode, 0) << one.err;
  EXPECT_EQ(ExpectEveryColumnExplained(one.out), 3) << one.out;
  EXPECT_EQ(Legend(Lines(one.out)).count("Shares of an interruption row"), 0u) << one.out;

  // An empty database: no table, so no column legend.
  const std::string empty = dir.path() + "/empty.db";
  ASSERT_EQ(Starten(kAdmin, {"init", "sqlite:" + empty}, dir.path()).exitCode, 0);
  const Lauf none = Starten(kAdmin, {"report", "sqlite:" + empty}, dir.path());
  ASSERT_EQ(none.exitCode, 0) << none.err;
  EXPECT_EQ(ExpectEveryColumnExplained(none.out), 0) << none.out;
  EXPECT_TRUE(Legend(Lines(none.out)).empty()) << none.out;
  EXPECT_NE(none.out.find("Times are hours:minutes"), std::string::npos) << none.out;
}

// ---------------------------------------------------------------------------

// The value of the first "Key=" line of a unit file.
std::string UnitValue(const std::string& unit, const std::string& key) {
  for (const std::string& l : Lines(unit)) {
    if (l.rfind(key + "=", 0) == 0) return l.substr(key.size() + 1);
  }
  return "";
}

TEST(SystemdExample, TheServiceRunsTheBatchFourFoldersBelowTheInstallationRoot) {
  const std::string dir = std::string(WELFRAST_SOURCE_DIR) + "/packaging/systemd/";
  const std::string service = ReadFile(dir + "welfrast.service");
  const std::string timer = ReadFile(dir + "welfrast.timer");
  ASSERT_FALSE(service.empty());
  ASSERT_FALSE(timer.empty());

  // The installed batch with exactly one argument, run once per start.
  const std::string exec = UnitValue(service, "ExecStart");
  std::istringstream words(exec);
  std::vector<std::string> w;
  for (std::string s; words >> s;) w.push_back(s);
  ASSERT_EQ(w.size(), 2u) << exec;
  EXPECT_EQ(w[0], "/usr/bin/welfrast");
  EXPECT_EQ(UnitValue(service, "Type"), "oneshot");
  // Started by the timer only: the service has no [Install] of its own.
  EXPECT_EQ(service.find("[Install]"), std::string::npos);
  EXPECT_EQ(UnitValue(timer, "Unit"), "welfrast.service");
  EXPECT_FALSE(UnitValue(timer, "OnCalendar").empty());
  EXPECT_EQ(UnitValue(timer, "WantedBy"), "timers.target");

  // The working directory is where welfrast-admin demo puts the batch's
  // working directory below an installation root: four folders down.
  const fs::path wd = UnitValue(service, "WorkingDirectory");
  ASSERT_TRUE(wd.is_absolute()) << wd;
  std::vector<std::string> parts;
  for (const fs::path& p : wd.relative_path()) parts.push_back(p.string());
  ASSERT_GE(parts.size(), 5u) << wd;
  TempDir tmp;
  const std::string root = tmp.path() + "/root";
  const Lauf demo = Starten(kAdmin, {"demo", root}, tmp.path());
  ASSERT_EQ(demo.exitCode, 0) << demo.err;
  fs::path expected = root;
  for (std::size_t i = parts.size() - 4; i < parts.size(); ++i) expected /= parts[i];
  EXPECT_NE(demo.out.find("  working directory  " + expected.string() + "\n"), std::string::npos)
      << wd << "\n" << demo.out;
}

}  // namespace
