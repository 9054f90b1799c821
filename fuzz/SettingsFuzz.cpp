// libFuzzer target of the settings file reader and the settings value
// cipher: any bytes as a settings file (in memory, and now and then through
// a real file), as a stored value, and as a plain text that must come back
// from its stored form unchanged. Built with -DWELFRAST_FUZZ=ON (clang);
// scripts/fuzz runs it.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "config/Idea.h"
#include "config/Ini.h"

namespace {

// Looks a setting up into a buffer of exactly outSize bytes, so that the
// sanitizer sees any write past it, and checks the result is a terminated
// text inside the buffer.
void Lookup(const std::string& content, const char* section, const char* key, int number, std::size_t outSize) {
  std::vector<char> out(outSize, '#');
  Ini_Suchen(content, section, key, number, out.data(), out.size());
  if (std::memchr(out.data(), '\0', out.size()) == nullptr) std::abort();
}

// One scratch file for the whole fuzzing run, removed when it ends.
char g_scratch[] = "/tmp/welfrast-fuzz-XXXXXX";

std::string TempFile() {
  const int fd = mkstemp(g_scratch);
  if (fd < 0) return "";
  close(fd);
  std::atexit([] { unlink(g_scratch); });
  return g_scratch;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::size_t small = size == 0 ? 1 : 1 + data[0] % 60;

  // The input as a settings file, asked as the connect asks and otherwise.
  for (const char* key : {"LOGIN", "PASS", "NET8"}) Lookup(bytes, "", key, 0, INI_WERT_LEN);
  Lookup(bytes, "KORVALIS", "", 3, small);
  Lookup(bytes, ";", "\n", -1, 1);

  // Now and then through a file, the way the batch reads it.
  if (size % 16 == 0) {
    static const std::string path = TempFile();
    if (!path.empty()) {
      if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        std::vector<char> out(INI_WERT_LEN);
        Ini_Lesen("", "LOGIN", 0, path.c_str(), out.data(), out.size());
        if (std::memchr(out.data(), '\0', out.size()) == nullptr) std::abort();
      }
    }
  }

  // The input as a stored value, under the settings key and under a key
  // text taken from the input itself.
  const std::string text(bytes.c_str());  // up to the first NUL
  const std::string keyText = text.substr(0, text.size() % 9);
  for (std::size_t outSize : {std::size_t{1}, small, std::size_t{INI_WERT_LEN}}) {
    std::vector<char> out(outSize, '#');
    Idea_Decode(text.c_str(), IDEA_SCHLUESSEL, out.data(), out.size());
    if (std::memchr(out.data(), '\0', out.size()) == nullptr) std::abort();
    Idea_Decode(text.c_str(), keyText.c_str(), out.data(), out.size());
    if (std::memchr(out.data(), '\0', out.size()) == nullptr) std::abort();
  }

  // The input as a plain text: its stored form is groups of five digits and
  // decodes to the text again.
  const std::string plain = text.substr(0, 40);
  const std::string stored = Idea_Encode(plain.c_str(), keyText.c_str());
  if (stored.size() != (plain.size() + 3) / 4 * 20) std::abort();
  if (stored.find_first_not_of("0123456789") != std::string::npos) std::abort();
  std::vector<char> back(plain.size() + 1, '#');
  Idea_Decode(stored.c_str(), keyText.c_str(), back.data(), back.size());
  if (plain != back.data()) std::abort();
  return 0;
}
