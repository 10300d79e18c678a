#include "writeback/save_plan.h"

#include <ctime>

#include "platform/files/dos_file_constants.h"
#include "ra/users_bbs.h"
#include "writeback/name_case.h"
#include "writeback/ra_file_lookup.h"
#include "writeback/save_file_names.h"
#include "writeback/steps/kept_file_steps.h"
#include "writeback/whole_blocks.h"

namespace quorvel {

std::string SavePlan::DirectoryOf(FdbKind kind) const {
  std::string directory = fileBase;
  directory += FdbKindName(kind);
  directory.push_back('\\');
  return directory;
}

std::string SavePlan::InHome(std::string_view name) const {
  return raHome + NameInCase(lowerCaseNames.home, name);
}

std::string SavePlan::InMessageBase(std::string_view name) const {
  return users.directory + NameInCase(lowerCaseNames.messageBase, name);
}

std::string SavePlan::NameInKind(FdbKind kind, std::string_view name) const {
  return NameInCase(lowerCaseNames.kinds[static_cast<std::size_t>(kind)], name);
}

std::string SavePlan::InKind(FdbKind kind, std::string_view name) const {
  return DirectoryOf(kind) + NameInKind(kind, name);
}

bool SavePlan::CopiesAnyArea() const {
  for (const PlannedPosition& position : positions) {
    if (position.has_value()) return true;
  }
  return false;
}

NewPositions NewPositionsOf(const SavePlan& plan) {
  NewPositions positions;
  for (std::size_t k = 1; k <= plan.positions.size(); ++k) {
    const PlannedPosition& position = plan.positions[k - 1];
    if (position) positions.emplace(AreaNumber{position->oldAreaNumber}, static_cast<std::uint16_t>(k));
  }
  return positions;
}

PlannedSave Planned(SavePlan plan, SaveFacts facts) {
  NewPositions numbers = NewPositionsOf(plan);
  return PlannedSave{std::move(plan), std::move(numbers), std::move(facts)};
}

std::string LocalTimeText() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

void LookAtPlannedDirectories(DosFiles& files, const SavePlan& plan, SaveFacts& facts) {
  for (FdbKind kind : FdbKinds) {
    PlannedDirectory& directory = facts.directories[static_cast<std::size_t>(kind)];
    directory = PlannedDirectory{};
    HostStat stat;
    directory.code = files.LookAtDirectory(plan.DirectoryOf(kind), &stat);
    if (directory.found()) {
      directory.device = stat.device;
      directory.inode = stat.inode;
    }
  }
}

namespace {

// The whole file `name`, or nothing when it does not open or cannot be read.
std::optional<std::vector<std::uint8_t>> WholeFile(DosFiles& files, const std::string& name) {
  DosFile file;
  if (files.TryOpenForReading(file, name, ByteRecordSize) != 0) return std::nullopt;
  std::vector<std::uint8_t> bytes;
  std::vector<std::uint8_t> block(1 << 16);
  try {
    ReadInBlocks(files, file, block, [&](std::span<std::uint8_t> part, std::uint64_t) {
      bytes.insert(bytes.end(), part.begin(), part.end());
    });
  } catch (const FatalError&) {
    return std::nullopt;
  }
  return bytes;
}

// CONFIG.RA read again as the save is planned, into ra.Config, so that an
// edit made since start-up (after a refusal, say) counts. A failure is kept
// in the facts for the checks to refuse, and ra.Config stays.
void ReadConfigRaAgain(RaFiles& ra, const SavePlan& plan, FailedScanFacts& facts) {
  DosFiles& files = ra.Files;
  DosFile file;
  ConfigRecord config{};
  facts.readCode = files.TryOpenForReading(file, plan.raHome + ConfigRaName, ConfigRecordSize);
  if (facts.readCode != 0) return;
  try {
    files.ReadRecord(file, config);
    files.CloseFile(file);
  } catch (const FatalError& failed) {
    // Nothing has changed yet: a failure to read is the check's refusal.
    facts.readCode = failed.code();
    return;
  }
  ra.Config = config;
}

// FailedScanArea from ra.Config and the new order; CONFIG.RA in the RA home
// is looked at where it is to be rewritten.
void PlanFailedScanArea(RaFiles& ra, const NewPositions& numbers, SavePlan& plan, FailedScanFacts& facts) {
  if (facts.readCode != 0) return;
  facts.area = FailedScanArea(ra.Config);
  if (facts.area == 0) return;
  const std::optional<std::uint16_t> followed = NewNumberOf(numbers, facts.area);
  if (!followed) {
    facts.followsArea = false;
    return;
  }
  if (*followed == facts.area) return;
  plan.failedScan.from = facts.area;
  plan.failedScan.to = *followed;
  // Only a CONFIG.RA that is rewritten must be a file the save may replace.
  facts.file = LookForRaFile(ra.Files, plan.raHome, ConfigRaName);
}

// The message base's directory as MsgBasePath names it, within its 60
// characters and with a backslash appended where it has none; USERS.BBS in
// it, read once to its end: whether the file changes, and for the preview
// of the save how many users move to another area and how many to none.
void PlanUsersBbs(RaFiles& ra, const NewPositions& numbers, SavePlan& plan, UsersFacts& users) {
  DosFiles& files = ra.Files;
  std::string directory = MsgBasePath(ra.Config);
  if (directory.empty()) return;
  if (directory.back() != '\\') directory.push_back('\\');
  users.lookedIn = directory;
  HostStat stat;
  users.directoryCode = files.LookAtDirectory(directory, &stat);
  if (users.directoryCode != 0) {
    users.driveUnmapped = OnUnmappedDrive(files, directory);
    HostStat file;
    users.namesAFile = users.directoryCode == DosPathNotFound &&
                       files.LookAtFile(directory.substr(0, directory.size() - 1), &file) == 0 && !file.isDirectory;
    return;
  }
  users.file = LookForRaFile(files, directory, UsersBbsName);
  if (users.file.code != 0 || !users.file.twin.empty()) return;

  DosFile file;
  users.readCode = files.TryOpenForReading(file, directory + users.file.name, ByteRecordSize);
  if (users.readCode != 0) return;
  UserAreaCounts counts;
  try {
    users.size = files.RecordCount(file);
    std::vector<std::uint8_t> block(KeptFileBlockSize);
    ReadInBlocks(files, file, block, [&](std::span<std::uint8_t> part, std::uint64_t) {
      for (std::size_t at = 0; at + UserRecordSize <= part.size(); at += UserRecordSize) {
        const std::uint16_t area = UserFileArea(part.subspan(at, UserRecordSize));
        const std::uint16_t next = FollowedOrNone(area, numbers);
        ++counts.users;
        if (next != area) ++(next == 0 ? counts.toNone : counts.moved);
      }
    });
    files.CloseFile(file);
  } catch (const FatalError& failed) {
    // Nothing has changed yet: a failure to read is the check's refusal.
    users.readCode = failed.code();
    return;
  }
  users.areas = counts;
  if (counts.Change() && users.size % UserRecordSize == 0) plan.users.directory = directory;
}

}  // namespace

std::optional<FatalError> PlanNameCases(DosFiles& files, PlannedSave& save) {
  SavePlan& plan = save.plan;
  SavePlan::LowerCaseNames& lower = plan.lowerCaseNames;
  lower = {};
  auto judge = [&](const std::string& directory, bool* answer) -> std::optional<FatalError> {
    const int code = NamesInLowerCaseIn(files, directory, answer);
    if (code == 0) return std::nullopt;
    return FatalError(code, "quorvel: " + DosFiles::Shown(directory) + " cannot be read (DOS error " +
                                std::to_string(code) + ")");
  };
  if (auto failed = judge(plan.raHome, &lower.home)) return failed;
  if (plan.users.Changes()) {
    if (auto failed = judge(plan.users.directory, &lower.messageBase)) return failed;
  }
  for (const FdbKind kind : FdbKinds) {
    if (!save.facts.Directory(kind).found()) continue;
    if (auto failed = judge(plan.DirectoryOf(kind), &lower.kinds[static_cast<std::size_t>(kind)])) return failed;
  }
  return std::nullopt;
}

PlannedUsers PlanUsers(RaFiles& ra, const NewPositions& numbers, UsersFacts& facts) {
  SavePlan plan;
  facts = UsersFacts{};
  PlanUsersBbs(ra, numbers, plan, facts);
  return plan.users;
}

PlannedSave PlanSave(RaFiles& ra, const AreaModel& areas, const AreaList& newList) {
  SavePlan plan;
  SaveFacts facts;
  plan.savedAt = LocalTimeText();
  plan.raHome = ra.RaHome;
  ReadConfigRaAgain(ra, plan, facts.failedScan);
  plan.fileBase = FdbBaseDir(ra.Config);
  plan.numbersAreas = areas.NumbersAreas;
  if (plan.numbersAreas) {
    std::string ignored;
    const std::string name = plan.raHome + FilesRdxName;
    facts.filesRdxLookup = ra.Files.ResolveExisting(name, &ignored);
    plan.filesRdxThere = facts.filesRdxLookup == 0;
    if (plan.filesRdxThere) facts.filesRdx = WholeFile(ra.Files, name);
  }
  LookAtPlannedDirectories(ra.Files, plan, facts);
  plan.positions.reserve(newList.Count > 0 ? newList.Count - 1u : 0u);
  for (std::uint32_t k = 1; k < newList.Count; ++k) {
    const std::uint16_t slot = newList.Slots[k];
    if (slot >= SlotEmpty) {
      plan.positions.emplace_back();
    } else {
      plan.positions.push_back(MovedArea{slot, areas.AreaNumberOf(slot).value});
    }
  }
  PlannedSave planned = Planned(std::move(plan), std::move(facts));
  PlanFailedScanArea(ra, planned.numbers, planned.plan, planned.facts.failedScan);
  PlanUsersBbs(ra, planned.numbers, planned.plan, planned.facts.users);
  return planned;
}

}  // namespace quorvel
