/*
 * Takes an exclusive lock on a file with the platform's own call (LockFileEx on Windows, flock
 * elsewhere) and does not block in the system. It tries again every 20 ms until the lock is had, a
 * failure other than busy occurs, or the wait runs out. The handle given back is the open file
 * itself, so closing it in RunLockFile_Free drops the lock.
 */
#include "db/engine/kit/RunLockFile.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

#include <chrono>
#include <thread>

#include "db/engine/DbStatus.h"

namespace {

#ifdef _WIN32

int TakeRunLock(const std::string& path, RunLockHandle* handle) {
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  // Access denied maps to ORA_PRIVILEGES; any other failure to open is ORA_IO.
  if (h == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_ACCESS_DENIED ? ORA_PRIVILEGES : ORA_IO;
  OVERLAPPED ov = {};
  // One byte at offset 0 is locked, failing at once so that the retry loop does the waiting.
  if (!LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &ov)) {
    const DWORD err = GetLastError();
    CloseHandle(h);
    return err == ERROR_LOCK_VIOLATION || err == ERROR_IO_PENDING ? ORA_RESOURCE_BUSY : ORA_IO;
  }
  *handle = reinterpret_cast<RunLockHandle>(h);
  return DB_OK;
}

#else

// flock locks belong to the open file, not to the process: a second driver
// of the same process is refused as another process is.
int TakeRunLock(const std::string& path, RunLockHandle* handle) {
  int fd;
  do {
    fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  } while (fd < 0 && errno == EINTR);
  // EACCES, EROFS and EPERM count as missing privileges; any other failure to open is ORA_IO.
  if (fd < 0) return errno == EACCES || errno == EROFS || errno == EPERM ? ORA_PRIVILEGES : ORA_IO;
  int r;
  do {
    r = flock(fd, LOCK_EX | LOCK_NB);
  } while (r != 0 && errno == EINTR);
  if (r != 0) {
    const int err = errno;
    close(fd);
    // Only EWOULDBLOCK counts as the lock being held elsewhere.
    return err == EWOULDBLOCK ? ORA_RESOURCE_BUSY : ORA_IO;
  }
  *handle = fd;
  return DB_OK;
}

#endif

}  // namespace

int RunLockFile_Take(const std::string& path, int wait_ms, RunLockHandle* handle) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms);
  for (;;) {
    const int st = TakeRunLock(path, handle);
    // Any status but busy returns at once, and a wait_ms of 0 or less means a single try; a wait
    // of 100 ms allows about six tries.
    if (st != ORA_RESOURCE_BUSY || std::chrono::steady_clock::now() >= deadline) return st;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

void RunLockFile_Free(RunLockHandle handle) {
#ifdef _WIN32
  CloseHandle(reinterpret_cast<HANDLE>(handle));
#else
  close(static_cast<int>(handle));
#endif
}
