#include "writeback/steps/users_bbs_update.h"

#include <vector>

#include "platform/files/dos_file_constants.h"
#include "ra/users_bbs.h"
#include "writeback/area_references.h"
#include "writeback/ra_file_lookup.h"
#include "writeback/steps/kept_file_steps.h"
#include "writeback/steps/whole_blocks.h"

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

const KeptFile UsersBbs{UsersBbsName,      UsersBakName,    UsersBbsTempName, SaveStepId::KeepUsersBbs,
                        UsersBbsDirectory, FollowFileAreas, RowDetail};

}  // namespace

bool UsersBbsChanges(const SavePlan& plan) { return plan.users.Changes(); }

std::string UsersBbsDirectory(const SavePlan& plan) { return plan.users.directory; }

void PlanUsersBbs(RaFiles& ra, SavePlan& plan) {
  DosFiles& files = ra.Files;
  PlannedUsers& users = plan.users;
  std::string directory = MsgBasePath(ra.Config);
  if (directory.empty()) return;
  if (directory.back() != '\\') directory.push_back('\\');
  users.lookedIn = directory;
  HostStat stat;
  users.directoryCode = files.LookAtDirectory(directory, &stat);
  if (users.directoryCode != 0) {
    users.driveUnmapped = OnUnmappedDrive(files, directory);
    return;
  }
  users.file = LookForRaFile(files, directory, UsersBbsName);
  if (users.file.code != 0 || !users.file.twin.empty()) return;

  // Read up to the first user whose area changes: that is enough to know
  // that the file changes, and how many do is counted as it is rewritten.
  const NewPositions positions = NewPositionsOf(plan);
  bool changes = false;
  DosFile file;
  users.readCode = files.TryOpenForReading(file, directory + users.file.name, ByteRecordSize);
  if (users.readCode != 0) return;
  try {
    users.size = files.RecordCount(file);
    std::vector<std::uint8_t> block(KeptFileBlockSize);
    for (std::size_t read = 0; !changes && (read = FillBlock(files, file, block)) > 0;) {
      for (std::size_t at = 0; !changes && at + UserRecordSize <= read; at += UserRecordSize) {
        const std::uint16_t area = UserFileArea(std::span(block).subspan(at, UserRecordSize));
        changes = FollowedOrNone(area, positions) != area;
      }
      if (read < block.size()) break;
    }
    files.CloseFile(file);
  } catch (const FatalError& failed) {
    // Nothing has changed yet: a failure to read is the check's refusal.
    users.readCode = failed.code();
    CloseAfterAFailure(files, file);
    return;
  }
  if (changes && users.size % UserRecordSize == 0) users.directory = directory;
}

void RunKeepUsersBbs(SaveRun& run, const SaveStepRow&) { KeepCopyOf(run, UsersBbs); }

void RunReplaceUsersBbs(SaveRun& run, const SaveStepRow&) { ReplaceFromCopy(run, UsersBbs); }

}  // namespace quorvel
