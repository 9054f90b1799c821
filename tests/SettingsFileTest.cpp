// The settings file is never replaced without --force, on every platform:
// the writer itself, and the operators' tool around it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "DbFixture.h"
#include "Process.h"
#include "admin/AdminSettings.h"
#include "config/Ini.h"

namespace {

namespace fs = std::filesystem;

// Reads the whole file in binary mode; a file that cannot be opened gives an empty string.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class SettingsFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each test works in its own temporary folder, so the settings path is built inside it.
    ASSERT_FALSE(dir_.path().empty());
    ini_ = dir_.path() + "/korvalis.ini";
  }
  TempDir dir_;
  std::string ini_;
};

TEST_F(SettingsFile, AnExistingFileIsRefusedWithoutReplaceAndReplacedWithIt) {
  struct Case {
    const char* before;  // nullptr: no file yet
    bool replace;
    bool written;
  };
  // A file is written only when none exists yet or replacing is asked for; any existing file, even
  // an empty one, is kept without it.
  const Case cases[] = {
      {nullptr, false, true},
      {nullptr, true, true},
      {"old settings\r\n", false, false},
      {"", false, false},  // even an empty file is kept
      {"old settings\r\n", true, true},
  };
  const std::string text = "[Datenbank];KORVALIS;Benutzer\r\n1;LOGIN;123\r\n";
  for (const Case& c : cases) {
    const std::string what = std::string(c.before != nullptr ? "existing" : "new") + (c.replace ? " replace" : "");
    std::error_code ec;
    // The error_code overload keeps removing a file that is not there from throwing.
    fs::remove(ini_, ec);
    // Writing an empty string still creates the file, which is how the empty-file case exists.
    if (c.before != nullptr) std::ofstream(ini_, std::ios::binary) << c.before;

    std::string error;
    EXPECT_EQ(Settings_Schreiben(ini_.c_str(), text, c.replace, &error), c.written) << what;
    // When the write is refused, the file must still hold exactly the old content.
    EXPECT_EQ(Slurp(ini_), c.written ? text : std::string(c.before)) << what;
    if (!c.written) {
      EXPECT_NE(error.find("exists"), std::string::npos) << what << ": " << error;
      EXPECT_NE(error.find("--force"), std::string::npos) << what << ": " << error;
    }
    // Nothing left beside the file (no temporary of a replace).
    int files = 0;
    // Exactly one regular file must remain, so a replace must not leave a temporary file beside
    // it.
    for (const auto& e : fs::directory_iterator(dir_.path())) files += e.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 1) << what;
  }
}

TEST_F(SettingsFile, AFolderThatDoesNotExistCreatesNothing) {
  const std::string missing = dir_.path() + "/no/korvalis.ini";
  for (bool replace : {false, true}) {
    std::string error;
    EXPECT_FALSE(Settings_Schreiben(missing.c_str(), "x\r\n", replace, &error)) << replace;
    EXPECT_FALSE(error.empty());
    // A failed write must not create the missing parent folder.
    EXPECT_FALSE(fs::exists(dir_.path() + "/no"));
  }
}

// The real program, as an operator calls it.
TEST_F(SettingsFile, TheToolRefusesToOverwriteWithoutForce) {
  const std::string admin = std::string(WELFRAST_BIN_DIR) + "/welfrast-admin";
  const std::string out = dir_.path() + "/admin.out";
  // Runs the admin tool with the settings path as the last argument; its output goes to out, and
  // its error text is read from out plus ".err".
  auto write = [&](const char* password, bool force) {
    std::vector<std::string> args = {"settings", "--login", "scott", "--password", password, "--service", "sqlite:x.db"};
    if (force) args.push_back("--force");
    args.push_back(ini_);
    return RunProgram(admin, args, dir_.path(), out);
  };
  // Reads the PASS value back through the same reader the program uses.
  auto password = [&] {
    char v[INI_WERT_LEN];
    Ini_Lesen("", "PASS", 0, ini_.c_str(), v, sizeof v);
    return std::string(v);
  };

  ASSERT_EQ(write("first", false), 0) << Slurp(out + ".err");
  EXPECT_EQ(password(), "first");
  const std::string before = Slurp(ini_);

  EXPECT_NE(write("second", false), 0);
  EXPECT_EQ(Slurp(ini_), before);
  EXPECT_EQ(password(), "first");
  const std::string err = Slurp(out + ".err");
  EXPECT_NE(err.find("--force"), std::string::npos) << err;
  // The refusal message must not echo the refused password.
  EXPECT_EQ(err.find("second"), std::string::npos) << err;

  ASSERT_EQ(write("second", true), 0) << Slurp(out + ".err");
  EXPECT_EQ(password(), "second");
}

}  // namespace
