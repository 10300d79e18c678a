#include "writeback/checks/save_checks.h"

#include <array>
#include <map>
#include <set>
#include <vector>

#include "platform/ascii_case.h"
#include "platform/files/dos_file_constants.h"
#include "platform/program_exit.h"
#include "ra/users_bbs.h"
#include "writeback/steps/area_map.h"
#include "writeback/area_references.h"
#include "writeback/steps/failed_scan_update.h"
#include "writeback/checks/file_base_check.h"
#include "writeback/steps/files_rdx_writing.h"
#include "writeback/ra_file_lookup.h"
#include "writeback/steps/users_bbs_update.h"

namespace quorvel {

namespace {

// Attribute mask of the searches: every entry is found, directories too.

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
  for (files.SearchFirst(pattern, AttributeMaskAllEntries, search); search.SearchError == 0;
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

// What the checks share: the plan, and the entries FDB*.* of each kind's
// directory, read once for all the rules that look at them.
struct CheckContext {
  RaFiles& ra;
  const AreaModel& areas;
  const SavePlan& plan;
  std::array<std::optional<EntriesByName>, FdbKindCount> listings{};
  std::array<int, FdbKindCount> listingCodes{};

  // The entries of the kind's directory (one search over FDB*.* finds the
  // live files and the backups alike), or the refusal of a directory that
  // cannot be read.
  const EntriesByName* Listing(FdbKind kind, std::optional<SaveRefusal>* refusal) {
    const std::size_t k = static_cast<std::size_t>(kind);
    if (!listings[k]) {
      listings[k].emplace();
      listingCodes[k] = ListMatches(ra.Files, plan.DirectoryOf(kind) + "FDB*.*", &*listings[k]);
    }
    if (listingCodes[k] != DosNoMoreFiles) {
      *refusal = Unreadable(listingCodes[k], HostNameOf(ra.Files, plan.DirectoryOf(kind)));
      return nullptr;
    }
    return &*listings[k];
  }
};

// The RA home: the save renames FILES.RA there, creates the new one and
// writes FILES.RDX, so it must take new entries. FILES.RA, FILES.BAK,
// FILES.RDX and FILES.RDX's temporary and backup names may each have one
// name only: a second one in another case would be the file the save
// creates or replaces, and another file's contents would be lost.
std::optional<SaveRefusal> CheckRaHome(CheckContext& context) {
  RaFiles& ra = context.ra;
  const SavePlan& plan = context.plan;
  DosFiles& files = ra.Files;
    if (int code = files.MayWriteAndEnter(plan.raHome); code != 0) {
    return Refuse(code, HostNameOf(files, plan.raHome),
                  code == DosPathNotFound ? "does not exist" : "cannot be written");
  }
  EntriesByName entries;
  if (int code = ListMatches(files, plan.raHome + "FILES.*", &entries); code != DosNoMoreFiles) {
    return Unreadable(code, HostNameOf(files, plan.raHome));
  }
  if (int code = ListMatches(files, plan.raHome + "FILESRDX.*", &entries); code != DosNoMoreFiles) {
    return Unreadable(code, HostNameOf(files, plan.raHome));
  }
  for (const char* name : {"FILES.RA", "FILES.BAK", "FILES.RDX", FilesRdxTempName, FilesRdxBackupName}) {
    const auto group = entries.find(name);
    if (group == entries.end()) continue;
    if (auto twin = TwinInAnotherCase(group->second, HostNameOf(files, plan.raHome))) return twin;
  }
  return std::nullopt;
}

// Each rule of the file base runs over the kinds whose directory is there.
template <typename Rule>
std::optional<SaveRefusal> ForEachKindThere(CheckContext& context, Rule rule) {
  for (const FdbKind kind : FdbKinds) {
    if (!context.plan.Directory(kind).found()) continue;
    std::optional<SaveRefusal> refusal;
    const EntriesByName* entries = context.Listing(kind, &refusal);
    if (entries == nullptr) return refusal;
    const std::string hostDirectory = HostNameOf(context.ra.Files, context.plan.DirectoryOf(kind));
    if (auto found = rule(kind, *entries, hostDirectory)) return found;
  }
  return std::nullopt;
}

bool IsLive(FdbKind kind, const std::string& upper) {
  return DosFiles::SplitPath(upper).extension == "." + std::string(FdbKindName(kind));
}

// A directory the copy pass writes into must exist: without areas to copy a
// missing directory only makes its rename pass find nothing; with them, the
// first copy would stop the save after FILES.RA has been rewritten.
std::optional<SaveRefusal> CheckKindDirectoriesThere(CheckContext& context) {
  const bool copies = context.plan.CopiesAnyArea();
  for (const FdbKind kind : FdbKinds) {
    const PlannedDirectory& directory = context.plan.Directory(kind);
    if (directory.found() || (directory.code == DosPathNotFound && !copies)) continue;
    return Unreadable(directory.code, HostNameOf(context.ra.Files, context.plan.DirectoryOf(kind)));
  }
  return std::nullopt;
}

// HDR, IDX and TXT must be three directories, whatever names lead to them:
// one pass would otherwise erase the backups of another.
std::optional<SaveRefusal> CheckKindDirectoriesDistinct(CheckContext& context) {
  const SavePlan& plan = context.plan;
  for (std::size_t k = 0; k < FdbKindCount; ++k) {
    const PlannedDirectory& directory = plan.directories[k];
    if (!directory.found()) continue;
    for (std::size_t j = 0; j < k; ++j) {
      const PlannedDirectory& other = plan.directories[j];
      if (other.found() && other.device == directory.device && other.inode == directory.inode) {
        return Refuse(DosAccessDenied, HostNameOf(context.ra.Files, plan.DirectoryOf(FdbKinds[k])),
                      "is the same directory as " + std::string(FdbKindName(FdbKinds[j])));
      }
    }
  }
  return std::nullopt;
}

// No two live entries, and no two backups, may differ only in case: two of
// them would take one backup name, or the pass would erase the wrong one.
std::optional<SaveRefusal> CheckNoTwinsInTheFileBase(CheckContext& context) {
  return ForEachKindThere(context, [](FdbKind kind, const EntriesByName& entries,
                                      const std::string& hostDirectory) -> std::optional<SaveRefusal> {
    for (const auto& [upper, group] : entries) {
      if (DosFiles::SplitPath(upper).extension != ".BAK" && !IsLive(kind, upper)) continue;
      if (auto twin = TwinInAnotherCase(group, hostDirectory)) return twin;
    }
    return std::nullopt;
  });
}

// Every live entry must be a file or a directory that can be renamed: a
// FIFO, a device, a link, an immutable file would stop its pass midway.
std::optional<SaveRefusal> CheckLiveEntriesMovable(CheckContext& context) {
  return ForEachKindThere(context, [](FdbKind kind, const EntriesByName& entries,
                                      const std::string& hostDirectory) -> std::optional<SaveRefusal> {
    for (const auto& [upper, group] : entries) {
      if (!IsLive(kind, upper)) continue;
      const FoundEntry& live = group.front();
      const std::string why = WhyItCannotMove(live.stat, true);
      if (!why.empty()) return Refuse(DosAccessDenied, InHostDirectory(hostDirectory, live.name), why);
    }
    return std::nullopt;
  });
}

// An old backup in the way of a live entry must be a file the save can
// erase; one that stays would make the rename onto its name fail.
std::optional<SaveRefusal> CheckOldBackupsErasable(CheckContext& context) {
  DosFiles& files = context.ra.Files;
  const SavePlan& plan = context.plan;
  return ForEachKindThere(context, [&](FdbKind kind, const EntriesByName& entries,
                                       const std::string& hostDirectory) -> std::optional<SaveRefusal> {
    for (const auto& [upper, group] : entries) {
      if (!IsLive(kind, upper)) continue;
      const auto inTheWay = entries.find(DosFiles::SplitPath(upper).name + ".BAK");
      if (inTheWay == entries.end()) continue;
      const FoundEntry& backup = inTheWay->second.front();
      const std::string backupName = InHostDirectory(hostDirectory, backup.name);
      std::string why = WhyItCannotMove(backup.stat, false);
      if (why.empty() && (backup.stat.mode & AnyWritePermissionBits) == 0) why = "is read-only";
      if (!why.empty()) return Refuse(DosAccessDenied, backupName, why);
      // It is a plain file by now, so the look cannot block.
      if (const int code = files.ErasableIfExists(plan.DirectoryOf(kind) + backup.name); code != 0) {
        return Refuse(code, backupName, "cannot be replaced");
      }
    }
    return std::nullopt;
  });
}

// A directory the save renames in or copies into must take new entries.
std::optional<SaveRefusal> CheckKindDirectoriesWritable(CheckContext& context) {
  DosFiles& files = context.ra.Files;
  const SavePlan& plan = context.plan;
  const bool copies = plan.CopiesAnyArea();
  return ForEachKindThere(context, [&](FdbKind kind, const EntriesByName& entries,
                                       const std::string& hostDirectory) -> std::optional<SaveRefusal> {
    bool renames = false;
    for (const auto& [upper, group] : entries) renames = renames || IsLive(kind, upper);
    if (!renames && !copies) return std::nullopt;
    if (const int code = files.MayWriteAndEnter(plan.DirectoryOf(kind)); code != 0) {
      return Refuse(code, hostDirectory, code == DosPathNotFound ? "does not exist" : "cannot be written");
    }
    return std::nullopt;
  });
}

// Every MoveArea must be able to follow its area to the new order, in
// either layout: 0 would turn "move expired files there" into "delete
// them", and the old number would send them to whichever area bears it
// after the save. The row names the number first, then the area.
std::optional<SaveRefusal> CheckAreaReferences(CheckContext& context) {  // cppcheck-suppress constParameter ; the one signature of the checks
  const SavePlan& plan = context.plan;
  const std::optional<MoveAreaThatCannotFollow> fault = FindMoveAreaThatCannotFollowIn(context.areas, plan);
  if (!fault) return std::nullopt;
  return Refuse(DosAccessDenied,
                "MoveArea " + std::to_string(fault->moveArea) + " of \"" + fault->areaName + "\":",
                "not in new order");
}

// CONFIG.RA as read again for the plan, and its FailedScanArea: 0 or a kept
// area. One left out, or naming no area, is refused: the uploads that fail
// the scan would go to an area of another number, or to none.
std::optional<SaveRefusal> CheckFailedScanArea(CheckContext& context) {
  const SavePlan& plan = context.plan;
  const PlannedFailedScan& failedScan = plan.failedScan;
  if (failedScan.readCode != 0) {
    return Refuse(failedScan.readCode, HostNameOf(context.ra.Files, plan.raHome + ConfigRaName), "cannot be read");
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
  if (why.empty() && (found.entry.mode & AnyWritePermissionBits) == 0) why = "is read-only";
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
std::optional<SaveRefusal> CheckUsersBbs(CheckContext& context) {
  RaFiles& ra = context.ra;
  const SavePlan& plan = context.plan;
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
std::optional<SaveRefusal> CheckConfigRa(CheckContext& context) {
  RaFiles& ra = context.ra;
  const SavePlan& plan = context.plan;
  if (!plan.failedScan.Changes()) return std::nullopt;
  const FoundRaFile& found = plan.failedScan.file;
  if (found.code != 0) return Unreadable(found.code, HostNameOf(ra.Files, plan.raHome));
  return CheckRewrite(ra.Files, plan.raHome, found, ConfigBakName, ConfigRaTempName);
}

// QUORVEL.MAP, which every save writes, and its temporary name.
std::optional<SaveRefusal> CheckAreaMap(CheckContext& context) {
  RaFiles& ra = context.ra;
  const SavePlan& plan = context.plan;
  for (const std::string_view name : {std::string_view(AreaMapName), std::string_view(AreaMapTempName)}) {
    if (auto refusal = CheckFreeToReplace(ra.Files, plan.raHome, name)) return refusal;
  }
  return std::nullopt;
}

// FILES.RDX is replaced, its temporary name written and its backup
// FILESRDX.BAK replaced, where the file numbers its areas: an existing one
// of any of these names must open as a file the save can write (a read-only
// index would stop the save after FILES.RA).
std::optional<SaveRefusal> CheckFilesRdx(CheckContext& context) {
  RaFiles& ra = context.ra;
  const SavePlan& plan = context.plan;
  if (!plan.numbersAreas) return std::nullopt;
  DosFiles& files = ra.Files;
  // Whether there is one to keep must be known: a failed look would keep
  // none and leave an old FILESRDX.BAK to stand for it.
  if (plan.filesRdxLookup != 0 && plan.filesRdxLookup != DosFileNotFound) {
    return Refuse(plan.filesRdxLookup, HostNameOf(files, plan.raHome + "FILES.RDX"), "cannot be looked at");
  }
  for (const char* name : {"FILES.RDX", FilesRdxTempName, FilesRdxBackupName}) {
    if (const int code = files.ErasableIfExists(plan.raHome + name); code != 0) {
      return Refuse(code, HostNameOf(files, plan.raHome + name), "cannot be replaced");
    }
  }
  return std::nullopt;
}

// FILES.BAK is erased before FILES.RA moves onto its name: one that does not
// open as an existing file the save can write (read-only, immutable, a FIFO,
// a directory) would stay, and the rename fail.
std::optional<SaveRefusal> CheckFilesBak(CheckContext& context) {
  RaFiles& ra = context.ra;
  const SavePlan& plan = context.plan;
  DosFiles& files = ra.Files;
  const std::string name = plan.raHome + "FILES.BAK";
  if (const int code = files.ErasableIfExists(name); code != 0) {
    return Refuse(code, HostNameOf(files, name), "cannot be replaced");
  }
  return std::nullopt;
}

// The file base directory itself, with the real cause where it is not
// there: a drive that is not mapped, or a directory gone since start-up.
std::optional<SaveRefusal> CheckFileBaseDirectory(CheckContext& context) {
  RaFiles& ra = context.ra;
  const SavePlan& plan = context.plan;
  const std::optional<FileBaseProblem> problem = LookAtFileBase(ra.Files, plan.fileBase, "of CONFIG.RA");
  if (!problem) return std::nullopt;
  return SaveRefusal{problem->code, problem->name, problem->reason};
}

using SaveCheck = std::optional<SaveRefusal> (*)(CheckContext&);

// In this order; the first refusal is the answer. What the records say comes
// first, before the disk is read.
constexpr SaveCheck SaveChecks[] = {
    CheckAreaReferences,
    CheckFailedScanArea,
    CheckRaHome,
    CheckFilesBak,
    CheckFilesRdx,
    CheckFileBaseDirectory,
    CheckKindDirectoriesThere,
    CheckKindDirectoriesDistinct,
    CheckNoTwinsInTheFileBase,
    CheckLiveEntriesMovable,
    CheckOldBackupsErasable,
    CheckKindDirectoriesWritable,
    CheckUsersBbs,
    CheckConfigRa,
    CheckAreaMap,
};

}  // namespace

std::optional<SaveRefusal> MakeSavePlan(RaFiles& ra, const AreaLists& lists, SavePlan* plan) {
  try {
    *plan = PlanSave(ra, lists.Areas, lists.NewList);
    return std::nullopt;
  } catch (const FatalError& failed) {
    const std::string& name = ra.FilesFile.hostPath.empty() ? ra.FilesFile.name : ra.FilesFile.hostPath;
    return Refuse(failed.code(), name, "cannot be read");
  }
}

std::optional<SaveRefusal> PlanAndCheckSave(RaFiles& ra, const AreaLists& lists, SavePlan* plan) {
  try {
    *plan = PlanSave(ra, lists.Areas, lists.NewList);
    return CheckSave(ra, lists.Areas, *plan);
  } catch (const FatalError& failed) {
    // The plan and the checks read area records from FilesFile; every other
    // failure of theirs is a refusal already.
    const std::string& name = ra.FilesFile.hostPath.empty() ? ra.FilesFile.name : ra.FilesFile.hostPath;
    return Refuse(failed.code(), name, "cannot be read");
  }
}

std::optional<SaveRefusal> CheckSave(RaFiles& ra, const AreaModel& areas, const SavePlan& plan) {
  CheckContext context{ra, areas, plan};
  for (SaveCheck check : SaveChecks) {
    if (std::optional<SaveRefusal> refusal = check(context)) return refusal;
  }
  return std::nullopt;
}

}  // namespace quorvel
