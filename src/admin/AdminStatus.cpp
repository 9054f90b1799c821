#include "admin/AdminStatus.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#endif

#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>

#include "admin/AdminKalender.h"
#include "db/Records.h"
#include "db/engine/DbStatus.h"
#include "db/engine/session/DbSession.h"
#include "db/engine/odbc/OdbcDriver.h"
#include "db/engine/sql/SqliteDialect.h"
#include "util/Clock.h"
#include "util/Text.h"

namespace {

const char kNzs[] = "NZS";

const char kErrNeueste[] =
    "select count(*) ,TO_CHAR(max(ErrDat),'yyyymmddHH24MISS') into :b0:b1,:b2:b3  from Kzt554Err";
const char kErrAb[] =
    "select TO_CHAR(ErrDat,'yyyymmddHH24MISS') ,ErrFnr  from Kzt554Err where ErrDat>=TO_DATE(:b0,"
    "'yyyymmddHH24MISS') order by ErrDat desc";
const char kErrVor[] = "select count(*) into :b0:b1  from Kzt554Err where ErrDat<TO_DATE(:b2,'yyyymmddHH24MISS')";
const char kMrkAlle[] = "select count(*) into :b0:b1  from Kzt563Mrk where MrkKng=:b2";
const char kMrkSeit[] =
    "select count(*) ,TO_CHAR(min(MrkMdt),'yyyymmddHH24MISS') into :b0:b1,:b2:b3  from Kzt563Mrk where (MrkKng=:b4 "
    "and MrkMdt>=TO_DATE(:b5,'yyyymmddHH24MISS'))";
const char kMrkAlleAeltester[] =
    "select count(*) ,TO_CHAR(min(MrkMdt),'yyyymmddHH24MISS') into :b0:b1,:b2:b3  from Kzt563Mrk where MrkKng=:b4";
const char kNzaOffen[] =
    "select count(*) into :b0:b1  from Kzt590Nza n where (((n.NzaSa=1 and n.NzaEnd>0) and (n.NzaErf is null or "
    "n.NzaErf<>:b2)) and exists (select 1 from Kzt563Mrk m where ((((m.MrkKng=:b3 and m.MrkApl=n.NzaApl) and "
    "m.MrkApk=n.NzaApk) and m.MrkApp=n.NzaApp) and m.MrkPnr=n.NzaPnr)))";
const char kNzaLiegen[] =
    "select count(*) into :b0:b1  from Kzt590Nza n where ((((n.NzaSa=1 and n.NzaEnd>0) and (n.NzaErf is null or "
    "n.NzaErf<>:b2)) and n.NzaEdt<TO_DATE(:b4,'yyyymmddHH24MISS')) and exists (select 1 from Kzt563Mrk m where "
    "(((((m.MrkKng=:b3 and m.MrkApl=n.NzaApl) and m.MrkApk=n.NzaApk) and m.MrkApp=n.NzaApp) and "
    "m.MrkPnr=n.NzaPnr) and m.MrkMdt<TO_DATE(:b4,'yyyymmddHH24MISS'))))";
const char kMltAlle[] = "select count(*) into :b0:b1  from Kzt561Mlt";

// PostgreSQL's run lock is the advisory lock ('WELF', 561) of the database:
// classid, objid and database in pg_locks (which lists the locks of every
// database of the server). Only read, never taken.
const char kPgSperre[] =
    "select count(*) ,min(l.pid) into :b0:b1,:b2:b3  from pg_locks l where ((((l.locktype=:b4 and "
    "l.classid=1464159302) and l.objid=561) and l.granted) and l.database=(select d.oid from pg_database d where "
    "d.datname=current_database()))";
const char kPgWer[] =
    "select TO_CHAR(a.backend_start,'yyyymmddHH24MISS') ,a.application_name into :b0:b1,:b2:b3  from "
    "pg_stat_activity a where a.pid=:b4";
// The file of a SQLite database reached through ODBC.
const char kSqliteDatei[] = "select file into :b0:b1  from pragma_database_list where name=:b2";

std::string Zeit(const char* t) {
  if (std::strlen(t) != 14) return t;
  char buf[24];
  std::snprintf(buf, sizeof buf, "%.4s-%.2s-%.2s %.2s:%.2s:%.2s", t, t + 4, t + 6, t + 8, t + 10, t + 12);
  return buf;
}

// Seconds since 1970 of a yyyymmddHHMMSS text, without a time zone.
bool Sekunden(const char* t, int64_t* out) {
  if (t == nullptr || std::strlen(t) != 14) return false;
  for (int i = 0; i < 14; ++i) {
    if (t[i] < '0' || t[i] > '9') return false;
  }
  auto zahl = [&](int at, int n) {
    int v = 0;
    for (int i = 0; i < n; ++i) v = v * 10 + (t[at + i] - '0');
    return v;
  };
  *out = Kal_TagNummer(zahl(0, 4), zahl(4, 2), zahl(6, 2)) * 86400 + zahl(8, 2) * 3600 + zahl(10, 2) * 60 +
         zahl(12, 2);
  return true;
}

// The yyyymmddHHMMSS text `tage` days before t.
void TageVor(const char* t, int64_t tage, char (&out)[15]) {
  Txt_Copy(out, Status_Verschoben(t, -tage * 86400).c_str());
}

// The protocol rows from `ab` on, newest first, back to the first pause;
// *vollstaendig is false when the rows ran out before a pause was found.
int LaufLesen(const char* ab, StatusLauf* lauf, bool* vollstaendig) {
  *lauf = StatusLauf{};
  *vollstaendig = false;
  const DbIn in[] = {DbInTxt("b0", ab)};
  int st = Db_Open(CUR_MRK_KNG, kErrAb, in);
  if (st != DB_OK) return st;
  char dat[32] = "";
  int32_t fnr = 0;
  const DbOut o[] = {DbOutTxt(dat), DbOutInt(fnr)};
  int64_t vorher = -1;
  while ((st = Db_Fetch(CUR_MRK_KNG, o)) == DB_OK || Db_RowFault(st)) {
    if (st != DB_OK) continue;  // a row that cannot be read is left out, as the report does
    int64_t s = 0;
    if (!Sekunden(dat, &s)) continue;
    if (vorher >= 0 && vorher - s > STATUS_LAUF_PAUSE) {
      *vollstaendig = true;
      break;
    }
    if (!lauf->gefunden) Txt_Copy(lauf->Ende, dat);
    lauf->gefunden = true;
    Txt_Copy(lauf->Beginn, dat);
    vorher = s;
    if (fnr == 7011) ++lauf->Marker;
    if (fnr == 7004) ++lauf->Tage7004;
  }
  Db_Close(CUR_MRK_KNG);
  return st == DB_OK || st == DB_NOTFOUND ? DB_OK : st;
}

int NeuesterLauf(StatusLauf* lauf) {
  int32_t alle = 0;
  char neueste[32] = "";
  const DbOut out[] = {DbOutInt(alle), DbOutTxt(neueste)};
  int st = Db_Exec(kErrNeueste, nullptr, 0, out, 2);
  if (st != DB_OK) return st;
  *lauf = StatusLauf{};
  if (alle == 0 || std::strlen(neueste) != 14) return DB_OK;
  // The rows of the last day first, further back only while the run goes on.
  for (int64_t tage = 1;; tage *= 4) {
    char ab[15];
    TageVor(neueste, tage, ab);
    bool vollstaendig = false;
    st = LaufLesen(ab, lauf, &vollstaendig);
    if (st != DB_OK || vollstaendig) return st;
    int32_t davor = 0;
    const DbIn in[] = {DbInTxt("b2", ab)};
    const DbOut n[] = {DbOutInt(davor)};
    st = Db_SelectInto(kErrVor, in, n);
    if (st != DB_OK || davor == 0) return st;
  }
}

int Zaehlen(const char* sql, const DbIn* in, int nin, int32_t* n) {
  *n = 0;
  const DbOut out[] = {DbOutInt(*n)};
  return Db_Exec(sql, in, nin, out, 1);
}

#ifdef _WIN32

// 1 held, 0 free, negative: could not be tested.
int DateiSperreVersuchen(const std::string& path, std::string* wer) {
  (void)wer;
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND ? 0 : -1;
  OVERLAPPED ov = {};
  int held = 0;
  if (LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &ov)) {
    UnlockFileEx(h, 0, 1, 0, &ov);
  } else {
    const DWORD err = GetLastError();
    held = err == ERROR_LOCK_VIOLATION || err == ERROR_IO_PENDING ? 1 : -1;
  }
  CloseHandle(h);
  return held;
}

