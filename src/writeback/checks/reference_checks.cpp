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
  // An area the sysop left out, or a number that no area bears: the cause
  // is in the order or in the record, and no DOS error.
  std::string reason =
      context.areas.BearsNumber(AreaNumber(fault->moveArea)) ? "not in new order" : "names no area";
  if (fault->more > 0) reason += " (and " + std::to_string(fault->more) + " more)";
  return Failure{0, "MoveArea " + std::to_string(fault->moveArea) + " of \"" + fault->areaName + "\":",
                 std::move(reason)};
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
