#pragma once
// The interactive editor: redraw, read a key, dispatch; the two prompts.

#include "app/program_state.h"

namespace quorvel {

// Returns when the operator has quit without saving, or after SaveNewOrder
// when F10 ended the loop: asked first when areas would be dropped, and only
// once the checks before the save have passed.
void CommandLoop(ProgramState& state);

}  // namespace quorvel