#else

// The process holding a flock lock on the file `fd` is open on, from
// /proc/locks (Linux); "" when it cannot be told.
std::string FlockHalter(int fd) {
  struct stat st{};
  if (fstat(fd, &st) != 0) return "";
  std::ifstream in("/proc/locks");
  char geraet[64];
  std::snprintf(geraet, sizeof geraet, "%02x:%02x:%llu", static_cast<unsigned>(major(st.st_dev)),
                static_cast<unsigned>(minor(st.st_dev)), static_cast<unsigned long long>(st.st_ino));
  for (std::string line; std::getline(in, line);) {
    std::istringstream f(line);
    std::string id, art, modus, zugriff, pid, wo;
    f >> id >> art;
    if (art == "->") continue;  // a waiter, not the holder
    f >> modus >> zugriff >> pid >> wo;
    if (art != "FLOCK" || wo != geraet) continue;
    std::string name;
    std::ifstream comm("/proc/" + pid + "/comm");
    std::getline(comm, name);
    return "process " + pid + (name.empty() ? "" : " (" + name + ")");
  }
  return "";
}

int DateiSperreVersuchen(const std::string& path, std::string* wer) {
  int fd;
  do {
    fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return errno == ENOENT ? 0 : -1;
  int r;
  do {
    r = flock(fd, LOCK_EX | LOCK_NB);
  } while (r != 0 && errno == EINTR);
  int held = 0;
  if (r == 0) {
    flock(fd, LOCK_UN);
  } else {
    held = errno == EWOULDBLOCK ? 1 : -1;
    if (held == 1) *wer = FlockHalter(fd);
  }
  close(fd);
  return held;
}

#endif

StatusSperre SqliteSperre(const std::string& datei) {
  StatusSperre s;
  const std::string pfad = datei + SQLITE_RUN_LOCK_SUFFIX;
  s.wie = "tried the lock on " + pfad + " without waiting, let go at once";
  std::string wer;
  const int r = DateiSperreVersuchen(pfad, &wer);
  if (r < 0) {
    s.wie = "the lock file " + pfad + " cannot be tried";
    return s;
  }
  s.zustand = r == 1 ? StatusSperreZustand::Gehalten : StatusSperreZustand::Frei;
  s.wer = wer;
  return s;
}

StatusSperre PgSperre() {
  StatusSperre s;
  s.wie = "read from pg_locks (advisory lock 1464159302/561), nothing taken";
  int32_t n = 0, pid = 0;
  const DbIn in[] = {DbInTxt("b4", "advisory")};
  const DbOut out[] = {DbOutInt(n), DbOutInt(pid)};
  const int st = Db_SelectInto(kPgSperre, in, out);
  if (st != DB_OK) {
    s.wie = "pg_locks cannot be read (status " + std::to_string(st) + ")";
    return s;
  }
  if (n == 0) {
    s.zustand = StatusSperreZustand::Frei;
    return s;
  }
  s.zustand = StatusSperreZustand::Gehalten;
  char seit[32] = "", name[72] = "";
  const DbIn wi[] = {DbInInt("b4", pid)};
  const DbOut wo[] = {DbOutTxt(seit), DbOutTxt(name)};
  s.wer = "server process " + std::to_string(pid);
  if (Db_SelectInto(kPgWer, wi, wo) == DB_OK) {
    if (name[0] != '\0') s.wer += " (" + std::string(name) + ")";
    if (seit[0] != '\0') s.wer += ", connected since " + Zeit(seit);
  }
  return s;
}

}  // namespace

