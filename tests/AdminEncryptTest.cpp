/*
 * Runs the built welfrast-admin through a shell and checks its encrypt subcommand from outside:
 * the printed stored form is digits only, grows by 20 digits for each started group of four
 * characters, and decodes back to the text with Idea_Decode and IDEA_SCHLUESSEL. An overlong text
 * must be a usage error reported on one line without echoing the text. Shell captures only
 * standard output, so each test redirects standard error itself where it wants to see or hide it.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "config/Idea.h"

namespace {

struct Ergebnis {
  std::string out;
  int exitCode = -1;
};

// Runs a shell command line and collects its standard output.
Ergebnis Shell(const std::string& cmd) {
  Ergebnis r;
  std::FILE* p = popen(cmd.c_str(), "r");
  if (p == nullptr) return r;
  char buf[256];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  const int status = pclose(p);
  // exitCode stays -1 when popen failed or the command ended by a signal rather than a normal
  // exit.
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

const std::string kAdmin = WELFRAST_BIN_DIR "/welfrast-admin";

}  // namespace

TEST(AdminEncrypt, PrintsTheStoredFormThatDecodesBack) {
  for (const std::string plain : {"scott", "Tiger 01", "x", "0123456789012345678901234567890123456789"}) {
    const Ergebnis r = Shell(kAdmin + " encrypt '" + plain + "'");
    ASSERT_EQ(r.exitCode, 0) << plain;
    ASSERT_FALSE(r.out.empty());
    ASSERT_EQ(r.out.back(), '\n');
    const std::string stored = r.out.substr(0, r.out.size() - 1);
    EXPECT_EQ(stored.find_first_not_of("0123456789"), std::string::npos) << stored;
    // For example "Tiger 01" has 8 characters, (8+3)/4 = 2 groups, 40 digits; "x" gives 20; the
    // 40-character text gives 200.
    EXPECT_EQ(stored.size(), 20 * ((plain.size() + 3) / 4));
    // 64 bytes leave room for the longest text tried here, 40 characters plus its terminator.
    char back[64];
    Idea_Decode(stored.c_str(), IDEA_SCHLUESSEL, back, sizeof back);
    EXPECT_EQ(back, plain);
  }
}

TEST(AdminEncrypt, RefusesOverlongTextWithoutEchoingIt) {
  // One character more than the 40-character text the first test accepts.
  const std::string plain = "secret-" + std::string(34, 'p');  // 41 characters
  // The order matters: stderr is joined to the pipe first, then stdout goes to /dev/null, so r.out
  // holds only what went to stderr.
  const Ergebnis r = Shell(kAdmin + " encrypt '" + plain + "' 2>&1 >/dev/null");
  EXPECT_EQ(r.exitCode, 2) << "a text too long is a usage error";
  ASSERT_FALSE(r.out.empty());
  EXPECT_EQ(r.out.find('\n'), r.out.size() - 1) << "one line expected: " << r.out;
  EXPECT_EQ(r.out.find("secret"), std::string::npos);
  // With stderr discarded the refusal must leave standard output empty.
  const Ergebnis quiet = Shell(kAdmin + " encrypt '" + plain + "' 2>/dev/null");
  EXPECT_EQ(quiet.out, "");
}

TEST(AdminEncrypt, UsageAndWrongArguments) {
  const Ergebnis help = Shell(kAdmin + " encrypt --help");
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.out.find("usage: welfrast-admin encrypt TEXT"), std::string::npos);
  const Ergebnis list = Shell(kAdmin + " --help");
  EXPECT_EQ(list.exitCode, 0);
  EXPECT_NE(list.out.find("encrypt"), std::string::npos);
  EXPECT_NE(Shell(kAdmin + " encrypt 2>/dev/null").exitCode, 0);
  EXPECT_NE(Shell(kAdmin + " encrypt a b 2>/dev/null").exitCode, 0);
}
