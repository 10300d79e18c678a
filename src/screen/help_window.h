#pragma once
// The help box of F1, drawn over the main screen until a key is pressed.

#include "startup/program_state.h"

namespace quorvel {

void ShowHelpWindow(ProgramState& state);

// Waits for one key and drops it. An extended key (0, then its scan code) is
// consumed whole, and so is one more key code typed ahead.
void WaitForKey(ProgramState& state);

}  // namespace quorvel