int Status_Lesen(StatusDaten* d) {
  *d = StatusDaten{};
  int st = NeuesterLauf(&d->lauf);
  if (st != DB_OK) return st;
  const DbIn alle[] = {DbInTxt("b2", kNzs)};
  st = Zaehlen(kMrkAlle, alle, 1, &d->MarkerWartend);
  if (st != DB_OK) return st;
  {
    const DbIn in[] = {DbInTxt("b4", kNzs), DbInTxt("b5", d->lauf.Beginn)};
    const DbOut out[] = {DbOutInt(d->MarkerNeu), DbOutTxt(d->AeltesterNeu)};
    st = d->lauf.gefunden ? Db_Exec(kMrkSeit, in, 2, out, 2) : Db_Exec(kMrkAlleAeltester, in, 1, out, 2);
    if (st != DB_OK) return st;
  }
  const DbIn offen[] = {DbInTxt("b2", NZA_MPA_ERF), DbInTxt("b3", kNzs)};
  st = Zaehlen(kNzaOffen, offen, 2, &d->ZeilenOffen);
  if (st != DB_OK) return st;
  if (d->lauf.gefunden) {
    const DbIn liegen[] = {DbInTxt("b2", NZA_MPA_ERF), DbInTxt("b3", kNzs), DbInTxt("b4", d->lauf.Beginn)};
    st = Zaehlen(kNzaLiegen, liegen, 3, &d->ZeilenLiegen);
    if (st != DB_OK) return st;
  }
  return Zaehlen(kMltAlle, nullptr, 0, &d->ZeitstrahlReste);
}

