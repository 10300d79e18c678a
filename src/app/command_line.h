#pragma once
// The command line, read in one place for every way the program starts:
// the BIOS switch, and the RA home given as a directory, which wins over
// the environment variable RA.

#include <optional>
#include <string>

#include "platform/files/dos_files.h"
#include "platform/program_environment.h"

namespace quorvel {

struct CommandLine {
  // An argument with a word that reads BIOS after one leading "/" or "-",
  // in any case: the screen is written character by character.
  bool bios = false;
  // The first argument that is not the switch and names an existing
  // directory, a host path or a DOS path as RA may be (a directory named
  // like the switch is given as ./bios). None when no argument does.
  std::optional<std::string> raHome;
};

// Looks at every argument after the program's name; an argument that is
// neither is left alone.
CommandLine ReadCommandLine(const ProgramEnvironment& environment, DosFiles& files);

}  // namespace quorvel
