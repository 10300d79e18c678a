/*
 * Sets up and frees the storage of an area list.
 */
#include "areas/area_list.h"

#include <new>

#include "platform/program_exit.h"

namespace quorvel {

void CreateAreaList(AreaList& list) {
  try {
    // One element more than MaxSlots, so that index 10000 is valid while index 0 stays unused.
    list.Slots.assign(MaxSlots + 1, 0);
    list.Marks.assign(MaxSlots + 1, MarkNone);
  } catch (const std::bad_alloc&) {
    throw FatalError(HeapOverflow, "quorvel: not enough memory for the area lists");
  }
  list.Count = 0;
  list.Top = 1;
  list.Cursor = 1;
}

void ReleaseAreaList(AreaList& list) {
  // Swapping with a temporary frees the memory; clear() would keep the capacity.
  std::vector<std::uint16_t>().swap(list.Slots);
  std::vector<std::uint8_t>().swap(list.Marks);
}

}  // namespace quorvel
