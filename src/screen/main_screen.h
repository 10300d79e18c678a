#pragma once
// The main screen: title bar, both framed panes with their captions and the
// markers of the active pane, the list rows with cursor bars and marks, the
// detail line of the active pane's cursor entry, and the key hints. Drawn
// from scratch before every key, from the lists and the records they hold.

#include <string>
#include <string_view>

#include "areas/area_list.h"
#include "platform/console/text_console.h"

namespace quorvel {

void DrawMainScreen(TextConsole& console, const AreaLists& lists);

// The key-hint row at the bottom, drawn anew (after a prompt that used it).
void DrawKeyHints(TextConsole& console);

// A path longer than `room` characters keeps its first 7 and its last
// room - 10 characters with "..." between them; a shorter one stays whole.
std::string ShortenedPath(std::string_view path, int room);

}  // namespace quorvel
