#include "admin/CheckWrites.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <tuple>

#include "admin/AdminDb.h"
#include "admin/AdminStatements.h"
#include "db/DbMel.h"
#include "db/Dbstd.h"
#include "db/Records.h"
#include "db/engine/DbStatus.h"
#include "db/engine/session/DbSession.h"
#include "db/engine/sql/SqlText.h"
#include "eval/Eval.h"
#include "run/Nzp.h"
#include "util/Text.h"

namespace {

// The table names of a statement text, spelled as the tables are defined
// ("KZT590Nza" is Kzt590Nza).
std::vector<std::string> Tables(const SqlShape& s) {
  std::vector<std::string> out;
  auto add = [&](std::string name) {
    name = Sql_Trim(name);
    std::size_t blank = name.find(' ');
    if (blank != std::string::npos) name.resize(blank);  // an alias
    if (name.size() > 3 && (name[0] == 'K' || name[0] == 'k') && (name[1] == 'Z' || name[1] == 'z') &&
        (name[2] == 'T' || name[2] == 't')) {
      name[0] = 'K', name[1] = 'z', name[2] = 't';
    }
    if (!name.empty() && std::find(out.begin(), out.end(), name) == out.end()) out.push_back(name);
  };
  const std::string& t = s.text;
  auto word = [&](std::size_t from) {
    std::size_t b = from;
    Sql_SkipBlanks(t, b);
    std::size_t e = b;
    while (e < t.size() && (Sql_IsIdent(t[e]) || t[e] == '.')) ++e;
    return t.substr(b, e - b);
  };
  switch (s.kind) {
    case SqlKind::Insert: {
      std::size_t at = Sql_FindWord(t, "into");
      if (at != std::string::npos) add(word(at + 4));
      break;
    }
    case SqlKind::Update: {
      std::size_t at = Sql_FindWord(t, "update");
      if (at != std::string::npos) add(word(at + 6));
      break;
    }
    case SqlKind::Delete:
    case SqlKind::Select: {
      std::size_t at = Sql_FindWord(t, "from");
      if (at == std::string::npos) break;
      std::size_t end = t.size();
      for (const char* w : {"where", "order", "group"}) end = std::min(end, Sql_FindWord(t, w, at));
      std::string list = t.substr(at + 4, end - at - 4);
      std::size_t b = 0;
      while (b <= list.size()) {
        std::size_t c = list.find(',', b);
        add(list.substr(b, c == std::string::npos ? std::string::npos : c - b));
        if (c == std::string::npos) break;
        b = c + 1;
      }
      break;
    }
    default: break;
  }
  return out;
}

const char* RightOf(SqlKind k) {
  switch (k) {
    case SqlKind::Insert: return "INSERT";
    case SqlKind::Update: return "UPDATE";
    case SqlKind::Delete: return "DELETE";
    case SqlKind::Select: return "SELECT";
    default: return nullptr;
  }
}

// Values that match no row: texts no key of the system holds, a day long
// before any data, a run key that starts with a letter (the batch's are
// digits of its clock).
const char kKein[] = "~wf";
const char kKeinTag[] = "19000101";
const char kKeineUhr[] = "000000";

void RunKey(char (&key)[15]) {
  std::snprintf(key, sizeof key, "C%013u", static_cast<unsigned>(std::time(nullptr)) % 1000000000u);
}

// Each statement function of the batch, called as the batch calls it, with
// records whose keys match no row. The status is the first one that is not
// a success or a "no row".
struct Probe {
  const char* function;
  std::function<int()> run;
};

int Erst(std::initializer_list<int> statuses) {
  for (int st : statuses) {
    if (st != DB_OK && st != DB_NOTFOUND) return st;
  }
  return DB_OK;
}

std::vector<Probe> Probes() {
  std::vector<Probe> p;
  p.push_back({"Nzp_PKeyReadk", [] {
                 NzpSatz nzp{};
                 nzp.NzpAkz = -1;
                 return Erst({Nzp_PKeyReadk(nzp)});
               }});
  p.push_back({"Mrk_Kng", [] {
                 MrkSatz mrk{};
                 Txt_Copy(mrk.MrkKng, kKein);
                 int st = Mrk_Kng_Open(mrk);
                 if (st != DB_OK) return st;
                 return Erst({Mrk_Kng_Read(mrk), Mrk_Kng_Close()});
               }});
  p.push_back({"Err_PKeyIns", [] {
                 ErrSatz err{};
                 Txt_Copy(err.ErrBer, "BDE");
                 Txt_Copy(err.ErrFun, "LZA");
                 Txt_Copy(err.ErrApk, kKein);
                 Txt_Copy(err.ErrApp, kKein);
                 Txt_Copy(err.ErrApl, kKein);
                 std::snprintf(err.ErrEdt, sizeof err.ErrEdt, "%s%s", kKeinTag, "000001");
                 err.ErrFnr = 7011;
                 return Erst({Err_PKeyIns(err)});
               }});
  auto nzaKey = [] {
    NzaSatz nza{};
    nza.NzaSa = 1;
    Txt_Copy(nza.NzaApl, kKein);
    Txt_Copy(nza.NzaApk, kKein);
    Txt_Copy(nza.NzaApp, kKein);
    Txt_Copy(nza.NzaPnr, kKein);
    Txt_Copy(nza.NzaDtmDat, kKeinTag);
    Txt_Copy(nza.NzaDtmUhr, kKeineUhr);
    Txt_Copy(nza.NzaEdtDat, kKeinTag);
    Txt_Copy(nza.NzaEdtUhr, kKeineUhr);
    return nza;
  };
  p.push_back({"Nza_PKey", [nzaKey] {
                 NzaSatz nza = nzaKey();
                 int st = Nza_PKey_Open(nza);
                 if (st != DB_OK) return st;
                 return Erst({Nza_PKey_Read(nza), Nza_PKey_Close()});
               }});
  p.push_back({"Nza_PKeyReadk", [nzaKey] {
                 NzaSatz nza = nzaKey();
                 return Erst({Nza_PKeyReadk(nza)});
               }});
  p.push_back({"Nza_PKeyUpd", [nzaKey] { return Erst({Nza_PKeyUpd(nzaKey())}); }});
  p.push_back({"Nza_Unterbr", [nzaKey] {
                 NzaSatz nza = nzaKey();
                 int st = Nza_Unterbr_Open(nza);
                 if (st != DB_OK) return st;
                 return Erst({Nza_Unterbr_Read(nza), Nza_Unterbr_Close()});
               }});
  auto mltKey = [] {
    MltSatz mlt{};
    Txt_Copy(mlt.MltErf, NZA_MPA_ERF);
    RunKey(mlt.MltDat);
    mlt.MltLfn = 1;
    Txt_Copy(mlt.MltObj, "AB");
    Txt_Copy(mlt.MltPnr, kKein);
    Txt_Copy(mlt.MltApl, kKein);
    Txt_Copy(mlt.MltApk, kKein);
    Txt_Copy(mlt.MltApp, kKein);
    Txt_Copy(mlt.MltMdtDat, kKeinTag);
    Txt_Copy(mlt.MltMdtUhr, kKeineUhr);
    return mlt;
  };
  p.push_back({"Mlt_PKeyIns", [mltKey] { return Erst({Mlt_PKeyIns(mltKey())}); }});
  p.push_back({"Mlt_PKeyDel", [mltKey] { return Erst({Mlt_PKeyDel(mltKey())}); }});
  p.push_back({"Mlt_ErfDel", [] { return Erst({Mlt_ErfDel(kKein)}); }});
  p.push_back({"Mlt_PKey", [mltKey] {
                 MltSatz mlt = mltKey();
                 int st = Mlt_PKey_Open(mlt.MltErf, mlt.MltDat);
                 if (st != DB_OK) return st;
                 return Erst({Mlt_PKey_Read(mlt), Mlt_PKey_Close()});
               }});
  p.push_back({"Mlt_MaxLfn", [mltKey] {
                 MltSatz mlt = mltKey();
                 int lfn = 0;
                 return Erst({Mlt_MaxLfn(mlt.MltDat, mlt.MltErf, lfn)});
               }});
  p.push_back({"Bak_Zeitraum", [] {
                 BakSatz bak{};
                 int st = Bak_Zeitraum_Open(kKeinTag, kKeinTag);
                 if (st != DB_OK) return st;
                 return Erst({Bak_Zeitraum_Read(bak), Bak_Zeitraum_Close()});
               }});
  p.push_back({"Bak_Versatz_Read", [] {
                 BakSatz bak{};
                 Txt_Copy(bak.BakDtm, kKeinTag);
                 return Erst({Bak_Versatz_Read(bak)});
               }});
  p.push_back({"Emo_Pausen", [] {
                 EmoPmsSatz emo{};
                 int st = Emo_Pausen_Open(kKein, kKein, kKeinTag);
                 if (st != DB_OK) return st;
                 return Erst({Emo_Pausen_Read(emo), Emo_Pausen_Close()});
               }});
  p.push_back({"Ztg_AzvTag", [] {
                 ZtgSatz ztg{};
                 int st = Ztg_AzvTag_Open(kKein, kKeinTag);
                 if (st != DB_OK) return st;
                 return Erst({Ztg_AzvTag_Read(ztg), Ztg_AzvTag_Close()});
               }});
  p.push_back({"Gaz_PKeyReadk", [] {
                 GazSatz gaz{};
                 Txt_Copy(gaz.GazPnr, kKein);
                 Txt_Copy(gaz.GazDtm, kKeinTag);
                 return Erst({Gaz_PKeyReadk(gaz)});
               }});
  p.push_back({"Tag_PKeyReadk", [] {
                 TagSatz tag{};
                 Txt_Copy(tag.TagPnr, kKein);
                 Txt_Copy(tag.TagTag, kKeinTag);
                 return Erst({Tag_PKeyReadk(tag)});
               }});
  p.push_back({"Bup_AbrTag", [] {
                 TagSatz tag{};
                 BupSatz bup{};
                 Txt_Copy(tag.TagPnr, kKein);
                 Txt_Copy(tag.TagVon, kKeinTag);
                 Txt_Copy(tag.TagUhr, kKeineUhr);
                 Txt_Copy(tag.TagBis, kKeinTag);
                 Txt_Copy(tag.TagEnd, kKeineUhr);
                 int st = Bup_AbrTag_Open(tag);
                 if (st != DB_OK) return st;
                 return Erst({Bup_AbrTag_Read(bup), Bup_AbrTag_Close()});
               }});
  p.push_back({"Pse_PKey", [] {
                 PseSatz pse{};
                 int st = Pse_PKey_Open(kKein);
                 if (st != DB_OK) return st;
                 return Erst({Pse_PKey_Read(pse), Pse_PKey_Close()});
               }});
  p.push_back({"Gps_PKeyReadk", [] {
                 GpsSatz gps{};
                 Txt_Copy(gps.GpsPnr, kKein);
                 Txt_Copy(gps.GpsDtm, kKeinTag);
                 return Erst({Gps_PKeyReadk(gps)});
               }});
  return p;
}

// Counts what the session sends to its server: statements, cursor opens and
// commits (a fetch reads the rows the open took).
class Counter : public DbDriver {
 public:
  explicit Counter(DbDriver* real) : real_(real) {}
  long sent = 0;
  int Execute(const char* sql, const DbIn* in, int nin, const DbOut* out, int nout) override {
    ++sent;
    return real_->Execute(sql, in, nin, out, nout);
  }
  int OpenCursor(int cursor, const char* sql, const DbIn* in, int nin) override {
    ++sent;
    return real_->OpenCursor(cursor, sql, in, nin);
  }
  int FetchCursor(int cursor, const DbOut* out, int nout) override { return real_->FetchCursor(cursor, out, nout); }
  int CloseCursor(int cursor) override { return real_->CloseCursor(cursor); }
  int Commit() override {
    ++sent;
    return real_->Commit();
  }

