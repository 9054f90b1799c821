// End-to-end runs of the batch over usage-time rows: arranging markers, rows,
// shift models and personnel time models as the other programs of the system
// leave them, and watching what the batch writes. Triggers of the tests' own
// record every timeline insert, protocol insert and usage-time update in the
// order the batch makes them (the timeline itself is gone after the run), and
// refuse the writes a test names, so that the batch meets a failing insert or
// update where the test wants it.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "RunFixture.h"
#include "eval/Zeitwerte.h"

// One usage-time row to arrange. Dates are the tables' 'YYYY-MM-DD HH:MM:SS';
// an empty end date-time is NULL.
struct NzaZeile {
  int sa = 1;
  std::string pnr = "N7";
  std::string dtm;
  std::string edt;
  std::string bmk = "AB";
  std::string emk = "AE";
  int end = 1;
  int rau = 0;
  std::string emo = "EMO1";
  int pzm = 0;
  std::string apl = "APL1";
};

// Every column of a usage-time row but NzaDat, which the update renews.
inline const char* const kNzaSpalten[] = {
    "NzaSa",  "NzaApl", "NzaApk", "NzaApp", "NzaPnr", "NzaDtm", "NzaBeg", "NzaBbn", "NzaBln", "NzaBmk",
    "NzaEdt", "NzaEnd", "NzaEbn", "NzaEln", "NzaEmk", "NzaUbg", "NzaRau", "NzaVar", "Nza00A", "Nza00U",
    "Nza00S", "NzaEmo", "NzaWtg", "NzaJtg", "NzaTtp", "NzaJwo", "NzaWoc", "NzaPzm", "NzaMaz", "NzaNzr",
    "NzaBzr", "NzaUzr", "NzaPzr", "NzaRbz", "NzaNza", "NzaBzA", "NzaUza", "NzaPza", "NzaAbz", "NzaNzu",
    "NzaBzu", "NzaPzu", "NzaUbz", "NzaSol", "NzaIst", "NzaPau", "NzaRf1", "NzaRf2", "NzaRf3", "NzaFnr",
    "NzaErf", "NzaGum", "NzaAum", "NzaTnr"};

// The eighteen time values the sweep writes into a work row, by column, in
// the order of the evaluation's own list (kZeitwerte).
inline const std::vector<const char*> kNzaZeitwerte = [] {
  std::vector<const char*> spalten;
  for (const NzaZeitwert& z : kZeitwerte) spalten.push_back(z.Spalte);
  return spalten;
}();

class NzaRunTest : public RunTreeTest {
 protected:
  // A row whose other columns all hold values of their own: every time value
  // 9.99 but NzaRf2 3.21 and NzaRf3 4.32, NzaErf "ALT", NzaDat NULL.
  void Nza(const NzaZeile& z) {
    tree_.Sql(
        "insert into Kzt590Nza (NzaSa,NzaApl,NzaApk,NzaApp,NzaPnr,NzaDtm,NzaBeg,NzaBbn,NzaBln,NzaBmk,NzaEdt,NzaEnd,"
        "NzaEbn,NzaEln,NzaEmk,NzaUbg,NzaRau,NzaVar,Nza00A,Nza00U,Nza00S,NzaEmo,NzaWtg,NzaJtg,NzaTtp,NzaJwo,NzaWoc,"
        "NzaPzm,NzaMaz,NzaNzr,NzaBzr,NzaUzr,NzaPzr,NzaRbz,NzaNza,NzaBzA,NzaUza,NzaPza,NzaAbz,NzaNzu,NzaBzu,NzaPzu,"
        "NzaUbz,NzaSol,NzaIst,NzaPau,NzaRf1,NzaRf2,NzaRf3,NzaFnr,NzaErf,NzaGum,NzaAum,NzaTnr) values (" +
        std::to_string(z.sa) + ",'" + z.apl + "','K1','P1','" + z.pnr + "','" + z.dtm + "',11,12,13,'" + z.bmk +
        "'," + (z.edt.empty() ? std::string("NULL") : "'" + z.edt + "'") + "," + std::to_string(z.end) +
        ",14,15,'" + z.emk + "','U'," + std::to_string(z.rau) + ",16,17,18,19,'" + z.emo +
        "',3,300,'T1','2004',44," + std::to_string(z.pzm) +
        ",20,9.99,9.99,9.99,9.99,9.99,9.99,9.99,9.99,9.99,9.99,9.99,9.99,9.99,9.99,9.99,9.99,9.99,9.99,3.21,4.32,"
        "21,'ALT',5.5,6.5,'TNR')");
  }

