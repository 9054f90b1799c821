// The run lock of the driver interface: held by one session at a time,
// through commits and rollbacks, until that session ends.
#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "db/engine/session/DbSession.h"
#include "db/engine/DbStatus.h"

class RunLockTest : public EngineTest {};

TEST_P(RunLockTest, OneSessionHoldsItUntilItEnds) {
  const int first = driver_->LockRun();
  if (first == DB_NOTFOUND) GTEST_SKIP() << "the engine keeps no run lock";
  ASSERT_EQ(first, DB_OK);
  EXPECT_EQ(driver_->LockRun(), DB_OK);  // asked again by its holder

  int st = -1;
  DbDriver* second = engine_->Open(&st);
  ASSERT_EQ(st, DB_OK);
  ASSERT_NE(second, nullptr);

  // Commits and rolled-back failures of the holder leave it held: the other
  // session is refused after its wait.
  EXPECT_EQ(Db_Exec("savepoint Lock_Sp", nullptr, 0), DB_OK);
  EXPECT_NE(Db_Exec("delete from NoSuchTable", nullptr, 0), DB_OK);
  EXPECT_EQ(Db_Exec("rollback  to Lock_Sp", nullptr, 0), DB_OK);
  EXPECT_EQ(Db_Commit(), DB_OK);
  EXPECT_EQ(second->LockRun(), ORA_RESOURCE_BUSY);

  // The holder's session ends: the other one gets it.
  Db_Install(nullptr);
  delete driver_;
  driver_ = second;
  Db_Install(driver_);
  EXPECT_EQ(driver_->LockRun(), DB_OK);
}

INSTANTIATE_TEST_SUITE_P(Engines, RunLockTest, AllEngines(), EngineName);
