/*
 * Tests the message log: the byte layout of an entry, which kinds are written, appending to an
 * existing file, moving the log aside to its backup after 3001 entries, waiting out sharing
 * refusals up to LOG_PAUSES_MAX pauses, and the system file layer itself. MemFs replaces the file
 * layer with an in-memory map and scripted faults, CountingFs keeps the real layer but only counts
 * its pauses, and Holder runs a helper process that keeps the real log open. The fixture pins the
 * clock so entries compare byte for byte, and each test installs its layer with LogFs_Install
 * before writing, while LogFs_Install(nullptr) goes back to the system layer.
 */
#include <gtest/gtest.h>


#include <chrono>
#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "DbFixture.h"
#include "Process.h"
#include "log/Log.h"
#include "log/LogFs.h"
#include "util/Clock.h"
#include "util/Path.h"

namespace fs = std::filesystem;

namespace {

// Clock that returns whatever the test stored in `now`; the fixture installs it so the date and
// time lines of every entry are fixed.
class FixedClock : public WfClock {
 public:
  std::time_t now = 0;
  std::time_t Now() override { return now; }
};

// Builds a time_t from local calendar fields through mktime: tm_year counts from 1900 and tm_mon
// from 0, and tm_isdst of -1 lets mktime decide on daylight saving, so 2026-03-07 05:04:09 formats
// back to 05:04:09 in the entry.
std::time_t LocalTime(int y, int mo, int d, int h, int mi, int s) {
  std::tm t{};
  t.tm_year = y - 1900;
  t.tm_mon = mo - 1;
  t.tm_mday = d;
  t.tm_hour = h;
  t.tm_min = mi;
  t.tm_sec = s;
  t.tm_isdst = -1;
  return std::mktime(&t);
}

// One entry as it must appear in the file, at the fixture's clock
// (07.03.26 05:04:09).
std::string Entry(const std::string& kinds, const std::string& message, const std::string& funktion,
                  const std::string& code) {
  // A 0xFE marker line, then six lines ending in CRLF; `kinds` carries its own trailing space,
  // e.g. "FMSG ", as the log writes it.
  return "\xFE\r\nSystem-Date: 07.03.26\r\nSystem-Time: 05:04:09\r\nMsgArt_____: " + kinds +
         "\r\nMessage____: " + message + "\r\nFunktion___: " + funktion + "\r\nErrorCode__: " + code + "\r\n";
}

// Binary read so CRLF and the 0xFE byte compare unchanged; a file that cannot be opened reads as
// an empty string.
std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Truncates, so the file holds exactly these bytes before the log touches it.
void WriteFile(const fs::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// A POSIX path in the Windows form the program gives its log names in.
std::string WinForm(const fs::path& p) {
  // E.g. /tmp/x/Welfrast.Txt becomes \tmp\x\Welfrast.Txt; tests that then read log_ rely on the
  // log turning this name back into a usable path.
  std::string s = p.string();
  for (char& c : s) {
    if (c == '/') c = '\\';
  }
  return s;
}

// An in-memory file layer with scripted faults.
class MemFs : public LogFs {
 public:
  // The next `times` calls of one operation return `code`; a default Fault never fails.
  struct Fault {
    int code = 0;
    int times = 0;  // calls that fail; -1 for all of them
  };

  // Contents keyed by the exact path string the log passes, so tests look files up by Path_Native
  // names or by names without folders.
  std::map<std::string, std::string> files;
  std::map<LogFsHandle, std::pair<std::string, std::size_t>> handles;  // path and position
  Fault openFault, seekFault, writeFault, closeFault, deleteFault, renameFault;
  // Counters include failed calls, since each is raised before the fault is checked.
  int opens = 0, writes = 0, deletes = 0, renames = 0, pauses = 0;
  std::vector<std::pair<std::string, std::string>> renamed;  // successful renames
  std::function<void(int)> onPause;                          // called with the pause's number

  // Sets the handle to LOGFS_NO_HANDLE before the fault check, so a refused open leaves no handle
  // and creates no file. A successful open creates a missing file and starts at position 0; an
  // existing file yields LOGFS_ALREADY_EXISTS.
  int Open(const char* path, LogFsHandle* handle) override {
    ++opens;
    *handle = LOGFS_NO_HANDLE;
    if (int rc = Take(openFault)) return rc;
    bool existed = files.count(path) != 0;
    files[path];
    *handle = next_++;
    handles[*handle] = {path, 0};
    return existed ? LOGFS_ALREADY_EXISTS : LOGFS_OK;
  }
  // Moves the handle's position to the current size of its file.
  int SeekEnd(LogFsHandle handle) override {
    if (int rc = Take(seekFault)) return rc;
    auto& h = handles.at(handle);
    h.second = files[h.first].size();
    return LOGFS_OK;
  }
  // Writes at the handle's position, growing the file only when needed: three bytes at position 0
  // of a ten-byte file overwrite its first three, so appending needs a SeekEnd after opening an
  // existing file.
  int Write(LogFsHandle handle, const void* data, std::size_t n) override {
    ++writes;
    if (int rc = Take(writeFault)) return rc;
    auto& h = handles.at(handle);
    std::string& f = files[h.first];
    if (f.size() < h.second + n) f.resize(h.second + n);
    f.replace(h.second, n, static_cast<const char*>(data), n);
    h.second += n;
    return LOGFS_OK;
  }
  // The handle is erased before the close fault is applied, so after a failed close
  // handles.empty() still shows the log let go of it; a second close of one handle fails the
  // EXPECT.
  int Close(LogFsHandle handle) override {
    EXPECT_EQ(handles.erase(handle), 1u) << "close of a handle that is not open";
    return Take(closeFault);
  }
  // The fault comes first; without one, a missing file reports LOGFS_FILE_NOT_FOUND.
  int Delete(const char* path) override {
    ++deletes;
    if (int rc = Take(deleteFault)) return rc;
    return files.erase(path) != 0 ? LOGFS_OK : LOGFS_FILE_NOT_FOUND;
  }
  // Overwrites any file already at `to`, as replacing the backup needs; only successful renames
  // are recorded in `renamed`, while `renames` counts every attempt.
  int Rename(const char* from, const char* to) override {
    ++renames;
    if (int rc = Take(renameFault)) return rc;
    auto it = files.find(from);
    if (it == files.end()) return LOGFS_FILE_NOT_FOUND;
    std::string bytes = it->second;
    files.erase(it);
    files[to] = bytes;
    renamed.emplace_back(from, to);
    return LOGFS_OK;
  }
  // Never sleeps: counts and hands the hook the 1-based number of this pause.
  void Pause() override {
    ++pauses;
    if (onPause) onPause(pauses);
  }

 private:
  // times 0 passes; a positive count is used up one failure per call; -1 fails every call without
  // changing. E.g. {LOGFS_SHARING_VIOLATION, 2} fails two calls and lets the third through.
  static int Take(Fault& f) {
    if (f.times == 0) return LOGFS_OK;
    if (f.times > 0) --f.times;
    return f.code;
  }
  // Only ever increases, so a closed handle's number is never handed out again.
  LogFsHandle next_ = 1;
};

// The system's file access with the pauses counted and replaced by a hook.
class CountingFs : public LogFs {
 public:
  int pauses = 0;
  std::function<void(int)> onPause;

  // Every file call goes to the system layer, so refusals caused by another process are real; only
  // Pause is replaced, which keeps the tests from waiting and lets a hook act between attempts.
  int Open(const char* path, LogFsHandle* handle) override { return LogFs_System()->Open(path, handle); }
  int SeekEnd(LogFsHandle handle) override { return LogFs_System()->SeekEnd(handle); }
  int Write(LogFsHandle handle, const void* data, std::size_t n) override {
    return LogFs_System()->Write(handle, data, n);
  }
  int Close(LogFsHandle handle) override { return LogFs_System()->Close(handle); }
  int Delete(const char* path) override { return LogFs_System()->Delete(path); }
  int Rename(const char* from, const char* to) override { return LogFs_System()->Rename(from, to); }
  void Pause() override {
    ++pauses;
    if (onPause) onPause(pauses);
  }
};

// A second process holding the log file the way another instance of the
// program does: opened through the system's file layer (on Windows with its
// sharing mode, elsewhere with its lock), until released.
class Holder {
 public:
  // Starts WELFRAST_HOLD_LOG with the log path and two marker files in its own temporary folder,
  // then polls every 5 ms, for at most 60 seconds, until the ready file appears or the helper
  // ends.
  explicit Holder(const std::string& path) {
    const std::string ready = std::string(dir_.path()).append("/ready");
    const std::string release = std::string(dir_.path()).append("/release");
    release_ = release;
    // An empty folder or a failed start returns with holding_ still false, so the test's ASSERT on
    // Holding() stops it.
    if (dir_.path().empty() || !process_.Start(WELFRAST_HOLD_LOG, {path, ready, release}, dir_.path(), "")) return;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!fs::exists(ready) && process_.Running() && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // If the ready file never appeared the read fails, the word stays empty and holding_ stays
    // false.
    std::ifstream in(ready);
    std::string word;
    in >> word;
    holding_ = word == "holding";
  }
  // Releasing on destruction means a failed assertion does not leave the helper holding the file
  // for later tests.
  ~Holder() { Release(); }

  // Also requires the helper still running, so one that wrote "holding" and then ended does not
  // count.
  bool Holding() { return holding_ && process_.Running(); }

  // Lets go of the file and waits until the process has ended.
  void Release() {
    // Repeated calls do nothing, which matters because a pause hook may call this on every pause
    // and the destructor calls it once more.
    if (released_) return;
    released_ = true;
    std::ofstream(release_) << "x";
    process_.Wait();
  }

 private:
  TempDir dir_;
  Process process_;
  std::string release_;
  bool holding_ = false;
  bool released_ = false;
};

class LogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The same instant Entry hard-codes, 07.03.26 05:04:09.
    clock_.now = LocalTime(2026, 3, 7, 5, 4, 9);
    Clock_Install(&clock_);
    // An empty path means the temporary folder could not be made.
    ASSERT_FALSE(tmp_.path().empty());
    dir_ = tmp_.path();
    log_ = dir_ / "Welfrast.Txt";
    backup_ = dir_ / "Welfrast.old";
  }
  // Puts back the system layer, the real clock and a log without a name, so no test inherits
  // another's state; the folder's removal ignores errors through the error_code.
  void TearDown() override {
    LogFs_Install(nullptr);
    Clock_Install(nullptr);
    Log_Init(0, nullptr);
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  // Writes n FMSG entries numbered from `first` in their ErrorCode.
  static void WriteMany(int n, int first = 1) {
    // Each entry counts toward the limit: after WriteMany(3001) the next written entry moves the
    // log aside.
    for (int i = 0; i < n; ++i) Log_Fmsg("Nza_MPA", "Nza_PKey_Read", first + i);
  }

  FixedClock clock_;
  TempDir tmp_;
  fs::path dir_, log_, backup_;
};

// The second entry takes the clock's value at its own write, with a two-digit year (2099 becomes
// 99), and nothing separates entries but the marker line.
TEST_F(LogTest, EntriesAreWrittenByteForByteWithoutBlankLines) {
  Log_Init(7, WinForm(log_).c_str());
  Log_Fmsg("Mlt_BeginnEnde()", "Mlt_PKeyIns", -1403);
  clock_.now = LocalTime(2099, 12, 31, 23, 59, 58);
  Log_Write(LogEntry{"Nzs_Verarbeiten", "Mrk_Kng_Open", FMSG, 0});

  EXPECT_EQ(ReadFile(log_),
            "\xFE\r\n"
            "System-Date: 07.03.26\r\n"
            "System-Time: 05:04:09\r\n"
            "MsgArt_____: FMSG \r\n"
            "Message____: Mlt_PKeyIns\r\n"
            "Funktion___: Mlt_BeginnEnde()\r\n"
            "ErrorCode__: -1403\r\n"
            "\xFE\r\n"
            "System-Date: 31.12.99\r\n"
            "System-Time: 23:59:58\r\n"
            "MsgArt_____: FMSG \r\n"
            "Message____: Mrk_Kng_Open\r\n"
            "Funktion___: Nzs_Verarbeiten\r\n"
            "ErrorCode__: 0\r\n");
}

// The kinds always come out in the order DMSG SMSG FMSG WMSG CMSG whatever the order of the bits,
// and the unnamed bit 64 adds nothing.
TEST_F(LogTest, KindLineShowsEveryBitOfTheUnmaskedKind) {
  struct Case {
    int32_t msgArt;
    const char* kinds;
  };
  const Case cases[] = {
      {FMSG, "FMSG "},
      {DMSG, "DMSG "},
      {SMSG | FMSG, "SMSG FMSG "},
      {FMSG | WMSG, "FMSG WMSG "},  // WMSG is masked out but still shown
      {CMSG | DMSG | 64, "DMSG CMSG "},
      {DMSG | SMSG | FMSG | WMSG | CMSG, "DMSG SMSG FMSG WMSG CMSG "},
  };
  // A fresh MemFs per case, so the file holds exactly that case's entry.
  for (const Case& c : cases) {
    MemFs mem;
    LogFs_Install(&mem);
    Log_Init(7, "Welfrast.Txt");
    Log_Write(LogEntry{"F", "M", c.msgArt, 12});
    EXPECT_EQ(mem.files["Welfrast.Txt"], Entry(c.kinds, "M", "F", "12")) << "MsgArt " << c.msgArt;
    LogFs_Install(nullptr);
  }
}

// INT32_MIN must come out whole, with no overflow on negating it.
TEST_F(LogTest, ErrorCodeIsSignedDecimal) {
  const std::pair<int32_t, const char*> cases[] = {
      {-1, "-1"}, {-3114, "-3114"}, {INT32_MIN, "-2147483648"}, {INT32_MAX, "2147483647"}, {1403, "1403"}};
  for (const auto& [code, text] : cases) {
    MemFs mem;
    LogFs_Install(&mem);
    Log_Init(7, "Welfrast.Txt");
    Log_Fmsg("F", "M", code);
    EXPECT_EQ(mem.files["Welfrast.Txt"], Entry("FMSG ", "M", "F", text));
    LogFs_Install(nullptr);
  }
}

// With mask 7, a WMSG or CMSG entry alone neither opens the file nor counts: 3000 entries, two
// masked ones and the 3001st still leave no rename, and only the 3002nd moves the log.
TEST_F(LogTest, MaskedOutEntryTouchesNothingAndIsNotCounted) {
  MemFs mem;
  LogFs_Install(&mem);
  Log_Init(7, "Welfrast.Txt");
  WriteMany(3000);
  std::string before = mem.files["Welfrast.Txt"];
  int opens = mem.opens;

  Log_Write(LogEntry{"F", "M", WMSG, 1});
  Log_Write(LogEntry{"F", "M", CMSG, 1});
  EXPECT_EQ(mem.opens, opens);
  EXPECT_EQ(mem.files["Welfrast.Txt"], before);

  // Had they been counted, this would be past the limit and rotate.
  Log_Fmsg("F", "3001st", 0);
  EXPECT_EQ(mem.renames, 0);
  Log_Fmsg("F", "3002nd", 0);
  EXPECT_EQ(mem.renames, 1);
}

// Arbitrary earlier bytes are kept and the new entry follows them directly.
TEST_F(LogTest, ExistingFileIsAppendedNeverTruncated) {
  const std::string earlier = "\xFE\r\nSystem-Date: 01.01.26\r\nearlier run, any bytes\r\n";
  WriteFile(log_, earlier);
  Log_Init(7, WinForm(log_).c_str());
  Log_Fmsg("Nza_MPA", "Nza_PKeyUpd", -1);
  EXPECT_EQ(ReadFile(log_), earlier + Entry("FMSG ", "Nza_PKeyUpd", "Nza_MPA", "-1"));
}

// Path_Native gives the layer's form of the program's backslash names, so these keys match what
// the log passes to MemFs; the rename also replaces the older backup's contents.
TEST_F(LogTest, The3002ndEntryMovesTheLogAsideAndStartsANewOne) {
  MemFs mem;
  LogFs_Install(&mem);
  const std::string txt = Path_Native(".\\Msg\\Welfrast.Txt"), old = Path_Native(".\\Msg\\Welfrast.old");
  mem.files[txt] = "before this run\r\n";
  mem.files[old] = "older backup\r\n";
  Log_Init(7, ".\\Msg\\Welfrast.Txt");

  WriteMany(3001);
  EXPECT_EQ(mem.renames, 0);
  std::string full = mem.files[txt];
  EXPECT_EQ(full.rfind("before this run\r\n", 0), 0u);
  EXPECT_NE(full.find("ErrorCode__: 3001\r\n"), std::string::npos);

  Log_Fmsg("Nza_MPA", "Nza_PKey_Read", 3002);
  ASSERT_EQ(mem.renamed.size(), 1u);
  EXPECT_EQ(mem.renamed[0], std::make_pair(txt, old));
  EXPECT_EQ(mem.files[old], full);
  EXPECT_EQ(mem.files[txt], Entry("FMSG ", "Nza_PKey_Read", "Nza_MPA", "3002"));

  // The counter restarted with the new file: 3000 more fit before the next move.
  WriteMany(3000);
  EXPECT_EQ(mem.renames, 1);
  // 3002 plus 3000 puts 3001 entries in the new file, so this one makes the second rename.
  WriteMany(1);
  EXPECT_EQ(mem.renames, 2);
}

TEST_F(LogTest, BackupNameReplacesTheExtensionOfTheFileName) {
  const std::pair<const char*, const char*> cases[] = {
      {".\\Msg\\Welfrast.Txt", ".\\Msg\\Welfrast.old"},
      {"Welfrast.Txt", "Welfrast.old"},
      {"Welfrast", "Welfrast.old"},
      {".\\Msg\\Welfrast", ".\\Msg\\Welfrast.old"},          // the dots of the folders do not count
      {"..\\Log.d\\Welfrast.Txt.1", "..\\Log.d\\Welfrast.old"},  // from the first dot on
      {"C:\\Bde\\Msg\\Welfrast.log", "C:\\Bde\\Msg\\Welfrast.old"},
  };
  // 3002 entries give exactly one rename, whose target shows the derived backup name.
  for (const auto& [name, backup] : cases) {
    MemFs mem;
    LogFs_Install(&mem);
    Log_Init(7, name);
    WriteMany(3002);
    ASSERT_EQ(mem.renamed.size(), 1u) << name;
    EXPECT_EQ(mem.renamed[0].second, Path_Native(backup)) << name;
    LogFs_Install(nullptr);
  }
}

TEST_F(LogTest, RotationOnRealFilesReplacesTheBackup) {
  // The program's own relative name, from the working directory.
  fs::path cwd = fs::current_path();
  fs::create_directory(dir_ / "Msg");
  // Relative names like .\Msg\Welfrast.Txt now resolve inside the temporary folder; the previous
  // folder is restored at the end.
  fs::current_path(dir_);
  WriteFile("Msg/Welfrast.Txt", "current log\r\n");
  WriteFile("Msg/Welfrast.old", "older backup\r\n");
  Log_Init(7, ".\\Msg\\Welfrast.Txt");

  // 3001 entries counted without touching the disk, then the real layer.
  MemFs mem;
  LogFs_Install(&mem);
  WriteMany(3001);
  CountingFs real;
  LogFs_Install(&real);
  Log_Fmsg("Nza_MPA", "Nza_PKey_Read", 3002);

  EXPECT_EQ(ReadFile("Msg/Welfrast.old"), "current log\r\n");
  EXPECT_EQ(ReadFile("Msg/Welfrast.Txt"), Entry("FMSG ", "Nza_PKey_Read", "Nza_MPA", "3002"));
  // Nothing holds the file, so the rename goes through at its first try with no pause.
  EXPECT_EQ(real.pauses, 0);
  fs::current_path(cwd);
}

// After the file is taken away, the 3002nd entry's rename fails, yet the entry starts a new file
// and the counter restarts, so 3000 more entries make no second attempt.
TEST_F(LogTest, LogRemovedDuringTheRunIsStartedAfreshAtRotation) {
  MemFs mem;
  LogFs_Install(&mem);
  Log_Init(7, "Welfrast.Txt");
  WriteMany(3001);
  mem.files.erase("Welfrast.Txt");  // an operator took the file away

  Log_Fmsg("F", "M", 3002);
  EXPECT_EQ(mem.files["Welfrast.Txt"], Entry("FMSG ", "M", "F", "3002"));
  WriteMany(3000);
  EXPECT_EQ(mem.renames, 1);  // only the failed attempt: the counter restarted
}

// A plain failure is not waited out: no pause, the entry goes into the current file and each later
// entry retries. With two failures, 3002 and 3003 stay in the log and 3004's rename succeeds, so
// the backup ends with 3003.
TEST_F(LogTest, FailedRenameKeepsWritingToTheCurrentFileAndTriesAgain) {
  MemFs mem;
  LogFs_Install(&mem);
  Log_Init(7, "Welfrast.Txt");
  WriteMany(3001);
  mem.renameFault = {LOGFS_FAILURE, 2};

  Log_Fmsg("F", "M", 3002);
  Log_Fmsg("F", "M", 3003);
  EXPECT_EQ(mem.renames, 2);
  EXPECT_TRUE(mem.renamed.empty());
  EXPECT_NE(mem.files["Welfrast.Txt"].find("ErrorCode__: 3003\r\n"), std::string::npos);
  EXPECT_EQ(mem.pauses, 0);

  Log_Fmsg("F", "M", 3004);
  ASSERT_EQ(mem.renamed.size(), 1u);
  EXPECT_NE(mem.files["Welfrast.old"].find("ErrorCode__: 3003\r\n"), std::string::npos);
  EXPECT_EQ(mem.files["Welfrast.Txt"], Entry("FMSG ", "M", "F", "3004"));
}

// Only the three sharing codes are retried: with two scripted refusals there are two pauses and
// the third open writes. Any other code costs one open, no pause and the entry, and MemFs creates
// no file on a refused open.
TEST_F(LogTest, OpenIsWaitedOutOnlyForTheThreeSharingCodes) {
  struct Case {
    int code;
    bool waited;
  };
  const Case cases[] = {
      {LOGFS_ACCESS_DENIED, true},       {LOGFS_SHARING_VIOLATION, true},
      {LOGFS_SHARING_BUFFER_EXCEEDED, true}, {LOGFS_PATH_NOT_FOUND, false},
      {LOGFS_FILE_NOT_FOUND, false},     {LOGFS_FAILURE, false},
  };
  for (const Case& c : cases) {
    MemFs mem;
    LogFs_Install(&mem);
    Log_Init(7, "Welfrast.Txt");
    mem.openFault = {c.code, 2};
    Log_Fmsg("F", "M", 1);
    if (c.waited) {
      EXPECT_EQ(mem.pauses, 2) << c.code;
      EXPECT_EQ(mem.files["Welfrast.Txt"], Entry("FMSG ", "M", "F", "1")) << c.code;
    } else {
      EXPECT_EQ(mem.pauses, 0) << c.code;
      EXPECT_EQ(mem.opens, 1) << c.code;
      EXPECT_EQ(mem.files.count("Welfrast.Txt"), 0u) << c.code;
    }
    LogFs_Install(nullptr);
  }
}

// A lasting refusal costs LOG_PAUSES_MAX pauses and one open more than that, then the entry.
TEST_F(LogTest, LastingAccessDeniedIsGivenUpAfterTheBound) {
  MemFs mem;
  LogFs_Install(&mem);
  Log_Init(7, "Welfrast.Txt");
  mem.openFault = {LOGFS_ACCESS_DENIED, -1};

  Log_Fmsg("F", "first", 1);
  EXPECT_EQ(mem.pauses, LOG_PAUSES_MAX);
  EXPECT_EQ(mem.opens, LOG_PAUSES_MAX + 1);
  EXPECT_TRUE(mem.files.empty());

  // While the log stays unwritable, each entry costs a single attempt.
  Log_Fmsg("F", "second", 2);
  EXPECT_EQ(mem.pauses, LOG_PAUSES_MAX);
  EXPECT_EQ(mem.opens, LOG_PAUSES_MAX + 2);

  mem.openFault = {};
  Log_Fmsg("F", "third", 3);
  EXPECT_EQ(mem.files["Welfrast.Txt"], Entry("FMSG ", "third", "F", "3"));

  // Once an entry got through, a refusal is waited out in full again.
  mem.openFault = {LOGFS_SHARING_VIOLATION, 3};
  // Three refusals here add exactly three pauses to the earlier total.
  Log_Fmsg("F", "fourth", 4);
  EXPECT_EQ(mem.pauses, LOG_PAUSES_MAX + 3);
  EXPECT_NE(mem.files["Welfrast.Txt"].find("fourth"), std::string::npos);
}

// A refused rename past the bound leaves the log unchanged and closes every handle; the counter is
// not reset, so the next entry retries the move.
TEST_F(LogTest, RenameRefusedBeyondTheBoundDropsTheEntryAndTriesAgainLater) {
  MemFs mem;
  LogFs_Install(&mem);
  Log_Init(7, "Welfrast.Txt");
  WriteMany(3001);
  std::string full = mem.files["Welfrast.Txt"];
  mem.renameFault = {LOGFS_SHARING_VIOLATION, -1};

  Log_Fmsg("F", "dropped", 3002);
  EXPECT_EQ(mem.pauses, LOG_PAUSES_MAX);
  EXPECT_EQ(mem.files["Welfrast.Txt"], full);
  EXPECT_TRUE(mem.handles.empty());

  mem.renameFault = {};
  Log_Fmsg("F", "next", 3003);
  ASSERT_EQ(mem.renamed.size(), 1u);
  EXPECT_EQ(mem.files["Welfrast.old"], full);
  EXPECT_EQ(mem.files["Welfrast.Txt"], Entry("FMSG ", "next", "F", "3003"));
}

// The backup is deleted before the rename: two refusals give two pauses, and the third delete,
// which finds no backup in MemFs, still lets the rename go ahead.
TEST_F(LogTest, BackupThatCannotBeDeletedIsWaitedForThenIgnored) {
  MemFs mem;
  LogFs_Install(&mem);
  Log_Init(7, "Welfrast.Txt");
  WriteMany(3001);
  mem.deleteFault = {LOGFS_SHARING_VIOLATION, 2};
  Log_Fmsg("F", "M", 3002);
  EXPECT_EQ(mem.deletes, 3);
  EXPECT_EQ(mem.pauses, 2);
  EXPECT_EQ(mem.renamed.size(), 1u);
  EXPECT_EQ(mem.files["Welfrast.Txt"], Entry("FMSG ", "M", "F", "3002"));
}

// A failed seek or write keeps the entry out of the file, a failed close comes after its bytes are
// in; in all three the handle is closed and the entry is not counted, since 3001 more entries give
// no rename and one more gives one.
TEST_F(LogTest, FailedSeekWriteOrCloseIsNotCounted) {
  enum Step { SEEK, WRITE, CLOSE };
  struct Case {
    Step step;
    bool inFile;
  };
  const Case cases[] = {{SEEK, false}, {WRITE, false}, {CLOSE, true}};
  for (const Case& c : cases) {
    MemFs mem;
    LogFs_Install(&mem);
    Log_Init(7, "Welfrast.Txt");
    MemFs::Fault once{LOGFS_FAILURE, 1};
    if (c.step == SEEK) mem.seekFault = once;
    if (c.step == WRITE) mem.writeFault = once;
    if (c.step == CLOSE) mem.closeFault = once;

    Log_Fmsg("F", "faulty", 0);
    EXPECT_TRUE(mem.handles.empty()) << c.step;
    EXPECT_EQ(mem.files["Welfrast.Txt"] == Entry("FMSG ", "faulty", "F", "0"), c.inFile) << c.step;
    WriteMany(3001);
    EXPECT_EQ(mem.renames, 0) << c.step;
    WriteMany(1);
    EXPECT_EQ(mem.renames, 1) << c.step;
    LogFs_Install(nullptr);
  }
}

TEST_F(LogTest, WriterWaitsForASecondProcessHoldingTheFile) {
  WriteFile(log_, "held\r\n");
  Holder holder(log_.string());
  ASSERT_TRUE(holder.Holding());

  CountingFs real;
  bool heldWhileRefused = true;
  // Each pause checks the helper still holds the file; releasing at the second pause lets the
  // third open through.
  real.onPause = [&](int n) {
    heldWhileRefused = heldWhileRefused && holder.Holding();
    if (n == 2) holder.Release();
  };
  LogFs_Install(&real);
  Log_Init(7, WinForm(log_).c_str());
  Log_Fmsg("Mlt_Unterbr_Nza()", "Nza_Unterbr_Read", -1001);

  EXPECT_TRUE(heldWhileRefused);
  EXPECT_EQ(real.pauses, 2);  // refused twice, written at the third attempt
  EXPECT_EQ(ReadFile(log_), "held\r\n" + Entry("FMSG ", "Nza_Unterbr_Read", "Mlt_Unterbr_Nza()", "-1001"));
}

TEST_F(LogTest, ASecondProcessHoldingTheFileBeyondTheBoundCostsOnlyThatEntry) {
  WriteFile(log_, "held\r\n");
  Holder holder(log_.string());
  ASSERT_TRUE(holder.Holding());

  CountingFs real;  // the refusals are real, the pauses only counted
  bool heldThroughout = true;
  // The file stays held at every pause, so the refusals come from the helper and not from the
  // layer.
  real.onPause = [&](int) { heldThroughout = heldThroughout && holder.Holding(); };
  LogFs_Install(&real);
  Log_Init(7, WinForm(log_).c_str());
  Log_Fmsg("F", "dropped", 1);

  EXPECT_TRUE(heldThroughout);
  EXPECT_EQ(real.pauses, LOG_PAUSES_MAX);
  EXPECT_EQ(ReadFile(log_), "held\r\n");

  // Once the other process has let go, the next entry is written.
  holder.Release();
  // Reset so the check below sees only this entry's pauses, which must be none once the file is
  // free.
  real.pauses = 0;
  Log_Fmsg("F", "M", 2);
  EXPECT_EQ(real.pauses, 0);
  EXPECT_EQ(ReadFile(log_), "held\r\n" + Entry("FMSG ", "M", "F", "2"));
}

// The 3001 entries are counted in MemFs without touching the disk; the real layer then meets the
// helper's hold at the first refused step, and the hook's release lets the move finish after one
// pause.
TEST_F(LogTest, RotationWaitsForASecondProcessHoldingTheFile) {
  WriteFile(log_, "held\r\n");
  Log_Init(7, WinForm(log_).c_str());
  MemFs mem;
  LogFs_Install(&mem);
  WriteMany(3001);

  Holder holder(log_.string());
  ASSERT_TRUE(holder.Holding());
  CountingFs real;
  real.onPause = [&](int) { holder.Release(); };
  LogFs_Install(&real);
  Log_Fmsg("F", "M", 3002);

  EXPECT_EQ(real.pauses, 1);
  EXPECT_EQ(ReadFile(backup_), "held\r\n");
  EXPECT_EQ(ReadFile(log_), Entry("FMSG ", "M", "F", "3002"));
}

// A missing folder is not waited out and the log does not create it.
TEST_F(LogTest, MissingFolderIsNotCreatedAndTheEntryDropped) {
  fs::path noFolder = dir_ / "Msg" / "Welfrast.Txt";
  CountingFs real;
  LogFs_Install(&real);
  Log_Init(7, WinForm(noFolder).c_str());
  Log_Fmsg("F", "M", 1);
  EXPECT_FALSE(fs::exists(dir_ / "Msg"));
  EXPECT_EQ(real.pauses, 0);
}

// 700 and over 300 characters go out whole in a single Write, both in memory and on disk.
TEST_F(LogTest, LongTextsAreWrittenInFullInOneWrite) {
  const std::string message(700, 'M');
  const std::string funktion = "Mlt_PA_Pausen_PZM() " + std::string(300, 'F');
  MemFs mem;
  LogFs_Install(&mem);
  Log_Init(7, "Welfrast.Txt");
  Log_Fmsg(funktion.c_str(), message.c_str(), INT32_MIN);
  EXPECT_EQ(mem.writes, 1);
  EXPECT_EQ(mem.files["Welfrast.Txt"], Entry("FMSG ", message, funktion, "-2147483648"));

  // The same through the real file layer.
  LogFs_Install(nullptr);
  Log_Init(7, WinForm(log_).c_str());
  Log_Fmsg(funktion.c_str(), message.c_str(), INT32_MIN);
  EXPECT_EQ(ReadFile(log_), Entry("FMSG ", message, funktion, "-2147483648"));
}

// Null texts give empty Message and Funktion values, not a failure.
TEST_F(LogTest, MissingTextsAreWrittenEmpty) {
  MemFs mem;
  LogFs_Install(&mem);
  Log_Init(7, "Welfrast.Txt");
  Log_Write(LogEntry{nullptr, nullptr, FMSG, 5});
  EXPECT_EQ(mem.files["Welfrast.Txt"], Entry("FMSG ", "", "", "5"));
}

TEST_F(LogTest, LongFileNamesAreTakenInFull) {
  // Well past 64 characters, and its backup name longer still.
  const std::string name = std::string(90, 'w') + "_Welfrast";
  fs::path longLog = dir_ / name;
  // This first entry goes to disk and counts, so with the 3001 below the last one is the 3002nd
  // and moves the log.
  Log_Init(7, WinForm(longLog).c_str());
  Log_Fmsg("F", "M", 1);
  EXPECT_EQ(ReadFile(longLog), Entry("FMSG ", "M", "F", "1"));

  MemFs mem;
  LogFs_Install(&mem);
  WriteMany(3001);
  ASSERT_EQ(mem.renamed.size(), 1u);
  EXPECT_EQ(mem.renamed[0].first, Path_Native(WinForm(longLog).c_str()));
  // The file name has no dot, so ".old" is appended; dots in the folders do not count.
  EXPECT_EQ(mem.renamed[0].second, Path_Native((WinForm(longLog) + ".old").c_str()));
}

TEST_F(LogTest, WithoutAFileNameTheLogStaysSilent) {
  // A null name and an empty name both leave the log without any file access.
  for (const char* name : {static_cast<const char*>(nullptr), ""}) {
    MemFs mem;
    LogFs_Install(&mem);
    Log_Init(7, name);
    Log_Fmsg("F", "M", 1);
    EXPECT_EQ(mem.opens, 0);
    EXPECT_TRUE(mem.files.empty());
    LogFs_Install(nullptr);
  }
}

// The system's file layer itself.

TEST_F(LogTest, SystemLayerCreatesOpensAndRefusesASecondWriter) {
  // Shows the rules the log relies on: a held file refuses a second open and a rename with
  // LOGFS_SHARING_VIOLATION while readers still see it, a reopen reports LOGFS_ALREADY_EXISTS and
  // needs SeekEnd to append, and a missing folder gives LOGFS_PATH_NOT_FOUND with no handle.
  LogFs* sys = LogFs_System();
  const std::string p = log_.string();
  LogFsHandle a = LOGFS_NO_HANDLE, b = LOGFS_NO_HANDLE;

  ASSERT_EQ(sys->Open(p.c_str(), &a), LOGFS_OK);
  ASSERT_NE(a, LOGFS_NO_HANDLE);
  EXPECT_EQ(sys->Write(a, "one", 3), LOGFS_OK);
  // Held: a second open for writing and a rename are refused.
  EXPECT_EQ(sys->Open(p.c_str(), &b), LOGFS_SHARING_VIOLATION);
  EXPECT_EQ(b, LOGFS_NO_HANDLE);
  EXPECT_EQ(sys->Rename(p.c_str(), backup_.string().c_str()), LOGFS_SHARING_VIOLATION);
  EXPECT_EQ(ReadFile(log_), "one");  // readers are not kept out
  EXPECT_EQ(sys->Close(a), LOGFS_OK);

  ASSERT_EQ(sys->Open(p.c_str(), &b), LOGFS_ALREADY_EXISTS);
  EXPECT_EQ(sys->SeekEnd(b), LOGFS_OK);
  EXPECT_EQ(sys->Write(b, "two", 3), LOGFS_OK);
  EXPECT_EQ(sys->Close(b), LOGFS_OK);
  EXPECT_EQ(ReadFile(log_), "onetwo");

  EXPECT_EQ(sys->Rename(p.c_str(), backup_.string().c_str()), LOGFS_OK);
  EXPECT_EQ(ReadFile(backup_), "onetwo");
  EXPECT_EQ(sys->Rename(p.c_str(), backup_.string().c_str()), LOGFS_FILE_NOT_FOUND);
  EXPECT_EQ(sys->Delete(backup_.string().c_str()), LOGFS_OK);
  EXPECT_EQ(sys->Delete(backup_.string().c_str()), LOGFS_FILE_NOT_FOUND);
  EXPECT_EQ(sys->Open((dir_ / "Msg" / "x.Txt").string().c_str(), &a), LOGFS_PATH_NOT_FOUND);
  EXPECT_EQ(a, LOGFS_NO_HANDLE);
}

TEST_F(LogTest, SystemLayerPausesAThirdOfASecond) {
  auto start = std::chrono::steady_clock::now();
  // The system layer's pause is at least 333 milliseconds, the wait behind each retry counted in
  // the tests above.
  LogFs_System()->Pause();
  auto took = std::chrono::steady_clock::now() - start;
  EXPECT_GE(took, std::chrono::milliseconds(333));
}

}  // namespace
