/*
 * Fetches one old area record through the open FilesFile, moving its file position.
 */
#include "writeback/old_records.h"

namespace quorvel {

AreaRecord ReadOldRecord(RaFiles& ra, std::uint16_t record, DosFiles::Where where) {
  AreaRecord bytes{};
  // Record 1 seeks to 0; a record of 0 would wrap to 4294967295.
  ra.Files.SeekRecord(ra.FilesFile, static_cast<std::uint32_t>(record) - 1u, where);
  ra.Files.ReadRecord(ra.FilesFile, bytes, where);
  return bytes;
}

}  // namespace quorvel
