/*
 * Turns a failed look at the file base into a full sentence and a separate name and reason for the
 * same fault, or nothing when the look returns 0.
 */
#include "writeback/checks/file_base_check.h"

#include "platform/program_exit.h"

namespace quorvel {

std::optional<FileBaseProblem> LookAtFileBase(DosFiles& files, const std::string& base,
                                              std::string_view whose) {
  const std::string lead = "the file base " + base + " " + std::string(whose);
  // Asked before the directory, so that a missing mapping is named as the cause: letter D gives
  // QUORVEL_DRIVE_D.
  if (const std::optional<char> letter = files.UnmappedDrive(base)) {
    const std::string drive = std::string(1, *letter) + ":";
    const std::string variable = std::string("QUORVEL_DRIVE_") + *letter;
    return FileBaseProblem{lead + " is on drive " + drive + ", which is not mapped (set " + variable + ")",
                           "drive " + drive, "is not mapped (set " + variable + ")", DosPathNotFound};
  }
  HostStat stat;
  std::string reason;
  std::string hostPath;
  const int code = files.LookAtDirectory(base, &stat, &reason, &hostPath);
  if (code == 0) return std::nullopt;
  // Without a host path the DOS name stands in, so that neither the sentence nor the name is left
  // blank.
  if (hostPath.empty()) hostPath = base;
  if (code == DosPathNotFound) {
    return FileBaseProblem{lead + " does not exist (" + hostPath + ")", hostPath, "does not exist", code};
  }
  return FileBaseProblem{lead + " cannot be looked at (" + hostPath + ": " + reason + ")", hostPath,
                         "cannot be looked at (" + reason + ")", code};
}

}  // namespace quorvel
