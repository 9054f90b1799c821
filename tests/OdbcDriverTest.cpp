// What only the ODBC driver does: the dialect chosen by the data source's
// DBMS, connect failures as Oracle numbers, a login that needs braces in
// the connect string, and a SQLite data source whose file is missing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "EngineFixture.h"
#include "db/engine/session/DbSession.h"
#include "db/engine/DbStatus.h"
#include "db/engine/odbc/OdbcDriver.h"

namespace {

class OdbcDriverTest : public EngineTest {};

TEST_P(OdbcDriverTest, TheDialectFollowsTheDbms) {
  OdbcDialect dialect = OdbcDialect::Oracle;
  ASSERT_TRUE(OdbcDriver_Dialect(driver_, &dialect));
  EXPECT_EQ(dialect, engine_->IsPg() ? OdbcDialect::Postgres : OdbcDialect::Sqlite);
  // The native drivers are no ODBC sessions.
  int st = 0;
  TempDir dir;
  DbDriver* native = Db_OpenDriver(("sqlite:" + dir.path() + "/n.db").c_str(), "", "", &st, DB_OPEN_CREATE);
  ASSERT_NE(native, nullptr);
  EXPECT_FALSE(OdbcDriver_Dialect(native, &dialect));
  delete native;
}

TEST_P(OdbcDriverTest, ConnectFailuresMapToOracleNumbers) {
  int st = 0;
  EXPECT_EQ(Db_OpenDriver("odbc:", "", "", &st), nullptr);
  EXPECT_EQ(st, ORA_CANT_RESOLVE);
  st = 0;
  EXPECT_EQ(Db_OpenDriver("odbc:wf_no_such_data_source", "u", "p", &st), nullptr);
  EXPECT_EQ(st, ORA_CANT_RESOLVE);
  if (engine_->IsPg()) {
    auto* pg = static_cast<PgEngine*>(engine_.get());
    std::string dsn = OdbcTestConfig::Get().AddDsn(GetParam(), PgOdbcKeys(pg->uri(), pg->database()));
    st = 0;
    EXPECT_EQ(Db_OpenDriver(("odbc:" + dsn).c_str(), EnvText("WELFRAST_PG_USER").c_str(), "wrong-password", &st),
              nullptr);
    EXPECT_EQ(st, ORA_LOGON_DENIED);
  } else {
    // The batch never creates a SQLite file: a data source naming a missing
    // one fails, and the file is still missing afterwards.
    TempDir dir;
    std::string file = dir.path() + "/missing.db";
    std::string dsn = OdbcTestConfig::Get().AddDsn(GetParam(), {"Database=" + file});
    st = 0;
    DbDriver* d = Db_OpenDriver(("odbc:" + dsn).c_str(), "", "", &st);
    EXPECT_EQ(d, nullptr);
    delete d;
    EXPECT_LT(st, 0);
    EXPECT_NE(access(file.c_str(), F_OK), 0);
  }
}

TEST_P(OdbcDriverTest, ALoginThatNeedsBracesConnects) {
  if (!engine_->IsPg()) GTEST_SKIP() << "SQLite takes no login";
  auto* pg = static_cast<PgEngine*>(engine_.get());
  const std::string role = "wf_brace_" + std::to_string(getpid());
  const struct {
    const char* password;
  } cases[] = {{"a;b}c=d"}, {"plain"}, {" lead{and}trail "}};
  std::string dsn = OdbcTestConfig::Get().AddDsn(GetParam(), PgOdbcKeys(pg->uri(), pg->database()));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.password);
    engine_->Exec("drop role if exists " + role);
    engine_->Exec("create role " + role + " login password '" + c.password + "'");
    int st = 0;
    DbDriver* d = Db_OpenDriver(("odbc:" + dsn).c_str(), role.c_str(), c.password, &st);
    ASSERT_NE(d, nullptr) << st;
    char user[64] = "";
    DbOut out[] = {DbOutTxt(user)};
    EXPECT_EQ(d->Execute("select current_user into :b0:b1 ", nullptr, 0, out, 1), 0);
    EXPECT_EQ(std::string(user), role);  // the name as given, no braces kept
    delete d;
  }
  engine_->Exec("drop role if exists " + role);
}

INSTANTIATE_TEST_SUITE_P(Engines, OdbcDriverTest,
                         ::testing::Values(std::string("odbc-postgresql"), std::string("odbc-sqlite")), EngineName);

}  // namespace
