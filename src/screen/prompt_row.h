#pragma once
// The prompt row: the detail line of the main screen, emptied between the
// frame's two side bars, where the command loop asks its questions and the
// refusals of a save are shown.

#include <cstdint>
#include <string_view>

#include "platform/console/text_console.h"

namespace quorvel {

inline constexpr std::uint8_t PromptRowAttr = 0x1B;   // the frame colour of the main screen
inline constexpr std::uint8_t PromptTextAttr = 0x1C;  // light red on blue

// The prompt row's screen row: the detail line, LastRow - 1.
int PromptRow(TextConsole& console);

// The columns between the prompt row's side bars, the screen's first and
// last: 78 on 80 columns. A text on the row is at most this long.
int PromptTextWidth(TextConsole& console);

// Empties the prompt row between its side bars and leaves the cursor at its
// column 2 with the prompt text's attribute set.
void DrawPromptRow(TextConsole& console);

// A word of the program's own on the prompt row, in the prompt text's
// attribute: between the side bars where it fits there, else over the whole
// row, the bars too, cut where even that is too short.
void DrawPromptRowNotice(TextConsole& console, std::string_view text);

// The bottom row (the key hints' row) while F10 asks: " File base: " and
// the host path of the file base a save would write in, in the hints'
// attribute, the path shortened in its middle where the row is too short.
void DrawFileBaseRow(TextConsole& console, std::string_view hostPath);

}  // namespace quorvel
