#pragma once
// The records of a save's new FILES.RA and its new FILES.RDX, by one rule for the check that finds
// an order unchanged (from the area model) and for the step that writes them
// (from FILES.BAK): the area at position k keeps every byte of its record
// but the numbers that name areas, which follow the plan's map; in a file
// that numbers its areas it becomes area k.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "areas/area_model.h"
#include "ra/area_record.h"
#include "ra/area_renumbering.h"
#include "writeback/save_plan.h"

namespace quorvel {

// Record k of the new FILES.RA (k from 1), made from `old`, the record of
// the area the plan puts at position k; 168 zero bytes for an empty entry,
// whose `old` is not looked at. Nothing when the record's MoveArea names an
// area that the new order leaves out, or no area: the checks refuse such an
// order before the save begins.
std::optional<AreaRecord> NewRecordAt(const SavePlan& plan, const NewPositions& numbers, std::size_t k,
                                      const AreaRecord& old);

// The bytes of FILES.RDX after a save of `plan`, where the file numbers its
// areas.
std::vector<std::uint8_t> NewFilesRdx(const SavePlan& plan);

// The first area of the new order whose MoveArea names an area that the new
// order leaves out, or no area; nothing when every one can follow.
std::optional<MoveAreaThatCannotFollow> FindMoveAreaThatCannotFollowIn(const AreaModel& areas,
                                                                       const SavePlan& plan,
                                                                       const NewPositions& numbers);

}  // namespace quorvel
