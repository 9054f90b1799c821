/*
 * On Linux, wraps a DbDriver so each call runs under a deadline watched by a thread of its own.
 * When the deadline passes, that thread shuts down the connected stream sockets that were not open
 * before the connect, so the blocked driver call fails and the wrapper marks the session lost.
 * OdbcWatch_Open snapshots the sockets, arms the watch over the connect and wraps what it opened;
 * Release and Inner unwrap. On other systems all three functions hand the driver through
 * untouched.
 */
#include "db/engine/odbc/OdbcWatch.h"

#include <algorithm>
#include <utility>

#include "db/engine/DbStatus.h"

#ifdef __linux__
#include <dirent.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace {

// The process's connected stream sockets.
std::vector<int> StreamSockets() {
  std::vector<int> out;
  DIR* dir = opendir("/proc/self/fd");
  if (dir == nullptr) return out;
  const int own = dirfd(dir);
  while (dirent* e = readdir(dir)) {
    char* end = nullptr;
    const long fd = std::strtol(e->d_name, &end, 10);
    // Skips entries that are not whole numbers, such as "." and "..", and the descriptor opendir
    // itself holds while listing.
    if (end == e->d_name || *end != '\0' || fd == own) continue;
    struct stat st;
    if (fstat(static_cast<int>(fd), &st) != 0 || !S_ISSOCK(st.st_mode)) continue;
    int type = 0;
    socklen_t len = sizeof type;
    if (getsockopt(static_cast<int>(fd), SOL_SOCKET, SO_TYPE, &type, &len) != 0 || type != SOCK_STREAM) continue;
    sockaddr_storage peer;
    socklen_t peerLen = sizeof peer;
    // getpeername fails on unconnected and listening sockets, so only sockets with a far end are
    // kept.
    if (getpeername(static_cast<int>(fd), reinterpret_cast<sockaddr*>(&peer), &peerLen) != 0) continue;
    out.push_back(static_cast<int>(fd));
  }
  closedir(dir);
  return out;
}

// The watch: a thread of its own that sleeps until the armed deadline. It is
// woken only when armed from rest; a call that ends before its deadline
// costs two lock round trips and no wake-up.
class Watch {
 public:
  explicit Watch(std::vector<int> before) : before_(std::move(before)) {
    // Sorted once so Run can test membership with binary_search.
    std::sort(before_.begin(), before_.end());
    thread_ = std::thread([this] { Run(); });
  }
  ~Watch() {
    {
      std::lock_guard<std::mutex> g(m_);
      stop_ = true;
    }
    cv_.notify_one();
    thread_.join();
  }

  void Arm(int ms) {
    bool wake = false;
    {
      std::lock_guard<std::mutex> g(m_);
      armed_ = true;
      fired_ = false;
      deadline_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
      // With the same bound each time, re-arming only moves the deadline later, so a thread still
      // waiting on the old one needs no wake-up and simply waits again.
      wake = resting_;
    }
    if (wake) cv_.notify_one();
  }
  // True when the watch ran out during the call.
  bool Disarm() {
    std::lock_guard<std::mutex> g(m_);
    armed_ = false;
    return fired_;
  }

 private:
  void Run() {
    std::unique_lock<std::mutex> l(m_);
    while (!stop_) {
      // Unarmed, the thread sleeps until Arm or the destructor notifies it; resting_ tells Arm
      // that a notify is needed.
      if (!armed_) {
        resting_ = true;
        cv_.wait(l);
        resting_ = false;
        continue;
      }
      // Waits on a copy, so the check below compares the current time with deadline_ as Arm may
      // have moved it meanwhile.
      const auto deadline = deadline_;
      cv_.wait_until(l, deadline);
      // Spurious wake-ups, a disarm, or a deadline pushed later all loop back without firing.
      if (stop_ || !armed_ || std::chrono::steady_clock::now() < deadline_) continue;
      // The call has waited its bound: the driver's connections are shut
      // down, so that its wait ends with a failure of the connection.
      fired_ = true;
      armed_ = false;
      for (int fd : StreamSockets()) {
        // Sockets the process already had before the connect are spared; shutdown leaves every
        // descriptor open for the driver to close.
        if (!std::binary_search(before_.begin(), before_.end(), fd)) shutdown(fd, SHUT_RDWR);
      }
    }
  }

  std::vector<int> before_;
  std::mutex m_;
  std::condition_variable cv_;
  bool armed_ = false, fired_ = false, resting_ = false, stop_ = false;
  std::chrono::steady_clock::time_point deadline_;
  std::thread thread_;
};

