#include "writeback/checks/reference_checks.h"

#include "platform/program_exit.h"
#include "writeback/checks/check_context.h"
#include "writeback/new_records.h"
#include "writeback/save_file_names.h"

namespace quorvel {

Problem CheckAreaReferences(CheckContext& context) {  // cppcheck-suppress constParameter ; the one signature of the checks
  const std::optional<MoveAreaThatCannotFollow> fault =
      FindMoveAreaThatCannotFollowIn(context.areas, context.plan(), context.save.numbers);
  if (!fault) return std::nullopt;
  return Refuse(DosAccessDenied, "MoveArea " + std::to_string(fault->moveArea) + " of \"" + fault->areaName + "\":",
                "not in new order");
}

Problem CheckFailedScanArea(CheckContext& context) {
  const FailedScanFacts& failedScan = context.facts().failedScan;
  if (failedScan.readCode != 0) {
    return Refuse(failedScan.readCode, HostNameOf(context.ra.Files, context.plan().raHome + ConfigRaName),
                  "cannot be read");
  }
  if (failedScan.followsArea) return std::nullopt;
  return Failure{DosAccessDenied, "FailedScanArea " + std::to_string(failedScan.area) + " in CONFIG.RA",
                 "is not in the new order"};
}

}  // namespace quorvel
