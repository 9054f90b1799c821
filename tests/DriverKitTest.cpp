// The driver kit the drivers share: binding by name, the conversion of a
// row into the caller's fields, the fetch of a cursor whose rows were taken
// at its open, and the statement cache.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "db/engine/DbDriver.h"
#include "db/engine/DbStatus.h"
#include "db/engine/kit/BindByName.h"
#include "db/engine/kit/RowConvert.h"
#include "db/engine/kit/StatementCache.h"

namespace {

TEST(DriverKit, BindsByName) {
  const std::vector<std::string> names = {"b0", "b1", "b2"};
  const int32_t a = 1, b = 2, c = 3;
  struct Case {
    const char* name;
    std::vector<DbIn> in;
    int status;
    std::vector<int> nameOf;
  } cases[] = {
      {"in the text's order", {DbInInt("b0", a), DbInInt("b1", b), DbInInt("b2", c)}, DB_OK, {0, 1, 2}},
      {"in another order", {DbInInt("b2", c), DbInInt("b0", a), DbInInt("b1", b)}, DB_OK, {2, 0, 1}},
      {"a name missing", {DbInInt("b0", a), DbInInt("b1", b)}, ORA_NOT_ALL_BOUND, {}},
      {"a name twice", {DbInInt("b0", a), DbInInt("b0", b), DbInInt("b2", c)}, ORA_NOT_ALL_BOUND, {}},
      {"a name the text lacks", {DbInInt("b0", a), DbInInt("b1", b), DbInInt("b9", c)}, ORA_NOT_ALL_BOUND, {}},
      {"one too many", {DbInInt("b0", a), DbInInt("b1", b), DbInInt("b2", c), DbInInt("b3", c)}, ORA_NOT_ALL_BOUND,
       {}},
      {"an input without a name", {DbInInt("b0", a), DbIn{nullptr, DbType::Int32, &b}, DbInInt("b2", c)},
       ORA_NOT_ALL_BOUND, {}},
      {"an input without a value", {DbInInt("b0", a), DbIn{"b1", DbType::Int32, nullptr}, DbInInt("b2", c)},
       ORA_NOT_ALL_BOUND, {}},
  };
  for (const Case& k : cases) {
    BoundNames bound;
    int st = Kit_BindByName(names, k.in.data(), static_cast<int>(k.in.size()), &bound);
    EXPECT_EQ(st, k.status) << k.name;
    if (st != DB_OK) continue;
    EXPECT_EQ(bound.nameOf, k.nameOf) << k.name;
    for (std::size_t i = 0; i < names.size(); ++i) EXPECT_STREQ(bound.byName[i]->name, names[i].c_str()) << k.name;
  }
  // A text without binds takes no input.
  BoundNames none;
  EXPECT_EQ(Kit_BindByName({}, nullptr, 0, &none), DB_OK);
}

RowVal Text(const char* s) {
  RowVal v;
  v.kind = RowValKind::Text;
  v.s = s;
  v.len = std::char_traits<char>::length(s);
  return v;
}

RowVal Whole(long long x) {
  RowVal v;
  v.kind = RowValKind::Whole;
  v.i = x;
  return v;
}

TEST(DriverKit, ConvertsARowIntoItsFields) {
  int32_t n = 7;
  double d = 7;
  char t[4] = "old";
  const DbOut out[] = {DbOutInt(n), DbOutDbl(d), DbOutTxt(t)};
  KitRow row;
  // Every column converts: a single-row select writes them all.
  const RowVal good[] = {Text(" 42 "), Whole(3), Text("abc")};
  ASSERT_EQ(Kit_ConvertRow(good, out, 3, &row), DB_OK);
  Kit_StoreRow(out, 3, row);
  EXPECT_EQ(n, 42);
  EXPECT_EQ(d, 3.0);
  EXPECT_STREQ(t, "abc");
  // The first failing column gives the row's status; each column keeps its
  // own.
  const RowVal bad[] = {Text("1.5"), Text("x"), Text("abcd")};
  EXPECT_EQ(Kit_ConvertRow(bad, out, 3, &row), ORA_TRUNCATED);
  EXPECT_EQ(row.st, (std::vector<int>{ORA_TRUNCATED, ORA_NUMBER, ORA_TRUNCATED}));
  // NULL reads as 0 and the empty text.
  const RowVal nulls[] = {RowVal{}, RowVal{}, RowVal{}};
  ASSERT_EQ(Kit_ConvertRow(nulls, out, 3, &row), DB_OK);
  Kit_StoreRow(out, 3, row);
  EXPECT_EQ(n, 0);
  EXPECT_STREQ(t, "");
}

TEST(DriverKit, FetchesAStoredCursor) {
  KitCursor c;
  Rows_Clear(&c.rows);
  const char* rows[][2] = {{"1", "one"}, {"x", "two"}, {"3", "three!"}};
  for (const auto& r : rows) {
    Rows_Begin(&c.rows);
    Rows_PutText(&c.rows, r[0], std::char_traits<char>::length(r[0]));
    Rows_PutText(&c.rows, r[1], std::char_traits<char>::length(r[1]));
    ASSERT_EQ(Rows_End(&c.rows), DB_OK);
  }
  // The result failed after its third row.
  ASSERT_EQ(Rows_Finish(&c.rows, ORA_NOT_CONNECTED), DB_OK);
  c.columns = 2;
  c.open = true;

  int32_t n = -1;
  char t[6];
  const DbOut out[] = {DbOutInt(n), DbOutTxt(t)};
  KitRow row;
  EXPECT_EQ(Kit_Fetch(&c, out, 1, &row), ORA_SELECT_LIST);  // outputs that do not match
  ASSERT_EQ(Kit_Fetch(&c, out, 2, &row), DB_OK);
  EXPECT_EQ(n, 1);
  EXPECT_STREQ(t, "one");
  // A row fault names the row with what converted, the rest cleared.
  EXPECT_EQ(Kit_Fetch(&c, out, 2, &row), ORA_NUMBER);
  EXPECT_EQ(n, 0);
  EXPECT_STREQ(t, "two");
  EXPECT_EQ(Kit_Fetch(&c, out, 2, &row), ORA_TRUNCATED);
  EXPECT_EQ(n, 3);
  EXPECT_STREQ(t, "");
  // The cursor's failure once, then out of sequence.
  EXPECT_EQ(Kit_Fetch(&c, out, 2, &row), ORA_NOT_CONNECTED);
  EXPECT_EQ(Kit_Fetch(&c, out, 2, &row), ORA_FETCH_SEQUENCE);
  Kit_Finish(&c);
  EXPECT_FALSE(c.open);
  EXPECT_FALSE(c.failed);
}

TEST(DriverKit, CachesAStatementOnce) {
  StatementCache<std::string> cache;
  int made = 0;
  auto make = [&made](const char* sql, std::unique_ptr<std::string>* out) {
    ++made;
    if (std::string(sql) == "bad") return ORA_INVALID_SQL;
    *out = std::make_unique<std::string>(std::string("made:") + sql);
    return DB_OK;
  };
  static const char kText[] = "select 1";
  std::string* a = nullptr;
  std::string* b = nullptr;
  ASSERT_EQ(cache.Find(kText, make, &a), DB_OK);
  ASSERT_EQ(cache.Find(kText, make, &b), DB_OK);  // by its address
  EXPECT_EQ(a, b);
  // The same text at another address, and a buffer reused for another text.
  char buf[16] = "select 1";
  ASSERT_EQ(cache.Find(buf, make, &b), DB_OK);
  EXPECT_EQ(a, b);
  std::snprintf(buf, sizeof buf, "select 2");
  ASSERT_EQ(cache.Find(buf, make, &b), DB_OK);
  EXPECT_EQ(*b, "made:select 2");
  EXPECT_EQ(made, 2);
  // A text that cannot be made is not kept.
  EXPECT_EQ(cache.Find("bad", make, &b), ORA_INVALID_SQL);
  EXPECT_EQ(cache.Find("bad", make, &b), ORA_INVALID_SQL);
  EXPECT_EQ(made, 4);
  EXPECT_EQ(cache.Find(nullptr, make, &b), ORA_INVALID_SQL);
}

}  // namespace