 private:
  DbDriver* real_;
};

}  // namespace

std::vector<AdminRight> Admin_StatementRights() {
  std::vector<AdminRight> out;
  for (const AdminStatement& s : Admin_BatchStatements()) {
    SqlShape shape;
    if (!Sql_Parse(s.sql.c_str(), &shape)) continue;
    const char* right = RightOf(shape.kind);
    if (right == nullptr) continue;
    AdminRight r{s.function, right, Tables(shape)};
    bool known = false;
    for (const AdminRight& o : out) known = known || (o.function == r.function && o.right == r.right);
    if (!known) out.push_back(r);
  }
  return out;
}

std::string Admin_RightsTable() {
  // table -> right -> functions
  std::map<std::string, std::map<std::string, std::vector<std::string>>> byTable;
  for (const AdminRight& r : Admin_StatementRights()) {
    for (const std::string& t : r.tables) byTable[t][r.right].push_back(r.function);
  }
  std::string out = "| Table | Right | Statement functions |\n|---|---|---|\n";
  for (const auto& [table, rights] : byTable) {
    for (const char* right : {"SELECT", "INSERT", "UPDATE", "DELETE"}) {
      auto it = rights.find(right);
      if (it == rights.end()) continue;
      std::string fns;
      for (const std::string& f : it->second) fns.append(fns.empty() ? "`" : ", `").append(f).append("`");
      out += "| `" + table + "` | " + right + " | " + fns + " |\n";
    }
  }
  return out;
}

