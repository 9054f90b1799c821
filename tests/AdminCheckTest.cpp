// welfrast-admin check on every engine: a good installation passes; a
// missing table or column, a statement the engine refuses, a calendar
// without today and a missing processing parameter are each named and fail
// the check; nothing in the database changes.
#include <gtest/gtest.h>

#include <string>

#include "DbFixture.h"
#include "EngineFixture.h"
#include "RunFixture.h"
#include "admin/AdminStatements.h"

namespace {

class AdminCheck : public RunTreeTest {
 protected:
  void SetUp() override {
    RunTreeTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    for (int d = -1; d <= 1; ++d) {
      tree_.Sql("insert into Kzt133Bak (BakDtm,BakJhr) values ('" + TableDay(d) + "',2000)");
    }
    tree_.Sql("insert into Kzt591Nzp (NzpAkz,NzpGvn,NzpGbi,NzpAak) values (5,'" + TableDay(-1) + "','" + TableDay(1) +
              "',1)");
  }
  int Check() { return tree_.Admin({"check", tree_.service()}); }
  // The output line of a statement function ("" without one).
  std::string Line(const std::string& function) {
    std::string out = tree_.AdminOut();
    std::size_t at = out.find(function + " ");
    if (at == std::string::npos || (at > 0 && out[at - 1] != '\n')) return "";
    return out.substr(at, out.find('\n', at) - at);
  }
  // Every row count of the tables the batch writes, to see that nothing changed.
  std::string Counts() {
    return tree_.Value("select count(*) from Kzt554Err") + "/" + tree_.Value("select count(*) from Kzt561Mlt") + "/" +
           tree_.Value("select count(*) from Kzt590Nza");
  }
};

TEST_P(AdminCheck, AGoodInstallationPassesEveryStatement) {
  const std::string before = Counts();
  EXPECT_EQ(Check(), 0) << tree_.AdminOut() << tree_.AdminErr();
  std::vector<AdminStatement> stmts = Admin_BatchStatements();
  ASSERT_FALSE(stmts.empty());
  for (const AdminStatement& s : stmts) {
    std::string line = Line(s.function);
    EXPECT_NE(line.find(" OK"), std::string::npos) << s.function << ": " << line;
  }
  const std::string out = tree_.AdminOut();
  EXPECT_NE(out.find("tables and columns: all present"), std::string::npos) << out;
  EXPECT_NE(out.find("processing parameter 5: present, NzpAak 1"), std::string::npos) << out;
  EXPECT_NE(out.find("ready for the batch"), std::string::npos) << out;
  EXPECT_EQ(out.find("NOT ready"), std::string::npos) << out;
  EXPECT_EQ(Counts(), before);
  // The login and the service's data never reach the screen.
  EXPECT_EQ(out.find(tree_.Password()), std::string::npos);
}

TEST_P(AdminCheck, AMissingTableAndColumnAreNamed) {
  tree_.Sql("drop table Kzt143Pse");
  tree_.Sql("alter table Kzt590Nza drop column NzaRf3");
  EXPECT_EQ(Check(), 1) << tree_.AdminOut();
  const std::string out = tree_.AdminOut();
  EXPECT_NE(out.find("missing table Kzt143Pse"), std::string::npos) << out;
  EXPECT_NE(out.find("missing column Kzt590Nza.NzaRf3"), std::string::npos) << out;
  EXPECT_EQ(out.find("missing column Kzt590Nza.NzaRf2"), std::string::npos) << out;
  EXPECT_NE(Line("Pse_PKey").find(" -942 "), std::string::npos) << Line("Pse_PKey");
  for (const char* f : {"Nza_PKey", "Nza_PKeyReadk", "Nza_PKeyUpd", "Nza_Unterbr"})
    EXPECT_NE(Line(f).find(" -904 "), std::string::npos) << Line(f);
  EXPECT_NE(Line("Mlt_PKeyIns").find(" OK"), std::string::npos) << Line("Mlt_PKeyIns");
  EXPECT_NE(out.find("NOT ready for the batch"), std::string::npos) << out;
}

TEST_P(AdminCheck, AStatementTheEngineRefusesIsNamed) {
  // A column of the break plan's name in the shift model makes the join of
  // Emo_Pausen ambiguous: every column exists, the statement is refused.
  tree_.Sql("alter table Kzt533Emo add column PmsNum integer");
  EXPECT_EQ(Check(), 1) << tree_.AdminOut();
  std::string line = Line("Emo_Pausen");
  EXPECT_EQ(line.find(" OK"), std::string::npos) << line;
  EXPECT_NE(line.find(" -"), std::string::npos) << line;
  EXPECT_NE(line.find("mbiguous"), std::string::npos) << line;
  EXPECT_NE(tree_.AdminOut().find("tables and columns: all present"), std::string::npos) << tree_.AdminOut();
}

TEST_P(AdminCheck, CalendarAndParameterAreLookedFor) {
  tree_.Sql("delete from Kzt133Bak where BakDtm='" + TableDay(0) + "'");
  tree_.Sql("delete from Kzt591Nzp");
  EXPECT_EQ(Check(), 1) << tree_.AdminOut();
  const std::string out = tree_.AdminOut();
  EXPECT_NE(out.find("calendar: 2 of the days"), std::string::npos) << out;
  EXPECT_NE(out.find("processing parameter 5: no row valid today"), std::string::npos) << out;
}

TEST_P(AdminCheck, AnUnknownDataSourceIsAFailureNotAUsageError) {
  EXPECT_EQ(tree_.Admin({"check", tree_.MissingService()}), 1);
  EXPECT_EQ(tree_.Admin({"check", "nosuch:thing"}), 2);
  EXPECT_EQ(tree_.Admin({"check"}), 2);
}

INSTANTIATE_TEST_SUITE_P(Engines, AdminCheck, AllEngines(), EngineName);

}  // namespace