StatusSperre Status_Sperre(const char* service, DbDriver* db) {
  if (std::strncmp(service, "sqlite:", 7) == 0) return SqliteSperre(service + 7);
  OdbcDialect dialect = OdbcDialect::Oracle;
  if (std::strncmp(service, "odbc:", 5) == 0 && OdbcDriver_Dialect(db, &dialect)) {
    if (dialect == OdbcDialect::Postgres) return PgSperre();
    if (dialect == OdbcDialect::Sqlite) {
      char datei[4096] = "";
      const DbIn in[] = {DbInTxt("b2", "main")};
      const DbOut out[] = {DbOutTxt(datei)};
      const int st = Db_SelectInto(kSqliteDatei, in, out);
      if (st == DB_OK && datei[0] != '\0') return SqliteSperre(datei);
      StatusSperre s;
      s.wie = "the database file of the data source cannot be told (status " + std::to_string(st) + ")";
      return s;
    }
    StatusSperre s;
    s.wie = "not tested on Oracle: its named lock cannot be looked at without taking it";
    return s;
  }
  return PgSperre();
}

bool Status_Epoche(const char* stempel, int64_t* sekunden) {
  int64_t s = 0;
  if (!Sekunden(stempel, &s)) return false;
  std::tm tm{};
  auto zahl = [&](int at, int n) {
    int v = 0;
    for (int i = 0; i < n; ++i) v = v * 10 + (stempel[at + i] - '0');
    return v;
  };
  tm.tm_year = zahl(0, 4) - 1900;
  tm.tm_mon = zahl(4, 2) - 1;
  tm.tm_mday = zahl(6, 2);
  tm.tm_hour = zahl(8, 2);
  tm.tm_min = zahl(10, 2);
  tm.tm_sec = zahl(12, 2);
  tm.tm_isdst = -1;
  const std::time_t t = std::mktime(&tm);
  if (t == static_cast<std::time_t>(-1)) return false;
  *sekunden = static_cast<int64_t>(t);
  return true;
}

bool Status_Abstand(const char* von, const char* bis, int64_t* sekunden) {
  int64_t a = 0, b = 0;
  if (!Sekunden(von, &a) || !Sekunden(bis, &b)) return false;
  *sekunden = b - a;
  return true;
}

std::string Status_Verschoben(const char* stempel, int64_t sekunden) {
  int64_t s = 0;
  if (!Sekunden(stempel, &s)) return "";
  s += sekunden;
  int64_t tag = s / 86400;
  int64_t rest = s % 86400;
  if (rest < 0) {
    rest += 86400;
    tag -= 1;
  }
  char d[9];
  Kal_Text(tag, d);
  char out[32];
  std::snprintf(out, sizeof out, "%.8s%02d%02d%02d", d, static_cast<int>(rest / 3600), static_cast<int>(rest / 60 % 60),
                static_cast<int>(rest % 60));
  return out;
}

std::string Status_Jetzt() {
  std::tm tm{};
  Clock_LocalNow(&tm);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d%02d%02d%02d%02d%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                tm.tm_min, tm.tm_sec);
  return buf;
}
