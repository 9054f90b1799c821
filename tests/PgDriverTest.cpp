// What only the PostgreSQL driver does: connecting (URI, service, failures), the server's own status codes,
// server-side cursors and a lost connection.
#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "EngineFixture.h"
#include "RunFixture.h"
#include "db/engine/session/DbSession.h"
#include "db/engine/DbStatus.h"
#include "db/engine/pg/PgDriver.h"

namespace {

// A test on a database of its own on the PostgreSQL test server.
class PgDriverTest : public EngineTest {
 protected:
  // The static_cast holds because the suite is instantiated only with the "postgresql" engine; any
  // other parameter would make every pg() call undefined.
  PgEngine& pg() { return static_cast<PgEngine&>(*engine_); }
  std::string User() const { return EnvText("WELFRAST_PG_USER"); }
  std::string Password() const { return EnvText("WELFRAST_PG_PASSWORD"); }
};

// Every case must fail to open, with no driver and a specific status: a bad password, an unknown
// user or an empty password give logon denied; an unknown database, an unparsable URI, an unknown
// keyword or an empty service name give cannot resolve; an absent socket directory or port 1 give
// no listener.
TEST_P(PgDriverTest, ConnectFailuresMapToOracleNumbers) {
  struct {
    std::string service, user, password;
    int status;
  } cases[] = {
      {pg().uri(), User(), "not-the-password", ORA_LOGON_DENIED},
      {pg().uri(), "nobody_here", Password(), ORA_LOGON_DENIED},
      {pg().uri(), User(), "", ORA_LOGON_DENIED},  // the server asks for a password
      {PgUriWithDatabase(pg().uri(), "no_such_database"), User(), Password(), ORA_CANT_RESOLVE},
      {"postgresql:///welfrast?host=/nonexistent-socket-dir&port=5", User(), Password(), ORA_NO_LISTENER},
      {"postgresql://127.0.0.1:1/welfrast", User(), Password(), ORA_NO_LISTENER},
      {"postgresql://[::1/welfrast", User(), Password(), ORA_CANT_RESOLVE},
      {"postgres://host/db?no_such_keyword=1", User(), Password(), ORA_CANT_RESOLVE},
      {"pgservice:", User(), Password(), ORA_CANT_RESOLVE},
  };
  for (const auto& c : cases) {
    int st = 0;
    DbDriver* d = Db_OpenDriver(c.service.c_str(), c.user.c_str(), c.password.c_str(), &st);
    EXPECT_EQ(d, nullptr) << c.service;
    EXPECT_EQ(st, c.status) << c.service;
    // Deleting a null pointer does nothing, so this only frees a driver that opened against the
    // expectation.
    delete d;
  }
}

// Writes a service file from the test URI so the driver connects by service name alone, with the
// login passed separately.
TEST_P(PgDriverTest, ConnectsThroughAService) {
  // A service file holding the connection of the test database.
  PQconninfoOption* opts = PQconninfoParse(pg().uri().c_str(), nullptr);
  ASSERT_NE(opts, nullptr);
  TempDir dir;
  std::string file = dir.path() + "/pg_service.conf";
  FILE* f = std::fopen(file.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fprintf(f, "[wf_test]\n");
  // PQconninfoParse ends its array with a null keyword and leaves unset options null; the password
  // is left out so it can only come from Db_OpenDriver's arguments.
  for (PQconninfoOption* o = opts; o->keyword != nullptr; ++o) {
    if (o->val != nullptr && std::string(o->keyword) != "password") std::fprintf(f, "%s=%s\n", o->keyword, o->val);
  }
  std::fclose(f);
  PQconninfoFree(opts);
  // PGSERVICEFILE is saved here and restored at the end; an empty saved value is treated as unset,
  // so the variable is removed afterwards.
  std::string saved = EnvText("PGSERVICEFILE");
  setenv("PGSERVICEFILE", file.c_str(), 1);

  int st = -1;
  DbDriver* d = Db_OpenDriver("pgservice:wf_test", User().c_str(), Password().c_str(), &st);
  EXPECT_EQ(st, 0);
  ASSERT_NE(d, nullptr);
  int32_t n = 0;
  DbOut out[] = {DbOutInt(n)};
  // The Oracle-style "into :b0:b1" lands the value in the out binding, and current_database()
  // matches exactly one pg_database row, so n must come back as exactly 42.
  EXPECT_EQ(d->Execute("select 41+1 into :b0:b1  from pg_database where datname=current_database()", nullptr, 0, out, 1), 0);
  EXPECT_EQ(n, 42);
  delete d;
  // A file that exists but lacks the named service maps to the same status as a malformed service
  // string.
  EXPECT_EQ(Db_OpenDriver("pgservice:no_such_service", User().c_str(), Password().c_str(), &st), nullptr);
  EXPECT_EQ(st, ORA_CANT_RESOLVE);

  if (saved.empty()) {
    unsetenv("PGSERVICEFILE");
  } else {
    setenv("PGSERVICEFILE", saved.c_str(), 1);
  }
}

// Each statement provokes one server error and checks its mapped number: orphan child insert,
// delete of a referenced parent, four characters into varchar(3), 40000 into smallint (maximum
// 32767), and 'x' cast to integer.
TEST_P(PgDriverTest, ServerStatusCodes) {
  engine_->Exec(
      "create table P (K integer primary key); create table Ch (K integer references P, S varchar(3), N smallint);"
      "insert into P values (1); insert into Ch values (1, 'abc', 1)");
  int32_t one = 1, two = 2, big = 40000;
  DbIn parent[] = {DbInInt("b0", one)}, orphan[] = {DbInInt("b0", two)};
  EXPECT_EQ(Db_Exec("insert into Ch (K) values (:b0)", orphan, 1), ORA_PARENT_KEY);
  EXPECT_EQ(Db_Exec("delete  from P  where K=:b0", parent, 1), -2292);
  DbIn longText[] = {DbInTxt("b0", "abcd")};
  EXPECT_EQ(Db_Exec("update Ch set S=:b0", longText, 1), -12899);
  DbIn tooBig[] = {DbInInt("b0", big)};
  EXPECT_EQ(Db_Exec("update Ch set N=:b0", tooBig, 1), ORA_INT_OVERFLOW);
  DbIn word[] = {DbInTxt("b0", "x")};
  EXPECT_EQ(Db_Exec("update Ch set N=CAST(:b0 AS integer)", word, 1), ORA_NUMBER);
  EXPECT_EQ(Db_Exec("insert into NoSchema.Ch (K) values (:b0)", parent, 1), ORA_NO_TABLE);
  // Savepoints: an unknown one is reported and harms nothing.
  EXPECT_EQ(Db_Exec("rollback  to Never_Sp", nullptr, 0), -1086);
  // Setting the same savepoint twice succeeds. The failed rollback to an unknown savepoint leaves
  // the insert of 2 in place, so the commit yields two rows in P (1 and 2).
  EXPECT_EQ(Db_Exec("savepoint X_Sp", nullptr, 0), 0);
  EXPECT_EQ(Db_Exec("savepoint X_Sp", nullptr, 0), 0);  // set again
  EXPECT_EQ(Db_Exec("insert into P (K) values (:b0)", orphan, 1), 0);
  EXPECT_EQ(Db_Exec("rollback  to Never_Sp", nullptr, 0), -1086);
  EXPECT_EQ(Db_Commit(), 0);
  EXPECT_EQ(engine_->Value("select count(*) from P"), "2");
  EXPECT_TRUE(engine_->NoOpenTransaction());
}

// The first fetch runs before rows 501 to 1000 are deleted; the cursor must still deliver all 1000
// values, whose sum 1+…+1000 = 1000·1001/2 = 500500.
TEST_P(PgDriverTest, CursorRowsAreTakenAtOpenWithoutATransactionLeftOnTheServer) {
  engine_->Exec("create table R (N integer); insert into R select g from generate_series(1, 1000) g");
  const char* sql = "select N  from R where N>=:b0 order by N";
  int32_t lo = 1;
  DbIn in[] = {DbInInt("b0", lo)};
  ASSERT_EQ(Db_Open(CUR_MRK_KNG, sql, in), 0);
  int32_t n = 0;
  DbOut out[] = {DbOutInt(n)};
  ASSERT_EQ(Db_Fetch(CUR_MRK_KNG, out), 0);
  // The open cursor holds no snapshot on the server: no session of the
  // program waits in a transaction, and a single connection serves it.
  EXPECT_EQ(engine_->Value("select count(*) from pg_stat_activity where datname=current_database() and "
                           "state like 'idle in transaction%'"),
            "0");
  // Exactly one program session proves the open cursor did not take a second connection.
  EXPECT_EQ(engine_->Value("select count(*) from pg_stat_activity where datname=current_database() and "
                           "application_name='welfrast'"),
            "1");
  // Rows deleted meanwhile are still delivered as they were at the open.
  engine_->Exec("delete from R where N > 500");
  long sum = n;
  int rows = 1;
  while (Db_Fetch(CUR_MRK_KNG, out) == 0) {
    sum += n;
    ++rows;
  }
  EXPECT_EQ(rows, 1000);
  EXPECT_EQ(sum, 500500);
  // Fetching past the end keeps reporting DB_NOTFOUND rather than an error.
  EXPECT_EQ(Db_Fetch(CUR_MRK_KNG, out), DB_NOTFOUND);
  EXPECT_EQ(Db_Close(CUR_MRK_KNG), 0);
  EXPECT_TRUE(engine_->NoOpenTransaction());
}

// A select and a savepoint first put the program's session to use; the helper session then
// terminates it, and every later call must return ORA_NOT_CONNECTED instead of ending the process.
TEST_P(PgDriverTest, ALostConnectionIsReportedNotFatal) {
  int32_t n = 0;
  DbOut out[] = {DbOutInt(n)};
  DbIn none[] = {DbInInt("b9", n)};
  ASSERT_EQ(Db_SelectInto("select 1 into :b0:b1  from pg_database where datname=current_database() and :b9=0", none, out), 0);
  ASSERT_EQ(Db_Exec("savepoint L_Sp", nullptr, 0), 0);
  // A count of 1 confirms that exactly one program session was terminated.
  EXPECT_EQ(engine_->Value("select count(pg_terminate_backend(pid)) from pg_stat_activity where "
                           "datname=current_database() and application_name='welfrast'"),
            "1");
  DbIn in[] = {DbInTxt("b0", "x")};
  EXPECT_EQ(Db_Exec("insert into T (K) values (:b0)", in, 1), ORA_NOT_CONNECTED);
  EXPECT_EQ(Db_Write("savepoint L_Sp", "insert into T (K) values (:b0)", "rollback  to L_Sp", in), ORA_NOT_CONNECTED);
  EXPECT_EQ(Db_SelectInto("select 1 into :b0:b1  from pg_database where :b9=0", none, out), ORA_NOT_CONNECTED);
  EXPECT_EQ(Db_Commit(), ORA_NOT_CONNECTED);
}

// The admin tool runs init twice to show that existing tables survive a rerun, then once with a
// wrong password, which must exit with 1 without printing the real password.
TEST_P(PgDriverTest, AdminInitCreatesTheTables) {
  TempDir dir;
  std::string out = dir.path() + "/admin.out";
  setenv("WELFRAST_LOGIN", User().c_str(), 1);
  setenv("WELFRAST_PASSWORD", Password().c_str(), 1);
  for (int round = 0; round < 2; ++round) {  // tables that exist are left as they are
    EXPECT_EQ(RunProgram(std::string(WELFRAST_BIN_DIR) + "/welfrast-admin", {"init", pg().uri()}, dir.path(), out), 0)
        << ReadFile(out + ".err");
    EXPECT_EQ(ReadFile(out), "tables ready\n");
  }
  setenv("WELFRAST_PASSWORD", "wrong", 1);
  EXPECT_EQ(RunProgram(std::string(WELFRAST_BIN_DIR) + "/welfrast-admin", {"init", pg().uri()}, dir.path(), out), 1);
  EXPECT_EQ(ReadFile(out + ".err").find(Password()), std::string::npos);
  unsetenv("WELFRAST_LOGIN");
  unsetenv("WELFRAST_PASSWORD");

  auto tables = [&](const char* schema) {
    return engine_->Value(std::string("select count(*) from information_schema.tables where table_schema='") +
                          schema + "'");
  };
  // PostgreSQL folds unquoted identifiers to lower case, so schema, table and column names are
  // compared in lower case here.
  EXPECT_EQ(tables("kzsystem"), "1");
  EXPECT_EQ(tables("public"), "15");
  auto type = [&](const char* table, const char* column) {
    return engine_->Value(std::string("select data_type from information_schema.columns where table_name='") +
                          table + "' and column_name='" + column + "'");
  };
  EXPECT_EQ(type("kzt133bak", "bakdtm"), "timestamp without time zone");
  EXPECT_EQ(type("kzt590nza", "nzagum"), "double precision");
  EXPECT_EQ(type("kzt590nza", "nzasa"), "integer");
  EXPECT_EQ(type("kzt561mlt", "mltdat"), "character varying");
  // Three indexes whose names end in "_folge" are expected in the public schema.
  EXPECT_EQ(engine_->Value("select count(*) from pg_indexes where schemaname='public' and indexname like '%_folge'"),
            "3");
}

// EngineName turns the parameter into the test name suffix.
INSTANTIATE_TEST_SUITE_P(Server, PgDriverTest, ::testing::Values("postgresql"), EngineName);

}  // namespace
