// Two processes writing one message log at the same time (two batch runs):
// each moves the log aside only when the file it has been writing is still
// the log, so neither ever moves a file over the other's backup.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "DbFixture.h"
#include "RunFixture.h"
#include "log/Log.h"
#include "log/LogFs.h"

namespace {

// The entries of one log file as (Funktion, ErrorCode).
std::vector<std::pair<std::string, int>> Entries(const std::string& path) {
  std::vector<std::pair<std::string, int>> out;
  const std::string text = ReadFile(path);
  std::size_t pos = 0;
  while ((pos = text.find("Funktion___: ", pos)) != std::string::npos) {
    pos += 13;
    const std::size_t e = text.find("\r\n", pos);
    const std::string funktion = text.substr(pos, e - pos);
    const std::size_t c = text.find("ErrorCode__: ", e);
    out.emplace_back(funktion, std::atoi(text.c_str() + c + 13));
    pos = c;
  }
  return out;
}

}  // namespace

TEST(LogShared, TwoWritersNeverMoveTheLogOverEachOthersBackup) {
  TempDir dir;
  const std::string log = dir.path() + "/Welfrast.Txt";
  const std::string backup = dir.path() + "/Welfrast.old";
  // Each writer passes the limit once: the log is moved aside once, by
  // whichever comes first, and the other one starts counting afresh.
  constexpr int kEach = 3500;
  // The writers keep pace with each other (within kStep entries): a writer
  // held back long enough would write its own 3001 entries into the new
  // file and rightly move that aside too, over the first backup, since the
  // log keeps one backup only.
  constexpr int kStep = 50;
  int toWriter[2][2];
  ASSERT_EQ(pipe(toWriter[0]), 0);
  ASSERT_EQ(pipe(toWriter[1]), 0);
  std::vector<pid_t> writers;
  const char* names[] = {"A", "B"};
  for (int k = 0; k < 2; ++k) {
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
      // Each keeps the read end of its own pipe and the write end of the
      // other's, so that a writer that dies ends the other one's wait.
      const int other = 1 - k;
      close(toWriter[k][1]);
      close(toWriter[other][0]);
      Log_Init(7, log.c_str());
      // Entries come now and then, as a run's failures do: the file is
      // mostly free, so neither writer waits out its bound and drops one.
      for (int i = 1; i <= kEach; ++i) {
        Log_Fmsg(names[k], "M", i);
        usleep(300);
        if (i % kStep == 0) {
          char c = 0;
          if (write(toWriter[other][1], &c, 1) != 1 || read(toWriter[k][0], &c, 1) != 1) _exit(2);
        }
      }
      _exit(0);
    }
    ASSERT_GT(pid, 0);
    writers.push_back(pid);
  }
  for (auto& p : toWriter) {
    close(p[0]);
    close(p[1]);
  }
  for (pid_t pid : writers) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }

  // Every entry of both writers is in the backup or the log, in order.
  std::map<std::string, std::vector<int>> seen;
  for (const std::string& path : {backup, log}) {
    for (const auto& e : Entries(path)) seen[e.first].push_back(e.second);
  }
  ASSERT_EQ(seen.size(), 2u) << seen.begin()->first << " " << seen.begin()->second.size();
  for (const auto& [name, codes] : seen) {
    ASSERT_EQ(codes.size(), static_cast<std::size_t>(kEach)) << name;
    for (int i = 0; i < kEach; ++i) ASSERT_EQ(codes[i], i + 1) << name;
  }
  EXPECT_FALSE(Entries(backup).empty());
}