  void Marker(const std::string& apl, const std::string& pnr, const std::string& mdt) {
    tree_.Sql(
        "insert into Kzt563Mrk (MrkKng,MrkApl,MrkApk,MrkApp,MrkPnr,MrkBnr,MrkObj,MrkMdt,MrkEsb) values ('NZS','" +
        apl + "','K1','P1','" + pnr + "',1,'OBJ','" + mdt + "','E')");
  }

  // The switch that gives interruption rows their shares, valid today.
  void Switch(int aak) {
    tree_.Sql("insert into Kzt591Nzp (NzpAkz,NzpGvn,NzpGbi,NzpAak) values (5,'" + TableDay(-1) + "','" +
              TableDay(1) + "'," + std::to_string(aak) + ")");
  }

  // Calendar days from..to (yyyymmdd), filled by the operators' tool.
  void Calendar(const std::string& from, const std::string& to) {
    ASSERT_EQ(tree_.Admin({"calendar", tree_.service(), from, to}), 0) << tree_.AdminErr();
  }

  // Shift model `emo` of type T1 beginning at minute `beg`, with a break plan
  // of its own ("P" and the model's code) valid from..to holding the breaks
  // (minutes of the day).
  void ShiftModel(const std::string& emo, int beg, const std::vector<std::pair<int, int>>& breaks,
                  const std::string& from = "2004-01-01 00:00:00", const std::string& to = "2004-12-31 00:00:00") {
    const std::string plan = "P" + emo;
    tree_.Sql("insert into Kzt533Emo (EmoEmo,EmoTtp,EmoTxt,EmoBeg,EmoEnd,EmoPmo) values ('" + emo + "','T1','" +
              emo + "'," + std::to_string(beg) + ",0,'" + plan + "')");
    tree_.Sql("insert into Kzt536Pmz (PmzPmo,PmzPms,PmzGvo,PmzGbi) values ('" + plan + "','" + plan + "','" + from +
              "','" + to + "')");
    for (const auto& b : breaks) {
      tree_.Sql("insert into Kzt535Pms (PmsNum,PmsBeg,PmsEnd,PmsInt,PmsPse,PmsBzt,PmsPrz) values ('" + plan + "'," +
                std::to_string(b.first) + "," + std::to_string(b.second) + ",0,0,0,0)");
    }
  }

  // Personnel time model: model `azv` from 2004-01-01 planned nov..nob with
  // break model `psm` ("" for none), assigned to the person on the day.
  void WorkingTimeModel(const std::string& azv, int nov, int nob, const std::string& psm) {
    tree_.Sql("insert into Kzt140Azv (AzvNum,AzvGvo,AzvPsm,AzvMav,AzvMab,AzvNov,AzvNob,AzvGlv,AzvGlb,AzvKev,"
              "AzvKeb,AzvSol) values ('" + azv + "','2004-01-01 00:00:00','" + psm + "',0,0," +
              std::to_string(nov) + "," + std::to_string(nob) + ",0,0,0,0,0)");
  }
  void ModelDay(const std::string& pnr, const std::string& day, const std::string& azv) {
    tree_.Sql("insert into Kzt329Ztg (ZtgPnr,ZtgVon,ZtgAzt,ZtgAgr,ZtgTtp) values ('" + pnr + "','" + day +
              " 00:00:00','" + azv + "','AG','T1')");
  }
  // The day frame of the person's day `day`: from..to as date-times.
  void DayFrame(const std::string& pnr, const std::string& day, const std::string& from, const std::string& to) {
    tree_.Sql("insert into Kzt327Tag (TagPnr,TagTag,TagVon,TagUhr,TagBis,TagEnd,TagTgb,TagOne) values ('" + pnr +
              "','" + day + " 00:00:00','" + from.substr(0, 10) + " 00:00:00','" + from + "','" +
              to.substr(0, 10) + " 00:00:00','" + to + "','',0)");
  }
  // A booking from..to (date-times), with its minutes of the day.
  void Booking(const std::string& pnr, const std::string& from, const std::string& to) {
    tree_.Sql("insert into Kzt328Bup (BupPnr,BupVon,BupUhr,BupFkt,BupBis,BupEnd,BupFfk,BupTvo,BupTbi,BupAvo,"
              "BupAbi,BupWzv,BupWzb) values ('" + pnr + "','" + from.substr(0, 10) + " 00:00:00','" + from +
              "',0,'" + to.substr(0, 10) + " 00:00:00','" + to + "',0," + std::to_string(Minute(from)) + "," +
              std::to_string(Minute(to)) + ",0,0,0,0)");
  }
  void BreakEntry(const std::string& psm, int lfd, int von, int bis) {
    tree_.Sql("insert into Kzt143Pse (PseNum,PseLfd,PseVon,PseBis,PseMin,PseMax,PseInt,PsePse) values ('" + psm +
              "'," + std::to_string(lfd) + "," + std::to_string(von) + "," + std::to_string(bis) + ",0,0,0,0)");
  }

