#pragma once
// The interactive editor: redraw, read a key, dispatch; the two prompts.

#include "app/program_state.h"

namespace quorvel {

// Returns when the operator has quit without saving, or after SaveNewOrder
// when F10 ended the loop.
void CommandLoop(ProgramState& state);

}  // namespace quorvel
