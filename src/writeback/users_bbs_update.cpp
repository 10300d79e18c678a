/*
 * Moves users' FileArea to the new area numbers in two phases. PlanUsersBbs reads the file once,
 * counts the users whose area changes and records in plan.users how far it got. The Run steps then
 * pass one KeptFile description, with FollowFileAreas as the change to make, to the kept-file
 * functions. Planning has to come first, because the row text, the test and the directory are
 * taken from plan.users.
 */
#include "writeback/users_bbs_update.h"

#include <vector>

#include "ra/users_bbs.h"
#include "writeback/area_references.h"
#include "writeback/kept_file_steps.h"
#include "writeback/ra_file_lookup.h"

namespace quorvel {

namespace {

// FollowFileAreas and the count in PlanUsersBbs start at offset 0 of a block, so both would miss a
// record split between two blocks.
static_assert(KeptFileBlockSize % UserRecordSize == 0, "a block holds whole user records");

constexpr std::uint32_t ByteRecord = 1;

std::string RowText(const SavePlan& plan) {
  return "Updating: USERS.BBS (" + std::to_string(plan.users.changed) + " of " +
         std::to_string(plan.users.total) + " users) ... ";
}

// Each whole record of `block`: a FileArea that names a kept area gets its
// new number, one that names an area left out or none becomes 0. The bytes
// of a last record cut short stay as they are.
void FollowFileAreas(std::span<std::uint8_t> block, std::uint64_t, const NewPositions& positions) {
  for (std::size_t at = 0; at + UserRecordSize <= block.size(); at += UserRecordSize) {
    const std::span<std::uint8_t> record = block.subspan(at, UserRecordSize);
    SetUserFileArea(record, FollowedOrNone(UserFileArea(record), positions));
  }
}

const KeptFile UsersBbs{UsersBbsName,          UsersBakName, UsersBbsTempName, SaveStepId::KeepUsersBbs,
                        UsersBbsDirectory,     RowText,      FollowFileAreas};

}  // namespace

bool UsersBbsChanges(const SavePlan& plan) { return plan.users.Changes(); }

std::string UsersBbsDirectory(const SavePlan& plan) { return plan.users.directory; }

void PlanUsersBbs(RaFiles& ra, SavePlan& plan) {
  DosFiles& files = ra.Files;
  PlannedUsers& users = plan.users;
  std::string directory = MsgBasePath(ra.Config);
  if (directory.empty()) return;
  // The file name is appended directly to this string when the file is opened.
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

  const NewPositions positions = NewPositionsOf(plan);
  // Counted in locals, so a read that fails halfway leaves the plan's own counts untouched.
  std::uint32_t changed = 0;
  std::uint32_t total = 0;
  DosFile file;
  users.readCode = files.TryOpenForReading(file, directory + users.file.name, ByteRecord);
  if (users.readCode != 0) return;
  try {
    std::vector<std::uint8_t> block(KeptFileBlockSize);
    ReadInBlocks(files, file, block, [&](std::span<std::uint8_t> bytes, std::uint64_t) {
      // Counts a cut-off last record too, which the loop below skips; the remainder test after the
      // read depends on that.
      users.size += bytes.size();
      for (std::size_t at = 0; at + UserRecordSize <= bytes.size(); at += UserRecordSize) {
        const std::uint16_t area = UserFileArea(bytes.subspan(at, UserRecordSize));
        ++total;
        if (FollowedOrNone(area, positions) != area) ++changed;
      }
    });
    files.CloseFile(file);
  } catch (const FatalError& failed) {
    // Nothing has changed yet: a failure to read is the check's refusal.
    users.readCode = failed.code();
    return;
  }
  // Returning here leaves users.directory, changed and total as they were. Two whole records and
  // 10 stray bytes, for example, leave a remainder of 10 and end the planning here.
  if (changed == 0 || users.size % UserRecordSize != 0) return;
  users.directory = directory;
  users.changed = changed;
  users.total = total;
}

void RunKeepUsersBbs(SaveRun& run, const SaveStepRow&) { KeepCopyOf(run, UsersBbs); }

void RunReplaceUsersBbs(SaveRun& run, const SaveStepRow&) { ReplaceFromCopy(run, UsersBbs); }

}  // namespace quorvel
