#pragma once
// Everything the program works on for the whole run, in one plain struct
// passed by reference: a test runs a whole program in-process by building one
// over an in-memory console and a fault-injecting file layer.

#include <cstdint>
#include <string>

#include "lists/area_list.h"
#include "platform/dos_files.h"
#include "platform/program_environment.h"
#include "platform/text_console.h"
#include "startup/area_record.h"
#include "startup/config_record.h"

namespace quorvel {

struct ProgramState {
  ProgramState(TextConsole& console, DosFiles& files, const ProgramEnvironment& environment)
      : Console(console), Files(files), Environment(environment) {}

  TextConsole& Console;
  DosFiles& Files;
  const ProgramEnvironment& Environment;

  AreaList OldList;
  AreaList NewList;
  std::uint8_t ActivePane = 1;  // 1 = OldList (left), 2 = NewList (right)
  std::string RaHome;           // empty, or ending in a backslash
  DosFile FilesFile;
  // Held on the RA home from start-up to the end of the run.
  DosDirectoryLock HomeLock;
  ConfigRecord Config{};
};

// The list the keys act on: OldList when ActivePane is 1, else NewList.
inline AreaList& ActiveList(ProgramState& state) {
  return state.ActivePane == 1 ? state.OldList : state.NewList;
}

// Reads area record `slot` from FilesFile (seek to slot - 1, one record). For
// SlotEmpty and SlotLastDummy nothing is read and 168 zero bytes stand in.
AreaRecord ReadAreaRecord(ProgramState& state, std::uint16_t slot,
                          DosFiles::Where where = DosFiles::Where::current());

}  // namespace quorvel
