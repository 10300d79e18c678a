#include "writeback/save_checks.h"

#include <array>
#include <map>
#include <set>
#include <vector>

#include "platform/ascii_case.h"
#include "platform/files/dos_file_constants.h"
#include "platform/program_exit.h"
#include "writeback/area_references.h"
#include "writeback/file_base_check.h"
#include "writeback/files_rdx_writing.h"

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

// In a file that numbers its areas, every MoveArea must be able to follow
// its area to the new order: 0 would turn "move expired files there" into
// "delete them", and the old number would send them to whichever area bears
// it after the save.
std::optional<SaveRefusal> CheckAreaReferences(CheckContext& context) {
  RaFiles& ra = context.ra;
  const SavePlan& plan = context.plan;
  if (!plan.numbersAreas) return std::nullopt;
  const std::optional<MoveAreaThatCannotFollow> fault = FindMoveAreaThatCannotFollowIn(ra, plan);
  if (!fault) return std::nullopt;
  return Refuse(DosAccessDenied, "area \"" + fault->areaName + "\"",
                "moves expired files to area " + std::to_string(fault->moveArea) +
                    ", not in the new order");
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
};

}  // namespace

std::optional<SaveRefusal> MakeSavePlan(RaFiles& ra, const AreaList& newList, SavePlan* plan) {
  try {
    *plan = PlanSave(ra, newList);
    return std::nullopt;
  } catch (const FatalError& failed) {
    const std::string& name = ra.FilesFile.hostPath.empty() ? ra.FilesFile.name : ra.FilesFile.hostPath;
    return Refuse(failed.code(), name, "cannot be read");
  }
}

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
  CheckContext context{ra, plan};
  for (SaveCheck check : SaveChecks) {
    if (std::optional<SaveRefusal> refusal = check(context)) return refusal;
  }
  return std::nullopt;
}

}  // namespace quorvel
