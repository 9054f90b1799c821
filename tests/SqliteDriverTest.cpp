// Statement text analysis shared by the drivers, and what only the SQLite
// driver does (opening files). The drivers' common behaviour is tested
// against every engine in DriverTest.cpp.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "DbFixture.h"
#include "db/engine/session/DbSession.h"
#include "db/engine/DbStatus.h"
#include "db/engine/sql/SqlText.h"

TEST(SqlText, SplitsTheIntoListAndBindsByName) {
  SqlShape s;
  ASSERT_TRUE(Sql_Parse("select a ,b into :b0:b1,:b2:b3  from T where (a=:b0 and c=:b4) or d=:b0", &s));
  EXPECT_TRUE(s.hasInto);
  EXPECT_EQ(s.outputs, 2);
  EXPECT_EQ(s.text, "select a ,b   from T where (a=:b0 and c=:b4) or d=:b0");
  ASSERT_EQ(s.names.size(), 2u);
  EXPECT_EQ(s.names[0], "b0");
  EXPECT_EQ(s.names[1], "b4");
  EXPECT_EQ(Sql_NumberBinds(s, "$"), "select a ,b   from T where (a=$1 and c=$2) or d=$1");

  ASSERT_TRUE(Sql_Parse("insert into T (a,b) values (:b0,TO_DATE(:b1,'yyyymmddHH24MISS'))", &s));
  EXPECT_FALSE(s.hasInto);
  EXPECT_EQ(s.kind, SqlKind::Insert);
  EXPECT_EQ(s.names.size(), 2u);

  ASSERT_TRUE(Sql_Parse("rollback  to Err_PKeyIns_Sp", &s));
  EXPECT_EQ(s.kind, SqlKind::RollbackTo);
  EXPECT_EQ(s.savepoint, "Err_PKeyIns_Sp");
  ASSERT_TRUE(Sql_Parse("savepoint Mlt_PKeyIns_Sp", &s));
  EXPECT_EQ(s.kind, SqlKind::Savepoint);
  EXPECT_EQ(s.savepoint, "Mlt_PKeyIns_Sp");

  // A colon inside a literal is no bind name.
  ASSERT_TRUE(Sql_Parse("select 'x:b9' from T where a=:b1", &s));
  ASSERT_EQ(s.names.size(), 1u);
  EXPECT_EQ(s.names[0], "b1");
}

TEST(SqlText, RewritesADatePlusDays) {
  std::string t = "where BakDtm=(TO_DATE(:b14,'yyyymmdd')+:b15)";
  Sql_RewriteDatePlusDays(t, "ADD");
  EXPECT_EQ(t, "where BakDtm=(ADD(TO_DATE(:b14,'yyyymmdd'),:b15))");
  std::string u = "values (TO_DATE(:b1,'yyyymmdd'),:b2)";
  Sql_RewriteDatePlusDays(u, "ADD");
  EXPECT_EQ(u, "values (TO_DATE(:b1,'yyyymmdd'),:b2)");
}

TEST(SqliteConnect, RefusesAMissingOrForeignFile) {
  TempDir dir;
  int st = 0;
  EXPECT_EQ(Db_OpenDriver(("sqlite:" + dir.path() + "/missing.db").c_str(), "", "", &st), nullptr);
  EXPECT_EQ(st, ORA_CANT_RESOLVE);
  EXPECT_EQ(Db_OpenDriver("", "", "", &st), nullptr);
  EXPECT_EQ(st, ORA_CANT_RESOLVE);
  std::string foreign = dir.path() + "/foreign.db";
  FILE* f = std::fopen(foreign.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fputs("this is no database, just a text file that is long enough to have a header...........", f);
  std::fclose(f);
  EXPECT_EQ(Db_OpenDriver(("sqlite:" + foreign).c_str(), "", "", &st), nullptr);
  EXPECT_EQ(st, ORA_CORRUPT);
}

// The session commits far more than the log's checkpoint size while a cursor
// is open: the log is checkpointed as it goes (the open cursor holds no read
// transaction), and the cursor still delivers its rows as of its open.
TEST(SqliteCursor, AnOpenCursorDoesNotKeepTheLogFromBeingCheckpointed) {
  TempDir dir;
  const std::string file = dir.path() + "/wal.db";
  int st = 0;
  std::unique_ptr<DbDriver> db(Db_OpenDriver(("sqlite:" + file).c_str(), "", "", &st, DB_OPEN_CREATE));
  ASSERT_NE(db, nullptr) << st;
  DbDriver* previous = Db_Install(db.get());
  ASSERT_EQ(Db_Exec("create table W (K INTEGER NOT NULL, S TEXT, primary key (K))", nullptr, 0), 0);
  for (int32_t k = 1; k <= 3; ++k) {
    DbIn in[] = {DbInInt("b0", k), DbInTxt("b1", "before")};
    ASSERT_EQ(Db_Write("savepoint W_Sp", "insert into W (K,S) values (:b0,:b1)", "rollback  to W_Sp", in), 0);
  }
  int32_t lo = 0;
  DbIn open[] = {DbInInt("b0", lo)};
  ASSERT_EQ(Db_Open(CUR_MRK_KNG, "select K ,S  from W where K>:b0 order by K", open), 0);

  // 1,200 commits of about 6 kB each: some 30 MB of log without a
  // checkpoint, about 4 MB with one.
  const std::string big(6000, 'w');
  long long largest = 0;
  for (int32_t k = 100; k < 1300; ++k) {
    DbIn in[] = {DbInInt("b0", k), DbInTxt("b1", big.c_str())};
    ASSERT_EQ(Db_Write("savepoint W_Sp", "insert into W (K,S) values (:b0,:b1)", "rollback  to W_Sp", in), 0);
    struct stat s {};
    if (stat((file + "-wal").c_str(), &s) == 0) largest = std::max<long long>(largest, s.st_size);
  }
  DbIn first[] = {DbInInt("b0", lo)};
  ASSERT_EQ(Db_Write("savepoint W_Sp", "delete  from W  where K>:b0", "rollback  to W_Sp", first), 0);
  EXPECT_GT(largest, 0);
  EXPECT_LT(largest, 8LL * 1024 * 1024);

  int32_t k = 0;
  char s[8] = "";
  DbOut out[] = {DbOutInt(k), DbOutTxt(s)};
  for (int32_t want = 1; want <= 3; ++want) {
    ASSERT_EQ(Db_Fetch(CUR_MRK_KNG, out), 0);
    EXPECT_EQ(k, want);
    EXPECT_STREQ(s, "before");
  }
  EXPECT_EQ(Db_Fetch(CUR_MRK_KNG, out), DB_NOTFOUND);
  EXPECT_EQ(Db_Close(CUR_MRK_KNG), 0);
  Db_Install(previous);
}
