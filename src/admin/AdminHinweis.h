// The closing hint of welfrast-admin demo: the commands that run the batch in
// the demo installation and show its report, written so that they work when
// copied as printed: the programs with their full paths, every path quoted,
// in the form of the platform's own shell (sh on POSIX systems, cmd.exe on
// Windows).
#pragma once

#include <string>

enum class HinweisForm { Posix, Windows };

// The form of the platform this program was built for.
HinweisForm Hinweis_Plattform();

// The paths the hint names, each in the platform's own spelling.
struct DemoPfade {
  std::string programme;  // folder of welfrast and welfrast-admin; empty: not known
  std::string arbeit;     // the batch's working directory
  std::string datenbank;  // the SQLite file of the demo
};

// The hint's lines, each ending in a newline: one introducing line, then the
// command that runs the batch with the argument DEMO in its working
// directory, then the command that shows the report. Without a program
// folder the programs are named bare (found through PATH).
std::string Demo_Hinweis(const DemoPfade& pfade, HinweisForm form);

// The folder of the running program, from the operating system (not from
// argv[0], which may be a bare name found through PATH); empty when it
// cannot be told.
std::string Admin_ProgrammOrdner();
