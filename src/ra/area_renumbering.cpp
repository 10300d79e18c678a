#include "ra/area_renumbering.h"

#include <stdexcept>

namespace quorvel {

namespace {

std::optional<std::uint16_t> NewPositionOf(const NewPositions& positions, std::uint16_t number) {
  const auto found = positions.find(AreaNumber(number));
  if (found == positions.end()) return std::nullopt;
  return found->second;
}

}  // namespace

AreaRecord RenumberedRecord(const AreaRecord& record, std::uint16_t newPosition,
                            const NewPositions& positions) {
  AreaRecord renumbered = record;
  WriteWord(renumbered, area_field::AreaNum, newPosition);
  if (const std::uint16_t upload = UploadArea(record); upload != 0) {
    WriteWord(renumbered, area_field::UploadArea, NewPositionOf(positions, upload).value_or(0));
  }
  if (const std::uint16_t move = MoveArea(record); move != 0) {
    const std::optional<std::uint16_t> target = NewPositionOf(positions, move);
    if (!target) {
      throw std::logic_error("RenumberedRecord: MoveArea " + std::to_string(move) +
                             " names no area of the new order");
    }
    WriteWord(renumbered, area_field::MoveArea, *target);
  }
  return renumbered;
}

std::optional<MoveAreaThatCannotFollow> FindMoveAreaThatCannotFollow(
    std::span<const AreaRecord> keptRecords, const NewPositions& positions) {
  for (const AreaRecord& record : keptRecords) {
    const std::uint16_t move = MoveArea(record);
    if (move != 0 && !NewPositionOf(positions, move)) {
      return MoveAreaThatCannotFollow{AreaName(record), move};
    }
  }
  return std::nullopt;
}

}  // namespace quorvel
