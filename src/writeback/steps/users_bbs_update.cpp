#include "writeback/steps/users_bbs_update.h"

#include "ra/users_bbs.h"
#include "writeback/save_file_names.h"
#include "writeback/save_plan.h"

namespace quorvel {

namespace {

static_assert(KeptFileBlockSize % UserRecordSize == 0, "a block holds whole user records");

std::string RowDetail(const FollowedFile& followed) {
  return " (" + std::to_string(followed.changed) + " of " + std::to_string(followed.records) + " users)";
}

// Each whole record of `block`: a FileArea that names a kept area gets its
// new number, one that names an area left out or none becomes 0. The bytes
// of a last record cut short stay as they are.
void FollowFileAreas(std::span<std::uint8_t> block, std::uint64_t, const NewPositions& positions,
                     FollowedFile& followed) {
  for (std::size_t at = 0; at + UserRecordSize <= block.size(); at += UserRecordSize) {
    const std::span<std::uint8_t> record = block.subspan(at, UserRecordSize);
    const std::uint16_t area = UserFileArea(record);
    const std::uint16_t next = FollowedOrNone(area, positions);
    SetUserFileArea(record, next);
    ++followed.records;
    followed.changed += next != area ? 1 : 0;
  }
}

bool MessageBaseNamesInLowerCase(const SavePlan& plan) { return plan.lowerCaseNames.messageBase; }

}  // namespace

const KeptFile UsersBbsFile{UsersBbsName, UsersBakName, UsersBbsTempName, UsersBbsDirectory, MessageBaseNamesInLowerCase, FollowFileAreas,
                            RowDetail};

bool UsersBbsChanges(const SavePlan& plan) { return plan.users.Changes(); }

std::string UsersBbsDirectory(const SavePlan& plan) { return plan.users.directory; }

void RunKeepUsersBbs(SaveRun& run, const SaveStepRow&) { KeepCopyOf(run, UsersBbsFile); }

void RunReplaceUsersBbs(SaveRun& run, const SaveStepRow& row) { ReplaceFromCopy(run, row, UsersBbsFile); }

}  // namespace quorvel
