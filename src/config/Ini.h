// The settings file: pairs of lines whose values are stored encrypted.
#pragma once

#include <cstddef>
#include <string>

// The settings file, relative to the working directory (Windows form).
constexpr const char* INI_DATEI = "..\\..\\..\\..\\files\\korvalis.ini";

// Room of each login setting, terminator included.
constexpr std::size_t INI_WERT_LEN = 52;

// The most a settings file may hold. A real one has a few hundred bytes; a
// larger file, or one that is not a regular file (a FIFO, a device), is not
// a settings file and is refused rather than read without end.
constexpr std::size_t INI_DATEI_MAX = 64 * 1024;

// Results of Ini_Datei and Ini_DbLogin.
constexpr int INI_OK = 0;
constexpr int INI_FEHLT = 1;        // missing or unreadable: no settings
constexpr int INI_UNBRAUCHBAR = 2;  // not a regular file, or larger than INI_DATEI_MAX

// Reads the whole settings file into content without ever waiting on it
// (empty content unless INI_OK).
int Ini_Datei(const char* fileName, std::string& content);

// Decrypted value of the first entry of content (a settings file's text)
// matching section, key or number, into out (room for outSize bytes); empty
// text when none matches.
void Ini_Suchen(const std::string& content, const char* section, const char* key, int number, char* out,
                std::size_t outSize);

// Decrypted value of the first entry matching section, key or number, into
// out (room for outSize bytes); empty text when none matches or the file
// cannot be read.
void Ini_Lesen(const char* section, const char* key, int number, const char* fileName, char* out,
               std::size_t outSize);

// LOGIN, PASS and NET8 from the settings file. A missing file gives three
// empty settings (INI_OK); a file that is refused gives INI_UNBRAUCHBAR and
// empty settings, and the connect must not be tried.
int Ini_DbLogin(char (&login)[INI_WERT_LEN], char (&password)[INI_WERT_LEN],
                char (&service)[INI_WERT_LEN]);