std::vector<AdminRunResult> Admin_RunStatements(DbDriver* db) {
  std::vector<AdminRunResult> out;
  const std::vector<AdminRight> rights = Admin_StatementRights();
  for (const Probe& p : Probes()) {
    AdminRunResult r;
    r.function = p.function;
    int st = db->TrialBegin();
    if (st == ORA_UNIMPLEMENTED) {
      out.clear();
      AdminRunResult none;
      none.status = st;
      out.push_back(none);
      return out;
    }
    if (st == DB_OK) {
      st = p.run();
      const int undo = db->TrialRollback();
      if (st == DB_OK) st = undo;
    }
    r.status = st;
    // The right that failed: a write's own when the function writes.
    for (const AdminRight& a : rights) {
      if (a.function != p.function) continue;
      if (r.failed.right.empty() || a.right != "SELECT") r.failed = a;
    }
    out.push_back(r);
  }
  return out;
}

int Admin_TryRunLock(const char* service) {
  int st = DB_OK;
  std::unique_ptr<DbDriver> second(Admin_Connect(service, 0, &st));
  if (second == nullptr) return st;
  st = second->LockRun();
  second.reset();  // ends the session: the lock is released
  return st;
}

double Admin_RoundTripMs(int rounds) {
  std::vector<double> ms;
  for (int i = 0; i < rounds; ++i) {
    NzpSatz nzp{};
    nzp.NzpAkz = 5;
    const auto a = std::chrono::steady_clock::now();
    Nzp_PKeyReadk(nzp);
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - a).count());
  }
  if (ms.empty()) return 0;
  std::sort(ms.begin(), ms.end());
  return ms[ms.size() / 2];
}

