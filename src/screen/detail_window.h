#pragma once
// The detail window of Tab: the whole FILES.RA record of the active pane's
// cursor entry, drawn over the main screen until a key is pressed.

#include <cstdint>

#include "areas/area_list.h"
#include "platform/console/text_console.h"

namespace quorvel {

// The window's colours: black on cyan for the frame, the heading and the
// labels, white on cyan for the values.
inline constexpr std::uint8_t DetailFrameAttr = 48;
inline constexpr std::uint8_t DetailValueAttr = 63;
// Its size and place: 74 columns, from column 4 to 77 on 80 columns and in
// the middle of a wider screen; its top border on row 3.
inline constexpr int DetailWindowWidth = 74;
inline constexpr int DetailTopRow = 3;

// With no entry under the active list's Cursor: one bell, no window, and no
// key is read. Otherwise draws the window, then waits for its key.
void ShowDetailWindow(TextConsole& console, const AreaLists& lists);

// The window alone, for a screen laid out anew while it is open. Returns
// false, having drawn nothing, when there is no entry under the Cursor.
bool DrawDetailWindow(TextConsole& console, const AreaLists& lists);

}  // namespace quorvel
