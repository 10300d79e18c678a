#pragma once
// What a save does to the numbers inside the records of a file that numbers
// its areas: the record at new position k becomes area k, and the areas it
// names (where expired files move, where uploads go) follow to their new
// positions.

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>

#include "ra/area_numbers.h"

namespace quorvel {

// Old area number -> the new position (from 1) of that area.
using NewPositions = std::map<AreaNumber, std::uint16_t>;

// The record as it is written at `newPosition`: AreaNum = newPosition;
// UploadArea, when not 0, the new position of the area it named, or 0 (this
// area itself) when that area is left out or never was; MoveArea, when not
// 0, the new position of the area it named. Every other byte as it was.
// A MoveArea that cannot follow is refused beforehand
// (FindMoveAreaThatCannotFollow); here it throws std::logic_error.
AreaRecord RenumberedRecord(const AreaRecord& record, std::uint16_t newPosition,
                            const NewPositions& positions);

// A kept area whose MoveArea names an area that the new order leaves out,
// or no area at all. 0 would delete the files that should move, and the old
// number would send them to whichever area bears it after the save.
struct MoveAreaThatCannotFollow {
  std::string areaName;
  std::uint16_t moveArea;
};

// The first of `keptRecords` (the areas of the new order, in that order)
// whose MoveArea cannot follow, or nothing.
std::optional<MoveAreaThatCannotFollow> FindMoveAreaThatCannotFollow(
    std::span<const AreaRecord> keptRecords, const NewPositions& positions);

}  // namespace quorvel
