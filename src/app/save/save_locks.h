#pragma once
// The directories a save writes in besides the RA home are locked for the
// save, as the RA home is for the whole run: two programs on two RA homes
// that share one file base must never save into it at once.

#include <optional>
#include <string>

#include "app/program_state.h"
#include "writeback/save_plan.h"

namespace quorvel {

// Takes an exclusive lock on each directory of the plan's that is not the
// RA home itself (where the home's lock serves) and not one already taken.
// Returns the host path of a directory that another program holds, having
// released what it took; nothing when the save may go on. A directory that
// cannot be opened, or keeps no locks, is left without one.
std::optional<std::string> LockSaveDirectories(ProgramState& state, const SavePlan& plan);

void ReleaseSaveLocks(ProgramState& state);

}  // namespace quorvel
