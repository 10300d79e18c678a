#include "writeback/steps/kept_file_steps.h"

#include <vector>

#include "platform/files/dos_file_constants.h"
#include "platform/files/dos_whole_file.h"
#include "platform/program_exit.h"
#include "platform/crc32.h"
#include "platform/files/host/host_ownership.h"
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

// What a row's start ends in, before the step says what it did.
constexpr std::string_view RowStartEnd = " ... ";

}  // namespace

void HaltForChangedFile(const KeptFile& file) {
  throw SaveHalt("ERROR: " + std::string(file.name) + " changed after this save kept it as " +
                 std::string(file.backupName) + " (is RA running?). Nothing more has been changed.");
}

void KeepCopyOf(SaveRun& run, const KeptFile& file) {
  DosFiles& files = run.ra.Files;
  const std::string directory = file.directory(run.plan);
  const NewPositions& positions = run.numbers;
  DosFile live;
  OpenForReading(files, live, directory + std::string(file.name));
  DosFile backup;
  // An older backup is replaced (it is no copy that this save made), once
  // the first bytes have passed the check: a halt leaves it as it was.
  // The backup takes the owner, group and mode of the file it keeps.
  const std::optional<HostOwnership> owner = OwnershipThere(files, directory + std::string(file.name));
  auto makeBackup = [&] {
    if (backup.isOpen()) return;
    files.CreateRecordFile(backup, directory + std::string(file.backupName), ByteRecordSize);
    if (owner) files.KeepOwnership(backup, *owner);
  };
  std::vector<std::uint8_t> block(KeptFileBlockSize);
  KeptCopy kept;
  ReadInBlocks(files, live, block, [&](std::span<std::uint8_t> bytes, std::uint64_t offset) {
    if (file.checkBeforeKeeping != nullptr) file.checkBeforeKeeping(bytes, offset, positions);
    makeBackup();
    kept.crc = Crc32(bytes, kept.crc);
    kept.size += bytes.size();
    files.WriteAll(backup, bytes);
  });
  makeBackup();
  files.FlushFile(backup);
  files.CloseFile(backup);
  files.CloseFile(live);
  run.entryValues = KeptCopyValues(kept);
}

KeptCopy WriteFromCopy(SaveRun& run, const KeptFile& file, FollowedFile& followed, bool again) {
  DosFiles& files = run.ra.Files;
  const std::string directory = file.directory(run.plan);
  const std::string liveName = directory + std::string(file.name);
  const std::string backupName = directory + std::string(file.backupName);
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
  const std::string tempName = directory + std::string(file.tempName);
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
  FollowedFile followed;
  run.entryValues = KeptCopyValues(WriteFromCopy(run, file, followed, false));
  const std::string_view begins = row.progress.begins;
  const std::string_view start = begins.substr(0, begins.size() - RowStartEnd.size());
  run.progress.Rewrite(std::string(start) + file.rowDetail(followed) + std::string(RowStartEnd) + "o.k.");
}

}  // namespace quorvel
