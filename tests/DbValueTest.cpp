// The conversions every driver applies to the values it reads: a value comes
// into its field whole or not at all.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "db/engine/DbStatus.h"
#include "db/engine/sql/DbValue.h"

namespace {

// Each case gives a text, the field type it is read into, the expected status and, on DB_OK, the
// whole (i) or real (d) result: a whole-valued text such as "12.0" or "1e3" fits an Int32, while
// "2.5", empty or blank text, trailing junk, hex, "nan", "inf" and "1e999" are refused.
TEST(DbValue, TextIntoNumberFields) {
  struct Case {
    const char* text;
    DbType type;
    int status;
    long long i;
    double d;
  } cases[] = {
      {"42", DbType::Int32, DB_OK, 42, 0},
      {" -7 ", DbType::Int32, DB_OK, -7, 0},
      {"+3", DbType::Int32, DB_OK, 3, 0},
      {"12.0", DbType::Int32, DB_OK, 12, 0},
      {"1e3", DbType::Int32, DB_OK, 1000, 0},
      {"2147483647", DbType::Int32, DB_OK, 2147483647LL, 0},
      {"-2147483648", DbType::Int32, DB_OK, -2147483648LL, 0},
      {"2147483648", DbType::Int32, ORA_INT_OVERFLOW, 0, 0},
      {"99999999999999999999", DbType::Int32, ORA_INT_OVERFLOW, 0, 0},
      {"32768", DbType::Int16, ORA_INT_OVERFLOW, 0, 0},
      {"2.5", DbType::Int32, ORA_TRUNCATED, 0, 0},
      {"-0.01", DbType::Int32, ORA_TRUNCATED, 0, 0},
      {"", DbType::Int32, ORA_NUMBER, 0, 0},
      {"   ", DbType::Int32, ORA_NUMBER, 0, 0},
      {"abc", DbType::Int32, ORA_NUMBER, 0, 0},
      {"12abc", DbType::Int32, ORA_NUMBER, 0, 0},
      {"0x1A", DbType::Int32, ORA_NUMBER, 0, 0},
      {"1 2", DbType::Int32, ORA_NUMBER, 0, 0},
      {"1e", DbType::Int32, ORA_NUMBER, 0, 0},
      {"-", DbType::Int32, ORA_NUMBER, 0, 0},
      {"nan", DbType::Double, ORA_NUMBER, 0, 0},
      {"inf", DbType::Double, ORA_NUMBER, 0, 0},
      {"1e999", DbType::Double, ORA_NUMBER, 0, 0},
      {"1,5", DbType::Double, ORA_NUMBER, 0, 0},
      {"1.30", DbType::Double, DB_OK, 0, 1.30},
      {".5", DbType::Double, DB_OK, 0, 0.5},
      {"-90", DbType::Double, DB_OK, 0, -90},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("'") + c.text + "'");
    DbVal v;
    // The third argument false marks the value as non-NULL; the length comes from strlen, so these
    // texts hold no zero byte.
    EXPECT_EQ(DbVal_FromText(c.text, std::strlen(c.text), false, c.type, &v), c.status);
    // A refused text has no value to check, so the case ends at its status.
    if (c.status != DB_OK) continue;
    if (c.type == DbType::Double) {
      EXPECT_EQ(v.d, c.d);
    } else {
      EXPECT_EQ(v.i, c.i);
    }
  }
  // NULL reads as 0.
  DbVal v;
  // Set to 5 first so that the NULL read below must overwrite it with 0 rather than leave it.
  v.i = 5;
  EXPECT_EQ(DbVal_FromText(nullptr, 0, true, DbType::Int32, &v), DB_OK);
  EXPECT_EQ(v.i, 0);
}