  // Records, in order, every timeline insert ("MLT <lfn> <code> <date-time>"
  // with its run key), protocol insert ("ERR <number> <person> <date-time>")
  // and usage-time update ("NZA <kind> <person> <begin>").
  void Watch() {
    if (tree_.IsPg()) {
      tree_.Sql("create table WfAudit (Seq serial primary key, Txt text, Dat text)");
      AuditTriggerPg("Kzt561Mlt", "insert",
                     "'MLT ' || new.MltLfn || ' ' || coalesce(new.MltObj,'') || ' ' || "
                     "coalesce(to_char(new.MltMdt,'YYYY-MM-DD HH24:MI:SS'),''), new.MltDat");
      AuditTriggerPg("Kzt554Err", "insert",
                     "'ERR ' || new.ErrFnr || ' ' || coalesce(new.ErrPnr,'') || ' ' || "
                     "to_char(new.ErrEdt,'YYYY-MM-DD HH24:MI:SS'), ''");
      AuditTriggerPg("Kzt590Nza", "update",
                     "'NZA ' || new.NzaSa || ' ' || new.NzaPnr || ' ' || "
                     "to_char(new.NzaDtm,'YYYY-MM-DD HH24:MI:SS'), ''");
    } else {
      tree_.Sql("create table WfAudit (Seq integer primary key autoincrement, Txt text, Dat text)");
      tree_.Sql("create trigger WfAuditMlt after insert on Kzt561Mlt begin insert into WfAudit (Txt,Dat) values "
                "('MLT ' || new.MltLfn || ' ' || coalesce(new.MltObj,'') || ' ' || coalesce(new.MltMdt,''), "
                "new.MltDat); end");
      tree_.Sql("create trigger WfAuditErr after insert on Kzt554Err begin insert into WfAudit (Txt,Dat) values "
                "('ERR ' || new.ErrFnr || ' ' || coalesce(new.ErrPnr,'') || ' ' || new.ErrEdt, ''); end");
      tree_.Sql("create trigger WfAuditNza after update on Kzt590Nza begin insert into WfAudit (Txt,Dat) values "
                "('NZA ' || new.NzaSa || ' ' || new.NzaPnr || ' ' || new.NzaDtm, ''); end");
    }
  }
  // What Watch recorded, in order; `prefix` picks one kind ("MLT", "ERR",
  // "NZA", or "" for all).
  std::vector<std::string> Watched(const std::string& prefix = "") {
    std::vector<std::string> out;
    for (const std::vector<std::string>& r : tree_.Rows("select Txt from WfAudit order by Seq")) {
      if (r[0].compare(0, prefix.size(), prefix) == 0) out.push_back(r[0]);
    }
    return out;
  }
  // The recorded timeline inserts, grouped by the usage-time update that
  // followed them: one group per row written back, in the order written.
  std::vector<std::vector<std::string>> TimelinesByRow() {
    std::vector<std::vector<std::string>> out(1);
    for (const std::string& w : Watched()) {
      if (w.compare(0, 4, "MLT ") == 0) out.back().push_back(w.substr(4));
      if (w.compare(0, 4, "NZA ") == 0) out.emplace_back();
    }
    out.pop_back();
    return out;
  }
  // The run keys of the recorded timeline inserts, each once.
  std::vector<std::string> WatchedRunKeys() {
    std::vector<std::string> out;
    for (const std::vector<std::string>& r : tree_.Rows("select distinct Dat from WfAudit where Txt like 'MLT%'")) {
      out.push_back(r[0]);
    }
    return out;
  }

  // Makes the database refuse (check constraint, -2290) the timeline insert
  // of `code` at `mdt`, and the update of the usage-time row of kind `sa`
  // beginning at `dtm`.
  void RefuseEvent(const std::string& code, const std::string& mdt) { Refuse("MLT", code, mdt); }
  void RefuseUpdate(int sa, const std::string& dtm) { Refuse("NZA", std::to_string(sa), dtm); }

