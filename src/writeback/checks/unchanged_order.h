#pragma once
// A save that would change nothing: F10 then says so and saves nothing, so
// that a second save of the same order never replaces the backups of the
// first (the old FILES.RA in FILES.BAK, the dropped areas' files as .BAK).

#include "areas/area_model.h"
#include "writeback/save_plan.h"

namespace quorvel {

// True when the save would write a FILES.RA identical, byte for byte, to
// the one start-up read, FILES.RDX already holds what it would write (or
// none is written), and no user's area and no failed-scan area would
// change. Reads nothing: the records in use are those of the area model,
// each compared whole; the records not in use, which the model does not
// hold, are told by the CRC-32 of the whole file taken at start-up. F10
// has found FILES.RA unchanged since start-up before it asks.
bool SaveChangesNothing(const AreaModel& areas, const PlannedSave& save);

}  // namespace quorvel
