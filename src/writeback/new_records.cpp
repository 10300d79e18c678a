/*
 * Turns a plan into the contents of the new area files, and looks for a MoveArea that cannot
 * follow the new order. The plan says which old record goes where; the map in `numbers` redirects
 * references.
 */
#include "writeback/new_records.h"

#include <vector>

#include "ra/files_rdx.h"

namespace quorvel {

std::optional<AreaRecord> NewRecordAt(const SavePlan& plan, const NewPositions& numbers, std::size_t k,
                                      const AreaRecord& old) {
  const PlannedPosition& position = plan.positions[k - 1];
  // An empty entry gives a zeroed record, not nullopt, which would mean a reference that cannot
  // follow.
  if (!position) return AreaRecord{};
  // Numbered by position, the record keeps AreaNum 0; the areas it names
  // follow all the same.
  if (!plan.numbersAreas) return WithReferencesFollowing(old, numbers);
  return RenumberedRecord(old, static_cast<std::uint16_t>(k), numbers);
}

std::vector<std::uint8_t> NewFilesRdx(const SavePlan& plan) {
  std::vector<bool> holdsArea;
  holdsArea.reserve(plan.positions.size());
  for (const PlannedPosition& position : plan.positions) holdsArea.push_back(position.has_value());
  return FilesRdxForNewOrder(holdsArea);
}

std::optional<MoveAreaThatCannotFollow> FindMoveAreaThatCannotFollowIn(const AreaModel& areas,
                                                                       const SavePlan& plan,
                                                                       const NewPositions& numbers) {
  std::vector<AreaRecord> kept;
  for (const PlannedPosition& position : plan.positions) {
    // Empty positions are skipped, so an index in `kept` is no position: with position 2 empty,
    // position 3 becomes kept[1].
    if (position) kept.push_back(areas.RecordOf(position->oldRecord));
  }
  return FindMoveAreaThatCannotFollow(std::span<const AreaRecord>(kept), numbers);
}

}  // namespace quorvel
