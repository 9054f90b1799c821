/*
 * Collects the SQL texts of the batch's database functions without touching a database. A Recorder
 * is installed in place of the current driver, each function is called once under its name, and
 * every distinct text is kept with its input names and types and its output count.
 * Admin_InputValues then builds inputs of those types from fixed values.
 */
#include "admin/AdminStatements.h"

#include "db/DbMel.h"
#include "db/Dbstd.h"
#include "db/Records.h"
#include "db/engine/DbStatus.h"
#include "db/engine/session/DbSession.h"
#include "db/engine/sql/SqlText.h"

namespace {

// Records every text it is given and runs nothing: savepoints and cursor
// opens succeed; selects, fetches and writes find no row, so that a write
// function hands over its "rollback  to" as well.
class Recorder : public DbDriver {
 public:
  // Must point to the result list before any call, since Record and FetchCursor write through it.
  std::vector<AdminStatement>* out = nullptr;
  const char* function = "";

  int Execute(const char* sql, const DbIn* in, int nin, const DbOut*, int nout) override {
    Record(sql, in, nin, nout);
    SqlShape shape;
    if (Sql_Parse(sql, &shape) && (shape.kind == SqlKind::Savepoint || shape.kind == SqlKind::RollbackTo)) return DB_OK;
    return DB_NOTFOUND;
  }
  int OpenCursor(int cursor, const char* sql, const DbIn* in, int nin) override {
    Record(sql, in, nin, 0);
    // The cursor's record is the last one pushed; an open carries no outputs, so the count waits
    // for the fetch.
    last_[cursor] = out->empty() ? -1 : static_cast<int>(out->size()) - 1;
    return DB_OK;
  }
  int FetchCursor(int cursor, const DbOut*, int nout) override {
    // The fetch tells how many columns the cursor's row has.
    int at = cursor >= 0 && cursor < CUR_COUNT ? last_[cursor] : -1;
    // A cursor number out of range, or one never opened (-1), leaves every record as it is.
    if (at >= 0) (*out)[static_cast<std::size_t>(at)].outputs = nout;
    return DB_NOTFOUND;
  }
  int CloseCursor(int) override { return DB_OK; }
  int Commit() override { return DB_OK; }

 private:
  void Record(const char* sql, const DbIn* in, int nin, int nout) {
    for (const AdminStatement& s : *out) {
      // A text is kept once per function name; the same text under another name becomes a second
      // record.
      if (s.function == function && s.sql == sql) return;
    }
    AdminStatement s;
    s.function = function;
    s.sql = sql;
    s.outputs = nout;
    for (int i = 0; i < nin; ++i) s.inputs.push_back(AdminInput{in[i].name, in[i].type});
    out->push_back(s);
  }
  int last_[CUR_COUNT];

 public:
  Recorder() {
    for (int& l : last_) l = -1;
  }
};

}  // namespace

std::vector<AdminStatement> Admin_BatchStatements() {
  std::vector<AdminStatement> out;
  Recorder rec;
  rec.out = &out;
  // Db_Install returns the driver it replaces, which is put back once every function has been
  // called.
  DbDriver* previous = Db_Install(&rec);
  // Sets the name under which the texts of the following calls are recorded; each line's comma
  // expression sets it before its calls.
  auto as = [&](const char* name) { rec.function = name; };

  // Zeroed records and empty strings are enough, since the recorder reads only the SQL text and
  // the names and types of the inputs, never their values.
  MrkSatz mrk{};
  ErrSatz err{};
  NzaSatz nza{};
  MltSatz mlt{};
  BakSatz bak{};
  ZtgSatz ztg{};
  GazSatz gaz{};
  TagSatz tag{};
  BupSatz bup{};
  PseSatz pse{};
  GpsSatz gps{};
  NzpSatz nzp{};
  EmoPmsSatz emo{};
  int lfn = 0;

  as("Nzp_PKeyReadk"), Nzp_PKeyReadk(nzp);
  as("Mrk_Kng"), Mrk_Kng_Open(mrk), Mrk_Kng_Read(mrk), Mrk_Kng_Close();
  as("Err_PKeyIns"), Err_PKeyIns(err);
  as("Nza_PKey"), Nza_PKey_Open(nza), Nza_PKey_Read(nza), Nza_PKey_Close();
  as("Nza_PKeyReadk"), Nza_PKeyReadk(nza);
  as("Nza_PKeyUpd"), Nza_PKeyUpd(nza);
  as("Nza_Unterbr"), Nza_Unterbr_Open(nza), Nza_Unterbr_Read(nza), Nza_Unterbr_Close();
  as("Mlt_PKeyIns"), Mlt_PKeyIns(mlt);
  as("Mlt_PKeyDel"), Mlt_PKeyDel(mlt);
  as("Mlt_ErfDel"), Mlt_ErfDel("");
  as("Mlt_PKey"), Mlt_PKey_Open("", ""), Mlt_PKey_Read(mlt), Mlt_PKey_Close();
  as("Mlt_MaxLfn"), Mlt_MaxLfn("", "", lfn);
  as("Bak_Zeitraum"), Bak_Zeitraum_Open("", ""), Bak_Zeitraum_Read(bak), Bak_Zeitraum_Close();
  as("Bak_Versatz_Read"), Bak_Versatz_Read(bak);
  as("Emo_Pausen"), Emo_Pausen_Open("", "", ""), Emo_Pausen_Read(emo), Emo_Pausen_Close();
  as("Ztg_AzvTag"), Ztg_AzvTag_Open("", ""), Ztg_AzvTag_Read(ztg), Ztg_AzvTag_Close();
  as("Gaz_PKeyReadk"), Gaz_PKeyReadk(gaz);
  as("Tag_PKeyReadk"), Tag_PKeyReadk(tag);
  as("Bup_AbrTag"), Bup_AbrTag_Open(tag), Bup_AbrTag_Read(bup), Bup_AbrTag_Close();
  as("Pse_PKey"), Pse_PKey_Open(""), Pse_PKey_Read(pse), Pse_PKey_Close();
  as("Gps_PKeyReadk"), Gps_PKeyReadk(gps);

  Db_Install(previous);
  return out;
}

// Rebuilds v->in from the statement's inputs: Int16, Int32 and Double inputs take v's shortWhole,
// whole and real, and text inputs take the empty string.
void Admin_InputValues(const AdminStatement& s, AdminInputValues* v) {
  v->in.clear();
  for (const AdminInput& i : s.inputs) {
    switch (i.type) {
      case DbType::Int16: v->in.push_back(DbInShort(i.name.c_str(), v->shortWhole)); break;
      case DbType::Int32: v->in.push_back(DbInInt(i.name.c_str(), v->whole)); break;
      case DbType::Double: v->in.push_back(DbInDbl(i.name.c_str(), v->real)); break;
      case DbType::Text: v->in.push_back(DbInTxt(i.name.c_str(), "")); break;
    }
  }
}
