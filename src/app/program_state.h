#pragma once
// Everything the program works on for the whole run, in one plain struct
// passed by reference: a test runs a whole program in-process by building one
// over an in-memory console and a fault-injecting file layer. The editor's
// lists and RA's files are its two parts; the layers below see only the part
// they work on, and only the program itself holds the console.

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "areas/area_list.h"
#include "lists/edit_history.h"
#include "platform/files/dos_directory_lock.h"
#include "platform/files/dos_files.h"
#include "platform/program_environment.h"
#include "platform/console/text_console.h"
#include "ra/ra_files.h"

namespace quorvel {

struct ProgramState : AreaLists, RaFiles {
  ProgramState(TextConsole& console, DosFiles& files, const ProgramEnvironment& environment)
      : RaFiles(files), Console(console), Environment(environment) {}

  TextConsole& Console;
  const ProgramEnvironment& Environment;
  // Held on the RA home from start-up to the end of the run.
  DosDirectoryLock HomeLock;
  // Held on the directories a save writes besides the RA home (the file
  // base's), from the sysop's yes to the end of the save.
  std::vector<DosDirectoryLock> SaveLocks;
  // The time of day: when the order being built is kept, and how long ago
  // it was last kept. A test runs the program on a clock of its own.
  std::function<std::chrono::system_clock::time_point()> Clock = [] { return std::chrono::system_clock::now(); };
  // The editor's changes to the lists, for U and R.
  EditHistory History;
  // The text F3 searched for last, offered again by the next F3.
  std::string FindText;
};

}  // namespace quorvel
