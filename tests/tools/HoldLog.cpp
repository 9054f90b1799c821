// A second writer of the message log for the tests: opens the file through
// the system's file layer (as another instance of the batch does), reports
// in a file of its own whether it holds it, and keeps it open until a release
// file appears (or a minute has passed).
//   welfrast_hold_log LOGFILE READYFILE RELEASEFILE
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "log/LogFs.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: welfrast_hold_log LOGFILE READYFILE RELEASEFILE\n");
    return 2;
  }
  LogFsHandle h = LOGFS_NO_HANDLE;
  const int rc = LogFs_System()->Open(argv[1], &h);
  const bool holding = rc == LOGFS_OK || rc == LOGFS_ALREADY_EXISTS;
  {
    // Written under a temporary name and renamed, so the test never reads
    // half a report.
    const std::string tmp = std::string(argv[2]) + ".tmp";
    std::FILE* f = std::fopen(tmp.c_str(), "wb");
    if (f == nullptr) return 3;
    std::fprintf(f, "%s %d\n", holding ? "holding" : "refused", rc);
    std::fclose(f);
    std::error_code ec;
    std::filesystem::rename(tmp, argv[2], ec);
    if (ec) return 3;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (holding && !std::filesystem::exists(argv[3]) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (holding) LogFs_System()->Close(h);
  return holding ? 0 : 1;
}
