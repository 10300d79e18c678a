#pragma once
// The prompt row: the detail line of the main screen, emptied between the
// frame's two side bars, where the command loop asks its questions and the
// refusals of a save are shown.

#include <cstdint>

#include "platform/console/text_console.h"

namespace quorvel {

inline constexpr std::uint8_t PromptRowAttr = 0x1B;   // the frame colour of the main screen
inline constexpr std::uint8_t PromptTextAttr = 0x1C;  // light red on blue

// The prompt row's screen row: the detail line, LastRow - 1.
int PromptRow(TextConsole& console);

// Empties the prompt row between its side bars and leaves the cursor at its
// column 2 with the prompt text's attribute set.
void DrawPromptRow(TextConsole& console);

}  // namespace quorvel
