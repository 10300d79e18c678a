#pragma once
// F2: an empty "!.n" file in the directory of every selected area.

#include "startup/program_state.h"

namespace quorvel {

void MakeSemaphores(ProgramState& state);

}  // namespace quorvel
