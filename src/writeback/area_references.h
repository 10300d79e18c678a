#pragma once
// The areas of the New Area Listing as a save renumbers them, in a file that
// numbers its areas: where each old area number goes, and whether every
// MoveArea can follow.

#include <optional>

#include "lists/area_list.h"
#include "ra/area_renumbering.h"
#include "ra/ra_files.h"

namespace quorvel {

// Old area number -> new position of every area in NewList (its records read
// from FilesFile).
NewPositions NewPositionsOf(RaFiles& ra, const AreaList& newList);

// The first area of NewList whose MoveArea names an area that NewList leaves
// out, or no area; nothing when every one can follow.
std::optional<MoveAreaThatCannotFollow> FindMoveAreaThatCannotFollowIn(RaFiles& ra,
                                                                       const AreaList& newList,
                                                                       const NewPositions& positions);

}  // namespace quorvel
