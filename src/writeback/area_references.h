#pragma once
// The areas of a save's new order as the save renumbers them, in a file that
// numbers its areas: where each old area number goes, and whether every
// MoveArea can follow.

#include <optional>

#include "ra/area_renumbering.h"
#include "ra/ra_files.h"
#include "writeback/save_plan.h"

namespace quorvel {

// Old area number -> new position of every area the plan moves.
NewPositions NewPositionsOf(const SavePlan& plan);

// Record k of the new FILES.RA (k from 1): the old record of the area at
// position k, renumbered as the file's layout asks, or 168 zero bytes for an
// empty entry. Reads the old record from FilesFile.
AreaRecord NewRecordAt(RaFiles& ra, const SavePlan& plan, const NewPositions& positions,
                       std::size_t k);

// The first area of the new order whose MoveArea names an area that the new
// order leaves out, or no area; nothing when every one can follow.
std::optional<MoveAreaThatCannotFollow> FindMoveAreaThatCannotFollowIn(const AreaModel& areas,
                                                                       const SavePlan& plan);

}  // namespace quorvel
