#pragma once
// The two area lists: record numbers of FILES.RA (from 1), empty entries and
// the concluding dummy, with a mark for each entry.

#include <cstdint>
#include <vector>

namespace quorvel {

inline constexpr std::uint16_t MaxSlots = 10000;
inline constexpr std::uint16_t SlotEmpty = 0xFFFE;
inline constexpr std::uint16_t SlotLastDummy = 0xFFFF;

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

}  // namespace quorvel
