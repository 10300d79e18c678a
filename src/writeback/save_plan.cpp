#include "writeback/save_plan.h"

#include <ctime>

#include "areas/slot_record.h"
#include "writeback/steps/failed_scan_update.h"
#include "writeback/steps/users_bbs_update.h"

namespace quorvel {

std::string SavePlan::DirectoryOf(FdbKind kind) const {
  std::string directory = fileBase;
  directory += FdbKindName(kind);
  directory.push_back('\\');
  return directory;
}

bool SavePlan::operator==(const SavePlan& other) const {
  return raHome == other.raHome && fileBase == other.fileBase &&
         numbersAreas == other.numbersAreas && filesRdxThere == other.filesRdxThere &&
         positions == other.positions && savedAt == other.savedAt &&
         users.directory == other.users.directory && failedScan.from == other.failedScan.from &&
         failedScan.to == other.failedScan.to;
}

bool SavePlan::CopiesAnyArea() const {
  for (const PlannedPosition& position : positions) {
    if (position.has_value()) return true;
  }
  return false;
}

std::vector<std::string> SavePlan::DirectoriesBesidesHome() const {
  std::vector<std::string> written = {fileBase};
  if (users.Changes()) written.push_back(users.directory);
  return written;
}

std::string LocalTimeText() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

std::uint16_t OldAreaNumber(RaFiles& ra, std::uint16_t record) {
  return SlotAreaNumber(ra, record).value;
}

void LookAtPlannedDirectories(DosFiles& files, SavePlan& plan) {
  for (FdbKind kind : FdbKinds) {
    PlannedDirectory& directory = plan.directories[static_cast<std::size_t>(kind)];
    HostStat stat;
    directory.code = files.LookAtDirectory(plan.DirectoryOf(kind), &stat);
    if (directory.found()) {
      directory.device = stat.device;
      directory.inode = stat.inode;
    }
  }
}

SavePlan PlanSave(RaFiles& ra, const AreaModel& areas, const AreaList& newList) {
  SavePlan plan;
  plan.savedAt = LocalTimeText();
  plan.raHome = ra.RaHome;
  ReadConfigRaAgain(ra, plan);
  plan.fileBase = FdbBaseDir(ra.Config);
  plan.numbersAreas = ra.NumbersAreas;
  if (plan.numbersAreas) {
    std::string ignored;
    plan.filesRdxLookup = ra.Files.ResolveExisting(plan.raHome + "FILES.RDX", &ignored);
    plan.filesRdxThere = plan.filesRdxLookup == 0;
  }
  LookAtPlannedDirectories(ra.Files, plan);
  plan.positions.reserve(newList.Count > 0 ? newList.Count - 1u : 0u);
  for (std::uint32_t k = 1; k < newList.Count; ++k) {
    const std::uint16_t slot = newList.Slots[k];
    if (slot >= SlotEmpty) {
      plan.positions.emplace_back();
    } else {
      plan.positions.push_back(MovedArea{slot, areas.AreaNumberOf(slot).value});
    }
  }
  PlanFailedScanArea(ra, plan);
  PlanUsersBbs(ra, plan);
  return plan;
}

}  // namespace quorvel
