#include "writeback/save_checks.h"

#include <map>
#include <set>
#include <vector>

#include "platform/ascii_case.h"
#include "platform/program_exit.h"
#include "ra/users_bbs.h"
#include "writeback/area_map.h"
#include "writeback/area_references.h"
#include "writeback/failed_scan_update.h"
#include "writeback/files_rdx_writing.h"
#include "writeback/ra_file_lookup.h"
#include "writeback/users_bbs_update.h"

namespace quorvel {

namespace {

// Attribute mask of the searches: every entry is found, directories too.
constexpr std::uint8_t AllEntries = 63;
constexpr std::uint32_t AnyWriteBit = 0222;
constexpr std::uint32_t ExistenceTestRecord = 128;
constexpr std::uint32_t ByteRecord = 1;

// The host path a DOS name stands for, for a message the sysop can act on;
// the DOS name itself where it does not resolve (an unmapped drive).
std::string HostNameOf(DosFiles& files, const std::string& name) {
  std::string host;
  files.ResolveExisting(name, &host);
  if (host.empty()) host = name;
  // A directory's DOS name is given with its closing backslash.
  if (host.size() > 3 && host.back() == '\\') host.pop_back();
  return host;
}

std::string InHostDirectory(const std::string& hostDirectory, const std::string& name) {
  if (hostDirectory.empty() || hostDirectory.back() == '/') return hostDirectory + name;
  return hostDirectory + "/" + name;
}

SaveRefusal Refuse(int code, std::string name, const std::string& what) {
  return SaveRefusal{code, std::move(name), what + " (DOS error " + std::to_string(code) + ")"};
}

// A directory that a look at it or a search in it could not read.
SaveRefusal Unreadable(int code, std::string name) {
  return Refuse(code, std::move(name), code == DosPathNotFound ? "does not exist" : "cannot be read");
}

// Why an entry that the save renames or erases cannot be, judged by what the
// host says of it without opening it; empty when it can be.
std::string WhyItCannotMove(const HostStat& entry, bool directoryAllowed) {
  switch (entry.type) {
    case HostEntryType::Regular: break;
    case HostEntryType::Directory:
      if (!directoryAllowed) return "is a directory";
      break;
    case HostEntryType::SymbolicLink: return "is a symbolic link";
    case HostEntryType::Fifo: return "is a FIFO";
    case HostEntryType::Device: return "is a device";
    case HostEntryType::Socket: return "is a socket";
    case HostEntryType::Other: return "is not a regular file";
  }
  if (entry.immutable) return "is immutable";
  if (entry.appendOnly) return "is append-only";
  return {};
}

// The entries of one directory that match a pattern, by their names
// upper-cased: two names in one group differ only in case.
struct FoundEntry {
  std::string name;
  HostStat stat;
};
using EntriesByName = std::map<std::string, std::vector<FoundEntry>>;

// Lists the matches of `pattern`; returns the search's end code (18 when
// every entry was read).
int ListMatches(DosFiles& files, const std::string& pattern, EntriesByName* entries) {
  SearchRecord search;
  for (files.SearchFirst(pattern, AllEntries, search); search.SearchError == 0;
       files.SearchNext(search)) {
    (*entries)[AsciiUpperCased(search.name)].push_back({search.name, search.entry});
  }
  return search.SearchError;
}

std::optional<SaveRefusal> TwinInAnotherCase(const std::vector<FoundEntry>& group,
                                             const std::string& hostDirectory) {
  if (group.size() < 2) return std::nullopt;
  return Refuse(DosAccessDenied, InHostDirectory(hostDirectory, group[1].name),
                "differs only in case from " + group[0].name);
}

// The RA home: the save renames FILES.RA there, creates the new one and
// writes FILES.RDX, so it must take new entries. FILES.RA, FILES.BAK and
// FILES.RDX may each have one name only: a second one in another case would
// be the file the save creates or replaces, and another file's contents
// would be lost.
std::optional<SaveRefusal> CheckRaHome(RaFiles& ra, const SavePlan& plan) {
  DosFiles& files = ra.Files;
  const std::string& home = plan.raHome;
  if (int code = files.MayWriteAndEnter(home); code != 0) {
    return Refuse(code, HostNameOf(files, home),
                  code == DosPathNotFound ? "does not exist" : "cannot be written");
  }
  EntriesByName entries;
  if (int code = ListMatches(files, home + "FILES.*", &entries); code != DosNoMoreFiles) {
    return Unreadable(code, HostNameOf(files, home));
  }
  for (const char* name : {"FILES.RA", "FILES.BAK", "FILES.RDX"}) {
    const auto group = entries.find(name);
    if (group == entries.end()) continue;
    if (auto twin = TwinInAnotherCase(group->second, HostNameOf(files, home))) return twin;
  }
  return std::nullopt;
}

// HDR, IDX and TXT, and every entry their rename passes move or erase:
// - a directory the copy pass writes into must exist;
// - the three must be three directories, whatever names lead to them;
// - every live entry must be a file or a directory that can be renamed, and
//   no two may take one backup name;
// - an old backup in the way must be a file the save can erase, and no two
//   backups may differ only in case;
// - a directory the save renames in or copies into must take new entries.
// Each of these would otherwise stop a pass midway, after FILES.RA has been
// rewritten, or lose a file's contents.
std::optional<SaveRefusal> CheckFileBase(RaFiles& ra, const SavePlan& plan) {
  DosFiles& files = ra.Files;
  const bool copies = plan.CopiesAnyArea();
  for (std::size_t k = 0; k < FdbKindCount; ++k) {
    const FdbKind kind = FdbKinds[k];
    const PlannedDirectory& directory = plan.Directory(kind);
    const std::string name = plan.DirectoryOf(kind);
    if (!directory.found()) {
      // Without areas to copy a missing directory only makes its rename
      // pass find nothing; with them, the first copy would stop the save.
      if (directory.code == DosPathNotFound && !copies) continue;
      return Unreadable(directory.code, HostNameOf(files, name));
    }
    for (std::size_t j = 0; j < k; ++j) {
      const PlannedDirectory& other = plan.directories[j];
      if (other.found() && other.device == directory.device && other.inode == directory.inode) {
        return Refuse(DosAccessDenied, HostNameOf(files, name),
                      "is the same directory as " + std::string(FdbKindName(FdbKinds[j])));
      }
    }
  }

  for (FdbKind kind : FdbKinds) {
    if (!plan.Directory(kind).found()) continue;
    const std::string name = plan.DirectoryOf(kind);
    // One search over FDB*.* finds the live files and the backups alike.
    EntriesByName entries;
    if (int code = ListMatches(files, name + "FDB*.*", &entries); code != DosNoMoreFiles) {
      return Unreadable(code, HostNameOf(files, name));
    }
    const std::string hostDirectory = HostNameOf(files, name);
    const std::string liveExtension = "." + std::string(FdbKindName(kind));
    bool renames = false;
    std::set<std::string> backupsTaken;  // upper-cased, one for each live entry
    for (const auto& [upper, group] : entries) {
      const std::string extension = DosFiles::SplitPath(upper).extension;
      if (extension == ".BAK") {
        if (auto twin = TwinInAnotherCase(group, hostDirectory)) return twin;
        continue;
      }
      if (extension != liveExtension) continue;
      renames = true;
      if (auto twin = TwinInAnotherCase(group, hostDirectory)) return twin;
      const FoundEntry& live = group.front();
      const std::string why = WhyItCannotMove(live.stat, true);
      if (!why.empty()) return Refuse(DosAccessDenied, InHostDirectory(hostDirectory, live.name), why);
      backupsTaken.insert(DosFiles::SplitPath(upper).name + ".BAK");
    }
    for (const std::string& backupUpper : backupsTaken) {
      const auto inTheWay = entries.find(backupUpper);
      if (inTheWay == entries.end()) continue;
      const FoundEntry& backup = inTheWay->second.front();
      const std::string backupName = InHostDirectory(hostDirectory, backup.name);
      std::string why = WhyItCannotMove(backup.stat, false);
      if (why.empty() && (backup.stat.mode & AnyWriteBit) == 0) why = "is read-only";
      if (!why.empty()) return Refuse(DosAccessDenied, backupName, why);
      // The pass erases an old backup only when it opens as an existing
      // file; one that does not would stay, and the rename onto it fail.
      // It is a plain file by now, so the open cannot block.
      DosFile oldBackup;
      const int code = files.TryOpenRecordFile(oldBackup, name + backup.name, ExistenceTestRecord);
      if (code != 0) return Refuse(code, backupName, "cannot be replaced");
      try {
        files.CloseFile(oldBackup);
      } catch (const FatalError& failed) {
        // Nothing has changed yet: a check refuses, it never stops the program.
        return Refuse(failed.code(), backupName, "cannot be replaced");
      }
    }
    if (renames || copies) {
      if (int code = files.MayWriteAndEnter(name); code != 0) {
        return Refuse(code, hostDirectory,
                      code == DosPathNotFound ? "does not exist" : "cannot be written");
      }
    }
  }
  return std::nullopt;
}

// Every MoveArea must be able to follow its area to the new order, in
// either layout: 0 would turn "move expired files there" into "delete
// them", and the old number would send them to whichever area bears it
// after the save. The row names the number first, then the area.
std::optional<SaveRefusal> CheckAreaReferences(RaFiles& ra, const SavePlan& plan) {
  const std::optional<MoveAreaThatCannotFollow> fault = FindMoveAreaThatCannotFollowIn(ra, plan);
  if (!fault) return std::nullopt;
  return Refuse(DosAccessDenied,
                "MoveArea " + std::to_string(fault->moveArea) + " of \"" + fault->areaName + "\":",
                "not in new order");
}

// CONFIG.RA as read again for the plan, and its FailedScanArea: 0 or a kept
// area. One left out, or naming no area, is refused: the uploads that fail
// the scan would go to an area of another number, or to none.
std::optional<SaveRefusal> CheckFailedScanArea(RaFiles& ra, const SavePlan& plan) {
  const PlannedFailedScan& failedScan = plan.failedScan;
  if (failedScan.readCode != 0) {
    return Refuse(failedScan.readCode, HostNameOf(ra.Files, plan.raHome + ConfigRaName), "cannot be read");
  }
  if (failedScan.followsArea) return std::nullopt;
  return SaveRefusal{DosAccessDenied,
                     "FailedScanArea " + std::to_string(failedScan.area) + " in CONFIG.RA",
                     "is not in the new order"};
}

// A file found once in `hostDirectory` that the save empties, or replaces
// by a rename: under one name, a plain file (no link), not read-only,
// immutable or append-only.
std::optional<SaveRefusal> WhyNotReplaceable(const FoundRaFile& found, const std::string& hostDirectory) {
  if (!found.twin.empty()) {
    return Refuse(DosAccessDenied, InHostDirectory(hostDirectory, found.twin),
                  "differs only in case from " + found.name);
  }
  std::string why = WhyItCannotMove(found.entry, false);
  if (why.empty() && (found.entry.mode & AnyWriteBit) == 0) why = "is read-only";
  if (!why.empty()) return Refuse(DosAccessDenied, InHostDirectory(hostDirectory, found.name), why);
  return std::nullopt;
}

// A name the save empties, or renames another file onto (a backup, a
// temporary name, QUORVEL.MAP): where it is there, a file it may replace.
std::optional<SaveRefusal> CheckFreeToReplace(DosFiles& files, const std::string& directory,
                                              std::string_view name) {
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
std::optional<SaveRefusal> CheckRewrite(DosFiles& files, const std::string& directory,
                                        const FoundRaFile& live, std::string_view backupName,
                                        std::string_view tempName) {
  const std::string hostDirectory = HostNameOf(files, directory);
  if (auto refusal = WhyNotReplaceable(live, hostDirectory)) return refusal;
  if (int code = files.MayWriteAndEnter(directory); code != 0) {
    return Refuse(code, hostDirectory, "cannot be written");
  }
  for (const std::string_view name : {backupName, tempName}) {
    if (auto refusal = CheckFreeToReplace(files, directory, name)) return refusal;
  }
  return std::nullopt;
}

// USERS.BBS in the message base: none there, or no MsgBasePath, is nothing
// to update. A directory that is not there, a drive without a mapping, or
// any other failure to look is refused, as are a file that is not whole user
// records and one the save could not replace where it must.
std::optional<SaveRefusal> CheckUsersBbs(RaFiles& ra, const SavePlan& plan) {
  const PlannedUsers& users = plan.users;
  if (users.lookedIn.empty()) return std::nullopt;
  DosFiles& files = ra.Files;
  if (users.directoryCode != 0) {
    if (users.driveUnmapped) {
      const std::string letter(1, AsciiUpper(users.lookedIn[0]));
      return SaveRefusal{DosPathNotFound, "drive " + letter + ":",
                         "is not mapped (set QUORVEL_DRIVE_" + letter + ")"};
    }
    return Unreadable(users.directoryCode, HostNameOf(files, users.lookedIn));
  }
  const FoundRaFile& found = users.file;
  if (found.code == DosFileNotFound) return std::nullopt;
  const std::string hostDirectory = HostNameOf(files, users.lookedIn);
  if (found.code != 0) return Unreadable(found.code, hostDirectory);
  const std::string path = InHostDirectory(hostDirectory, found.name);
  if (!found.twin.empty()) {
    return Refuse(DosAccessDenied, InHostDirectory(hostDirectory, found.twin),
                  "differs only in case from " + found.name);
  }
  // Only read where no user changes: a plain file, or a link to one.
  if (found.entry.type != HostEntryType::Regular && found.entry.type != HostEntryType::SymbolicLink) {
    return Refuse(DosAccessDenied, path, WhyItCannotMove(found.entry, false));
  }
  if (users.readCode != 0) return Refuse(users.readCode, path, "cannot be read");
  if (users.size % UserRecordSize != 0) {
    return SaveRefusal{DosAccessDenied, path, "is not whole 1016-byte user records"};
  }
  if (!users.Changes()) return std::nullopt;
  return CheckRewrite(files, users.lookedIn, found, UsersBakName, UsersBbsTempName);
}

// CONFIG.RA where its FailedScanArea changes.
std::optional<SaveRefusal> CheckConfigRa(RaFiles& ra, const SavePlan& plan) {
  if (!plan.failedScan.Changes()) return std::nullopt;
  const FoundRaFile& found = plan.failedScan.file;
  if (found.code != 0) return Unreadable(found.code, HostNameOf(ra.Files, plan.raHome));
  return CheckRewrite(ra.Files, plan.raHome, found, ConfigBakName, ConfigRaTempName);
}

// QUORVEL.MAP, which every save writes, and its temporary name.
std::optional<SaveRefusal> CheckAreaMap(RaFiles& ra, const SavePlan& plan) {
  for (const std::string_view name : {std::string_view(AreaMapName), std::string_view(AreaMapTempName)}) {
    if (auto refusal = CheckFreeToReplace(ra.Files, plan.raHome, name)) return refusal;
  }
  return std::nullopt;
}

// FILES.RDX is replaced, and its temporary name written, where the file
// numbers its areas: an existing one of either name must open as a file the
// save can write (a read-only index would stop the save after FILES.RA).
std::optional<SaveRefusal> CheckFilesRdx(RaFiles& ra, const SavePlan& plan) {
  if (!plan.numbersAreas) return std::nullopt;
  DosFiles& files = ra.Files;
  for (const char* name : {"FILES.RDX", FilesRdxTempName}) {
    DosFile existing;
    const int code = files.TryOpenRecordFile(existing, plan.raHome + name, ByteRecord);
    if (code == DosFileNotFound) continue;
    if (code != 0) return Refuse(code, HostNameOf(files, plan.raHome + name), "cannot be replaced");
    try {
      files.CloseFile(existing);
    } catch (const FatalError& failed) {
      return Refuse(failed.code(), HostNameOf(files, plan.raHome + name), "cannot be replaced");
    }
  }
  return std::nullopt;
}

using SaveCheck = std::optional<SaveRefusal> (*)(RaFiles&, const SavePlan&);

// In this order; the first refusal is the answer. What the records say comes
// first, before the disk is read.
constexpr SaveCheck SaveChecks[] = {
    CheckAreaReferences,
    CheckFailedScanArea,
    CheckRaHome,
    CheckFilesRdx,
    CheckFileBase,
    CheckUsersBbs,
    CheckConfigRa,
    CheckAreaMap,
};

}  // namespace

std::optional<SaveRefusal> PlanAndCheckSave(RaFiles& ra, const AreaList& newList, SavePlan* plan) {
  try {
    *plan = PlanSave(ra, newList);
    return CheckSave(ra, *plan);
  } catch (const FatalError& failed) {
    // The plan and the checks read area records from FilesFile; every other
    // failure of theirs is a refusal already.
    const std::string& name = ra.FilesFile.hostPath.empty() ? ra.FilesFile.name : ra.FilesFile.hostPath;
    return Refuse(failed.code(), name, "cannot be read");
  }
}

std::optional<SaveRefusal> CheckSave(RaFiles& ra, const SavePlan& plan) {
  for (SaveCheck check : SaveChecks) {
    if (std::optional<SaveRefusal> refusal = check(ra, plan)) return refusal;
  }
  return std::nullopt;
}

}  // namespace quorvel
