#include "writeback/checks/rewritten_file_checks.h"

#include <string_view>

#include "platform/ascii_case.h"
#include "platform/files/dos_file_constants.h"
#include "platform/program_exit.h"
#include "ra/users_bbs.h"
#include "writeback/checks/check_context.h"
#include "writeback/ra_file_lookup.h"
#include "writeback/save_file_names.h"

namespace quorvel {

namespace {

// A file found once in `hostDirectory` that the save empties, or replaces
// by a rename: under one name, a plain file (no link), not read-only,
// immutable or append-only.
Problem WhyNotReplaceable(const FoundRaFile& found, const std::string& hostDirectory) {
  if (!found.twin.empty()) {
    return Refuse(DosAccessDenied, InHostDirectory(hostDirectory, found.twin), "differs only in case from " + found.name);
  }
  std::string why = WhyItCannotMove(found.entry, false);
  if (why.empty() && (found.entry.mode & AnyWritePermissionBits) == 0) why = "is read-only";
  if (!why.empty()) return Refuse(DosAccessDenied, InHostDirectory(hostDirectory, found.name), why);
  return std::nullopt;
}

// A name the save empties, or renames another file onto (a backup, a
// temporary name, QUORVEL.MAP): where it is there, a file it may replace.
Problem CheckFreeToReplace(DosFiles& files, const std::string& directory, std::string_view name) {
  const FoundRaFile found = LookForRaFile(files, directory, name);
  if (found.code == DosFileNotFound) return std::nullopt;
  const std::string hostDirectory = HostNameOf(files, directory);
  if (found.code != 0) return Unreadable(found.code, hostDirectory);
  return WhyNotReplaceable(found, hostDirectory);
}

// A file that a save replaces by a rename from its temporary name, its old
// bytes kept as its backup: a file it may replace, in a directory that
// takes the temporary name and the rename, with a backup and a temporary
// name that may be replaced in their turn.
Problem CheckRewrite(DosFiles& files, const std::string& directory, const FoundRaFile& live,
                     std::string_view backupName, std::string_view tempName) {
  const std::string hostDirectory = HostNameOf(files, directory);
  if (auto refusal = WhyNotReplaceable(live, hostDirectory)) return refusal;
  if (int code = files.MayWriteAndEnter(directory); code != 0) return Refuse(code, hostDirectory, "cannot be written");
  for (const std::string_view name : {backupName, tempName}) {
    if (auto refusal = CheckFreeToReplace(files, directory, name)) return refusal;
  }
  return std::nullopt;
}

}  // namespace

Problem CheckUsersBbs(CheckContext& context) {
  const UsersFacts& users = context.facts().users;
  if (users.lookedIn.empty()) return std::nullopt;
  DosFiles& files = context.ra.Files;
  if (users.directoryCode != 0) {
    if (users.driveUnmapped) {
      const std::string letter(1, AsciiUpper(users.lookedIn[0]));
      return Failure{DosPathNotFound, "drive " + letter + ":", "is not mapped (set QUORVEL_DRIVE_" + letter + ")"};
    }
    if (users.namesAFile) {
      return Refuse(DosPathNotFound, HostNameOf(files, users.lookedIn.substr(0, users.lookedIn.size() - 1)),
                    "is a file, not the message base directory that MsgBasePath must name");
    }
    return Unreadable(users.directoryCode, HostNameOf(files, users.lookedIn));
  }
  const FoundRaFile& found = users.file;
  if (found.code == DosFileNotFound) return std::nullopt;
  const std::string hostDirectory = HostNameOf(files, users.lookedIn);
  if (found.code != 0) return Unreadable(found.code, hostDirectory);
  const std::string path = InHostDirectory(hostDirectory, found.name);
  if (!found.twin.empty()) {
    return Refuse(DosAccessDenied, InHostDirectory(hostDirectory, found.twin), "differs only in case from " + found.name);
  }
  // Only read where no user changes: a plain file, or a link to one.
  if (found.entry.type != HostEntryType::Regular && found.entry.type != HostEntryType::SymbolicLink) {
    return Refuse(DosAccessDenied, path, WhyItCannotMove(found.entry, false));
  }
  if (users.readCode != 0) return Refuse(users.readCode, path, "cannot be read");
  if (users.size % UserRecordSize != 0) return Failure{DosAccessDenied, path, "is not whole 1016-byte user records"};
  if (!context.plan().users.Changes()) return std::nullopt;
  return CheckRewrite(files, users.lookedIn, found, UsersBakName, UsersBbsTempName);
}

Problem CheckConfigRa(CheckContext& context) {
  const SavePlan& plan = context.plan();
  if (!plan.failedScan.Changes()) return std::nullopt;
  const FoundRaFile& found = context.facts().failedScan.file;
  if (found.code != 0) return Unreadable(found.code, HostNameOf(context.ra.Files, plan.raHome));
  return CheckRewrite(context.ra.Files, plan.raHome, found, ConfigBakName, ConfigRaTempName);
}

Problem CheckAreaMap(CheckContext& context) {
  for (const std::string_view name : {std::string_view(AreaMapName), std::string_view(AreaMapTempName)}) {
    if (auto refusal = CheckFreeToReplace(context.ra.Files, context.plan().raHome, name)) return refusal;
  }
  return std::nullopt;
}

}  // namespace quorvel
