#pragma once
// The help box of F1, drawn over the main screen until a key is pressed.

#include "platform/text_console.h"

namespace quorvel {

void ShowHelpWindow(TextConsole& console);

// Waits for one key and drops it. An extended key (0, then its scan code) is
// consumed whole, and so is one more key code typed ahead.
void WaitForKey(TextConsole& console);

}  // namespace quorvel
