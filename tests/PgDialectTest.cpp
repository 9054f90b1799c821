// The PostgreSQL dialect without a server: the translation of the
// statement texts (for libpq with $n parameters, for psqlODBC with "?"
// markers) and the mapping of SQLSTATEs.
#include <gtest/gtest.h>

#include <string>

#include "db/engine/DbStatus.h"
#include "db/engine/odbc/OdbcProfile.h"
#include "db/engine/sql/PgDialect.h"

namespace {

TEST(PgTranslate, CalendarShiftAndParameterDates) {
  SqlStatement p;
  ASSERT_TRUE(Pg_Translate(
      "select TO_CHAR(BakDtm,'yyyymmdd') ,BakJhr into :b0:b1,:b2:b3  from KzSystem.Kzt133Bak where BakDtm=(TO_DATE(:b14,'yyyymmdd')+:b15)",
      &p));
  EXPECT_EQ(p.text,
            "select TO_CHAR(BakDtm,'yyyymmdd') ,BakJhr   from KzSystem.Kzt133Bak where BakDtm=($1+($2)*interval '1 day')");
  ASSERT_EQ(p.shape.names.size(), 2u);
  ASSERT_EQ(p.source.size(), 2u);
  EXPECT_EQ(p.shape.names[p.source[0]], "b14");
  EXPECT_EQ(p.dateFormat[0], "yyyymmdd");
  EXPECT_EQ(p.shape.names[p.source[1]], "b15");
  EXPECT_EQ(p.dateFormat[1], "");

  // One bind name read as text and as a date gives two parameters.
  ASSERT_TRUE(Pg_Translate("update T set S=:b1,D=TO_DATE(:b1,'yyyymmddHH24MISS'),E=sysdate where K=:b0", &p));
  EXPECT_EQ(p.text,
            "update T set S=$1,D=$2,E=date_trunc('second',CAST(statement_timestamp() AS timestamp)) where K=$3");
  EXPECT_EQ(p.shape.names[p.source[0]], "b1");
  EXPECT_EQ(p.shape.names[p.source[1]], "b1");
  EXPECT_EQ(p.dateFormat[1], "yyyymmddHH24MISS");
  EXPECT_EQ(p.shape.names[p.source[2]], "b0");
}

TEST(PgTranslate, TodayLiteralsAndOtherArguments) {
  SqlStatement p;
  ASSERT_TRUE(Pg_Translate(
      "select NzpAkz into :b0:b1  from Kzt591Nzp where ((NzpAkz=:b0 and NzpGvn<trunc(sysdate)) and NzpGbi>trunc(sysdate))",
      &p));
  EXPECT_EQ(p.text,
            "select NzpAkz   from Kzt591Nzp where ((NzpAkz=$1 and NzpGvn<date_trunc('day',CAST(statement_timestamp() AS "
            "timestamp))) and NzpGbi>date_trunc('day',CAST(statement_timestamp() AS timestamp)))");
  // Literals are left alone.
  ASSERT_TRUE(Pg_Translate("select 'sysdate :b9 TO_DATE(x,y)' into :b0:b1  from T where K=:b0", &p));
  EXPECT_EQ(p.text, "select 'sysdate :b9 TO_DATE(x,y)'   from T where K=$1");
  // A literal date is converted here, and a wrong one fails every run.
  ASSERT_TRUE(Pg_Translate("select K into :b0:b1  from T where D>TO_DATE('20040229','yyyymmdd')", &p));
  EXPECT_EQ(p.text, "select K   from T where D>TIMESTAMP '2004-02-29 00:00:00'");
  EXPECT_EQ(p.error, 0);
  ASSERT_TRUE(Pg_Translate("select K into :b0:b1  from T where D>TO_DATE('20041329','yyyymmdd')", &p));
  EXPECT_EQ(p.error, -1843);
  // Any other argument is the server's to read.
  ASSERT_TRUE(Pg_Translate("select K into :b0:b1  from T where D>TO_DATE(CONCAT(:b2,'01'),'yyyymmdd')", &p));
  EXPECT_EQ(p.text,
            "select K   from T where D>CAST(to_timestamp(nullif(btrim(CAST((CONCAT($1,'01')) AS text),' '),''),"
            "'yyyymmdd') AS timestamp(0))");
  EXPECT_FALSE(Pg_Translate("select a into :b0:b1, from T", &p));
}

TEST(PgTranslate, OdbcMarkersCastDateParameters) {
  SqlStatement o;
  ASSERT_TRUE(OdbcProfile_For(OdbcDialect::Postgres).translate("select TO_CHAR(BakDtm,'yyyymmdd') ,BakJhr into :b0:b1,:b2:b3  from KzSystem.Kzt133Bak where BakDtm=(TO_DATE(:b14,'yyyymmdd')+:b15)",
      &o));
  EXPECT_EQ(o.text,
            "select TO_CHAR(BakDtm,'yyyymmdd') ,BakJhr   from KzSystem.Kzt133Bak where "
            "BakDtm=(CAST(? AS timestamp(0))+(?)*interval '1 day')");
  ASSERT_EQ(o.source.size(), 2u);
  EXPECT_EQ(o.shape.names[o.source[0]], "b14");
  EXPECT_EQ(o.dateFormat[0], "yyyymmdd");
  EXPECT_EQ(o.shape.names[o.source[1]], "b15");
  EXPECT_EQ(o.dateFormat[1], "");

  // A name used twice is one "$k" for libpq but a marker per occurrence
  // here; a "$" inside a literal is not a parameter.
  ASSERT_TRUE(OdbcProfile_For(OdbcDialect::Postgres).translate("select K into :b0:b1  from T where K=:b2 or S=:b2 or S='$1'", &o));
  EXPECT_EQ(o.text, "select K   from T where K=? or S=? or S='$1'");
  ASSERT_EQ(o.source.size(), 2u);
  EXPECT_EQ(o.source[0], o.source[1]);
  EXPECT_EQ(o.shape.names[o.source[0]], "b2");
}

TEST(PgTranslate, SqlStatesMapToOracleNumbers) {
  const struct {
    const char* state;
    SqlKind kind;
    int status;
  } cases[] = {
      {"23505", SqlKind::Insert, ORA_DUP_KEY},       {"42P01", SqlKind::Select, ORA_NO_TABLE},
      {"42703", SqlKind::Select, ORA_INVALID_IDENT}, {"23502", SqlKind::Update, ORA_NOT_NULL},
      {"55P03", SqlKind::Update, ORA_RESOURCE_BUSY}, {"23503", SqlKind::Insert, ORA_PARENT_KEY},
      {"23503", SqlKind::Delete, ORA_CHILD_FOUND},   {"08006", SqlKind::Select, ORA_NOT_CONNECTED},
      {"XX999", SqlKind::Select, ORA_INTERNAL},      {"2350", SqlKind::Insert, ORA_INTERNAL},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Pg_MapSqlState(c.state, c.kind), c.status) << c.state;
    EXPECT_EQ(OdbcProfile_For(OdbcDialect::Postgres).mapStatus(c.state, 7, "message", c.kind), c.status) << c.state;
  }
}

// A boolean setting of the connection (welfrast.pipeline) read as the server
// reads one; what it does not know stays on.
TEST(PgTranslate, BooleanSettingsReadAsTheServerReadsThem) {
  const struct {
    const char* text;
    bool on;
  } cases[] = {
      {nullptr, true}, {"", true},     {"on", true},   {"ON", true},    {"true", true}, {"1", true},
      {"yes", true},   {"o", true},    {"maybe", true}, {"offf", true}, {"off", false}, {"OFF", false},
      {" off ", false}, {"of", false}, {"false", false}, {"f", false},  {"no", false},  {"n", false},
      {"0", false},
  };
  for (const auto& c : cases) EXPECT_EQ(Pg_SettingOn(c.text), c.on) << (c.text != nullptr ? c.text : "NULL");
}

}  // namespace
