#pragma once
// A new order kept from an earlier run, put back: NewList holds its entries
// and the dummy, and the areas it holds are taken in OldList.

#include <cstdint>
#include <span>

#include "areas/area_list.h"

namespace quorvel {

// `entries`: record numbers of OldList's areas, each once, and SlotEmpty;
// at most MaxPositions of them. NewList becomes those entries and its
// dummy, unmarked; every OldList area among them is MarkTaken and every
// other unmarked. Cursor and Top are 1 in both lists, and the left pane is
// active.
void RestoreNewOrder(AreaLists& lists, std::span<const std::uint16_t> entries);

}  // namespace quorvel
