/*
 * Builds in memory what the planned save would write and compares it with what is on disk. Planned
 * changes to users and the failed-scan area are asked first, as they need no reading; then comes
 * FILES.RA, by size and record by record, and FILES.RDX last. The first difference ends the
 * comparison with false.
 */
#include "writeback/checks/unchanged_order.h"

#include <vector>

#include "areas/slot_record.h"
#include "platform/files/dos_file_constants.h"
#include "writeback/area_references.h"
#include "writeback/steps/files_rdx_writing.h"
#include "writeback/steps/whole_blocks.h"

namespace quorvel {

namespace {

constexpr std::size_t BlockSize = 1 << 16;

// The whole file `name`, or nothing when it does not open.
std::optional<std::vector<std::uint8_t>> WholeFile(DosFiles& files, const std::string& name) {
  DosFile file;
  if (files.TryOpenForReading(file, name, ByteRecordSize) != 0) return std::nullopt;
  std::vector<std::uint8_t> bytes;
  std::vector<std::uint8_t> block(BlockSize);
  ReadInBlocks(files, file, block, [&](std::span<std::uint8_t> part, std::uint64_t) {
    bytes.insert(bytes.end(), part.begin(), part.end());
  });
  files.CloseFile(file);
  return bytes;
}

}  // namespace

bool SaveChangesNothing(RaFiles& ra, const SavePlan& plan) {
  // A user whose area moves, or a failed-scan area that does, is a change.
  if (plan.users.Changes() || plan.failedScan.Changes()) return false;
  const std::optional<std::vector<std::uint8_t>> present = WholeFile(ra.Files, ra.FilesFile.name);
  // The sizes must agree before the loop, which takes AreaRecordSize bytes per position from
  // `present` with no bounds check of its own.
  if (!present || present->size() != plan.positions.size() * AreaRecordSize) return false;
  const NewPositions positions = NewPositionsOf(plan);
  for (std::size_t k = 1; k <= plan.positions.size(); ++k) {
    const AreaRecord record = NewRecordAt(ra, plan, positions, k);
    // Positions count from 1 but offsets from 0: position 3 starts at 2 * AreaRecordSize.
    const auto stored = present->begin() + static_cast<std::ptrdiff_t>((k - 1) * AreaRecordSize);
    if (!std::equal(record.begin(), record.end(), stored)) {
      return false;
    }
  }
  ra.Files.SeekRecord(ra.FilesFile, 0);
  if (!plan.numbersAreas) return true;
  const std::optional<std::vector<std::uint8_t>> index = WholeFile(ra.Files, plan.raHome + "FILES.RDX");
  // An index that does not open counts as a change.
  return index && *index == NewFilesRdx(plan);
}

}  // namespace quorvel
