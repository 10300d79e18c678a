#pragma once
// The plan of a save from the editor and the checks before it: everything
// the save will rename, erase, create or write into is looked at first, so
// that a save that could not run to its end never begins. The checks are
// those of the save table's rows (SaveStepRow::checks): first the ones that
// read only the plan and the area model, then the ones that look at the
// disk, each group in the table's order; the first refusal is the answer.
// Nothing here changes the disk, and an error met on the way is a refusal
// like any other (save_failures.h), for nothing has changed yet.

#include "areas/area_list.h"
#include "platform/failure.h"
#include "ra/ra_files.h"
#include "writeback/save_plan.h"

namespace quorvel {

// Makes the plan of a save of the new list into *planned.
Problem MakeSavePlan(RaFiles& ra, const AreaLists& lists, PlannedSave* planned);

// Runs every row's checks on the planned save, in order.
Problem CheckSave(RaFiles& ra, const AreaModel& areas, const PlannedSave& planned);

// Both, one after the other.
Problem PlanAndCheckSave(RaFiles& ra, const AreaLists& lists, PlannedSave* planned);

}  // namespace quorvel
