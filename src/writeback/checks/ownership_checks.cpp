#include "writeback/checks/ownership_checks.h"

#include "platform/files/dos_file_constants.h"
#include "platform/program_exit.h"
#include "writeback/checks/check_context.h"
#include "writeback/save_file_names.h"

namespace quorvel {

namespace {

// Read and write, for each class of users; a file's execute bits are no
// matter here.
constexpr std::uint32_t ReadWrite = 06;

std::string Rights(std::uint32_t bits) {
  if ((bits & ReadWrite) == ReadWrite) return "readable and writable";
  return (bits & 04) != 0 ? "readable" : "writable";
}

// Whether the file system of the directory `directory` keeps permission
// bits; a directory that cannot be asked is taken to keep them.
bool KeepsModes(DosFiles& files, const std::string& directory) {
  bool keeps = true;
  return files.KeepsModes(directory, &keeps) != 0 || keeps;
}

// The refusal of `name`, a file or directory of RA's in `directory`, whose
// file system `keeps` permission bits; root is never refused.
Problem Refused(CheckContext& context, const std::string& name, const HostStat& original, bool keeps) {
  if (!keeps) return std::nullopt;
  DosFiles& files = context.ra.Files;
  const std::optional<std::string> why = WiderThanItsOriginal(original, files.Identity());
  if (!why) return std::nullopt;
  return Failure{DosAccessDenied, HostNameOf(files, name), *why};
}

Problem Refused(CheckContext& context, const std::string& name, const HostStat& original) {
  if (context.ra.Files.Identity().IsRoot()) return std::nullopt;
  const std::string directory = DosFiles::SplitPath(name).directory;
  return Refused(context, name, original, KeepsModes(context.ra.Files, directory.empty() ? name : directory));
}

// The file `name` where it is there; one that cannot be looked at is
// refused with its cause, as every check refuses what it cannot read.
Problem RefusedIfThere(CheckContext& context, const std::string& name) {
  HostStat stat;
  const int code = context.ra.Files.LookAtFile(name, &stat);
  if (code == DosFileNotFound) return std::nullopt;
  if (code != 0) return Unreadable(code, HostNameOf(context.ra.Files, name));
  if (!stat.isRegular) return std::nullopt;
  return Refused(context, name, stat);
}

}  // namespace

std::optional<std::string> WiderThanItsOriginal(const HostStat& original, const HostIdentity& me) {
  const std::uint32_t owner = (original.mode >> 6) & 07;
  const std::uint32_t group = (original.mode >> 3) & 07;
  const std::uint32_t others = original.mode & 07;
  if (me.IsRoot()) return std::nullopt;
  // Another owner cannot be given: the new file is the program's user's,
  // with the owner's bits. That user had the group's or the others' before.
  if (me.uid != original.uid) {
    const std::uint32_t before = me.InGroup(original.gid) ? group : others;
    const std::uint32_t gained = owner & ~before & ReadWrite;
    if (gained != 0) {
      return "would become " + Rights(gained) + " by user " + std::to_string(me.uid) + ", for its owner " +
             std::to_string(original.uid) + " cannot be kept (not root)";
    }
  }
  // A group the program is not in cannot be given: the new file's group is
  // the program's, with the group's bits, where only the others' were.
  if (!me.InGroup(original.gid)) {
    const std::uint32_t gained = group & ~others & ReadWrite;
    if (gained != 0) {
      return "would become " + Rights(gained) + " by group " + std::to_string(me.gid) + ", for its group " +
             std::to_string(original.gid) + " cannot be kept";
    }
  }
  return std::nullopt;
}

Problem CheckFilesRaOwnership(CheckContext& context) {
  const SavePlan& plan = context.plan();
  if (auto refusal = RefusedIfThere(context, plan.raHome + FilesRaName)) return refusal;
  if (!plan.numbersAreas) return std::nullopt;
  return RefusedIfThere(context, plan.raHome + FilesRdxName);
}

Problem CheckFileBaseOwnership(CheckContext& context) {
  const SavePlan& plan = context.plan();
  // Thousands of files: nothing is asked of each where root gives every
  // owner.
  if (!plan.CopiesAnyArea() || context.ra.Files.Identity().IsRoot()) return std::nullopt;
  for (const FdbKind kind : FdbKinds) {
    if (!context.facts().Directory(kind).found()) continue;
    const std::string directory = plan.DirectoryOf(kind);
    const bool keeps = KeepsModes(context.ra.Files, directory);
    // An empty file takes its directory's owner and group, and its
    // permission bits less the right to enter.
    HostStat stat;
    if (context.ra.Files.LookAtDirectory(directory, &stat) == 0) {
      stat.mode &= 0666;
      if (auto refusal = Refused(context, directory, stat, keeps)) return refusal;
    }
    Problem unreadable;
    const EntriesByName* entries = context.Listing(kind, &unreadable);
    if (entries == nullptr) return unreadable;
    const std::string live = "." + std::string(FdbKindName(kind));
    for (const auto& [upper, group] : *entries) {
      if (DosFiles::SplitPath(upper).extension != live) continue;
      for (const ListedEntry& entry : group) {
        if (entry.stat.type != HostEntryType::Regular) continue;
        if (auto refusal = Refused(context, directory + entry.name, entry.stat, keeps)) return refusal;
      }
    }
  }
  return std::nullopt;
}

Problem CheckUsersBbsOwnership(CheckContext& context) {
  const SavePlan& plan = context.plan();
  if (!plan.users.Changes()) return std::nullopt;
  return RefusedIfThere(context, plan.users.directory + UsersBbsName);
}

Problem CheckConfigRaOwnership(CheckContext& context) {
  const SavePlan& plan = context.plan();
  if (!plan.failedScan.Changes()) return std::nullopt;
  return RefusedIfThere(context, plan.raHome + ConfigRaName);
}

Problem CheckAreaMapOwnership(CheckContext& context) {
  return RefusedIfThere(context, context.plan().raHome + AreaMapName);
}

}  // namespace quorvel
