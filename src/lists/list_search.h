#pragma once
// F3's search in the active list: by a part of an area's name, or by "#"
// and a number (the area of that number in OldList, the position in
// NewList).

#include <cstdint>
#include <optional>
#include <string_view>

#include "areas/area_list.h"
#include "lists/list_editing.h"

namespace quorvel {

// The most characters a search text holds.
inline constexpr std::size_t MaxFindText = 40;

// The entry of the active list that `text` finds, searching forward from the
// entry after the Cursor and round once from the first entry to the Cursor:
// the first area whose name holds the text, ASCII letters in either case
// alike (empty entries and the dummy match no name). "#" and one or more
// digits find the area of that number in OldList and that position in
// NewList. An empty text, and "#" alone, find nothing.
std::optional<std::uint16_t> FindEntry(const AreaLists& lists, std::string_view text);

// Moves the active list's Cursor onto the entry FindEntry finds, its view
// following as far as needed; one bell, and the Cursor stays, when nothing
// is found.
EditOutcome FindAndMoveCursor(AreaLists& lists, std::string_view text, int lastRow);

}  // namespace quorvel
