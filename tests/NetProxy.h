// A TCP proxy of the tests' own on 127.0.0.1, between a program and its
// server, that treats the connections as a site's network might: it adds
// latency, resets them, or turns into a black hole that keeps both sockets
// open and forwards nothing (as a NAT box or a proxy does for a peer that is
// long gone: the kernel on either side still sees a living connection). It
// runs on a thread of its own; the upstream is the server's unix socket or a
// TCP port on 127.0.0.1. POSIX only.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <libpq-fe.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class NetProxy {
 public:
  enum class Fault {
    None,
    Reset,      // the open connections are reset (RST) at once
    BlackHole,  // nothing is forwarded on the open connections any more, their sockets stay open
  };

  // Upstream: a unix socket path (starting with '/') or a TCP port on
  // 127.0.0.1 given as its number.
  explicit NetProxy(std::string upstream) : upstream_(std::move(upstream)) {
    listen_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    if (bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(listen_, 64) != 0) {
      close(listen_);
      listen_ = -1;
      return;
    }
    socklen_t len = sizeof a;
    getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { Loop(); });
  }
  ~NetProxy() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    for (Pair& p : pairs_) p.Close(false);
    if (listen_ >= 0) close(listen_);
  }
  NetProxy(const NetProxy&) = delete;
  NetProxy& operator=(const NetProxy&) = delete;

  bool ok() const { return listen_ >= 0; }
  int port() const { return port_; }

  // Milliseconds each chunk is held before it is passed on, each way.
  void SetLatency(int ms) { latencyMs_ = ms; }
  // The fault once the client side has sent `bytes` bytes in all (counted
  // over every connection since the proxy started); the chunk that crosses
  // the mark is not passed on. With `refuseAfter` every connection made
  // from then on is reset at once (the server stays out of reach).
  void SetFaultAfter(long long bytes, Fault f, bool refuseAfter = false) {
    std::lock_guard<std::mutex> g(mutex_);
    armedAt_ = bytes;
    armed_ = f;
    armedRefuse_ = refuseAfter;
  }
  // New connections are reset at once.
  void SetRefuse(bool on) { refuse_ = on; }
  // New connections are accepted and then neither forwarded nor answered.
  void SetSilentAccept(bool on) { silent_ = on; }
  // The next new connection is reset as soon as its client sends its second
  // chunk: after its first message, within the login.
  void ResetNextLogin() { resetLogin_ = true; }

  long long clientBytes() const { return clientBytes_; }
  int connections() const { return connections_; }

 private:
  struct Chunk {
    std::chrono::steady_clock::time_point due;
    std::string data;
  };
  struct Pair {
    int client = -1, server = -1;
    std::deque<Chunk> toServer, toClient;
    int clientChunks = 0;
    bool resetAtLogin = false;
    bool silent = false;  // forwards nothing: accepted silently, or a black hole
    void Close(bool reset) {
      for (int fd : {client, server}) {
        if (fd < 0) continue;
        if (reset) {
          linger l{1, 0};
          setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
        }
        close(fd);
      }
      client = server = -1;
    }
  };

  int ConnectUpstream() {
    if (!upstream_.empty() && upstream_[0] == '/') {
      int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_un a{};
      a.sun_family = AF_UNIX;
      std::strncpy(a.sun_path, upstream_.c_str(), sizeof a.sun_path - 1);
      if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(fd);
        return -1;
      }
      return fd;
    }
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(std::atoi(upstream_.c_str())));
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
      close(fd);
      return -1;
    }
    return fd;
  }

  // Reads what `from` has; false at its end or failure.
  static bool Read(int from, std::string* out) {
    char buf[65536];
    ssize_t n = recv(from, buf, sizeof buf, MSG_DONTWAIT);
    if (n <= 0) return n < 0 && (errno == EAGAIN || errno == EINTR);
    out->assign(buf, static_cast<std::size_t>(n));
    return true;
  }
  static void WriteAll(int fd, const std::string& data) {
    std::size_t off = 0;
    while (off < data.size()) {
      ssize_t n = send(fd, data.data() + off, data.size() - off, MSG_NOSIGNAL);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;
      off += static_cast<std::size_t>(n);
    }
  }

  void Loop() {
    using clock = std::chrono::steady_clock;
    while (!stop_) {
      std::vector<pollfd> fds;
      fds.push_back({listen_, POLLIN, 0});
      for (Pair& p : pairs_) {
        fds.push_back({p.client, static_cast<short>(p.client >= 0 ? POLLIN : 0), 0});
        fds.push_back({p.server, static_cast<short>(p.server >= 0 ? POLLIN : 0), 0});
      }
      int wait = 20;
      const auto now = clock::now();
      for (Pair& p : pairs_) {
        for (auto* q : {&p.toServer, &p.toClient}) {
          if (q->empty()) continue;
          auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(q->front().due - now).count();
          if (ms < wait) wait = ms < 0 ? 0 : static_cast<int>(ms);
        }
      }
      poll(fds.data(), fds.size(), wait);
      Apply();
      if (fds[0].revents & POLLIN) Accept();
      const std::size_t n = pairs_.size();
      for (std::size_t i = 0; i < n && i * 2 + 2 < fds.size(); ++i) {
        Pair& p = pairs_[i];
        if (p.client >= 0 && (fds[1 + i * 2].revents & (POLLIN | POLLHUP | POLLERR))) FromClient(p);
        if (p.server >= 0 && (fds[2 + i * 2].revents & (POLLIN | POLLHUP | POLLERR))) FromServer(p);
      }
      Apply();
      Deliver();
      std::vector<Pair> open;
      for (Pair& p : pairs_) {
        if (p.client >= 0 || p.server >= 0) open.push_back(std::move(p));
      }
      pairs_.swap(open);
    }
  }

  // A fault that has come due is applied to the open connections, once.
  void Apply() {
    Fault f = fault_.exchange(Fault::None);
    for (Pair& p : pairs_) {
      if (f == Fault::Reset) p.Close(true);
      if (f == Fault::BlackHole) {
        p.silent = true;
        p.toServer.clear();
        p.toClient.clear();
      }
    }
  }

  void Accept() {
    int c = accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
    if (c < 0) return;
    ++connections_;
    Pair p;
    p.client = c;
    if (refuse_) {
      p.Close(true);
      return;
    }
    p.silent = silent_;
    if (!p.silent) {
      p.server = ConnectUpstream();
      if (p.server < 0) {
        p.Close(true);
        return;
      }
    }
    p.resetAtLogin = resetLogin_.exchange(false);
    pairs_.push_back(std::move(p));
  }

  void CheckArmed(long long before, long long after) {
    std::lock_guard<std::mutex> g(mutex_);
    if (armed_ != Fault::None && before < armedAt_ && after >= armedAt_) {
      fault_ = armed_;
      if (armedRefuse_) refuse_ = true;
      armed_ = Fault::None;
    }
  }

  void FromClient(Pair& p) {
    std::string data;
    if (!Read(p.client, &data)) {
      // The client closed: so does the proxy, unless nothing is forwarded.
      if (p.silent) {
        close(p.client);
        p.client = -1;
        return;
      }
      p.Close(false);
      return;
    }
    const long long before = clientBytes_;
    clientBytes_ += static_cast<long long>(data.size());
    CheckArmed(before, clientBytes_);
    if (fault_ != Fault::None) return;  // applied at once, this chunk included
    if (p.resetAtLogin && ++p.clientChunks >= 2) {
      p.Close(true);
      return;
    }
    if (p.silent) return;
    p.toServer.push_back({std::chrono::steady_clock::now() + std::chrono::milliseconds(latencyMs_), data});
  }

  void FromServer(Pair& p) {
    std::string data;
    if (!Read(p.server, &data)) {
      if (p.silent) {
        close(p.server);
        p.server = -1;
        return;
      }
      p.Close(false);
      return;
    }
    if (p.silent || fault_ != Fault::None) return;
    p.toClient.push_back({std::chrono::steady_clock::now() + std::chrono::milliseconds(latencyMs_), data});
  }

  void Deliver() {
    const auto now = std::chrono::steady_clock::now();
    for (Pair& p : pairs_) {
      if (p.silent) continue;
      while (!p.toServer.empty() && p.toServer.front().due <= now && p.server >= 0) {
        WriteAll(p.server, p.toServer.front().data);
        p.toServer.pop_front();
      }
      while (!p.toClient.empty() && p.toClient.front().due <= now && p.client >= 0) {
        WriteAll(p.client, p.toClient.front().data);
        p.toClient.pop_front();
      }
    }
  }

  std::string upstream_;
  int listen_ = -1;
  int port_ = 0;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<int> latencyMs_{0};
  std::atomic<Fault> fault_{Fault::None};
  std::atomic<bool> silent_{false};
  std::atomic<bool> refuse_{false};
  std::atomic<bool> resetLogin_{false};
  std::atomic<long long> clientBytes_{0};
  std::atomic<int> connections_{0};
  std::mutex mutex_;
  long long armedAt_ = 0;
  Fault armed_ = Fault::None;
  bool armedRefuse_ = false;
  std::vector<Pair> pairs_;  // the proxy thread's own
};

// The upstream of a proxy in front of the PostgreSQL server of a libpq URI:
// the path of its unix socket, or the port of a server on 127.0.0.1; empty
// for a URI libpq cannot read.
inline std::string NetProxy_PgUpstream(const std::string& uri) {
  PQconninfoOption* opts = PQconninfoParse(uri.c_str(), nullptr);
  if (opts == nullptr) return std::string();
  std::string host, port = "5432";
  for (PQconninfoOption* o = opts; o->keyword != nullptr; ++o) {
    if (o->val == nullptr) continue;
    if (std::strcmp(o->keyword, "host") == 0) host = o->val;
    if (std::strcmp(o->keyword, "port") == 0) port = o->val;
  }
  PQconninfoFree(opts);
  if (!host.empty() && host[0] == '/') return host + "/.s.PGSQL." + port;
  return port;
}