AdminEstimate Admin_EstimateRun(DbDriver* db, int sample) {
  AdminEstimate e;
  using Key = std::tuple<std::string, std::string, std::string, std::string>;
  std::map<Key, long> markers;
  MrkSatz mrk{};
  Txt_Copy(mrk.MrkKng, "NZS");
  int st = Mrk_Kng_Open(mrk);
  if (st != DB_OK) {
    e.status = st;
    return e;
  }
  while ((st = Mrk_Kng_Read(mrk)) == DB_OK || Db_RowFault(st)) {
    if (st != DB_OK) continue;  // not taken by the batch either
    ++markers[Key(mrk.MrkApl, mrk.MrkApk, mrk.MrkApp, mrk.MrkPnr)];
    ++e.markers;
  }
  Mrk_Kng_Close();
  if (st != DB_NOTFOUND) {
    e.status = st;
    return e;
  }
  std::vector<NzaSatz> rows;  // closed rows to measure
  for (const auto& [key, times] : markers) {
    NzaSatz nza{};
    nza.NzaSa = 1;
    Txt_Copy(nza.NzaApl, std::get<0>(key).c_str());
    Txt_Copy(nza.NzaApk, std::get<1>(key).c_str());
    Txt_Copy(nza.NzaApp, std::get<2>(key).c_str());
    Txt_Copy(nza.NzaPnr, std::get<3>(key).c_str());
    st = Nza_PKey_Open(nza);
    if (st != DB_OK) {
      e.status = st;
      return e;
    }
    long closed = 0;
    while ((st = Nza_PKey_Read(nza)) == DB_OK || Db_RowFault(st)) {
      if (st != DB_OK || nza.NzaEnd <= 0) continue;
      ++closed;
      if (static_cast<int>(rows.size()) < sample) rows.push_back(nza);
    }
    Nza_PKey_Close();
    e.closedRows += closed * times;
  }
  // Statements per evaluated row (its update included), each row in a trial.
  Counter counter(db);
  long sent = 0;
  char runKey[15];
  RunKey(runKey);
  for (NzaSatz& row : rows) {
    if (db->TrialBegin() != DB_OK) break;
    DbDriver* previous = Db_Install(&counter);
    const long before = counter.sent;
    int lfn = 0;
    Nza_Auswerten(runKey, row, lfn, NzaKontext{Nzp5Aak});
    Nza_PKeyUpd(row);
    sent += counter.sent - before;
    Db_Install(previous);
    db->TrialRollback();
    ++e.measuredRows;
  }
  if (e.measuredRows > 0) e.statementsPerRow = static_cast<double>(sent) / static_cast<double>(e.measuredRows);
  // Per marker: its protocol row (savepoint, insert, commit) and the open of
  // its rows' cursor.
  e.statementsPerMarker = 4;
  return e;
}
