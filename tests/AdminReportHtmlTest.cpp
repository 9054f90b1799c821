// welfrast-admin report --html on the demo after its run: one well-formed,
// self-contained page (read by an XML parser; no src= at all, every href= a
// place in the page itself, no script) holding the report's tables and
// legend and the picture of every evaluated work row.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "DbFixture.h"
#include "RunFixture.h"

namespace {

const std::string kAdmin = std::string(WELFRAST_BIN_DIR) + "/welfrast-admin";
const std::string kBatch = std::string(WELFRAST_BIN_DIR) + "/welfrast";

// The output of a shell command, and its exit code.
std::string Shell(const std::string& cmd, int* code) {
  FILE* p = popen(cmd.c_str(), "r");
  std::string out;
  if (p == nullptr) return out;
  char buf[4096];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  const int rc = pclose(p);
  *code = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  return out;
}

TEST(AdminReportHtml, OneSelfContainedPageWithEveryEvaluatedRowsPicture) {
  TempDir dir;
  const std::string root = dir.path() + "/demo";
  ASSERT_EQ(RunProgram(kAdmin, {"demo", root}, dir.path(), dir.path() + "/demo.out"), 0);
  ASSERT_EQ(RunProgram(kBatch, {"DEMO"}, root + "/site/bde/batch/welfrast", dir.path() + "/batch.out"), 0);
  const std::string service = "sqlite:" + root + "/welfrast.db";
  ASSERT_EQ(RunProgram(kAdmin, {"report", service}, dir.path(), dir.path() + "/report.txt"), 0);
  const std::string page = dir.path() + "/report.html";
  ASSERT_EQ(RunProgram(kAdmin, {"report", service, "--html", page}, dir.path(), dir.path() + "/html.out"), 0)
      << ReadFile(dir.path() + "/html.out.err");
  const std::string html = ReadFile(page);
  ASSERT_FALSE(html.empty());

  // Well-formed: an XML parser reads the whole page.
  const std::string python = std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
  int code = -1;
  const std::string parsed = Shell(python + " -c 'import sys, xml.dom.minidom as m; d = m.parse(sys.argv[1]); "
                                            "print(d.documentElement.tagName, len(d.getElementsByTagName(\"svg\")))' '" +
                                       page + "' 2>&1",
                                   &code);
  ASSERT_EQ(code, 0) << parsed;

  // Self-contained: nothing loaded from elsewhere, no script.
  EXPECT_EQ(html.find("src="), std::string::npos);
  EXPECT_EQ(html.find("<script"), std::string::npos);
  EXPECT_EQ(html.find("<link"), std::string::npos);
  EXPECT_EQ(html.find("url("), std::string::npos);
  const std::regex href("href=\"([^\"]*)\"");
  std::set<std::string> ziele;
  for (auto it = std::sregex_iterator(html.begin(), html.end(), href); it != std::sregex_iterator(); ++it) {
    const std::string ziel = (*it)[1];
    ASSERT_EQ(ziel.rfind("#row-", 0), 0u) << ziel;
    ziele.insert(ziel.substr(1));
  }

  // The report's tables and legend.
  for (const char* t : {"Work rows (Kzt590Nza, NzaSa 1)", "Protocol rows (Kzt554Err) of the latest run, ",
                        "Timeline events left behind (Kzt561Mlt): none", "Legend",
                        "Columns of the protocol rows:", "6 work rows: 4 evaluated (Erf Nza_MPA), 1 still open"}) {
    EXPECT_NE(html.find(t), std::string::npos) << t;
  }
  // Every evaluated row of the text report has its picture, and only those.
  const std::string text = ReadFile(dir.path() + "/report.txt");
  const std::regex zeile("\n *([0-9]+)  [^\n]*Nza_MPA(?=\n)");
  std::set<std::string> bewertet;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), zeile); it != std::sregex_iterator(); ++it) {
    bewertet.insert(std::string("row-") + (*it)[1].str());
  }
  ASSERT_EQ(bewertet.size(), 4u) << text;
  EXPECT_EQ(ziele, bewertet);
  for (const std::string& id : bewertet) {
    const std::size_t at = html.find("<figure id=\"" + id + "\">");
    ASSERT_NE(at, std::string::npos) << id;
    const std::size_t ende = html.find("</figure>", at);
    const std::string figur = html.substr(at, ende - at);
    EXPECT_NE(figur.find("<svg xmlns=\"http://www.w3.org/2000/svg\""), std::string::npos) << id;
    EXPECT_NE(figur.find("</svg>"), std::string::npos) << id;
  }
  EXPECT_EQ(parsed, "html 4\n");
  // The pictures were made in trials: the database is as the run left it.
  ASSERT_EQ(RunProgram(kAdmin, {"report", service}, dir.path(), dir.path() + "/report2.txt"), 0);
  EXPECT_EQ(ReadFile(dir.path() + "/report2.txt"), text);
}

}  // namespace
