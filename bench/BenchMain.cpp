// welfrast-bench: measures the batch on a generated workload.
//
//   welfrast-bench measure --engine sqlite|postgresql --rows N [--history H]
//                  [--reps R] [--seed S] --bin BUILD_DIR --dir WORK_DIR
//                  [--latency-ms MS] [--pipeline on|off]
//       (--history H: about H rows of the years before the work rows for the
//        persons under the time model, as a site keeps them)
//       (--reps 0: the traced run itself is measured, the replay runs once;
//        --trace-bin DIR: the trace comes from the build in DIR, e.g. to
//        measure an earlier build that cannot trace against the same replay)
//       (PostgreSQL: --latency-ms puts the benchmark's own TCP proxy on
//        127.0.0.1 between the batch and the server, adding MS milliseconds
//        each way (0 too: through the proxy without delay); the raw replay is
//        then left out, and the shadow run reaches the server directly.
//        --pipeline off has the driver take the write shape step by step,
//        through the connection's setting welfrast.pipeline)
//   welfrast-bench plans --engine sqlite|postgresql --rows N [--history H] --dir WORK_DIR
//       (the engine's plans of the per-person lookups, see Bench_Plans)
//   welfrast-bench fsync DIR
//   welfrast-bench replay SQLITE_FILE TRACE
//
// measure builds an installation in WORK_DIR, fills a database with N work
// rows, runs the batch once with its statements traced, then R times in
// turn the batch (on a fresh copy of the database) and the raw replay of the
// trace (on another fresh copy), and prints the medians. PostgreSQL needs
// WELFRAST_PG_URI, WELFRAST_PG_USER and WELFRAST_PG_PASSWORD (databases
// wfbench_base and wfbench_run are made and dropped there).
#include <fcntl.h>
#include <libpq-fe.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "admin/AdminSettings.h"
#include "bench/Bench.h"
#include "tests/NetProxy.h"
#include "db/engine/session/DbSession.h"
#include "db/engine/DbStatus.h"

namespace fs = std::filesystem;

