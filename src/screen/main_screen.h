#pragma once
// The main screen: title bar, both framed panes with their captions and the
// markers of the active pane, the list rows with cursor bars and marks, the
// detail line of the active pane's cursor entry, and the key hints. Drawn
// from scratch before every key, from the lists and the records they hold.

#include <span>
#include <string>
#include <string_view>

#include "areas/area_list.h"
#include "platform/console/text_console.h"
#include "screen/key_hints.h"

namespace quorvel {

// `hints`: the key-hint row at the bottom. `homePath`: the host path of the
// RA home, which a screen wider than 80 columns shows at the right end of
// the title row where at least MinimumTitlePath columns are free after the
// title and two blanks; it ends one column before the last, shortened in
// its middle when it is too long, every byte that is not printable ASCII
// shown as '?'.
void DrawMainScreen(TextConsole& console, const AreaLists& lists, std::span<const KeyHint> hints,
                    std::string_view homePath = {});
inline constexpr int MinimumTitlePath = 20;

// A path longer than `room` characters keeps its first 7 and its last
// room - 10 characters with "..." between them; a shorter one stays whole.
std::string ShortenedPath(std::string_view path, int room);

}  // namespace quorvel
