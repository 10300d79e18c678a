#pragma once
// The FILES.RA record a list slot stands for.

#include <cstdint>

#include "platform/dos_files.h"
#include "ra/area_record.h"
#include "ra/ra_files.h"

namespace quorvel {

// Reads record `slot` from FilesFile (seek to slot - 1, one record). For
// SlotEmpty and SlotLastDummy nothing is read and 168 zero bytes stand in.
AreaRecord ReadAreaRecord(RaFiles& ra, std::uint16_t slot,
                          DosFiles::Where where = DosFiles::Where::current());

}  // namespace quorvel
