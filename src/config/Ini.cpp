#include "config/Ini.h"

#include <cstdio>
#include <cstring>
#include <string>

#ifdef _WIN32
#include <sys/stat.h>
#include <sys/types.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "config/Idea.h"
#include "util/Path.h"
#include "util/Text.h"

namespace {

constexpr std::size_t kKopfMax = 198;   // header line, characters before the line break
constexpr std::size_t kWertMax = 398;   // value line, characters before the line break
constexpr std::size_t kFeldMax = 200;   // section, key and value
constexpr std::size_t kNummerMax = 11;  // number field

// The file as read into memory, and how far the lines have been taken.
struct Quelle {
  const std::string& text;
  std::size_t pos = 0;
};

// One physical line. At most limit+1 characters are kept; length counts all of
// them, so an over-long line is recognised without being held.
struct Zeile {
  std::string text;
  std::size_t length = 0;
  bool broken = false;  // ended with a line break (LF or CR LF)
};

// Reads the next line; the line break is not part of the text. Returns false
// when the file ended before any character of a line was read.
bool ReadLine(Quelle& f, std::size_t limit, Zeile& line) {
  line.text.clear();
  line.length = 0;
  line.broken = false;
  bool any = false;
  bool pendingCr = false;
  for (;;) {
    if (f.pos >= f.text.size()) break;
    const char c = f.text[f.pos++];
    any = true;
    if (c == '\n') {
      line.broken = true;
      return true;
    }
    if (pendingCr) {  // a CR not followed by LF is an ordinary character
      if (line.text.size() <= limit) line.text.push_back('\r');
      ++line.length;
    }
    pendingCr = c == '\r';
    if (pendingCr) continue;
    if (line.text.size() <= limit) line.text.push_back(c);
    ++line.length;
  }
  if (pendingCr) {
    if (line.text.size() <= limit) line.text.push_back('\r');
    ++line.length;
  }
  return any;
}

// The number field read as a decimal integer: leading blanks, an optional
// sign, the digits up to the first other character; no digits read as 0.
// False when the field is empty, longer than 11 characters or out of range.
bool ReadNumber(const std::string& field, int& number) {
  if (field.empty() || field.size() > kNummerMax) return false;
  std::size_t i = 0;
  while (i < field.size() && (field[i] == ' ' || (field[i] >= '\t' && field[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < field.size() && (field[i] == '+' || field[i] == '-')) negative = field[i++] == '-';
  long long v = 0;
  for (; i < field.size() && field[i] >= '0' && field[i] <= '9'; ++i) v = v * 10 + (field[i] - '0');
  if (negative) v = -v;
  if (v < -2147483648LL || v > 2147483647LL) return false;
  number = static_cast<int>(v);
  return true;
}

struct Eintrag {
  std::string section;
  std::string key;
  std::string value;
  int number = 0;
};

// Splits a pair of lines into section, number, key and value. An empty field
// takes the rest of the line after its first separator, line break included
// (the break is always "\n" here: CR LF counts as one line break). False for a
// pair that cannot be read safely: an over-long line, a value line without
// any ";", an unusable number field, an over-long key or value.
bool SplitPair(const Zeile& header, const Zeile& valueLine, Eintrag& e) {
  e = Eintrag{};
  if (header.length > kKopfMax || valueLine.length > kWertMax) return false;
  const std::string brk = "\n";

  const std::string& h = header.text;
  const std::size_t h1 = h.find(';');
  const std::size_t h2 = h1 == std::string::npos ? std::string::npos : h.find(';', h1 + 1);
  if (h2 != std::string::npos) {
    e.section = h2 == h1 + 1 ? h.substr(h1 + 1) + (header.broken ? brk : "") : h.substr(h1 + 1, h2 - h1 - 1);
  }

  const std::string& v = valueLine.text;
  const std::size_t v1 = v.find(';');
  if (v1 == std::string::npos) return false;
  if (!ReadNumber(v.substr(0, v1), e.number)) return false;
  const std::size_t v2 = v.find(';', v1 + 1);
  if (v2 == std::string::npos) {
    e.value = v.substr(v1 + 1);
  } else {
    e.key = v2 == v1 + 1 ? v.substr(v1 + 1) + brk : v.substr(v1 + 1, v2 - v1 - 1);
    e.value = v.substr(v2 + 1);
  }
  if (e.value.empty()) e.value = brk;  // decodes to empty text

  return e.section.size() <= kFeldMax && e.key.size() <= kFeldMax && e.value.size() <= kFeldMax;
}

}  // namespace

int Ini_Datei(const char* fileName, std::string& content) {
  content.clear();
  const std::string path = Path_Native(fileName);
  std::FILE* f = nullptr;
#ifdef _WIN32
  // Windows has no FIFOs, and a pipe or device name never makes the open
  // wait; the type is checked on the file as opened.
  f = std::fopen(path.c_str(), "rb");
  struct _stat64 st;
  if (f == nullptr) {
    // A folder cannot be opened as a file there: it is there, but no file.
    if (_stat64(path.c_str(), &st) == 0 && (st.st_mode & _S_IFMT) != _S_IFREG) return INI_UNBRAUCHBAR;
    return INI_FEHLT;
  }
  if (_fstat64(_fileno(f), &st) != 0 || (st.st_mode & _S_IFMT) != _S_IFREG) {
    std::fclose(f);
    return INI_UNBRAUCHBAR;
  }
#else
  // Opened without waiting, so a FIFO without a writer cannot hold the run;
  // the type is checked on the descriptor itself, not on the name.
  int fd;
  do {
    fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return INI_FEHLT;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return INI_UNBRAUCHBAR;
  }
  f = fdopen(fd, "rb");
  if (f == nullptr) {
    close(fd);
    return INI_FEHLT;
  }
#endif
  // At most one byte more than the bound is read: a longer file is refused
  // whatever its stated size, so a file that grows while it is read ends the
  // read all the same.
  content.resize(INI_DATEI_MAX + 1);
  std::size_t n = 0;
  while (n < content.size()) {
    const std::size_t got = std::fread(&content[n], 1, content.size() - n, f);
    if (got == 0) break;
    n += got;
  }
  const bool failed = std::ferror(f) != 0;
  std::fclose(f);
  if (failed) {
    content.clear();
    return INI_FEHLT;
  }
  if (n > INI_DATEI_MAX) {
    content.clear();
    return INI_UNBRAUCHBAR;
  }
  content.resize(n);
  return INI_OK;
}

void Ini_Suchen(const std::string& content, const char* section, const char* key, int number, char* out,
                std::size_t outSize) {
  if (out == nullptr || outSize == 0) return;
  out[0] = '\0';
  const std::string wantSection = section != nullptr ? section : "";
  const std::string wantKey = key != nullptr ? key : "";

  Quelle f{content};
  Zeile header;
  Zeile valueLine;
  Eintrag e;
  for (;;) {
    ReadLine(f, kKopfMax, header);  // its end of file shows in the value line
    // A value line that reaches the end of the file before its line break
    // ends the search, as does a missing one: the pair is incomplete.
    if (!ReadLine(f, kWertMax, valueLine) || !valueLine.broken) break;
    if (!SplitPair(header, valueLine, e)) continue;
    if (e.section == wantSection || e.key == wantKey || e.number == number) {
      Idea_Decode(e.value.c_str(), IDEA_SCHLUESSEL, out, outSize);
      break;
    }
  }
}

void Ini_Lesen(const char* section, const char* key, int number, const char* fileName, char* out,
               std::size_t outSize) {
  if (out == nullptr || outSize == 0) return;
  out[0] = '\0';
  std::string content;
  if (Ini_Datei(fileName, content) != INI_OK) return;
  Ini_Suchen(content, section, key, number, out, outSize);
}

int Ini_DbLogin(char (&login)[INI_WERT_LEN], char (&password)[INI_WERT_LEN],
                char (&service)[INI_WERT_LEN]) {
  login[0] = '\0';
  password[0] = '\0';
  service[0] = '\0';
  // The file is read once for the three settings.
  std::string content;
  const int st = Ini_Datei(INI_DATEI, content);
  if (st == INI_UNBRAUCHBAR) return st;
  char wert[INI_WERT_LEN];
  Ini_Suchen(content, "", "LOGIN", 0, wert, sizeof wert);
  Txt_Copy(login, wert);
  Ini_Suchen(content, "", "PASS", 0, wert, sizeof wert);
  Txt_Copy(password, wert);
  Ini_Suchen(content, "", "NET8", 0, wert, sizeof wert);
  Txt_Copy(service, wert);
  return INI_OK;
}
