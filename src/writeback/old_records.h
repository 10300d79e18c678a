#pragma once
// The records of the FILES.RA a save starts from, as the save reads them
// from the disk: from FilesFile, which is open on FILES.RA until the save
// moves it and on FILES.BAK from then on. Only the save's writers and the
// completion's look at FILES.BAK read records from the disk; the editor and
// the checks take them from the area model.

#include <cstdint>

#include "platform/files/dos_files.h"
#include "ra/area_numbers.h"
#include "ra/area_record.h"
#include "ra/ra_files.h"

namespace quorvel {

// Reads record `record` (from 1) from FilesFile: a seek to record - 1 and
// one record.
AreaRecord ReadOldRecord(RaFiles& ra, std::uint16_t record,
                         DosFiles::Where where = DosFiles::Where::current());

// The area number of record `record`, whose bytes are `bytes`: its AreaNum
// where the file numbers its areas, else the record number.
inline AreaNumber OldAreaNumber(bool numbersAreas, std::uint16_t record, const AreaRecord& bytes) {
  return AreaNumberOf(numbersAreas, RecordNumber(record), bytes);
}

}  // namespace quorvel
