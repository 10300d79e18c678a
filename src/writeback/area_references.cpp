#include "writeback/area_references.h"

#include <vector>

#include "lists/slot_record.h"

namespace quorvel {

NewPositions NewPositionsOf(RaFiles& ra, const AreaList& newList) {
  NewPositions positions;
  for (std::uint32_t k = 1; k < newList.Count; ++k) {
    const std::uint16_t slot = newList.Slots[k];
    if (slot >= SlotEmpty) continue;
    positions.emplace(SlotAreaNumber(ra, slot), static_cast<std::uint16_t>(k));
  }
  return positions;
}

std::optional<MoveAreaThatCannotFollow> FindMoveAreaThatCannotFollowIn(RaFiles& ra,
                                                                       const AreaList& newList,
                                                                       const NewPositions& positions) {
  std::vector<AreaRecord> kept;
  for (std::uint32_t k = 1; k < newList.Count; ++k) {
    const std::uint16_t slot = newList.Slots[k];
    if (slot < SlotEmpty) kept.push_back(ReadAreaRecord(ra, slot));
  }
  return FindMoveAreaThatCannotFollow(std::span<const AreaRecord>(kept), positions);
}

}  // namespace quorvel
