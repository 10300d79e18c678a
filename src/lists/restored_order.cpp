/*
 * Rebuilds both area lists from the given slot values, noting which records go into NewList and
 * then marking OldList from that table; the size check comes first, so a throw leaves the lists
 * untouched.
 */
#include "lists/restored_order.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace quorvel {

void RestoreNewOrder(AreaLists& lists, std::span<const std::uint16_t> entries) {
  if (entries.size() > MaxPositions) throw std::logic_error("RestoreNewOrder: more entries than the new list holds");
  AreaList& list = lists.NewList;
  std::vector<bool> taken(SlotEmpty, false);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    list.Slots[i + 1] = entries[i];
    if (entries[i] < SlotEmpty) taken[entries[i]] = true;
  }
  // One more than the entries, for the dummy: three entries give Count 4.
  list.Count = static_cast<std::uint16_t>(entries.size() + 1);
  list.Slots[list.Count] = SlotLastDummy;
  std::fill(list.Marks.begin(), list.Marks.end(), MarkNone);

  AreaList& old = lists.OldList;
  for (std::uint32_t p = 1; p <= old.Count; ++p) old.Marks[p] = taken[old.Slots[p]] ? MarkTaken : MarkNone;
  for (AreaList* each : {&old, &list}) {
    each->Cursor = 1;
    each->Top = 1;
  }
  lists.ActivePane = 1;
}

}  // namespace quorvel
