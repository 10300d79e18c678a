/*
 * Turns a list slot into its FILES.RA record and its area number.
 */
#include "areas/slot_record.h"

#include "areas/area_list.h"

namespace quorvel {

AreaRecord ReadAreaRecord(RaFiles& ra, std::uint16_t slot, DosFiles::Where where) {
  AreaRecord record{};
  if (slot == SlotEmpty || slot == SlotLastDummy) return record;
  // Slots count from 1 and file records from 0: slot 1 is read at position 0.
  ra.Files.SeekRecord(ra.FilesFile, static_cast<std::uint32_t>(slot) - 1u, where);
  ra.Files.ReadRecord(ra.FilesFile, record, where);
  return record;
}

AreaNumber SlotAreaNumber(const RaFiles& ra, std::uint16_t slot, const AreaRecord& record) {
  return AreaNumberOf(ra.NumbersAreas, RecordNumber(slot), record);
}

AreaNumber SlotAreaNumber(RaFiles& ra, std::uint16_t slot) {
  // Without numbered areas the slot itself is the area number, which saves a disk read.
  if (!ra.NumbersAreas) return AreaNumber(slot);
  return SlotAreaNumber(ra, slot, ReadAreaRecord(ra, slot));
}

}  // namespace quorvel
