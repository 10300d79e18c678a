/*
 * Plans a save and then runs the save table's checks on that plan, each stage inside
 * BeforeTheFirstChange and ending at its first refusal.
 */
#include "writeback/checks_before_save.h"

#include "writeback/checks/check_context.h"
#include "writeback/save_failures.h"
#include "writeback/save_table.h"

namespace quorvel {

Problem MakeSavePlan(RaFiles& ra, const AreaLists& lists, PlannedSave* planned) {
  return BeforeTheFirstChange([&]() -> Problem {
    *planned = PlanSave(ra, lists.Areas, lists.NewList);
    return std::nullopt;
  });
}

Problem CheckSave(RaFiles& ra, const AreaModel& areas, const PlannedSave& planned) {
  return BeforeTheFirstChange([&]() -> Problem {
    CheckContext context{ra, areas, planned};
    // Two walks over the whole table: a plan-only check in the last row still refuses before a
    // disk check in the first.
    for (const bool readsTheDisk : {false, true}) {
      for (const SaveStepRow& row : SaveTable()) {
        for (const SaveCheck& check : row.checks) {
          if (check.readsTheDisk != readsTheDisk) continue;
          if (Problem refusal = check.check(context)) return refusal;
        }
      }
    }
    return std::nullopt;
  });
}

Problem PlanAndCheckSave(RaFiles& ra, const AreaLists& lists, PlannedSave* planned) {
  // When PlanSave throws, *planned is never assigned, so the checks must not run on it.
  if (Problem refusal = MakeSavePlan(ra, lists, planned)) return refusal;
  return CheckSave(ra, lists.Areas, *planned);
}

}  // namespace quorvel
