#pragma once
// RA's files as the program holds them for the run: the home directory, the
// CONFIG.RA image read at start-up, and FILES.RA held open.

#include <string>

#include "platform/files/dos_files.h"
#include "ra/config_record.h"

namespace quorvel {

struct RaFiles {
  explicit RaFiles(DosFiles& files) : Files(files) {}

  DosFiles& Files;
  std::string RaHome;  // empty, or ending in a backslash
  // FILES.RA from start-up on; after a save, FILES.BAK, which holds the same
  // records.
  DosFile FilesFile;
  ConfigRecord Config{};
};

}  // namespace quorvel
