#pragma once
// The help box of F1, drawn over the main screen until a key is pressed.

#include "platform/console/text_console.h"

namespace quorvel {

// Draws the box, then waits for its key.
void ShowHelpWindow(TextConsole& console);
// The box alone, for a screen laid out anew while it is open.
void DrawHelpWindow(TextConsole& console);

// Waits for one key and drops it. An extended key (0, then its scan code) is
// consumed whole, and so is one more key code typed ahead.
void WaitForKey(TextConsole& console);

}  // namespace quorvel
