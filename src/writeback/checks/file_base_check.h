#pragma once
// Whether the file base directory a save would work in is there, told with
// its real cause: a drive that no QUORVEL_DRIVE_x maps, a directory that
// does not exist, or a failure to look. Start-up asks it of CONFIG.RA's file
// base (or of the file base of an interrupted save), before the editor, so
// that a wrong mapping is found before the new order is built.

#include <optional>
#include <string>
#include <string_view>

#include "platform/files/dos_files.h"

namespace quorvel {

struct FileBaseProblem {
  std::string sentence;  // "the file base C:\RA\FILEBASE\ of CONFIG.RA is on drive C:, which is ..."
  // For the refusal row of a save: what is at fault and why.
  std::string name;      // "drive C:", or the directory's host path
  std::string reason;    // "is not mapped (set QUORVEL_DRIVE_C)", "does not exist"
  int code = 0;          // the DOS code: 3 for a drive not mapped or a directory not there
};

// `base` is a DOS name ending in a backslash; `whose` says where it comes
// from ("of CONFIG.RA").
std::optional<FileBaseProblem> LookAtFileBase(DosFiles& files, const std::string& base,
                                              std::string_view whose);

}  // namespace quorvel
