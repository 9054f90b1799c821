// The store that holds an open cursor's rows: values come back as they were
// put, in order, whether the result stayed in memory or went on to its
// temporary file, followed by the status of the end of the result.
#include <gtest/gtest.h>

#include <string>

#include "db/engine/DbStatus.h"
#include "db/engine/kit/RowStore.h"

namespace {

// Row r: its number, a real, a text whose length varies with r (empty
// included), and NULL on every seventh row.
void PutRow(RowStore* rs, long r) {
  Rows_Begin(rs);
  Rows_PutWhole(rs, r * 1000003LL);
  Rows_PutReal(rs, static_cast<double>(r) / 8.0);
  std::string t(static_cast<std::size_t>(r % 300), static_cast<char>('a' + r % 26));
  Rows_PutText(rs, t.data(), t.size());
  if (r % 7 == 0) {
    Rows_PutNull(rs);
  } else {
    Rows_PutText(rs, "x", 1);
  }
}

// Reads back `rows` rows and the status after them; false at the first
// difference.
::testing::AssertionResult ReadBack(RowStore* rs, long rows, int after) {
  for (long r = 0; r < rows; ++r) {
    if (Rows_Peek(rs) != DB_OK) return ::testing::AssertionFailure() << "peek at row " << r;
    int st = Rows_Next(rs);
    if (st != DB_OK) return ::testing::AssertionFailure() << "row " << r << " status " << st;
    if (rs->row.size() != 4u) return ::testing::AssertionFailure() << "row " << r << " columns " << rs->row.size();
    const RowVal& a = rs->row[0];
    const RowVal& b = rs->row[1];
    const RowVal& c = rs->row[2];
    const RowVal& d = rs->row[3];
    std::string t(static_cast<std::size_t>(r % 300), static_cast<char>('a' + r % 26));
    if (a.kind != RowValKind::Whole || a.i != r * 1000003LL || b.kind != RowValKind::Real ||
        b.d != static_cast<double>(r) / 8.0 || c.kind != RowValKind::Text || std::string(c.s, c.len) != t ||
        c.s[c.len] != '\0' || (r % 7 == 0) != (d.kind == RowValKind::Null))
      return ::testing::AssertionFailure() << "row " << r << " differs";
  }
  int st = Rows_Next(rs);
  if (st != after) return ::testing::AssertionFailure() << "after the rows " << st;
  if (Rows_Next(rs) != after) return ::testing::AssertionFailure() << "the end is not kept";
  return ::testing::AssertionSuccess();
}

}  // namespace

TEST(RowStore, RowsComeBackInOrderFromMemoryAndFromTheTemporaryFile) {
  // 0 rows, a few (memory), and enough for several times the memory share.
  struct Case {
    long rows;
    int after;
    bool spills;
  };
  const Case cases[] = {{0, DB_NOTFOUND, false}, {5, DB_NOTFOUND, false}, {9000, DB_NOTFOUND, true},
                        {9000, ORA_NUMBER, true}, {3, ORA_NUMBER, false}};
  RowStore rs;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rows);
    Rows_Clear(&rs);
    for (long r = 0; r < c.rows; ++r) {
      PutRow(&rs, r);
      ASSERT_EQ(Rows_End(&rs), DB_OK);
    }
    ASSERT_EQ(Rows_Finish(&rs, c.after), DB_OK);
    EXPECT_EQ(rs.fileWritten > 0, c.spills);
    // What is held in memory stays near its share, however long the result.
    EXPECT_LT(rs.buf.capacity(), 2 * ROWSTORE_MEMORY_BYTES + 4096);
    EXPECT_TRUE(ReadBack(&rs, c.rows, c.after));
    EXPECT_LT(rs.buf.capacity(), 2 * ROWSTORE_MEMORY_BYTES + 4096);
  }
}

TEST(RowStore, AResultReadHalfWayIsReplacedWhole) {
  RowStore rs;
  Rows_Clear(&rs);
  for (long r = 0; r < 9000; ++r) {
    PutRow(&rs, r);
    ASSERT_EQ(Rows_End(&rs), DB_OK);
  }
  ASSERT_EQ(Rows_Finish(&rs, DB_NOTFOUND), DB_OK);
  for (int k = 0; k < 100; ++k) ASSERT_EQ(Rows_Next(&rs), DB_OK);
  // A new result in the same store: none of the old rows shows through.
  Rows_Clear(&rs);
  for (long r = 0; r < 40; ++r) {
    PutRow(&rs, r);
    ASSERT_EQ(Rows_End(&rs), DB_OK);
  }
  ASSERT_EQ(Rows_Finish(&rs, DB_NOTFOUND), DB_OK);
  EXPECT_TRUE(ReadBack(&rs, 40, DB_NOTFOUND));
}
