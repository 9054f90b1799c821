// The batch with a settings file that is no settings file: one that never
// ends or never opens must fail the connect at once, not hold the run.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "RunFixture.h"
#include "config/Ini.h"

TEST(SettingsFileRun, ANonRegularOrOverLongSettingsFileFailsTheConnect) {
  RunTree tree("sqlite");
  tree.Install();
  const std::string ini = tree.root() + "/files/korvalis.ini";
  const std::string good = ReadFile(ini);
  tree.Sql("insert into Kzt563Mrk (MrkKng,MrkApl,MrkApk,MrkApp,MrkPnr,MrkBnr,MrkObj,MrkMdt,MrkEsb) "
           "values ('NZS','APL1','K1','P1','N1',1,'OBJ','2004-10-26 08:00:00','E')");
  const struct {
    const char* what;
    int kind;  // 0 FIFO without a writer, 1 link to /dev/zero, 2 a folder, 3 over the bound
  } cases[] = {{"fifo", 0}, {"/dev/zero", 1}, {"folder", 2}, {"over the bound", 3}};
  for (const auto& c : cases) {
    std::remove(ini.c_str());
    rmdir(ini.c_str());
    switch (c.kind) {
      case 0: ASSERT_EQ(mkfifo(ini.c_str(), 0600), 0); break;
      case 1: ASSERT_EQ(symlink("/dev/zero", ini.c_str()), 0); break;
      case 2: ASSERT_EQ(mkdir(ini.c_str(), 0700), 0); break;
      default: {
        // The real settings first, then comment lines past the bound.
        std::FILE* f = std::fopen(ini.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::string big = good;
        while (big.size() <= INI_DATEI_MAX) big += "; ----------------------------------------\r\n";
        std::fwrite(big.data(), 1, big.size(), f);
        std::fclose(f);
      }
    }
    std::remove(tree.logPath().c_str());
    EXPECT_EQ(tree.Batch({"RUN"}), 0) << c.what;  // RunProgram gives -1 after a minute
    const std::vector<LogLine> log = tree.Log();
    ASSERT_EQ(log.size(), 1u) << c.what;
    EXPECT_EQ(log[0].funktion, "dbConnect");
    EXPECT_EQ(log[0].message, "Fehlerhafte Connect mit der DB ");
    EXPECT_LT(log[0].errorCode, 0);
    EXPECT_EQ(tree.Value("select count(*) from Kzt554Err"), "0") << c.what;
  }
  // The same installation with its real settings file runs.
  std::remove(ini.c_str());
  rmdir(ini.c_str());
  {
    std::FILE* f = std::fopen(ini.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(good.data(), 1, good.size(), f);
    std::fclose(f);
  }
  std::remove(tree.logPath().c_str());
  EXPECT_EQ(tree.Batch({"RUN"}), 0);
  EXPECT_TRUE(tree.Log().empty());
  EXPECT_EQ(tree.Value("select count(*) from Kzt554Err"), "1");
}
