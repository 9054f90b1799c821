// The text scanners of the statement analysis that every dialect shares:
// quoted literals, top-level commas and call arguments, a date plus a
// number of days, and the rendering of a translation's binds as the
// engines' markers with the TO_DATE stand-ins mapped back to their names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/engine/sql/SqlStatement.h"
#include "db/engine/sql/SqlText.h"

namespace {

TEST(SqlScan, SkipsQuotedLiterals) {
  struct Case {
    std::string text;
    std::size_t at;
    std::size_t after;
  } cases[] = {
      {"'abc' x", 0, 5},
      {"x 'it''s' y", 2, 9},     // a doubled quote is part of the literal
      {"''", 0, 2},              // the empty literal
      {"'''' z", 0, 4},          // a literal of one quote
      {"'open", 0, 5},           // not closed: to the end
      {"a='(' or b=')'", 2, 5},  // parentheses inside do not count
  };
  for (const Case& c : cases) EXPECT_EQ(Sql_SkipLiteral(c.text, c.at), c.after) << c.text;
}

TEST(SqlScan, SplitsArgumentsAtTopLevelCommas) {
  const std::string t = "f( a , g(b,c) ,'x,y''z', (d,e) )";
  std::size_t open = t.find('(');
  std::size_t close = Sql_MatchParen(t, open);
  ASSERT_EQ(close, t.size());
  EXPECT_EQ(Sql_TopCommas(t, open + 1, close - 1), (std::vector<std::size_t>{5, 14, 23}));
  EXPECT_EQ(Sql_Arguments(t, open, close), (std::vector<std::string>{"a", "g(b,c)", "'x,y''z'", "(d,e)"}));
  const std::string one = "f(x)";
  EXPECT_EQ(Sql_Arguments(one, 1, 4), (std::vector<std::string>{"x"}));
}

TEST(SqlScan, FindsACall) {
  std::size_t at = 0, open = 0, close = 0;
  const std::string t = "x TO_DATEX(1) 'TO_DATE(2)' TO_DATE y, to_date (a,(b)) TO_DATE(c";
  ASSERT_TRUE(Sql_NextCall(t, "TO_DATE", 0, &at, &open, &close));
  EXPECT_EQ(t.substr(at, close - at), "to_date (a,(b))");  // any case, blanks before '('
  EXPECT_EQ(t[open], '(');
  ASSERT_TRUE(Sql_NextCall(t, "TO_DATE", close, &at, &open, &close));
  EXPECT_EQ(t.substr(at), "TO_DATE(c");
  EXPECT_EQ(close, std::string::npos);  // not closed
  EXPECT_FALSE(Sql_NextCall(t, "TO_DATE", at + 1, &at, &open, &close));
  EXPECT_FALSE(Sql_NextCall("CONCAT", "CONCAT", 0, &at, &open, &close));
}

TEST(SqlScan, FindsADatePlusDays) {
  struct Case {
    const char* text;
    const char* rewritten;  // with "ADD(date,operand)"
  } cases[] = {
      {"where D=(TO_DATE(:b14,'yyyymmdd')+:b15)", "where D=(ADD(TO_DATE(:b14,'yyyymmdd'),:b15))"},
      {"TO_DATE(:a,'yyyymmdd') + 1.5 ", "ADD(TO_DATE(:a,'yyyymmdd'),1.5) "},
      {"TO_DATE(x,'f')+n", "ADD(TO_DATE(x,'f'),n)"},
      // No operand, no date arithmetic: left alone.
      {"values (TO_DATE(:b1,'yyyymmdd'),:b2)", "values (TO_DATE(:b1,'yyyymmdd'),:b2)"},
      {"TO_DATE(:a,'f')+:", "TO_DATE(:a,'f')+:"},
      {"TO_DATE(:a,'f')+(1)", "TO_DATE(:a,'f')+(1)"},
      // Inside a literal, or a TO_DATE that is no call: not a date.
      {"'TO_DATE(:a,''f'')+1' , TO_DATE +1", "'TO_DATE(:a,''f'')+1' , TO_DATE +1"},
      // A call after one that is not: found; two in a row: both.
      {"TO_DATE x, TO_DATE(:a,'f')+:b", "TO_DATE x, ADD(TO_DATE(:a,'f'),:b)"},
      {"TO_DATE(:a,'f')+:b<TO_DATE(:c,'f')+2", "ADD(TO_DATE(:a,'f'),:b)<ADD(TO_DATE(:c,'f'),2)"},
      // Unbalanced: the scan stops.
      {"TO_DATE(:a,'f'+1", "TO_DATE(:a,'f'+1"},
  };
  for (const Case& c : cases) {
    std::string t = c.text;
    Sql_RewriteDatePlusDays(t, "ADD");
    EXPECT_EQ(t, c.rewritten) << c.text;
  }
  // The parts the scan reports.
  SqlDatePlusDays d{};
  const std::string t = "x TO_DATE (:a,'f')  +  :b9 y";
  ASSERT_TRUE(Sql_NextDatePlusDays(t, 0, &d));
  EXPECT_EQ(t.substr(d.at, d.close - d.at), "TO_DATE (:a,'f')");
  EXPECT_EQ(t[d.plus], '+');
  EXPECT_EQ(t.substr(d.operand, d.end - d.operand), ":b9");
  EXPECT_FALSE(Sql_NextDatePlusDays(t, d.end, &d));
}

// A translation whose body has the system's bind :b1 twice, a TO_DATE
// stand-in of :b0 and the bind :b2.
SqlStatement Translated() {
  SqlStatement st;
  EXPECT_TRUE(Sql_Parse("update T set A=:b1, D=TO_DATE(:b0,'yyyymmdd') where K=:b1 and L=:b2", &st.shape));
  std::vector<SqlDateParam> dates;
  std::string body = "update T set A=:b1, D=" + Sql_DateParam(&dates, "b0", "yyyymmdd") + " where K=:b1 and L=:b2";
  EXPECT_TRUE(Sql_SetBody(&st, body, dates));
  return st;
}

std::vector<std::string> Sources(const SqlStatement& st) {
  std::vector<std::string> out;
  for (std::size_t k = 0; k < st.source.size(); ++k)
    out.push_back(st.shape.names[static_cast<std::size_t>(st.source[k])] + "/" + st.dateFormat[k]);
  return out;
}

TEST(SqlScan, RendersTheEnginesMarkers) {
  SqlStatement st = Translated();
  Sql_Render(&st, SqlMarkers::Numbered);
  EXPECT_EQ(st.text, "update T set A=$1, D=$2 where K=$1 and L=$3");
  EXPECT_EQ(Sources(st), (std::vector<std::string>{"b1/", "b0/yyyymmdd", "b2/"}));

  Sql_Render(&st, SqlMarkers::Question);
  EXPECT_EQ(st.text, "update T set A=?, D=? where K=? and L=?");
  EXPECT_EQ(Sources(st), (std::vector<std::string>{"b1/", "b0/yyyymmdd", "b1/", "b2/"}));

  Sql_Render(&st, SqlMarkers::Question, "CAST(? AS timestamp(0))");
  EXPECT_EQ(st.text, "update T set A=?, D=CAST(? AS timestamp(0)) where K=? and L=?");

  // The system's text as it is.
  SqlStatement plain;
  ASSERT_TRUE(Sql_Parse("select A into :b0:b1 from T where K=:b2 or J=:b2", &plain.shape));
  Sql_SetPlainBody(&plain);
  Sql_Render(&plain, SqlMarkers::Question);
  EXPECT_EQ(plain.text, "select A  from T where K=? or J=?");
  EXPECT_EQ(Sources(plain), (std::vector<std::string>{"b2/", "b2/"}));
}

TEST(SqlScan, RefusesABodyWithBindsOfItsOwn) {
  SqlStatement st;
  ASSERT_TRUE(Sql_Parse("select A from T where K=:b0", &st.shape));
  EXPECT_FALSE(Sql_SetBody(&st, "select A from T where K=:b9", {}));
  // A stand-in number that was never handed out.
  EXPECT_FALSE(Sql_SetBody(&st, "select A from T where K=:wf__date3", {}));
}

}  // namespace
