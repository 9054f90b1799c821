// A subcommand that refuses a SQLite file lacking the batch's tables leaves
// it exactly as it found it: an empty file stays empty, another program's
// database keeps its bytes (its journal mode included), and no file appears
// beside either.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "DbFixture.h"
#include "RunFixture.h"

namespace {

namespace fs = std::filesystem;

const std::string kAdmin = std::string(WELFRAST_BIN_DIR) + "/welfrast-admin";

// Names only, not contents; compared before and after to catch a journal or any other file the
// tool leaves beside the databases.
std::set<std::string> Files(const std::string& dir) {
  std::set<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) out.insert(e.path().filename().string());
  return out;
}

TEST(AdminRefusal, ADatabaseWithoutTheTablesIsLeftAsItWas) {
  TempDir dir;
  const std::string empty = dir.path() + "/empty.db";
  const std::string foreign = dir.path() + "/foreign.db";
  { std::ofstream(empty, std::ios::binary); }
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(foreign.c_str(), &db), SQLITE_OK);
    SqlExec(db, "create table Other (x integer)");
    SqlExec(db, "insert into Other values (1)");
    sqlite3_close(db);
  }
  const std::string emptyBytes = ReadFile(empty);
  const std::string foreignBytes = ReadFile(foreign);
  ASSERT_EQ(emptyBytes.size(), 0u);
  // Byte 18 of a SQLite header is the write version, 1 for rollback journal and 2 for WAL, so a
  // switch to WAL by the tool would show up in the byte comparison below.
  ASSERT_EQ(foreignBytes[18], 1) << "the other program's database is in rollback-journal mode";
  const std::set<std::string> before = Files(dir.path());

  struct Fall {
    std::vector<std::string> args;
    int exitCode;
  };
  // Every subcommand runs against both files; each must fail with exit code 1, except status,
  // which must give 3.
  for (const std::string& file : {empty, foreign}) {
    const std::string service = "sqlite:" + file;
    for (const Fall& f : std::vector<Fall>{{{"calendar", service, "20260101", "20261231"}, 1},
                                           {{"report", service}, 1},
                                           {{"explain", service, "--row", "1"}, 1},
                                           {{"check", service}, 1},
                                           {{"status", service}, 3}}) {
      std::vector<std::string> args = f.args;
      // RunProgram puts standard output into out and standard error into out.err, which the next
      // line reads together.
      const int rc = RunProgram(kAdmin, args, dir.path(), dir.path() + "/out");
      EXPECT_EQ(rc, f.exitCode) << args[0] << " " << file;
      const std::string said = ReadFile(dir.path() + "/out.err") + ReadFile(dir.path() + "/out");
      EXPECT_NE(said.find("tables are missing"), std::string::npos) << args[0] << ": " << said;
      // Both output files are removed before the directory comparison so that only files left by
      // the tool count.
      fs::remove(dir.path() + "/out");
      fs::remove(dir.path() + "/out.err");
      // Checked after each subcommand so that a failure names the first one that changed a file.
      EXPECT_EQ(ReadFile(empty), emptyBytes) << args[0] << " changed the empty file";
      EXPECT_EQ(ReadFile(foreign), foreignBytes) << args[0] << " changed the other program's database";
      EXPECT_EQ(Files(dir.path()), before) << args[0] << " left a file beside the database";
    }
  }
}

}  // namespace
