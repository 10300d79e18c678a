#include "writeback/steps/kept_file_steps.h"

#include <vector>

#include "platform/files/dos_file_constants.h"
#include "platform/files/dos_whole_file.h"
#include "platform/program_exit.h"
#include "platform/crc32.h"
#include "platform/files/host/host_ownership.h"
#include "writeback/name_case.h"
#include "writeback/save_halt.h"
#include "writeback/save_run.h"
#include "writeback/save_table.h"
#include "writeback/whole_blocks.h"

namespace quorvel {

namespace {

// The files are read and written as bytes: a record number is a byte offset.

void OpenForReading(DosFiles& files, DosFile& file, const std::string& name) {
  std::string reason;
  if (const int code = files.TryOpenForReading(file, name, ByteRecordSize, &reason); code != 0) {
    throw FatalError(code, "quorvel: open " + file.hostPath + ": " + reason);
  }
}

// The size and CRC-32 of what the file holds now; nothing when it is not
// there. Any other failure to open it is fatal with its own cause: a file
// that cannot be read is no file changed.
std::optional<KeptCopy> CopyNowThere(DosFiles& files, const std::string& name,
                                     std::vector<std::uint8_t>& block) {  // cppcheck-suppress constParameter ; the blocks are read into it
  DosFile file;
  std::string reason;
  if (const int code = files.TryOpenForReading(file, name, ByteRecordSize, &reason); code != 0) {
    if (code == DosFileNotFound) return std::nullopt;
    throw FatalError(code, "quorvel: " + file.hostPath + " cannot be read: " + reason);
  }
  KeptCopy now;
  ReadInBlocks(files, file, block, [&](std::span<std::uint8_t> bytes, std::uint64_t) {
    now.crc = Crc32(bytes, now.crc);
    now.size += bytes.size();
  });
  files.CloseFile(file);
  return now;
}

// The owner, group and mode of `name`, where it is there.
std::optional<HostOwnership> OwnershipThere(DosFiles& files, const std::string& name) {
  HostStat stat;
  if (files.LookAtFile(name, &stat) != 0) return std::nullopt;
  return OwnershipOf(stat);
}

// What a file is now, by its entry alone; nothing when it is not there, is
// no regular file, or bears a time before 1970.
std::optional<FileIdentity> IdentityThere(DosFiles& files, const std::string& name) {
  HostStat stat;
  if (files.LookAtFile(name, &stat) != 0 || !stat.isRegular || stat.modifiedNs < 0 || stat.changedNs < 0) {
    return std::nullopt;
  }
  return FileIdentity{stat.inode, stat.size, static_cast<std::uint64_t>(stat.modifiedNs),
                      static_cast<std::uint64_t>(stat.changedNs)};
}

// What a row's start ends in, before the step says what it did.
constexpr std::string_view RowStartEnd = " ... ";

}  // namespace

std::string PathOf(const SavePlan& plan, const KeptFile& file, std::string_view name) {
  return file.directory(plan) + NameInCase(file.lowerCaseNames(plan), name);
}

void HaltForChangedFile(const KeptFile& file) {
  throw SaveHalt("ERROR: " + std::string(file.name) + " changed after this save kept it as " +
                 std::string(file.backupName) + " (is RA running?). Nothing more has been changed.");
}

void KeepCopyOf(SaveRun& run, const KeptFile& file) {
  DosFiles& files = run.ra.Files;
  const std::string liveName = PathOf(run.plan, file, file.name);
  const std::string backupName = PathOf(run.plan, file, file.backupName);
  const std::string tempName = PathOf(run.plan, file, file.tempName);
  const NewPositions& positions = run.numbers;
  std::vector<std::uint8_t> block(KeptFileBlockSize);
  // The live file opens for reading, or the save stops with its cause.
  {
    DosFile live;
    OpenForReading(files, live, liveName);
    if (file.checkBeforeKeeping != nullptr) {
      file.checkBeforeKeeping(std::span(block).first(FillBlock(files, live, block)), 0, positions);
    }
    files.CloseFile(live);
  }
  const std::optional<HostOwnership> owner = OwnershipThere(files, liveName);
  KeptCopy kept;
  PreparedFile prepared;
  FollowedFile followed;
  WriteTemporaryFile(files, tempName, [&](DosFile& temp) {
    if (owner) files.KeepOwnership(temp, *owner);
    // The temporary file is made before the live file is looked at: a
    // change to the live file after that look takes a change time no
    // earlier than the temporary file's.
    const std::optional<FileIdentity> made = IdentityThere(files, tempName);
    const std::optional<FileIdentity> live = IdentityThere(files, liveName);
    // The backup, made in the kernel, takes the live file's owner, group and
    // mode; an older one is replaced (it is no copy that this save made).
    DosFileCopy copy;
    copy.source = liveName;
    copy.destination = backupName;
    files.CopyFiles(std::span(&copy, 1));
    if (copy.sourceCode != 0) {
      throw FatalError(copy.sourceCode, "quorvel: " + DosFiles::Shown(liveName) + " cannot be read (DOS error " +
                                            std::to_string(copy.sourceCode) + ")");
    }
    if (copy.failure) throw *copy.failure;
    // The one pass: the backup's bytes, their CRC, the new file's bytes and
    // theirs.
    DosFile backup;
    OpenForReading(files, backup, backupName);
    ReadInBlocks(files, backup, block, [&](std::span<std::uint8_t> bytes, std::uint64_t offset) {
      kept.crc = Crc32(bytes, kept.crc);
      kept.size += bytes.size();
      file.follow(bytes, offset, positions, followed);
      prepared.written.crc = Crc32(bytes, prepared.written.crc);
      prepared.written.size += bytes.size();
      files.WriteAll(temp, bytes);
    });
    files.FlushFile(backup);
    files.CloseFile(backup);
    if (made && live && live->changedNs + SettledNs <= made->changedNs) prepared.live = live;
  });
  prepared.records = followed.records;
  prepared.changed = followed.changed;
  prepared.from = followed.from;
  prepared.to = followed.to;
  run.entryValues = KeptCopyValues(kept);
  for (std::string& value : PreparedFileValues(prepared)) run.entryValues.push_back(std::move(value));
}

KeptCopy WriteFromCopy(SaveRun& run, const KeptFile& file, FollowedFile& followed, bool again) {
  DosFiles& files = run.ra.Files;
  const std::string liveName = PathOf(run.plan, file, file.name);
  const std::string backupName = PathOf(run.plan, file, file.backupName);
  const std::optional<KeptCopy> kept = run.Journal().KeptCopyOf(RowKeeping(file).step);
  if (!kept) throw std::logic_error("ReplaceFromCopy: no kept copy of " + liveName);
  const NewPositions& positions = run.numbers;
  // The new file takes the owner, group and mode of the one it replaces,
  // or of the kept copy where that is gone.
  std::optional<HostOwnership> owner = OwnershipThere(files, liveName);
  if (!owner) owner = OwnershipThere(files, backupName);

  DosFile backup;
  OpenForReading(files, backup, backupName);
  std::vector<std::uint8_t> block(KeptFileBlockSize);
  KeptCopy written;
  const std::string tempName = PathOf(run.plan, file, file.tempName);
  WriteFileWhole(
      files, tempName, liveName, again ? WholeFileRename::OntoAFreeName : WholeFileRename::Replacing,
      [&](DosFile& temp) {
        if (owner) files.KeepOwnership(temp, *owner);
        KeptCopy read;
        ReadInBlocks(files, backup, block, [&](std::span<std::uint8_t> bytes, std::uint64_t offset) {
          read.crc = Crc32(bytes, read.crc);
          read.size += bytes.size();
          file.follow(bytes, offset, positions, followed);
          written.crc = Crc32(bytes, written.crc);
          written.size += bytes.size();
          files.WriteAll(temp, bytes);
        });
        files.CloseFile(backup);
        if (read != *kept) {
          throw SaveHalt("ERROR: " + std::string(file.backupName) + " is no longer the copy of " +
                         std::string(file.name) + " that this save kept. Nothing more has been changed.");
        }
      },
      [&] {
        if (again) return;
        // Only the kept copy, or its translation put in place by this step
        // before a stop, may be replaced: anything else was written since.
        // The translation is read back only where the file is not the kept
        // copy. A file that is gone is made from the kept copy.
        const std::optional<KeptCopy> now = CopyNowThere(files, liveName, block);
        if (now && *now != *kept && *now != CopyNowThere(files, tempName, block)) HaltForChangedFile(file);
      });
  return written;
}

void ReplaceFromCopy(SaveRun& run, const SaveStepRow& row, const KeptFile& file) {
  DosFiles& files = run.ra.Files;
  const std::string directory = file.directory(run.plan);
  const std::string liveName = directory + std::string(file.name);
  const std::string tempName = PathOf(run.plan, file, file.tempName);
  const SaveStepId keeping = RowKeeping(file).step;
  const std::optional<KeptCopy> kept = run.Journal().KeptCopyOf(keeping);
  const std::optional<PreparedFile> prepared = run.Journal().PreparedBy(keeping);
  FollowedFile followed;
  KeptCopy written;
  // The new file that the keeping step wrote is put in place as it stands,
  // where it is still there whole. A stop after its rename, or a journal of
  // a save that wrote none, has it written again from the kept copy.
  const std::optional<FileIdentity> temp = IdentityThere(files, tempName);
  if (kept && prepared && temp && temp->size == prepared->written.size) {
    written = prepared->written;
    followed = FollowedFile{prepared->records, prepared->changed, prepared->from, prepared->to};
    PutTemporaryInPlace(files, tempName, liveName, WholeFileRename::Replacing, [&] {
      // Only the kept copy, or its translation put in place before a stop,
      // may be replaced: anything else was written since. A file settled
      // when it was kept and the same file still is that copy; any other
      // is read again. A file that is gone is made from the kept copy.
      if (prepared->live && IdentityThere(files, liveName) == prepared->live) return;
      std::vector<std::uint8_t> block(KeptFileBlockSize);
      const std::optional<KeptCopy> now = CopyNowThere(files, liveName, block);
      if (now && *now != *kept && *now != written) HaltForChangedFile(file);
    });
  } else {
    written = WriteFromCopy(run, file, followed, false);
  }
  run.entryValues = KeptCopyValues(written);
  if (const std::optional<FileIdentity> now = IdentityThere(files, liveName)) {
    for (std::string& value : FileIdentityValues("file", *now)) run.entryValues.push_back(std::move(value));
  }
  const std::string_view begins = row.progress.begins;
  const std::string_view start = begins.substr(0, begins.size() - RowStartEnd.size());
  run.progress.Rewrite(std::string(start) + file.rowDetail(followed) + std::string(RowStartEnd) + "o.k.");
}

}  // namespace quorvel