namespace {

struct Options {
  std::string engine = "sqlite";
  long rows = 1000;
  long history = 0;  // rows of history beside the work rows
  int reps = 3;
  unsigned long long seed = 1;
  std::string bin;
  std::string traceBin;  // the build whose run gives the trace (default: bin)
  std::string dir;
  int latencyMs = -1;     // through the proxy with this delay each way; -1: directly
  bool pipeline = true;   // the driver's setting welfrast.pipeline
};

struct BatchRun {
  double wall = 0, cpu = 0;
  long maxRssKb = 0;
  long long walMax = 0;
  int exitCode = -1;
};

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr ? v : "";
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  std::size_t n = v.size();
  return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// CPU seconds this process has used.
double OwnCpu() {
  struct rusage ru {};
  getrusage(RUSAGE_SELF, &ru);
  return static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
         static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

long long FileSize(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : 0;
}

// Runs the batch in the installation's working directory; the WAL file (if
// any) is watched for its largest size.
BatchRun RunBatch(const Options& o, const std::string& work, const std::string& wal, const std::string& trace) {
  BatchRun b;
  const std::string& bin = !trace.empty() && !o.traceBin.empty() ? o.traceBin : o.bin;
  const std::string program = fs::absolute(bin).string() + "/welfrast";
  auto t0 = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(work.c_str()) != 0) _exit(126);
    int null = open("/dev/null", O_WRONLY);
    if (null >= 0) {
      dup2(null, 1);
      dup2(null, 2);
    }
    if (!trace.empty()) setenv("WELFRAST_BENCH_TRACE", trace.c_str(), 1);
    execl(program.c_str(), "welfrast", "BENCH", static_cast<char*>(nullptr));
    _exit(127);
  }
  if (pid < 0) return b;
  int status = 0;
  struct rusage ru {};
  for (;;) {
    pid_t r = wait4(pid, &status, WNOHANG, &ru);
    if (!wal.empty()) b.walMax = std::max(b.walMax, FileSize(wal));
    if (r == pid) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  b.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  b.cpu = static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
          static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
  b.maxRssKb = ru.ru_maxrss;
  b.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return b;
}

bool WriteSettings(const std::string& ini, const std::string& login, const std::string& pass,
                   const std::string& net8) {
  std::string text, error;
  if (!Settings_Text(login.c_str(), pass.c_str(), net8.c_str(), &text, &error) ||
      !Settings_Schreiben(ini.c_str(), text, true, &error)) {
    std::fprintf(stderr, "welfrast-bench: settings: %s\n", error.c_str());
    return false;
  }
  return true;
}

// Fills the database of `service` (created where the engine creates files).
bool Fill(const Options& o, const std::string& service, const std::string& login, const std::string& pass,
          BenchCounts* counts) {
  int st = 0;
  DbDriver* d = Db_OpenDriver(service.c_str(), login.c_str(), pass.c_str(), &st, DB_OPEN_CREATE);
  if (d == nullptr) {
    std::fprintf(stderr, "welfrast-bench: cannot open %s (%d)\n", service.c_str(), st);
    return false;
  }
  DbDriver* prev = Db_Install(d);
  st = Bench_Fill(o.engine == "sqlite" ? SchemaEngine::Sqlite : SchemaEngine::Postgres, o.rows, o.history,
                  o.seed, counts);
  Db_Install(prev);
  delete d;
  if (st != DB_OK) std::fprintf(stderr, "welfrast-bench: filling the tables failed (%d)\n", st);
  return st == DB_OK;
}

bool Evaluated(const std::string& service, const std::string& login, const std::string& pass, long* closed,
               long* evaluated) {
  int st = 0;
  DbDriver* d = Db_OpenDriver(service.c_str(), login.c_str(), pass.c_str(), &st);
  if (d == nullptr) return false;
  DbDriver* prev = Db_Install(d);
  st = Bench_Evaluated(closed, evaluated);
  Db_Install(prev);
  delete d;
  return st == DB_OK;
}

// PostgreSQL: an administrative connection on the test server.
struct PgAdmin {
  PGconn* conn = nullptr;
  ~PgAdmin() {
    if (conn != nullptr) PQfinish(conn);
  }
  bool Open() {
    const char* keys[] = {"dbname", "user", "password", nullptr};
    std::string uri = Env("WELFRAST_PG_URI"), user = Env("WELFRAST_PG_USER"), pass = Env("WELFRAST_PG_PASSWORD");
    const char* vals[] = {uri.c_str(), user.c_str(), pass.c_str(), nullptr};
    conn = PQconnectdbParams(keys, vals, 1);
    return PQstatus(conn) == CONNECTION_OK;
  }
  bool Run(const std::string& sql) {
    PGresult* r = PQexec(conn, sql.c_str());
    bool ok = PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK;
    if (!ok) std::fprintf(stderr, "welfrast-bench: %s: %s", sql.c_str(), PQerrorMessage(conn));
    PQclear(r);
    return ok;
  }
};

// A service file naming the server of WELFRAST_PG_URI with the benchmark's
// two databases: wfbench_run as the batch reaches it (through the proxy on
// `proxyPort` when not 0, with its options), wfbench_direct the same database
// without the proxy.
bool WriteServiceFile(const std::string& path, int proxyPort, const std::string& options) {
  char* err = nullptr;
  PQconninfoOption* opts = PQconninfoParse(Env("WELFRAST_PG_URI").c_str(), &err);
  if (opts == nullptr) {
    if (err != nullptr) PQfreemem(err);
    return false;
  }
  std::string params, proxied;
  for (PQconninfoOption* o = opts; o->keyword != nullptr; ++o) {
    if (o->val == nullptr || std::strcmp(o->keyword, "dbname") == 0 || std::strcmp(o->keyword, "user") == 0 ||
        std::strcmp(o->keyword, "password") == 0)
      continue;
    params += std::string(o->keyword) + "=" + o->val + "\n";
    if (std::strcmp(o->keyword, "host") != 0 && std::strcmp(o->keyword, "port") != 0 &&
        std::strcmp(o->keyword, "hostaddr") != 0 && std::strcmp(o->keyword, "options") != 0)
      proxied += std::string(o->keyword) + "=" + o->val + "\n";
  }
  PQconninfoFree(opts);
  std::string run = params;
  if (proxyPort != 0) run = proxied + "host=127.0.0.1\nport=" + std::to_string(proxyPort) + "\nsslmode=disable\n";
  if (!options.empty()) run += "options=" + options + "\n";
  std::ofstream out(path);
  out << "[wfbench_base]\ndbname=wfbench_base\n" << params << "\n[wfbench_run]\ndbname=wfbench_run\n" << run
      << "\n[wfbench_direct]\ndbname=wfbench_run\n" << params;
  return static_cast<bool>(out);
}

int Measure(const Options& o) {
  const bool pg = o.engine == "postgresql";
  if (!pg && o.engine != "sqlite") {
    std::fprintf(stderr, "welfrast-bench: unknown engine %s\n", o.engine.c_str());
    return 2;
  }
  std::error_code ec;
  const fs::path root = fs::absolute(o.dir);
  const fs::path work = root / "site" / "bde" / "batch" / "welfrast";
  fs::create_directories(work / "Msg", ec);
  fs::create_directories(root / "files", ec);
  const std::string ini = (root / "files" / "korvalis.ini").string();
  const std::string trace = (root / "trace.bin").string();
  const std::string base = (root / "base.db").string(), run = (root / "welfrast.db").string();
  std::string login = "welfrast", pass = "bench";
  PgAdmin admin;
  std::unique_ptr<NetProxy> proxy;
  if (pg) {
    login = Env("WELFRAST_PG_USER");
    pass = Env("WELFRAST_PG_PASSWORD");
    const std::string services = (root / "pg_service.conf").string();
    if (o.latencyMs >= 0) {
      proxy = std::make_unique<NetProxy>(NetProxy_PgUpstream(Env("WELFRAST_PG_URI")));
      if (!proxy->ok()) {
        std::fprintf(stderr, "welfrast-bench: the proxy cannot listen\n");
        return 1;
      }
      proxy->SetLatency(o.latencyMs);
    }
    const std::string options = o.pipeline ? std::string() : std::string("-c welfrast.pipeline=off");
    if (!admin.Open() || !WriteServiceFile(services, proxy != nullptr ? proxy->port() : 0, options)) {
      std::fprintf(stderr, "welfrast-bench: no PostgreSQL server (WELFRAST_PG_URI)\n");
      return 1;
    }
    setenv("PGSERVICEFILE", services.c_str(), 1);
    if (!admin.Run("DROP DATABASE IF EXISTS wfbench_run") || !admin.Run("DROP DATABASE IF EXISTS wfbench_base") ||
        !admin.Run("CREATE DATABASE wfbench_base"))
      return 1;
  } else {
    fs::remove(base, ec);
  }
  if (!WriteSettings(ini, login, pass, pg ? "pgservice:wfbench_run" : "sqlite:../../../../welfrast.db")) return 1;

  BenchCounts counts;
  if (!Fill(o, pg ? std::string("pgservice:wfbench_base") : "sqlite:" + base, login, pass, &counts)) return 1;
  const std::string service = pg ? std::string("pgservice:wfbench_run") : "sqlite:" + run;
  // The counts and the shadow run, not measured, reach the server directly.
  const std::string direct = pg ? std::string("pgservice:wfbench_direct") : service;
  const bool replaying = proxy == nullptr || o.latencyMs == 0;

  auto fresh = [&]() {
    if (pg) return admin.Run("DROP DATABASE IF EXISTS wfbench_run") &&
                   admin.Run("CREATE DATABASE wfbench_run TEMPLATE wfbench_base");
    fs::remove(run + "-wal", ec);
    fs::remove(run + "-shm", ec);
    return fs::copy_file(base, run, fs::copy_options::overwrite_existing, ec);
  };
  auto check = [&](const char* what) {
    long closed = 0, evaluated = 0;
    if (!Evaluated(direct, login, pass, &closed, &evaluated) || closed != counts.closed || evaluated != closed) {
      std::fprintf(stderr, "welfrast-bench: %s: %ld of %ld closed rows evaluated (%ld expected)\n", what, evaluated,
                   closed, counts.closed);
      return false;
    }
    return true;
  };

  // The traced run gives the statement sequence.
  fs::remove(trace, ec);
  if (!fresh()) return 1;
  BatchRun traced = RunBatch(o, work.string(), pg ? "" : run + "-wal", trace);
  if (traced.exitCode != 0) {
    std::fprintf(stderr, "welfrast-bench: the batch ended with %d\n", traced.exitCode);
    return 1;
  }
  if (!check("traced run")) return 1;
  const long long roundTrips = Bench_TraceRoundTrips(trace.c_str());

  // The shadow run over the rows the batch has just evaluated: every row
  // evaluated again in a trial of its own and compared; all must be equal.
  double verifyWall = 0;
  {
    setenv("WELFRAST_LOGIN", login.c_str(), 1);
    setenv("WELFRAST_PASSWORD", pass.c_str(), 1);
    const std::string out = (root / "verify.out").string();
    const std::string cmd = "'" + o.bin + "/welfrast-admin' verify '" + direct + "' >'" + out + "' 2>&1";
    const auto t0 = std::chrono::steady_clock::now();
    const int rc = std::system(cmd.c_str());
    verifyWall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (rc != 0) {
      std::ifstream in(out);
      std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      std::fprintf(stderr, "welfrast-bench: verify after the batch ended with %d:\n%s\n", rc, text.c_str());
      return 1;
    }
    std::fprintf(stderr, "  %s %ld rows: verify %.2f s over %ld evaluated rows\n", o.engine.c_str(), o.rows,
                 verifyWall, counts.closed);
  }

  std::vector<double> walls, cpus, replays, replayCpus;
  long rss = 0;
  long long wal = 0;
  // With --reps 0 the traced run is the one measured (its trace written on
  // the way, a little against the batch), and the replay runs once.
  const int rounds = o.reps > 0 ? o.reps : 1;
  for (int k = 0; k < rounds; ++k) {
    BatchRun b = traced;
    if (o.reps > 0) {
      if (!fresh()) return 1;
      b = RunBatch(o, work.string(), pg ? "" : run + "-wal", "");
      if (b.exitCode != 0 || !check("run")) return 1;
    }
    walls.push_back(b.wall);
    cpus.push_back(b.cpu);
    rss = std::max(rss, b.maxRssKb);
    wal = std::max(wal, b.walMax);
    std::string error;
    const double cpu0 = OwnCpu();
    double r = 0;
    if (replaying) {
      if (!fresh()) return 1;
      r = pg ? Bench_ReplayPg("wfbench_run", login.c_str(), pass.c_str(), trace.c_str(), &error)
             : Bench_ReplaySqlite(run.c_str(), trace.c_str(), &error);
    }
    if (r < 0) {
      std::fprintf(stderr, "welfrast-bench: replay: %s\n", error.c_str());
      return 1;
    }
    replays.push_back(r);
    replayCpus.push_back(OwnCpu() - cpu0);
    std::fprintf(stderr, "  %s %ld rows, round %d: batch %.2f s (cpu %.2f s), replay %.2f s\n", o.engine.c_str(),
                 o.rows, k + 1, b.wall, b.cpu, r);
  }
  if (pg) {
    admin.Run("DROP DATABASE IF EXISTS wfbench_run");
    admin.Run("DROP DATABASE IF EXISTS wfbench_base");
  }
  const double wall = Median(walls), replay = Median(replays);
  char walText[32] = "-";
  if (!pg) std::snprintf(walText, sizeof walText, "%.1f", static_cast<double>(wal) / (1024.0 * 1024.0));
  char replayText[32] = "-", ratioText[32] = "-", replayCpuText[32] = "-", latencyText[32] = "-",
       tripsText[32] = "-";
  if (replaying) {
    std::snprintf(replayText, sizeof replayText, "%.2f", replay);
    std::snprintf(ratioText, sizeof ratioText, "%.2f", wall / replay);
    std::snprintf(replayCpuText, sizeof replayCpuText, "%.2f", Median(replayCpus));
  }
  if (proxy != nullptr) std::snprintf(latencyText, sizeof latencyText, "%d", o.latencyMs);
  if (pg && roundTrips >= 0 && counts.closed > 0)
    std::snprintf(tripsText, sizeof tripsText, "%.1f", static_cast<double>(roundTrips) / counts.closed);
  // engine rows markers rows/s batch_s cpu_s rss_MB wal_MB replay_s ratio evaluated replay_cpu_s verify_s
  // verify_rows/s latency_ms pipeline round_trips/evaluated_row history_rows ms_per_row (verify compares
  // the closed rows, the batch's rate counts all rows; the round trips are the traced run's, the rows it
  // evaluated)
  std::printf("%s %ld %ld %.1f %.2f %.2f %.1f %s %s %s %ld/%ld %s %.2f %.1f %s %s %s %ld %.3f\n", o.engine.c_str(),
              o.rows, counts.markers, static_cast<double>(o.rows) / wall, wall, Median(cpus),
              static_cast<double>(rss) / 1024.0, walText, replayText, ratioText, counts.closed, counts.closed,
              replayCpuText, verifyWall, verifyWall > 0 ? static_cast<double>(counts.closed) / verifyWall : 0.0,
              latencyText, pg ? (o.pipeline ? "on" : "off") : "-", tripsText, counts.history,
              1000.0 * wall / static_cast<double>(o.rows));
  return 0;
}

// The plans of the per-person lookups on a database filled as for measure,
// printed in Markdown; for the first person under the time model and a day
// of the workload.
int Plans(const Options& o) {
  const bool pg = o.engine == "postgresql";
  std::error_code ec;
  const fs::path root = fs::absolute(o.dir);
  fs::create_directories(root, ec);
  const std::string base = (root / "base.db").string();
  std::string login = "welfrast", pass = "bench";
  PgAdmin admin;
  if (pg) {
    login = Env("WELFRAST_PG_USER");
    pass = Env("WELFRAST_PG_PASSWORD");
    const std::string services = (root / "pg_service.conf").string();
    if (!admin.Open() || !WriteServiceFile(services, 0, "")) {
      std::fprintf(stderr, "welfrast-bench: no PostgreSQL server (WELFRAST_PG_URI)\n");
      return 1;
    }
    setenv("PGSERVICEFILE", services.c_str(), 1);
    if (!admin.Run("DROP DATABASE IF EXISTS wfbench_base") || !admin.Run("CREATE DATABASE wfbench_base")) return 1;
  } else {
    fs::remove(base, ec);
  }
  BenchCounts counts;
  if (!Fill(o, pg ? std::string("pgservice:wfbench_base") : "sqlite:" + base, login, pass, &counts)) return 1;
  std::string out;
  const int st = Bench_Plans(pg ? nullptr : base.c_str(), "wfbench_base", login.c_str(), pass.c_str(), "0000001",
                             "20260106", &out);
  if (pg) admin.Run("DROP DATABASE IF EXISTS wfbench_base");
  if (st != 0) {
    std::fprintf(stderr, "welfrast-bench: cannot open the database for its plans\n");
    return 1;
  }
  std::printf("## %s, %ld work rows, %ld rows of history\n\n%s", o.engine.c_str(), o.rows, counts.history,
              out.c_str());
  return 0;
}

// Median latency of a 4 KiB write and fdatasync in DIR, in milliseconds.
int Fsync(const char* dir) {
  const std::string path = std::string(dir) + "/fsync.probe";
  int fd = open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
  if (fd < 0) return 1;
  char block[4096];
  std::memset(block, 'x', sizeof block);
  std::vector<double> ms;
  for (int k = 0; k < 100; ++k) {
    auto t0 = std::chrono::steady_clock::now();
    if (pwrite(fd, block, sizeof block, static_cast<off_t>((k % 16) * sizeof block)) < 0 || fdatasync(fd) != 0) {
      close(fd);
      return 1;
    }
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  close(fd);
  unlink(path.c_str());
  std::printf("%.2f\n", Median(ms));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::strcmp(argv[1], "fsync") == 0) return Fsync(argv[2]);
  if (argc >= 4 && std::strcmp(argv[1], "replay") == 0) {
    // The replay alone on a SQLite file, for a profiler.
    std::string error;
    double s = Bench_ReplaySqlite(argv[2], argv[3], &error);
    if (s < 0) std::fprintf(stderr, "welfrast-bench: %s\n", error.c_str());
    else std::printf("%.2f\n", s);
    return s < 0 ? 1 : 0;
  }
  const bool plans = argc >= 2 && std::strcmp(argv[1], "plans") == 0;
  if (argc < 2 || (std::strcmp(argv[1], "measure") != 0 && !plans)) {
    std::fprintf(stderr, "usage: welfrast-bench measure --engine E --rows N [--history H] [--reps R] [--seed S] --bin DIR --dir DIR\n"
                         "                              [--latency-ms MS] [--pipeline on|off]\n"
                         "       welfrast-bench plans --engine E --rows N [--history H] --dir DIR\n"
                         "       welfrast-bench fsync DIR\n");
    return 2;
  }
  Options o;
  for (int i = 2; i + 1 < argc; i += 2) {
    std::string k = argv[i], v = argv[i + 1];
    if (k == "--engine") o.engine = v;
    else if (k == "--rows") o.rows = std::atol(v.c_str());
    else if (k == "--history") o.history = std::atol(v.c_str());
    else if (k == "--reps") o.reps = std::atoi(v.c_str());
    else if (k == "--seed") o.seed = std::strtoull(v.c_str(), nullptr, 10);
    else if (k == "--bin") o.bin = v;
    else if (k == "--trace-bin") o.traceBin = v;
    else if (k == "--dir") o.dir = v;
    else if (k == "--latency-ms") o.latencyMs = std::atoi(v.c_str());
    else if (k == "--pipeline" && (v == "on" || v == "off")) o.pipeline = v == "on";
    else {
      std::fprintf(stderr, "welfrast-bench: unknown option %s\n", k.c_str());
      return 2;
    }
  }
  if (plans && !o.dir.empty() && o.rows >= 1) return Plans(o);
  if (o.bin.empty() || o.dir.empty() || o.rows < 1 || o.reps < 0) {
    std::fprintf(stderr, "welfrast-bench: --bin and --dir are needed, rows at least 1\n");
    return 2;
  }
  return Measure(o);
}
