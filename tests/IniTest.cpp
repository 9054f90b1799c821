/*
 * Tests the settings reader on pairs of lines: a header line whose second field is the section,
 * then a value line "number;key;encoded value". Ini_Lesen looks up one value by section, key or
 * number in a given file and copies it into a bounded buffer. Ini_DbLogin finds the file from the
 * working directory and fills login, password and service. Ini_Datei reads a whole file and
 * reports INI_OK, INI_FEHLT or INI_UNBRAUCHBAR. The fixture writes each file into a scratch tree
 * and moves the working directory into it for the login lookups.
 */
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "DbFixture.h"
#include "config/Idea.h"
#include "config/Ini.h"

namespace fs = std::filesystem;

namespace {

// The reader hands back the plain text of an Idea_Encode value under IDEA_SCHLUESSEL, so tests
// store Enc(x) and expect x.
std::string Enc(const char* plain) { return Idea_Encode(plain, IDEA_SCHLUESSEL); }

// A scratch folder laid out like an installation: the settings file four
// folders up from the working directory, in "files".
class IniFile : public ::testing::Test {
 protected:
  // The current directory is saved here because the login tests change into work_ before calling
  // Ini_DbLogin.
  void SetUp() override {
    ASSERT_FALSE(tmp_.path().empty());
    root_ = tmp_.path();
    work_ = root_ / "a" / "b" / "c" / "d";
    fs::create_directories(work_);
    fs::create_directories(root_ / "files");
    oldCwd_ = fs::current_path();
  }
  void TearDown() override {
    // The current directory is restored before the tree is removed, because
    // MissingFileGivesEmptySettings and OnlyARegularFileWithinTheBoundIsRead can stop while work_
    // inside the tree is still current.
    fs::current_path(oldCwd_);
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  // Writes the settings file byte for byte and returns its path.
  std::string Write(const std::string& content) {
    // The path never changes, so each Write replaces the file the previous call left.
    const fs::path p = root_ / "files" / "korvalis.ini";
    // Binary mode keeps "\r\n" and a lone "\r" exactly as given on every platform, which the
    // line-ending cases need.
    std::FILE* f = std::fopen(p.string().c_str(), "wb");
    EXPECT_NE(f, nullptr);
    if (f != nullptr) {
      std::fwrite(content.data(), 1, content.size(), f);
      std::fclose(f);
    }
    return p.string();
  }

  std::string Read(const std::string& content, const char* section, const char* key, int number,
                   std::size_t outSize = INI_WERT_LEN) {
    const std::string path = Write(content);
    // Eight '#' guard bytes follow the outSize bytes handed to the reader, and each one must
    // survive the call. This shows the reader writes at most outSize bytes, terminator included.
    std::string out(outSize + 8, '#');
    Ini_Lesen(section, key, number, path.c_str(), out.data(), outSize);
    for (std::size_t i = outSize; i < out.size(); ++i) EXPECT_EQ(out[i], '#') << "written past the buffer";
    // Building from c_str stops at the terminator the reader wrote, so the guard bytes are not
    // part of the result.
    return std::string(out.c_str());
  }

  struct Login {
    std::string login, password, service;
  };
  // Ini_DbLogin takes no path and locates the file from the working directory, so the call runs
  // inside work_ and the old directory is restored after it.
  Login DbLogin(const std::string& content) {
    Write(content);
    fs::current_path(work_);
    char l[INI_WERT_LEN];
    char p[INI_WERT_LEN];
    char s[INI_WERT_LEN];
    Ini_DbLogin(l, p, s);
    fs::current_path(oldCwd_);
    return {l, p, s};
  }

  TempDir tmp_;
  fs::path root_, work_, oldCwd_;
};

// A pair with a non-empty section, so only its key or number can match.
std::string Pair(const std::string& number, const std::string& key, const std::string& value,
                 const char* eol = "\n") {
  // The section field is "Sektion" followed by the number and is never empty, so requests with
  // section "" or "none" can only match by key or number. For example, Pair("1","LOGIN",v) gives
  // "[x];Sektion1;frei\n1;LOGIN;v\n".
  return std::string("[x];Sektion") + number + ";frei" + eol + number + ";" + key + ";" + value + eol;
}

std::string ThreeSettings(const char* eol) {
  // The pairs are written with numbers 3, 2, 1, so each setting is found by its own pair and not
  // by its position in the file.
  return Pair("3", "NET8", Enc("PROD"), eol) + Pair("2", "PASS", Enc("tiger"), eol) +
         Pair("1", "LOGIN", Enc("scott"), eol);
}

}  // namespace

TEST_F(IniFile, EachSettingFromItsOwnPairInAnyOrder) {
  for (const char* eol : {"\n", "\r\n"}) {
    const Login r = DbLogin(ThreeSettings(eol));
    EXPECT_EQ(r.login, "scott") << "eol size " << std::string(eol).size();
    EXPECT_EQ(r.password, "tiger");
    EXPECT_EQ(r.service, "PROD");
  }
  // The blank line and ";;" form a pair of their own whose number field is empty, so it is skipped
  // like the empty number case in UnreadablePairsAreSkipped.
  const Login r = DbLogin(Pair("1", "PASS", Enc("pw")) + "\n;;\n" + Pair("2", "LOGIN", Enc("user")) +
                          Pair("3", "NET8", Enc("svc")));
  EXPECT_EQ(r.login, "user");
  EXPECT_EQ(r.password, "pw");
  EXPECT_EQ(r.service, "svc");
}

TEST_F(IniFile, MissingFileGivesEmptySettings) {
  // The first lookup runs with the file present, for contrast; the file is then removed.
  const Login r = DbLogin(ThreeSettings("\n"));
  fs::remove(root_ / "files" / "korvalis.ini");
  fs::current_path(work_);
  // The buffers start as "x" so the test sees that the call clears them.
  char l[INI_WERT_LEN] = "x";
  char p[INI_WERT_LEN] = "x";
  char s[INI_WERT_LEN] = "x";
  Ini_DbLogin(l, p, s);
  EXPECT_STREQ(l, "");
  EXPECT_STREQ(p, "");
  EXPECT_STREQ(s, "");
  EXPECT_EQ(r.login, "scott");  // the same tree with the file present
}

TEST_F(IniFile, FirstMatchingPairWins) {
  const std::string two = Pair("1", "LOGIN", Enc("first")) + Pair("2", "LOGIN", Enc("second"));
  EXPECT_EQ(DbLogin(two).login, "first");
  // An empty value still matches and ends the search.
  const std::string emptyFirst = Pair("1", "LOGIN", "") + Pair("2", "LOGIN", Enc("second"));
  EXPECT_EQ(DbLogin(emptyFirst).login, "");
}

TEST_F(IniFile, HeaderWithoutSectionMatchesEveryLoginRequest) {
  for (const char* header : {"no separators\n", "one;separator\n", "\n", "x;\r\n"}) {
    // The pair with number 7 and key OTHER comes first and matches through its header alone, so it
    // wins all three lookups.
    const Login r = DbLogin(std::string(header) + "7;OTHER;" + Enc("any") + "\n" + ThreeSettings("\n"));
    EXPECT_EQ(r.login, "any") << header;
    EXPECT_EQ(r.password, "any");
    EXPECT_EQ(r.service, "any");
  }
}

TEST_F(IniFile, NumberZeroMatchesEveryLoginRequest) {
  // Fields that read as zero, whether signed, blank-led or without digits, match every request;
  // "0042x" reads as 42.
  for (const char* number : {"0", " 0", "-0", "+0", "abc", " x1", "0042x" /* reads 42: no match */}) {
    const Login r = DbLogin(Pair(number, "OTHER", Enc("zero")) + ThreeSettings("\n"));
    const bool zero = std::string(number) != "0042x";
    EXPECT_EQ(r.login, zero ? "zero" : "scott") << number;
    EXPECT_EQ(r.password, zero ? "zero" : "tiger") << number;
    EXPECT_EQ(r.service, zero ? "zero" : "PROD") << number;
  }
}

TEST_F(IniFile, NumberIsReadAsDecimalInteger) {
  const struct {
    const char* field;
    int number;
  } cases[] = {{"17", 17}, {"  17", 17}, {"\t-17", -17}, {"+17", 17}, {"17abc", 17}, {"0017", 17},
               {"2147483647", 2147483647}, {"-2147483648", -2147483647 - 1}};
  for (const auto& c : cases) {
    const std::string file = Pair(c.field, "K", Enc("hit"));
    EXPECT_EQ(Read(file, "none", "none", c.number), "hit") << c.field;
    // Flipping the low bit gives a neighbouring number, for example 17 becomes 16. Section and key
    // "none" never match, so the hit depends on the exact number.
    EXPECT_EQ(Read(file, "none", "none", c.number ^ 1), "") << c.field;
  }
}

TEST_F(IniFile, MatchingValueLineAtTheEndWithoutLineBreakGivesEmptyValue) {
  // A value ends at a line break: a last line without "\n", or with only "\r", gives an empty
  // value.
  const std::string last = "h;S;t\n1;LOGIN;" + Enc("scott");
  EXPECT_EQ(Read(last + "\n", "", "LOGIN", 9), "scott");
  EXPECT_EQ(Read(last + "\r\n", "", "LOGIN", 9), "scott");
  EXPECT_EQ(Read(last, "", "LOGIN", 9), "");
  EXPECT_EQ(Read(last + "\r", "", "LOGIN", 9), "");
  EXPECT_EQ(DbLogin(Pair("2", "PASS", Enc("tiger")) + last).login, "");
}

TEST_F(IniFile, KeyComparisonIsExactAndCaseSensitive) {
  // A lower-case key and a key with a trailing blank do not match LOGIN; only the exact third pair
  // does.
  const std::string file = Pair("1", "login", Enc("lower")) + Pair("2", "LOGIN ", Enc("blank")) +
                           Pair("3", "LOGIN", Enc("exact"));
  EXPECT_EQ(DbLogin(file).login, "exact");
  EXPECT_EQ(Read(file, "x", "Login", 9), "");
}

TEST_F(IniFile, SectionMatches) {
  // Sections "Db" and "DB" differ only in case, and each one selects its own pair.
  const std::string file = "[a];Db;x\n1;K1;" + Enc("one") + "\n[b];DB;x\n2;K2;" + Enc("two") + "\n";
  EXPECT_EQ(Read(file, "DB", "none", 9), "two");
  EXPECT_EQ(Read(file, "Db", "none", 9), "one");
  EXPECT_EQ(Read(file, "db", "none", 9), "");
}

TEST_F(IniFile, TrailingSingleLineIsIgnored) {
  const std::string file = Pair("1", "PASS", Enc("tiger"));
  // A header with nothing after it is not a pair, so its section never matches.
  EXPECT_EQ(Read(file + "[x];LOGIN;\n", "LOGIN", "LOGIN", 9), "");
  EXPECT_EQ(Read(file + "lonely", "", "LOGIN", 9), "");
  // Pairs are lines two by two: the value line of a pair is never a header.
  EXPECT_EQ(Read("1;LOGIN;" + Enc("x") + "\n" + Pair("2", "PASS", Enc("p")), "", "LOGIN", 9), "");
}

TEST_F(IniFile, EmptyFieldsTakeTheRestOfTheLine) {
  // ";;" in a header: the section begins with ";" and carries the line break.
  for (const char* eol : {"\n", "\r\n"}) {
    // The section is ";abc" plus the line break, read as ";abc\n" for either ending because the CR
    // is dropped.
    const std::string file = std::string("x;;abc") + eol + "1;K;" + Enc("rest") + eol;
    EXPECT_EQ(Read(file, ";abc\n", "none", 9), "rest");
    EXPECT_EQ(Read(file, ";abc", "none", 9), "");
    EXPECT_EQ(Read(file, "", "none", 9), "");
  }
  // An empty key field: the key is the rest of the line; the value stays.
  const std::string emptyKey = "[x];S;\n5;;" + Enc("val") + "\n";
  // With the key field empty, the key is the rest of the line, which here is the encoded value and
  // its line break; the value is still taken from the third field.
  const std::string restKey = ";" + Enc("val") + "\n";
  EXPECT_EQ(Read(emptyKey, "none", restKey.c_str(), 9), "val");
  EXPECT_EQ(Read(emptyKey, "none", "", 9), "");
  EXPECT_EQ(Read(emptyKey, "none", "none", 5), "val");
}

TEST_F(IniFile, ValueLineWithOneSeparatorHasEmptyKey) {
  // With only one separator, the key is empty and the value follows that separator.
  const std::string file = "[x];S;\n5;" + Enc("only") + "\r\n";
  EXPECT_EQ(Read(file, "none", "", 9), "only");
  EXPECT_EQ(Read(file, "none", "none", 5), "only");
  EXPECT_EQ(Read(file, "none", "none", 9), "");
}

TEST_F(IniFile, ResultIsCutToTheBuffer) {
  // outSize counts the terminator: 21 holds all 20 characters, 8 holds 7, and 1 holds only the
  // terminator.
  const std::string file = Pair("1", "LOGIN", Enc("0123456789ABCDEFGHIJ"));
  EXPECT_EQ(Read(file, "", "LOGIN", 9, 21), "0123456789ABCDEFGHIJ");
  EXPECT_EQ(Read(file, "", "LOGIN", 9, 8), "0123456");
  EXPECT_EQ(Read(file, "", "LOGIN", 9, 1), "");
}

// Pairs the reader cannot take safely are skipped as not matching; the search
// goes on with the next pair.
TEST_F(IniFile, UnreadablePairsAreSkipped) {
  const std::string next = Pair("2", "LOGIN", Enc("next"));
  const std::string value40 = Enc("0123456789012345678901234567890123456789");
  // Forty characters encode to 200, which puts the value line next to its length bound.
  ASSERT_EQ(value40.size(), 200u);
  // "h;S;" plus 194 characters gives a header of 198 characters, the longest one accepted.
  const std::string header198 = "h;S;" + std::string(194, 'x');
  const std::string key195(195, 'K');

  const std::string ok = "ok";
  const std::string all40 = "0123456789012345678901234567890123456789";
  const struct {
    std::string header, valueLine;
    std::string want;
  } cases[] = {
      {header198, "1;LOGIN;" + Enc("ok"), ok},
      {header198 + "x", "1;LOGIN;" + Enc("ok"), "next"},                 // header 199 characters
      {"h;S;x", "1;" + key195 + ";" + value40, all40},                    // value line 398
      {"h;S;x", "1;" + key195 + "K;" + value40, "next"},                  // value line 399
      {"h;S;x", "1;" + std::string(2000, 'K') + ";" + value40, "next"},   // far too long
      {"h;S;x", "1LOGIN" + Enc("ok"), "next"},                            // no ";" at all
      {"h;S;x", ";LOGIN;" + Enc("ok"), "next"},                           // empty number
      {"h;S;x", "00000000001;LOGIN;" + Enc("ok"), ok},                    // 11 characters
      {"h;S;x", "000000000001;LOGIN;" + Enc("ok"), "next"},               // 12 characters
      {"h;S;x", "99999999999;LOGIN;" + Enc("ok"), "next"},                // beyond int
      {"h;S;x", "1;" + std::string(200, 'K') + ";" + Enc("ok"), ok},      // key 200
      {"h;S;x", "1;" + std::string(201, 'K') + ";" + Enc("ok"), "next"},  // key 201
      {"h;S;x", "1;LOGIN;" + value40 + "     ", "next"},                  // value 205
      {"h;S;x", "1;;" + std::string(199, '1'), "next"},                   // empty key: rest 201
  };
  for (const auto& c : cases) {
    for (const char* eol : {"\n", "\r\n"}) {
      // Each case is followed by the pair "next" with number 2, so a skipped case pair lets the
      // search reach it by key. The two line endings give the same result, so the counted lengths
      // exclude the line break.
      const std::string file = c.header + eol + c.valueLine + eol + next;
      EXPECT_EQ(Read(file, "", "LOGIN", 1), c.want) << c.header.size() << " / " << c.valueLine.size();
    }
  }
}

// A settings file is read whole but never beyond its bound, and only when it
// is a regular file: anything else yields empty settings at once, without
// waiting for a writer or an end.
TEST_F(IniFile, OnlyARegularFileWithinTheBoundIsRead) {
  const std::string pair = Pair("1", "LOGIN", Enc("scott"));
  const std::string filler = "; filler\n";
  // The lambda builds content of exactly size bytes: the pair, then whole filler lines while they
  // fit, then 'x' up to the size.
  auto padded = [&](std::size_t size) {
    std::string s = pair;
    while (s.size() + filler.size() <= size) s += filler;
    s += std::string(size - s.size(), 'x');
    return s;
  };
  std::string content;
  // A file of exactly INI_DATEI_MAX bytes is read whole; one byte more makes it INI_UNBRAUCHBAR,
  // with empty content and an empty value.
  Write(padded(INI_DATEI_MAX));
  EXPECT_EQ(Ini_Datei((root_ / "files" / "korvalis.ini").string().c_str(), content), INI_OK);
  EXPECT_EQ(content.size(), INI_DATEI_MAX);
  EXPECT_EQ(Read(padded(INI_DATEI_MAX), "", "LOGIN", 1), "scott");
  EXPECT_EQ(Read(padded(INI_DATEI_MAX + 1), "", "LOGIN", 1), "");
  EXPECT_EQ(Ini_Datei((root_ / "files" / "korvalis.ini").string().c_str(), content), INI_UNBRAUCHBAR);
  EXPECT_TRUE(content.empty());

#ifndef _WIN32
  const fs::path fifo = root_ / "fifo.ini";
  // No writer ever opens the FIFO, so reading it must be refused without waiting.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const struct {
    std::string path;
    int want;
  } cases[] = {
      {fifo.string(), INI_UNBRAUCHBAR},          // no writer: an open that waits would hang
      {"/dev/zero", INI_UNBRAUCHBAR},            // never ends
      {root_.string(), INI_UNBRAUCHBAR},         // a folder
      {(root_ / "none.ini").string(), INI_FEHLT},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Ini_Datei(c.path.c_str(), content), c.want) << c.path;
    // Each path in the table, whether unusable or missing, gives an empty value, which overwrites
    // the "#".
    char out[INI_WERT_LEN] = "#";
    Ini_Lesen("", "LOGIN", 1, c.path.c_str(), out, sizeof out);
    EXPECT_STREQ(out, "") << c.path;
  }
#endif

  // The login: a refused file is told apart from a missing one.
  fs::remove(root_ / "files" / "korvalis.ini");
  fs::current_path(work_);
  char l[INI_WERT_LEN], p[INI_WERT_LEN], s[INI_WERT_LEN];
  // A missing file is not an error for the login: the status is INI_OK and the settings come back
  // empty.
  EXPECT_EQ(Ini_DbLogin(l, p, s), INI_OK);
#ifdef _WIN32
  fs::create_directory(root_ / "files" / "korvalis.ini");  // not a regular file
#else
  fs::create_symlink("/dev/zero", root_ / "files" / "korvalis.ini");  // never ends
#endif
  // A file that is present but unusable is reported as INI_UNBRAUCHBAR, and the login buffer is
  // emptied.
  EXPECT_EQ(Ini_DbLogin(l, p, s), INI_UNBRAUCHBAR);
  EXPECT_STREQ(l, "");
  fs::current_path(oldCwd_);
}
