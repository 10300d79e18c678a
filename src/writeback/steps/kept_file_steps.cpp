#include "writeback/steps/kept_file_steps.h"

#include <vector>

#include "platform/files/dos_file_constants.h"
#include "platform/files/dos_whole_file.h"
#include "platform/program_exit.h"
#include "platform/crc32.h"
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

// The size and CRC-32 of what the file holds now; nothing when it cannot be
// opened.
std::optional<KeptCopy> CopyNowThere(DosFiles& files, const std::string& name,
                                     std::vector<std::uint8_t>& block) {  // cppcheck-suppress constParameter ; the blocks are read into it
  DosFile file;
  if (files.TryOpenForReading(file, name, ByteRecordSize) != 0) return std::nullopt;
  KeptCopy now;
  ReadInBlocks(files, file, block, [&](std::span<std::uint8_t> bytes, std::uint64_t) {
    now.crc = Crc32(bytes, now.crc);
    now.size += bytes.size();
  });
  files.CloseFile(file);
  return now;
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
  auto makeBackup = [&] {
    if (!backup.isOpen()) files.CreateRecordFile(backup, directory + std::string(file.backupName), ByteRecordSize);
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

void ReplaceFromCopy(SaveRun& run, const SaveStepRow& row, const KeptFile& file) {
  DosFiles& files = run.ra.Files;
  const std::string directory = file.directory(run.plan);
  const std::string liveName = directory + std::string(file.name);
  const std::optional<KeptCopy> kept = run.Journal().KeptCopyOf(RowKeeping(file).step);
  if (!kept) throw std::logic_error("ReplaceFromCopy: no kept copy of " + liveName);
  const NewPositions& positions = run.numbers;

  DosFile backup;
  OpenForReading(files, backup, directory + std::string(file.backupName));
  std::vector<std::uint8_t> block(KeptFileBlockSize);
  FollowedFile followed;
  const std::string tempName = directory + std::string(file.tempName);
  WriteFileWhole(
      files, tempName, liveName, WholeFileRename::Replacing,
      [&](DosFile& temp) {
        KeptCopy read;
        ReadInBlocks(files, backup, block, [&](std::span<std::uint8_t> bytes, std::uint64_t offset) {
          read.crc = Crc32(bytes, read.crc);
          read.size += bytes.size();
          file.follow(bytes, offset, positions, followed);
          files.WriteAll(temp, bytes);
        });
        files.CloseFile(backup);
        if (read != *kept) {
          throw SaveHalt("ERROR: " + std::string(file.backupName) + " is no longer the copy of " +
                         std::string(file.name) + " that this save kept. Nothing more has been changed.");
        }
      },
      [&] {
        // Only the kept copy, or its translation put in place by this step
        // before a stop, may be replaced: anything else was written since.
        // The translation is read back only where the file is not the kept
        // copy.
        const std::optional<KeptCopy> now = CopyNowThere(files, liveName, block);
        if (!now) HaltForChangedFile(file);
        if (*now != *kept && *now != CopyNowThere(files, tempName, block)) HaltForChangedFile(file);
      });
  const std::string_view begins = row.progress.begins;
  const std::string_view start = begins.substr(0, begins.size() - RowStartEnd.size());
  run.progress.Rewrite(std::string(start) + file.rowDetail(followed) + std::string(RowStartEnd) + "o.k.");
}

}  // namespace quorvel
