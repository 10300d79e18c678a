#pragma once
// The checks before a save: everything the save will rename, erase, create
// or write into is looked at first, so that a save that could not run to its
// end never begins. A check that fails changes nothing on disk; the editor
// shows its refusal and goes on.

#include <optional>
#include <string>

#include "ra/ra_files.h"
#include "writeback/save_plan.h"

namespace quorvel {

// Why a save cannot begin: the directory or file at fault (its host path
// where the name resolves, else the DOS name), what is wrong with it, and the
// DOS error code of the refusal.
struct SaveRefusal {
  int code = 0;
  std::string name;
  std::string reason;  // short, after the name: "cannot be written (DOS error 5)"
};

// Runs every check on `plan`, in order, and returns the first refusal, or
// nothing when the save can run. Reads directories and looks at entries;
// never changes anything.
std::optional<SaveRefusal> CheckSave(RaFiles& ra, const AreaModel& areas, const SavePlan& plan);

// Makes the plan of a save of the new list into *plan. It only reads; a
// file that cannot be read while it does is a refusal, for nothing has
// changed yet.
std::optional<SaveRefusal> MakeSavePlan(RaFiles& ra, const AreaLists& lists, SavePlan* plan);

// Makes the plan of a save of the new list into *plan and checks it. Both
// only read; a file that cannot be read while they do is a refusal like any
// other, for nothing has changed yet.
std::optional<SaveRefusal> PlanAndCheckSave(RaFiles& ra, const AreaLists& lists, SavePlan* plan);

}  // namespace quorvel
