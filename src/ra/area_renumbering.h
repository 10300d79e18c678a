#pragma once
// What a save does to the numbers that name areas: in a file that numbers
// its areas the record at new position k becomes area k; in either layout
// the areas a record names (where expired files move, where uploads go), a
// user's current file area and CONFIG.RA's FailedScanArea follow their areas
// to their new positions.

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>

#include "ra/area_numbers.h"

namespace quorvel {

// Old area number -> the new position (from 1) of that area.
using NewPositions = std::map<AreaNumber, std::uint16_t>;

// The new number of the area whose old number is `number`: its new
// position, or nothing when the new order leaves it out or no area has it.
std::optional<std::uint16_t> NewNumberOf(const NewPositions& positions, std::uint16_t number);

// A reference that may name no area (UploadArea, a user's FileArea): 0
// stays 0, a kept area gets its new number, and one left out or naming no
// area becomes 0.
std::uint16_t FollowedOrNone(std::uint16_t reference, const NewPositions& positions);

// The record with the areas it names following them: UploadArea as
// FollowedOrNone has it (0 is this area itself, and stays), MoveArea, when
// not 0, the new number of the area it named. AreaNum and every other byte
// as they were: a record of a file that does not number its areas is
// written so. Nothing when the MoveArea cannot follow: such a record has no
// place in the new order (FindMoveAreaThatCannotFollow names it).
std::optional<AreaRecord> WithReferencesFollowing(const AreaRecord& record, const NewPositions& positions);

// The record as it is written at `newPosition`: AreaNum = newPosition;
// UploadArea, when not 0, the new position of the area it named, or 0 (this
// area itself) when that area is left out or never was; MoveArea, when not
// 0, the new position of the area it named. Every other byte as it was.
// Nothing when the MoveArea cannot follow, as for WithReferencesFollowing.
std::optional<AreaRecord> RenumberedRecord(const AreaRecord& record, std::uint16_t newPosition,
                                           const NewPositions& positions);

// A kept area whose MoveArea names an area that the new order leaves out,
// or no area at all. 0 would delete the files that should move, and the old
// number would send them to whichever area bears it after the save.
struct MoveAreaThatCannotFollow {
  std::string areaName;
  std::uint16_t moveArea;
  // The further kept areas whose MoveArea cannot follow either.
  std::size_t more = 0;
};

// The first of `keptRecords` (the areas of the new order, in that order)
// whose MoveArea cannot follow, with the count of the others; or nothing.
std::optional<MoveAreaThatCannotFollow> FindMoveAreaThatCannotFollow(
    std::span<const AreaRecord> keptRecords, const NewPositions& positions);

}  // namespace quorvel
