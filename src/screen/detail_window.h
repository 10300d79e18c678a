#pragma once
// The detail window of Tab: the whole FILES.RA record of the active pane's
// cursor entry, drawn over the main screen until a key is pressed.

#include "areas/area_list.h"
#include "platform/console/text_console.h"

namespace quorvel {

// With no entry under the active list's Cursor: one bell, no window, and no
// key is read. Otherwise draws the window, then waits for its key.
void ShowDetailWindow(TextConsole& console, const AreaLists& lists);

// The window alone, for a screen laid out anew while it is open. Returns
// false, having drawn nothing, when there is no entry under the Cursor.
bool DrawDetailWindow(TextConsole& console, const AreaLists& lists);

}  // namespace quorvel
