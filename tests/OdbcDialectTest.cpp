// The dialects of ODBC data sources without a data source: the Oracle texts
// of every statement of the batch (into list gone, markers in place, nothing
// else changed), Oracle diagnostics as status numbers, and the translation
// for sqliteodbc into SQLite's own functions.
#include <gtest/gtest.h>

#include <algorithm>

#include <regex>
#include <set>
#include <string>
#include <vector>

#include "admin/AdminStatements.h"
#include "db/engine/DbStatus.h"
#include "db/engine/odbc/OdbcProfile.h"
#include "db/engine/odbc/OdbcDriver.h"
#include "db/engine/sql/OraDialect.h"
#include "db/engine/sql/SqliteDialect.h"

namespace {

// The translated text with every "?" (outside literals) given back its bind
// name.
std::string WithNames(const SqlStatement& o) {
  // Walks the text one character at a time, flipping the literal flag at each quote, and swaps the
  // k-th marker outside literals for ':' plus shape.names[source[k]]. A doubled quote flips the
  // flag twice and leaves it unchanged. Markers beyond source.size() stay as "?". For example,
  // text "K=? and S='?'" with source {4} and names[4] "b4" gives "K=:b4 and S='?'".
  std::string out;
  std::size_t k = 0;
  bool literal = false;
  for (char c : o.text) {
    if (c == '\'') literal = !literal;
    if (c == '?' && !literal && k < o.source.size()) {
      out += ':' + o.shape.names[static_cast<std::size_t>(o.source[k++])];
    } else {
      out += c;
    }
  }
  return out;
}

TEST(OraDialect, EveryStatementOfTheBatchRunsAsWritten) {
  // The set holds each function name once, so a count of 1 below means only that the function
  // appears somewhere in the batch. Functions the batch has beyond this list are not checked.
  std::vector<AdminStatement> all = Admin_BatchStatements();
  std::set<std::string> functions;
  for (const AdminStatement& s : all) functions.insert(s.function);
  for (const char* f : {"Nzp_PKeyReadk", "Mrk_Kng", "Err_PKeyIns", "Nza_PKey", "Nza_PKeyReadk", "Nza_PKeyUpd",
                        "Nza_Unterbr", "Mlt_PKeyIns", "Mlt_PKeyDel", "Mlt_ErfDel", "Mlt_PKey", "Mlt_MaxLfn", "Bak_Zeitraum",
                        "Bak_Versatz_Read", "Emo_Pausen", "Ztg_AzvTag", "Gaz_PKeyReadk", "Tag_PKeyReadk",
                        "Bup_AbrTag", "Pse_PKey", "Gps_PKeyReadk"})
    EXPECT_EQ(functions.count(f), 1u) << f;

  // Matches the whole into list with a blank on each side: one or more ":bN:bM" pairs joined by
  // commas. Replacing the match with two blanks keeps the spacing the dialect leaves. For example,
  // "select X into :b0:b1  from T" becomes "select X" + "  " + " from T", which is three blanks
  // before "from".
  const std::regex into(" into (:b[0-9]+:b[0-9]+,)*:b[0-9]+:b[0-9]+ ");
  const std::regex bind(":b[0-9]+");
  int writes = 0;
  for (const AdminStatement& s : all) {
    SqlStatement o;
    ASSERT_TRUE(OraDialect_Translate(s.sql.c_str(), &o)) << s.sql;
    // Markers in place of every bind name, one per occurrence.
    auto names = std::distance(std::sregex_iterator(o.shape.text.begin(), o.shape.text.end(), bind), std::sregex_iterator());
    EXPECT_EQ(static_cast<long>(o.source.size()), names) << s.sql;
    EXPECT_FALSE(std::regex_search(o.text, bind)) << o.text;
    // The Oracle dialect passes dates through unchanged, so every dateFormat entry must be empty.
    for (const std::string& f : o.dateFormat) EXPECT_TRUE(f.empty()) << s.sql;
    // The into list gone and nothing else changed: the names put back give
    // the text as written without its into list ("into" itself included).
    std::string expected = std::regex_replace(s.sql, into, "  ");
    EXPECT_EQ(WithNames(o), expected) << s.function;
    // hasInto must be set exactly when the regex removed something, and must be clear for
    // statements with no into list.
    EXPECT_EQ(o.shape.hasInto, expected != s.sql) << s.function;
    EXPECT_EQ(o.error, 0);
    // Savepoint statements must reach the driver exactly as written, because WithNames cannot show
    // that they were left untouched.
    if (o.shape.kind == SqlKind::Savepoint || o.shape.kind == SqlKind::RollbackTo) {
      EXPECT_EQ(o.text, s.sql);  // "rollback  to X" with its two blanks
      ++writes;
    }
  }
  EXPECT_EQ(writes, 10);  // savepoint and rollback of the five writes
}

TEST(OraDialect, DiagnosticsMapToOracleNumbers) {
  // Each case gives the SQLSTATE, the native code and the message a driver reports, with the
  // status expected back. A number that has no named constant comes back negated, as 3113 gives
  // -3113.
  const struct {
    const char* state;
    long native;
    const char* message;
    int status;
  } cases[] = {
      {"23000", 1, "[Oracle][ODBC][Ora]ORA-00001: unique constraint (KZ.PK_KZT554ERR) violated", ORA_DUP_KEY},
      {"42S02", 942, "[Oracle][ODBC][Ora]ORA-00942: table or view does not exist", ORA_NO_TABLE},
      {"42S22", 904, "[Oracle][ODBC][Ora]ORA-00904: \"NZARF9\": invalid identifier", ORA_INVALID_IDENT},
      {"HY000", 54, "[Oracle][ODBC][Ora]ORA-00054: resource busy and acquire with NOWAIT specified", ORA_RESOURCE_BUSY},
      {"23000", 1400, "[Oracle][ODBC][Ora]ORA-01400: cannot insert NULL into (\"KZ\".\"KZT561MLT\".\"MLTERF\")",
       ORA_NOT_NULL},
      {"HY000", 1830, "[Oracle][ODBC][Ora]ORA-01830: date format picture ends before converting entire input string",
       ORA_DATE_FORMAT},
      {"08S01", 3113, "[Oracle][ODBC][Ora]ORA-03113: end-of-file on communication channel", -3113},
      {"28000", 1017, "[Oracle][ODBC][Ora]ORA-01017: invalid username/password; logon denied", ORA_LOGON_DENIED},
      {"HY000", 12899, "ORA-12899: value too large for column", ORA_VALUE_TOO_LARGE},
      // The native code given negative, or missing with the number in the text.
      {"HY000", -2291, "ORA-02291: integrity constraint violated - parent key not found", ORA_PARENT_KEY},
      {"HY000", 0, "[Oracle][ODBC][Ora]ORA-01722: invalid number", ORA_NUMBER},
      // No data found is a status of its own, not a failure.
      {"HY000", 1403, "ORA-01403: no data found", DB_NOTFOUND},
      // The driver manager's own diagnostics carry no Oracle number.
      {"IM002", 0, "[unixODBC][Driver Manager]Data source name not found", ORA_CANT_RESOLVE},
      {"08S01", 0, "Communication link failure", ORA_NOT_CONNECTED},
      {"HYT00", 0, "Timeout expired", ORA_RESOURCE_BUSY},
      {"HY000", 0, "General error", ORA_INTERNAL},
  };
  // The free function and the Oracle profile's mapStatus must agree on every case. The profile is
  // called with SqlKind::Insert.
  for (const auto& c : cases) {
    EXPECT_EQ(OraDialect_MapStatus(c.state, c.native, c.message), c.status) << c.message;
    EXPECT_EQ(OdbcProfile_For(OdbcDialect::Oracle).mapStatus(c.state, c.native, c.message, SqlKind::Insert), c.status)
        << c.message;
  }
}

// Only the DBMS name reported by the driver picks the dialect. An empty name or a null pointer
// falls back to Oracle.
TEST(OdbcDialect, ChosenByTheDbmsName) {
  EXPECT_EQ(OdbcProfile_Of("PostgreSQL").dialect, OdbcDialect::Postgres);
  EXPECT_EQ(OdbcProfile_Of("SQLite").dialect, OdbcDialect::Sqlite);
  EXPECT_EQ(OdbcProfile_Of("Oracle").dialect, OdbcDialect::Oracle);
  EXPECT_EQ(OdbcProfile_Of("").dialect, OdbcDialect::Oracle);
  EXPECT_EQ(OdbcProfile_Of(nullptr).dialect, OdbcDialect::Oracle);
}

// An empty user or password drops its key, and the extra keys are appended as given. These cases
// show which values get braces. Values containing ';', '=', a brace, a leading blank or '@' are
// braced, and a '}' inside braces is doubled. The DSN "My DSN" keeps its blank without braces.
TEST(OdbcDialect, ConnectStringBracesOnlyWhatNeedsThem) {
  EXPECT_EQ(Odbc_ConnectString("KORV", "scott", "tiger", ""), "DSN=KORV;UID=scott;PWD=tiger;");
  EXPECT_EQ(Odbc_ConnectString("KORV", "", "", "Protocol=7.4-0;"), "DSN=KORV;Protocol=7.4-0;");
  EXPECT_EQ(Odbc_ConnectString("KORV", "scott", "a;b=c", ""), "DSN=KORV;UID=scott;PWD={a;b=c};");
  EXPECT_EQ(Odbc_ConnectString("KORV", "scott", "x}y{", ""), "DSN=KORV;UID=scott;PWD={x}}y{};");
  EXPECT_EQ(Odbc_ConnectString("My DSN", " lead", "p@ss", ""), "DSN=My DSN;UID={ lead};PWD={p@ss};");
}

// Each case traces one rewrite. TO_DATE(:b14,'yyyymmdd')+:b15 becomes datetime(?,(?)||' days'),
// and the "KzSystem." schema prefix is dropped. A literal TO_DATE('20040229','yyyymmdd') is
// resolved at translation into '2004-02-29 00:00:00'. The quoted ':b9' is left alone.
TEST(SqlitePlain, OracleFunctionsBecomeSqlitesOwn) {
  const struct {
    const char* sql;
    const char* text;
  } cases[] = {
      {"select TO_CHAR(D,'yyyymmdd') ,TO_CHAR(D,'HH24MISS') into :b0:b1,:b2:b3  from T where K=:b4",
       "select strftime('%Y%m%d',D) ,strftime('%H%M%S',D)   from T where K=?"},
      {"select BakJhr into :b0:b1  from KzSystem.Kzt133Bak where BakDtm=(TO_DATE(:b14,'yyyymmdd')+:b15)",
       "select BakJhr   from Kzt133Bak where BakDtm=(datetime(?,(?)||' days'))"},
      {"select K  from T where CONCAT(TO_CHAR(V,'yyyymmdd'),TO_CHAR(U,'HH24MISS'))>=:b1",
       "select K  from T where (ifnull(strftime('%Y%m%d',V),'')||ifnull(strftime('%H%M%S',U),''))>=?"},
      {"update T set D=sysdate where G<trunc(sysdate)",
       "update T set D=datetime('now','localtime') where G<datetime('now','localtime','start of day')"},
      {"select K  from T where D>TO_DATE('20040229','yyyymmdd') and S=':b9'",
       "select K  from T where D>'2004-02-29 00:00:00' and S=':b9'"},
  };
  for (const auto& c : cases) {
    SqlStatement o;
    ASSERT_TRUE(SqlitePlain_Translate(c.sql, &o)) << c.sql;
    EXPECT_EQ(o.text, c.text);
  }
  SqlStatement o;
  // A bound value under TO_DATE keeps its Oracle format in dateFormat at its marker's position.
  // The plain marker :b0 gets an empty format.
  ASSERT_TRUE(SqlitePlain_Translate("insert into T (K,D) values (:b0,TO_DATE(:b1,'yyyymmddHH24MISS'))", &o));
  ASSERT_EQ(o.source.size(), 2u);
  EXPECT_EQ(o.shape.names[o.source[1]], "b1");
  EXPECT_EQ(o.dateFormat[1], "yyyymmddHH24MISS");
  EXPECT_EQ(o.dateFormat[0], "");
  // An impossible literal date still translates, but the statement carries error -1843 instead of
  // a converted value.
  ASSERT_TRUE(SqlitePlain_Translate("select K  from T where D>TO_DATE('20041329','yyyymmdd')", &o));
  EXPECT_EQ(o.error, -1843);
  // What SQLite's functions cannot express is refused, not guessed.
  EXPECT_FALSE(SqlitePlain_Translate("select TO_CHAR(D,'Month')  from T", &o));
  // TO_DATE over a column, rather than over a marker or a literal, cannot be rewritten, so the
  // translation fails.
  EXPECT_FALSE(SqlitePlain_Translate("select K  from T where D>TO_DATE(S,'yyyymmdd')", &o));
}

TEST(SqlitePlain, EveryStatementOfTheBatchTranslates) {
  // Case-insensitive, so lower-case spellings of the Oracle functions, of the schema or of bind
  // names are also caught.
  const std::regex oracle("TO_CHAR|TO_DATE|CONCAT|sysdate|KzSystem|:b[0-9]", std::regex::icase);
  for (const AdminStatement& s : Admin_BatchStatements()) {
    SqlStatement o;
    ASSERT_TRUE(SqlitePlain_Translate(s.sql.c_str(), &o)) << s.sql;
    if (o.shape.kind == SqlKind::Savepoint || o.shape.kind == SqlKind::RollbackTo) continue;
    EXPECT_FALSE(std::regex_search(o.text, oracle)) << o.text;
    // dateFormat has one entry per marker, which is what lets a format be looked up by marker
    // index.
    EXPECT_EQ(o.source.size(), o.dateFormat.size());
  }
}

// SQLite's result code 19 covers all three constraint failures, so the message text decides
// between them. Code 1 likewise needs the message to tell a missing table from a missing column or
// a syntax error.
TEST(SqlitePlain, ResultCodesMapToOracleNumbers) {
  EXPECT_EQ(SqlitePlain_MapStatus("23000", 19, "UNIQUE constraint failed: T.K", SqlKind::Insert), ORA_DUP_KEY);
  EXPECT_EQ(SqlitePlain_MapStatus("23000", 19, "NOT NULL constraint failed: T.K", SqlKind::Insert), ORA_NOT_NULL);
  EXPECT_EQ(SqlitePlain_MapStatus("23000", 19, "CHECK constraint failed: X > 0", SqlKind::Insert), ORA_CHECK);
  EXPECT_EQ(SqlitePlain_MapStatus("HY000", 5, "database is locked", SqlKind::Update), ORA_RESOURCE_BUSY);
  EXPECT_EQ(SqlitePlain_MapStatus("HY000", 1, "no such table: Nope", SqlKind::Select), ORA_NO_TABLE);
  EXPECT_EQ(SqlitePlain_MapStatus("HY000", 1, "no such column: Nope", SqlKind::Select), ORA_INVALID_IDENT);
  EXPECT_EQ(SqlitePlain_MapStatus("HY000", 1, "near \"selec\": syntax error", SqlKind::Other), ORA_INVALID_SQL);
}

TEST(OdbcOracle, TheRunLockIsOneExclusiveNamedLockHeldAcrossCommits) {
  const std::string t = ORA_RUN_LOCK_SQL;
  EXPECT_NE(t.find("DBMS_LOCK.ALLOCATE_UNIQUE('WELFRAST_RUN', h)"), std::string::npos) << t;
  // Exclusive, a wait of 5 seconds, not released by a commit.
  EXPECT_NE(t.find("DBMS_LOCK.REQUEST(h, DBMS_LOCK.X_MODE, 5, FALSE)"), std::string::npos) << t;
  // One marker, the bound output of the result; no Oracle bind names.
  EXPECT_EQ(std::count(t.begin(), t.end(), '?'), 1);
  EXPECT_EQ(t.find(':'), t.find(":="));
  EXPECT_EQ(t.find(':', t.find(":=") + 1), std::string::npos);
  // The text must be one anonymous PL/SQL block, from "DECLARE " through " END;".
  EXPECT_EQ(t.compare(0, 8, "DECLARE "), 0);
  EXPECT_EQ(t.substr(t.size() - 5), " END;");
}

TEST(OdbcOracle, TheRunLockResultMapsToStatus) {
  struct Case {
    long result;
    int status;
  };
  // Only 0 and 4 count as success and only 1 as busy. Every other result, including the values
  // outside 0 to 5, must give ORA_INTERNAL.
  const Case cases[] = {
      {0, DB_OK},                // granted
      {4, DB_OK},                // this session holds it already
      {1, ORA_RESOURCE_BUSY},    // another session held it through the wait
      {2, ORA_INTERNAL},         // deadlock
      {3, ORA_INTERNAL},         // parameter error
      {5, ORA_INTERNAL},         // illegal handle
      {-1, ORA_INTERNAL},
      {6, ORA_INTERNAL},
  };
  for (const Case& c : cases) EXPECT_EQ(Ora_RunLockStatus(c.result), c.status) << c.result;
}

}  // namespace
