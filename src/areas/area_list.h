#pragma once
// The two area lists: record numbers of FILES.RA (from 1), empty entries and
// the concluding dummy, with a mark for each entry; and the limits that
// follow from the slot values.

#include <cstdint>
#include <vector>

#include "areas/area_model.h"

namespace quorvel {

inline constexpr std::uint16_t MaxSlots = 10000;
inline constexpr std::uint16_t SlotEmpty = 0xFFFE;
inline constexpr std::uint16_t SlotLastDummy = 0xFFFF;

// Record numbers 65534 and 65535 would read as the list's empty and dummy
// entries, so a larger FILES.RA cannot be edited.
inline constexpr std::uint32_t MaxRecords = SlotEmpty - 1;
// The new list holds at most MaxSlots entries, one of them its dummy: so
// many areas at most are in use, and a new order has so many positions.
inline constexpr std::uint32_t MaxPositions = MaxSlots - 1;

inline constexpr std::uint8_t MarkNone = 0;
inline constexpr std::uint8_t MarkSelected = 1;
inline constexpr std::uint8_t MarkTaken = 2;

struct AreaList {
  // Indexed 1 to MaxSlots; index 0 is never used. Only 1 to Count belong to
  // the list; later indices keep whatever an earlier operation left there.
  std::vector<std::uint16_t> Slots;
  std::vector<std::uint8_t> Marks;
  std::uint16_t Count = 0;
  std::uint16_t Top = 1;
  std::uint16_t Cursor = 1;
};

// Allocates both arrays once, filled with zeros; a failed allocation is the
// fatal error 203.
void CreateAreaList(AreaList& list);
void ReleaseAreaList(AreaList& list);

// The Old Area Listing (left pane), the New Area Listing (right pane), which
// of them the keys act on, and the records their slots stand for.
struct AreaLists {
  AreaModel Areas;
  AreaList OldList;
  AreaList NewList;
  std::uint8_t ActivePane = 1;  // 1 = OldList (left), 2 = NewList (right)
};

// The list the keys act on: OldList when ActivePane is 1, else NewList.
inline AreaList& ActiveList(AreaLists& lists) {  // cppcheck-suppress constParameter ; the list returned is changed
  return lists.ActivePane == 1 ? lists.OldList : lists.NewList;
}
inline const AreaList& ActiveList(const AreaLists& lists) {
  return lists.ActivePane == 1 ? lists.OldList : lists.NewList;
}

}  // namespace quorvel
