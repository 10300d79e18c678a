#include "writeback/checks/file_base_checks.h"

#include "platform/files/dos_file_constants.h"
#include "platform/program_exit.h"
#include "writeback/checks/check_context.h"
#include "writeback/checks/file_base_check.h"

namespace quorvel {

namespace {

// Each rule of the file base runs over the kinds whose directory is there.
template <typename Rule>
Problem ForEachKindThere(CheckContext& context, Rule rule) {
  for (const FdbKind kind : FdbKinds) {
    if (!context.facts().Directory(kind).found()) continue;
    Problem refusal;
    const EntriesByName* entries = context.Listing(kind, &refusal);
    if (entries == nullptr) return refusal;
    const std::string hostDirectory = HostNameOf(context.ra.Files, context.plan().DirectoryOf(kind));
    if (auto found = rule(kind, *entries, hostDirectory)) return found;
  }
  return std::nullopt;
}

bool IsLive(FdbKind kind, const std::string& upper) {
  return DosFiles::SplitPath(upper).extension == "." + std::string(FdbKindName(kind));
}

}  // namespace

Problem CheckFileBaseDirectory(CheckContext& context) {
  const std::optional<FileBaseProblem> problem =
      LookAtFileBase(context.ra.Files, context.plan().fileBase, "of CONFIG.RA");
  if (!problem) return std::nullopt;
  return Failure{problem->code, problem->name, problem->reason};
}

// Without areas to copy a missing directory only makes its rename pass find
// nothing; with them, the first copy would stop the save after FILES.RA has
// been rewritten.
Problem CheckKindDirectoriesThere(CheckContext& context) {
  const bool copies = context.plan().CopiesAnyArea();
  for (const FdbKind kind : FdbKinds) {
    const PlannedDirectory& directory = context.facts().Directory(kind);
    if (directory.found() || (directory.code == DosPathNotFound && !copies)) continue;
    return Unreadable(directory.code, HostNameOf(context.ra.Files, context.plan().DirectoryOf(kind)));
  }
  return std::nullopt;
}

// One pass would otherwise erase the backups of another.
Problem CheckKindDirectoriesDistinct(CheckContext& context) {
  const SaveFacts& facts = context.facts();
  for (std::size_t k = 0; k < FdbKindCount; ++k) {
    const PlannedDirectory& directory = facts.directories[k];
    if (!directory.found()) continue;
    for (std::size_t j = 0; j < k; ++j) {
      const PlannedDirectory& other = facts.directories[j];
      if (other.found() && other.device == directory.device && other.inode == directory.inode) {
        return Refuse(DosAccessDenied, HostNameOf(context.ra.Files, context.plan().DirectoryOf(FdbKinds[k])),
                      "is the same directory as " + std::string(FdbKindName(FdbKinds[j])));
      }
    }
  }
  return std::nullopt;
}

// Two of them would take one backup name, or the pass would erase the wrong
// one.
Problem CheckNoTwinsInTheFileBase(CheckContext& context) {
  return ForEachKindThere(context, [](FdbKind kind, const EntriesByName& entries,
                                      const std::string& hostDirectory) -> Problem {
    for (const auto& [upper, group] : entries) {
      if (DosFiles::SplitPath(upper).extension != ".BAK" && !IsLive(kind, upper)) continue;
      if (auto twin = TwinInAnotherCase(group, hostDirectory)) return twin;
    }
    return std::nullopt;
  });
}

// A FIFO, a device, a link, an immutable file would stop its pass midway.
Problem CheckLiveEntriesMovable(CheckContext& context) {
  return ForEachKindThere(context, [](FdbKind kind, const EntriesByName& entries,
                                      const std::string& hostDirectory) -> Problem {
    for (const auto& [upper, group] : entries) {
      if (!IsLive(kind, upper)) continue;
      const ListedEntry& live = group.front();
      const std::string why = WhyItCannotMove(live.stat, true);
      if (!why.empty()) return Refuse(DosAccessDenied, InHostDirectory(hostDirectory, live.name), why);
    }
    return std::nullopt;
  });
}

// One that stays would make the rename onto its name fail.
Problem CheckOldBackupsErasable(CheckContext& context) {
  DosFiles& files = context.ra.Files;
  const SavePlan& plan = context.plan();
  return ForEachKindThere(context, [&](FdbKind kind, const EntriesByName& entries,
                                       const std::string& hostDirectory) -> Problem {
    for (const auto& [upper, group] : entries) {
      if (!IsLive(kind, upper)) continue;
      const auto inTheWay = entries.find(DosFiles::SplitPath(upper).name + ".BAK");
      if (inTheWay == entries.end()) continue;
      const ListedEntry& backup = inTheWay->second.front();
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

Problem CheckKindDirectoriesWritable(CheckContext& context) {
  DosFiles& files = context.ra.Files;
  const SavePlan& plan = context.plan();
  const bool copies = plan.CopiesAnyArea();
  return ForEachKindThere(context, [&](FdbKind kind, const EntriesByName& entries,
                                       const std::string& hostDirectory) -> Problem {
    bool renames = false;
    for (const auto& [upper, group] : entries) renames = renames || IsLive(kind, upper);
    if (!renames && !copies) return std::nullopt;
    if (const int code = files.MayWriteAndEnter(plan.DirectoryOf(kind)); code != 0) {
      return Refuse(code, hostDirectory, code == DosPathNotFound ? "does not exist" : "cannot be written");
    }
    return std::nullopt;
  });
}

}  // namespace quorvel