// Reals and 64-bit wholes into whole fields: a real with a fraction, even -0.5, is ORA_TRUNCATED;
// out of range, and NaN, is ORA_INT_OVERFLOW; Int16 takes -32768 but not -32769.
TEST(DbValue, NumbersIntoWholeNumberFields) {
  DbVal v;
  EXPECT_EQ(DbVal_FromReal(7.0, DbType::Int32, &v), DB_OK);
  EXPECT_EQ(v.i, 7);
  EXPECT_EQ(DbVal_FromReal(7.5, DbType::Int32, &v), ORA_TRUNCATED);
  EXPECT_EQ(DbVal_FromReal(-0.5, DbType::Int32, &v), ORA_TRUNCATED);
  EXPECT_EQ(DbVal_FromReal(3e9, DbType::Int32, &v), ORA_INT_OVERFLOW);
  EXPECT_EQ(DbVal_FromReal(std::nan(""), DbType::Int32, &v), ORA_INT_OVERFLOW);
  EXPECT_EQ(DbVal_FromWhole(4294967296LL, DbType::Int32, &v), ORA_INT_OVERFLOW);
  EXPECT_EQ(DbVal_FromWhole(-32769, DbType::Int16, &v), ORA_INT_OVERFLOW);
  EXPECT_EQ(DbVal_FromWhole(-32768, DbType::Int16, &v), DB_OK);
}

// The field f is 4 bytes wide, room for 3 characters and the terminator, so "abcd" needs 5 and is
// refused; a text holding a zero byte is refused too.
TEST(DbValue, TextsFitTheirFieldWholeOrNotAtAll) {
  char f[4] = "old";
  const DbOut out = {DbType::Text, f, 4};
  struct Case {
    std::string text;
    int status;
  } cases[] = {
      {"", DB_OK},
      {"abc", DB_OK},
      {"abcd", ORA_TRUNCATED},
      {std::string("a\0b", 3), ORA_TRUNCATED},
      {std::string("\0", 1), ORA_TRUNCATED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    DbVal v;
    ASSERT_EQ(DbVal_FromText(c.text.data(), c.text.size(), false, DbType::Text, &v), DB_OK);
    EXPECT_EQ(DbVal_Fit(out, v), c.status);
    if (c.status == DB_OK) {
      // Stored only after DbVal_Fit said it fits; the field then reads back as the text.
      DbVal_Store(out, v);
      EXPECT_EQ(std::string(f), c.text);
    }
  }
  // Numbers have no width to check.
  int32_t n = 0;
  DbVal big;
  big.i = 123456;
  // A width of 0 with a number type still fits 123456.
  EXPECT_EQ(DbVal_Fit(DbOut{DbType::Int32, &n, 0}, big), DB_OK);
}

// DbVal_StoreFetched writes columns whose status is DB_OK and clears the others: nr becomes 0
// though its value held 12, and tnr becomes empty instead of a cut "far".
TEST(DbValue, AFaultRowNamesWhatConvertedAndClearsTheRest) {
  char apl[6] = "old";
  int32_t nr = 9;
  char tnr[4] = "old";
  double amount = 9;
  const DbOut out[] = {{DbType::Text, apl, 6}, {DbType::Int32, &nr, 0}, {DbType::Text, tnr, 4},
                       {DbType::Double, &amount, 0}};
  // Each DbVal here sets i, d and the text in that order.
  const DbVal v[4] = {{0, 0, "W1"}, {12, 0, ""}, {0, 0, "far too long"}, {0, 1.5, ""}};
  const int st[4] = {DB_OK, ORA_NUMBER, ORA_TRUNCATED, DB_OK};
  DbVal_StoreFetched(out, 4, v, st);
  EXPECT_STREQ(apl, "W1");
  EXPECT_EQ(nr, 0);
  EXPECT_STREQ(tnr, "");
  EXPECT_EQ(amount, 1.5);
}

// Only the four conversion statuses count as row faults; missing rows, lost connections, cursor
// and date-format errors do not.
TEST(DbValue, RowFaultsAreTheConversionStatusesOnly) {
  for (int st : {ORA_TRUNCATED, ORA_INT_OVERFLOW, ORA_NUMBER, ORA_DATE_LITERAL}) EXPECT_TRUE(Db_RowFault(st)) << st;
  for (int st : {DB_OK, DB_NOTFOUND, ORA_NO_TABLE, ORA_CORRUPT, ORA_FETCH_SEQUENCE, ORA_INVALID_CURSOR, ORA_DATE_FORMAT,
                 ORA_VALUE_TOO_LARGE, ORA_NOT_CONNECTED})
    EXPECT_FALSE(Db_RowFault(st)) << st;
}

}  // namespace
