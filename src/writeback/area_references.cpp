/*
 * Turns a save plan into the numbers and records of the new order. NewPositionsOf builds the map
 * from old to new numbers, which NewRecordAt takes from its caller, so one map can serve every
 * record. The MoveArea search builds its own and reads records from the area model, not from disk.
 */
#include "writeback/area_references.h"

#include <vector>

#include "areas/slot_record.h"

namespace quorvel {

NewPositions NewPositionsOf(const SavePlan& plan) {
  NewPositions positions;
  for (std::size_t k = 1; k <= plan.positions.size(); ++k) {
    const PlannedPosition& position = plan.positions[k - 1];
    // An empty position adds nothing but still counts: old areas 5, none, 2 give 5 -> 1 and 2 ->
    // 3.
    if (position) positions.emplace(AreaNumber{position->oldAreaNumber}, static_cast<std::uint16_t>(k));
  }
  return positions;
}

AreaRecord NewRecordAt(RaFiles& ra, const SavePlan& plan, const NewPositions& positions,
                       std::size_t k) {
  const PlannedPosition& position = plan.positions[k - 1];
  AreaRecord record = ReadAreaRecord(ra, position ? position->oldRecord : SlotEmpty);
  if (plan.numbersAreas && position) {
    record = RenumberedRecord(record, static_cast<std::uint16_t>(k), positions);
  } else if (position) {
    // Numbered by position, the record keeps AreaNum 0; the areas it names
    // follow all the same.
    record = WithReferencesFollowing(record, positions);
  }
  return record;
}

std::optional<MoveAreaThatCannotFollow> FindMoveAreaThatCannotFollowIn(const AreaModel& areas,
                                                                       const SavePlan& plan) {
  std::vector<AreaRecord> kept;
  for (const PlannedPosition& position : plan.positions) {
    // Kept in the new order, so the first hit is the first by position.
    if (position) kept.push_back(areas.RecordOf(position->oldRecord));
  }
  return FindMoveAreaThatCannotFollow(std::span<const AreaRecord>(kept), NewPositionsOf(plan));
}

}  // namespace quorvel
