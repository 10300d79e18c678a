#pragma once
// A save that would change nothing: F10 then says so and saves nothing, so
// that a second save of the same order never replaces the backups of the
// first (the old FILES.RA in FILES.BAK, the dropped areas' files as .BAK).

#include "ra/ra_files.h"
#include "writeback/save_plan.h"

namespace quorvel {

// True when the save of `plan` would write a FILES.RA identical, byte for
// byte, to the present one, FILES.RDX already holds what it would write (or
// none is written), and no user's area and no failed-scan area would change.
// Reads FILES.RA and FILES.RDX; changes nothing.
bool SaveChangesNothing(RaFiles& ra, const SavePlan& plan);

}  // namespace quorvel