  // A row's columns (all but NzaDat) by name, each as text.
  std::vector<std::pair<std::string, std::string>> Row(int sa, const std::string& pnr, const std::string& dtm) {
    std::string cols;
    for (const char* c : kNzaSpalten) cols += std::string(cols.empty() ? "" : ",") + c;
    SqlRows rows = tree_.Rows("select " + cols + From(sa, pnr, dtm));
    std::vector<std::pair<std::string, std::string>> out;
    if (rows.size() != 1) return out;
    for (std::size_t i = 0; i < rows[0].size(); ++i) out.emplace_back(kNzaSpalten[i], rows[0][i]);
    return out;
  }
  // The names of the columns whose values differ between two reads of a
  // row, separated by blanks.
  static std::string Changed(const std::vector<std::pair<std::string, std::string>>& before,
                             const std::vector<std::pair<std::string, std::string>>& after) {
    if (before.empty() || before.size() != after.size()) return "<row missing>";
    std::string out;
    for (std::size_t i = 0; i < before.size(); ++i) {
      if (before[i].second == after[i].second) continue;
      if (!out.empty()) out += ' ';
      out += before[i].first;
    }
    return out;
  }
  // The columns of a row with two decimals, separated by blanks.
  std::string Amounts(const std::string& columns, int sa, const std::string& pnr, const std::string& dtm) {
    return tree_.Amounts("select " + columns + From(sa, pnr, dtm));
  }
  std::string Value(const std::string& column, int sa, const std::string& pnr, const std::string& dtm) {
    return tree_.Value("select " + column + From(sa, pnr, dtm));
  }
  // The protocol rows as "number person date-time", in the order written.
  std::vector<std::string> Protocol() {
    std::vector<std::string> out;
    for (const std::vector<std::string>& r :
         tree_.Rows(std::string("select ErrFnr, ErrPnr, ErrEdt from Kzt554Err order by ") + tree_.InsertOrder())) {
      out.push_back(r[0] + " " + (r[1] == "<null>" ? "" : r[1]) + " " + r[2]);
    }
    return out;
  }
  // The message log as "Funktion / Message / code", one entry each.
  std::vector<std::string> LogEntries() const {
    std::vector<std::string> out;
    for (const LogLine& l : tree_.Log()) {
      out.push_back(l.funktion + " / " + l.message + " / " + std::to_string(l.errorCode));
    }
    return out;
  }

 private:
  // The row of kind `sa` of the person beginning at `dtm`.
  static std::string From(int sa, const std::string& pnr, const std::string& dtm) {
    return " from Kzt590Nza where NzaSa=" + std::to_string(sa) + " and NzaPnr='" + pnr + "' and NzaDtm='" + dtm + "'";
  }

  static int Minute(const std::string& stamp) {
    return std::stoi(stamp.substr(11, 2)) * 60 + std::stoi(stamp.substr(14, 2));
  }

  void AuditTriggerPg(const std::string& table, const std::string& event, const std::string& values) {
    tree_.Sql("create function WfAudit_" + table + "() returns trigger language plpgsql as $$ begin "
              "insert into WfAudit (Txt,Dat) values (" + values + "); return null; end $$");
    tree_.Sql("create trigger WfAudit_" + table + " after " + event + " on " + table +
              " for each row execute function WfAudit_" + table + "()");
  }

  void Refuse(const std::string& was, const std::string& obj, const std::string& mdt) {
    if (!refusing_) {
      refusing_ = true;
      tree_.Sql("create table WfRefuse (Was text, Obj text, Mdt text)");
      if (tree_.IsPg()) {
        tree_.Sql("create function WfRefuse_Mlt() returns trigger language plpgsql as $$ begin "
                  "if exists (select 1 from WfRefuse where Was='MLT' and Obj=new.MltObj and "
                  "Mdt=to_char(new.MltMdt,'YYYY-MM-DD HH24:MI:SS')) then "
                  "raise exception 'refused by the test' using errcode = '23514'; end if; return new; end $$");
        tree_.Sql("create trigger WfRefuse_Mlt before insert on Kzt561Mlt for each row "
                  "execute function WfRefuse_Mlt()");
        tree_.Sql("create function WfRefuse_Nza() returns trigger language plpgsql as $$ begin "
                  "if exists (select 1 from WfRefuse where Was='NZA' and Obj=new.NzaSa::text and "
                  "Mdt=to_char(new.NzaDtm,'YYYY-MM-DD HH24:MI:SS')) then "
                  "raise exception 'refused by the test' using errcode = '23514'; end if; return new; end $$");
        tree_.Sql("create trigger WfRefuse_Nza before update on Kzt590Nza for each row "
                  "execute function WfRefuse_Nza()");
      } else {
        tree_.Sql("create trigger WfRefuseMlt before insert on Kzt561Mlt when exists (select 1 from WfRefuse "
                  "where Was='MLT' and Obj=new.MltObj and Mdt=new.MltMdt) begin "
                  "select raise(abort, 'refused by the test'); end");
        tree_.Sql("create trigger WfRefuseNza before update on Kzt590Nza when exists (select 1 from WfRefuse "
                  "where Was='NZA' and Obj=cast(new.NzaSa as text) and Mdt=new.NzaDtm) begin "
                  "select raise(abort, 'refused by the test'); end");
      }
    }
    tree_.Sql("insert into WfRefuse (Was,Obj,Mdt) values ('" + was + "','" + obj + "','" + mdt + "')");
  }

  bool refusing_ = false;
};
