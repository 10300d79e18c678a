/*
 * Supplies the CONFIG.RA-specific parts of the generic keep-and-replace steps: a check, an edit of
 * the bytes and a progress detail, bound together in one KeptFile. KeepCopyOf runs the check on
 * the live file's first block, then passes the backup's blocks through the edit into the temporary
 * file. ReplaceFromCopy puts that file in place, or has it written again from the backup through
 * the same edit.
 */
#include "writeback/steps/failed_scan_update.h"

#include "ra/config_record.h"
#include "writeback/save_file_names.h"
#include "writeback/save_halt.h"
#include "writeback/save_plan.h"

namespace quorvel {

namespace {

static_assert(KeptFileBlockSize >= ConfigRecordSize, "CONFIG.RA's fields lie in the first block");

std::string RowDetail(const FollowedFile& followed) {
  return " (FailedScanArea " + std::to_string(followed.from) + " -> " + std::to_string(followed.to) + ")";
}

// The new FailedScanArea of the bytes `block` holds from `offset` on, or a
// halt where it cannot follow: CONFIG.RA was changed since the plan.
std::uint16_t FollowedFailedScanArea(std::span<const std::uint8_t> block, std::uint64_t offset,
                                     const NewPositions& positions) {
  if (offset != 0) return 0;
  // An empty or truncated file also arrives at offset 0, so this test comes before the field is
  // read.
  if (block.size() < ConfigRecordSize) {
    throw SaveHalt("ERROR: CONFIG.RA changed after F10: it is shorter than " +
                   std::to_string(ConfigRecordSize) +
                   " bytes (is RA running?). Nothing more has been changed.");
  }
  const std::uint16_t area = FailedScanArea(block);
  if (area == 0) return 0;
  const std::optional<std::uint16_t> followed = NewNumberOf(positions, area);
  if (!followed) {
    throw SaveHalt("ERROR: CONFIG.RA changed after F10: its FailedScanArea " + std::to_string(area) +
                   " is not in the new order (is RA running?). Set it to an area of the new order "
                   "or to 0; nothing more has been changed.");
  }
  return *followed;
}

// Only the throw matters here, so the number is dropped. It runs before CopyFiles replaces an
// older backup.
void HaltUnlessFailedScanFollows(std::span<const std::uint8_t> block, std::uint64_t offset,
                         const NewPositions& positions) {
  FollowedFailedScanArea(block, offset, positions);
}

void FollowFailedScanArea(std::span<std::uint8_t> block, std::uint64_t offset, const NewPositions& positions,
                          FollowedFile& followed) {
  if (offset != 0) return;
  followed.to = FollowedFailedScanArea(block, offset, positions);
  // Read before WriteWord overwrites the field. If area 12 moves to 7, from is 12, to is 7 and
  // changed grows by 1; a 0 stays 0 and counts as unchanged.
  followed.from = FailedScanArea(block);
  ++followed.records;
  followed.changed += followed.to != followed.from ? 1 : 0;
  WriteWord(block, config_field::FailedScanArea, followed.to);
}

bool HomeNamesInLowerCase(const SavePlan& plan) { return plan.lowerCaseNames.home; }

}  // namespace

const KeptFile ConfigRaFile{ConfigRaName,      ConfigBakName,        ConfigRaTempName, ConfigRaDirectory,
                            HomeNamesInLowerCase, FollowFailedScanArea, RowDetail,
                            HaltUnlessFailedScanFollows};

bool ConfigRaChanges(const SavePlan& plan) { return plan.failedScan.Changes(); }

// File names are appended directly, so raHome must already end in a separator.
std::string ConfigRaDirectory(const SavePlan& plan) { return plan.raHome; }

void RunKeepConfigRa(SaveRun& run, const SaveStepRow&) { KeepCopyOf(run, ConfigRaFile); }

void RunReplaceConfigRa(SaveRun& run, const SaveStepRow& row) { ReplaceFromCopy(run, row, ConfigRaFile); }

}  // namespace quorvel
