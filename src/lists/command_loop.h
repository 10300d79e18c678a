#pragma once
// The interactive editor: redraw, read a key, dispatch; the two prompts.

#include "startup/program_state.h"

namespace quorvel {

inline constexpr int PageStep = 20;

// Returns when the operator has quit without saving, or after SaveNewOrder
// when F10 ended the loop.
void CommandLoop(ProgramState& state);

}  // namespace quorvel
