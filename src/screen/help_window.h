#pragma once
// The help box of F1, drawn over the main screen: two pages of keys in one
// frame, PgDn to the second, PgUp back to the first, any other key closes
// it.

#include <span>
#include <string_view>

#include "platform/console/text_console.h"

namespace quorvel {

// The box's rows on every screen: its borders at 6 and 18, the line
// between the two groups of keys at 14; the keys stand on the rows between.
inline constexpr int HelpTopRow = 6;
inline constexpr int HelpSeparatorRow = 14;
inline constexpr int HelpBottomRow = 18;
inline constexpr int HelpPages = 2;
// Key names take so many columns, so that all colons stand in one column.
inline constexpr int HelpKeyWidth = 10;

// One line of the box: a key's name (or a group's: "Arrow Keys"), a colon
// and what it does, on its row of its page.
struct HelpLine {
  int row = 0;  // 0: no line of its own
  std::string_view keys;
  std::string_view text;
  int page = 1;
};

// Draws the box at `page` (1 or 2), then reads keys: PgDn shows the second
// page, PgUp the first, and any other key closes the box, an extended key
// consumed whole and a character code with one more key code typed ahead.
// `page` is always the page on screen, for a caller that draws the box
// again while it stands.
void ShowHelpWindow(TextConsole& console, std::span<const HelpLine> lines, int& page);
// The box alone at `page`, for a screen laid out anew while it is open.
void DrawHelpWindow(TextConsole& console, std::span<const HelpLine> lines, int page = 1);

// Waits for one key and drops it. An extended key (0, then its scan code) is
// consumed whole, and so is one more key code typed ahead.
void WaitForKey(TextConsole& console);

}  // namespace quorvel