class WatchedDriver : public DbDriver {
 public:
  WatchedDriver(DbDriver* inner, int answerMs, std::unique_ptr<Watch> watch)
      : inner_(inner), answerMs_(answerMs), watch_(std::move(watch)) {}
  ~WatchedDriver() override {
    // A released wrapper owns no driver and deletes nothing.
    if (inner_ == nullptr) return;
    // Ending the session (its rollback on Oracle) waits for the server too.
    if (lost_ == DB_OK) watch_->Arm(answerMs_);
    delete inner_;
    watch_->Disarm();
  }

  DbDriver* inner() const { return inner_; }
  DbDriver* Release() {
    DbDriver* d = inner_;
    inner_ = nullptr;
    return d;
  }

  int Execute(const char* sql, const DbIn* in, int nin, const DbOut* out, int nout) override {
    return Watched([&] { return inner_->Execute(sql, in, nin, out, nout); });
  }
  int OpenCursor(int cursor, const char* sql, const DbIn* in, int nin) override {
    return Watched([&] { return inner_->OpenCursor(cursor, sql, in, nin); });
  }
  int FetchCursor(int cursor, const DbOut* out, int nout) override {
    return Watched([&] { return inner_->FetchCursor(cursor, out, nout); });
  }
  int CloseCursor(int cursor) override {
    return Watched([&] { return inner_->CloseCursor(cursor); });
  }
  int Commit() override {
    return Watched([&] { return inner_->Commit(); });
  }
  int LockRun() override {
    return Watched([&] { return inner_->LockRun(); });
  }
  // After a timeout, the wrapper's own loss is reported ahead of the inner driver's.
  int Lost() override { return lost_ != DB_OK ? lost_ : inner_->Lost(); }
  int Prepare(const char* sql, const DbIn* in, int nin, std::string* message) override {
    return Watched([&] { return inner_->Prepare(sql, in, nin, message); });
  }
  int TrialBegin() override {
    return Watched([&] { return inner_->TrialBegin(); });
  }
  int TrialRollback() override {
    return Watched([&] { return inner_->TrialRollback(); });
  }

 private:
  template <class Call>
  int Watched(Call call) {
    if (lost_ != DB_OK) return ORA_NOT_CONNECTED;
    watch_->Arm(answerMs_);
    const int st = call();
    // A fired watch overrides the call's result, even DB_OK, and the session stays lost from then
    // on.
    if (watch_->Disarm()) {
      lost_ = ORA_RECV_TIMEOUT;
      return ORA_RECV_TIMEOUT;
    }
    return st;
  }

  DbDriver* inner_;
  int answerMs_;
  int lost_ = DB_OK;
  std::unique_ptr<Watch> watch_;
};

}  // namespace

DbDriver* OdbcWatch_Open(int answerMs, const std::function<DbDriver*(int*)>& open, int* status) {
  // The sockets open before the connect are not the session's.
  auto watch = std::make_unique<Watch>(StreamSockets());
  watch->Arm(answerMs);
  DbDriver* driver = open(status);
  if (watch->Disarm()) {
    // The connect ran past its bound: whatever open returned is discarded, even a working driver.
    delete driver;
    *status = ORA_CONNECT_TIMEOUT;
    return nullptr;
  }
  // open's own failure keeps the status it wrote; the watch ends with its unique_ptr.
  if (driver == nullptr) return nullptr;
  return new WatchedDriver(driver, answerMs, std::move(watch));
}

DbDriver* OdbcWatch_Release(DbDriver* driver) {
  auto* w = dynamic_cast<WatchedDriver*>(driver);
  // A driver not wrapped by OdbcWatch_Open comes back unchanged.
  if (w == nullptr) return driver;
  DbDriver* inner = w->Release();
  // The wrapper is emptied first, so deleting it stops the watch thread without deleting the inner
  // driver, which the caller now owns.
  delete w;
  return inner;
}

DbDriver* OdbcWatch_Inner(DbDriver* driver) {
  auto* w = dynamic_cast<WatchedDriver*>(driver);
  return w != nullptr ? w->inner() : driver;
}

#else

DbDriver* OdbcWatch_Open(int answerMs, const std::function<DbDriver*(int*)>& open, int* status) {
  (void)answerMs;
  return open(status);
}

DbDriver* OdbcWatch_Release(DbDriver* driver) { return driver; }

DbDriver* OdbcWatch_Inner(DbDriver* driver) { return driver; }

#endif
