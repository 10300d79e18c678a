#pragma once
// Whether FILES.RA is still the file start-up read: the editor's lists and
// every check stand on the records start-up kept, and a FILES.RA that
// another program has written since (RA's own set-up, a second editor)
// would have the save put areas in places the sysop never saw. F10 asks it
// before anything else.

#include "areas/area_model.h"
#include "platform/failure.h"
#include "ra/ra_files.h"

namespace quorvel {

// Reads FILES.RA in the RA home whole, by its name (a file put in its place
// since is found too), and sets its size and CRC-32 against those start-up
// took. A FILES.RA of other bytes is "FILES.RA was changed since Quorvel
// started"; one that cannot be read is refused with its DOS code.
Problem FilesRaChangedSinceStart(RaFiles& ra, const AreaModel& areas);

}  // namespace quorvel
