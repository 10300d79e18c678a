/*
 * Carries area references through a save by looking up each old number in one map of new
 * positions. An upload reference that finds no entry falls back to 0, while a move reference that
 * finds none makes the whole record fail. The search at the end applies that same move test to the
 * kept records, so it reports the ones the rewriting functions turn down.
 */
#include "ra/area_renumbering.h"

namespace quorvel {

std::optional<std::uint16_t> NewNumberOf(const NewPositions& positions, std::uint16_t number) {
  const auto found = positions.find(AreaNumber(number));
  if (found == positions.end()) return std::nullopt;
  return found->second;
}

std::uint16_t FollowedOrNone(std::uint16_t reference, const NewPositions& positions) {
  if (reference == 0) return 0;
  return NewNumberOf(positions, reference).value_or(0);
}

std::optional<AreaRecord> WithReferencesFollowing(const AreaRecord& record, const NewPositions& positions) {
  AreaRecord followed = record;
  // With positions {7 -> 2}, an UploadArea of 7 becomes 2 and one of 9 becomes 0.
  WriteWord(followed, area_field::UploadArea, FollowedOrNone(UploadArea(record), positions));
  if (const std::uint16_t move = MoveArea(record); move != 0) {
    const std::optional<std::uint16_t> target = NewNumberOf(positions, move);
    if (!target) return std::nullopt;
    WriteWord(followed, area_field::MoveArea, *target);
  }
  return followed;
}

// `record` must still hold old numbers: a second pass would look up new numbers as if they were
// old.
std::optional<AreaRecord> RenumberedRecord(const AreaRecord& record, std::uint16_t newPosition,
                                           const NewPositions& positions) {
  std::optional<AreaRecord> renumbered = WithReferencesFollowing(record, positions);
  if (renumbered) WriteWord(*renumbered, area_field::AreaNum, newPosition);
  return renumbered;
}

std::optional<MoveAreaThatCannotFollow> FindMoveAreaThatCannotFollow(
    std::span<const AreaRecord> keptRecords, const NewPositions& positions) {
  std::optional<MoveAreaThatCannotFollow> first;
  for (const AreaRecord& record : keptRecords) {
    const std::uint16_t move = MoveArea(record);
    if (move == 0 || NewNumberOf(positions, move)) continue;
    if (first) {
      // Three failing records give the first one's name and `more` = 2.
      ++first->more;
    } else {
      first = MoveAreaThatCannotFollow{AreaName(record), move};
    }
  }
  return first;
}

}  // namespace quorvel
