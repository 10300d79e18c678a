#pragma once
// The FILES.RA record a list slot stands for, and the area number it has.

#include <cstdint>

#include "platform/files/dos_files.h"
#include "ra/area_numbers.h"
#include "ra/area_record.h"
#include "ra/ra_files.h"

namespace quorvel {

// Reads record `slot` from FilesFile (seek to slot - 1, one record). For
// SlotEmpty and SlotLastDummy nothing is read and 168 zero bytes stand in.
AreaRecord ReadAreaRecord(RaFiles& ra, std::uint16_t slot,
                          DosFiles::Where where = DosFiles::Where::current());

// The area number of the record that slot `slot` (a record number, not
// SlotEmpty or SlotLastDummy) stands for; `record` is its contents.
AreaNumber SlotAreaNumber(const RaFiles& ra, std::uint16_t slot, const AreaRecord& record);
// The same, reading the record only where the file numbers its areas.
AreaNumber SlotAreaNumber(RaFiles& ra, std::uint16_t slot);

}  // namespace quorvel
