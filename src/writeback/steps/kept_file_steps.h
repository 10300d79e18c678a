#pragma once
// A file of RA's outside the file base that a save rewrites because it names
// file areas by number (USERS.BBS, CONFIG.RA), in two steps of the save's
// table, each with its own journal entry:
// 1. the old file is copied whole to its backup beside it (USERS.BAK) by
//    the kernel (a clone where the file system shares extents, else a copy
//    inside the kernel; never a link, as RA writes the file in place), and
//    in one pass over that backup the new file is computed and written
//    under a temporary name beside it; both are on the disk, and the entry
//    holds the backup's size and CRC-32, the new file's, and what the live
//    file was when it was copied;
// 2. the new file is renamed over the old one in the one rename that
//    replaces, so the file exists under its name at every moment.
// Once the first entry is made the backup is never replaced and is the only
// source of the new file: a completion never translates twice. A file found
// changed since it was kept, being neither the copy nor its translation, is
// what RA writes while it runs: the save halts before it renames. A file
// settled when it was copied is known unchanged by its identity (inode,
// size, times) alone; any other is read again and compared.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "ra/area_renumbering.h"
#include "writeback/journal/save_journal.h"

namespace quorvel {

struct SaveRun;
struct SavePlan;
struct SaveStepRow;

// The bytes are read and rewritten in blocks of this many: whole user
// records, and CONFIG.RA's fields all in the first.
inline constexpr std::size_t KeptFileBlockSize = std::size_t{1016} * 1024;

// What the translation of a file did, for its progress row.
struct FollowedFile {
  std::uint64_t records = 0;  // whole records taken
  std::uint64_t changed = 0;  // of them, those that changed
  std::uint16_t from = 0;     // a single number that followed its area,
  std::uint16_t to = 0;       // and its new value
};

// One such file, as the rows of its two steps name it: the keeping row as
// its kept copy (SaveStepRow::keeps), whose entry holds the copy's size and
// CRC-32.
struct KeptFile {
  std::string_view name;        // "USERS.BBS"
  std::string_view backupName;  // "USERS.BAK"
  std::string_view tempName;    // "USERSBBS.$$$"
  // The directory the file lies in, ending in a backslash.
  std::string (*directory)(const SavePlan& plan);
  // Whether the names the save makes there are lower case (name_case.h).
  bool (*lowerCaseNames)(const SavePlan& plan);
  // The new file's bytes from the old ones, in place: `block` holds the
  // bytes from `offset` on, whole records but for the file's end. May halt
  // the save (SaveHalt) where the bytes cannot follow the new order.
  void (*follow)(std::span<std::uint8_t> block, std::uint64_t offset, const NewPositions& positions,
                 FollowedFile& followed);
  // What the progress row says of the translation, after the file's name
  // (" (7 of 8 users)").
  std::string (*rowDetail)(const FollowedFile& followed);
  // The same judgement as `follow` on the live file's first block before
  // anything is kept: halts where it would, so that a halt leaves an older
  // backup as it was. Empty where `follow` never halts; a file that has
  // one is read once more for it.
  void (*checkBeforeKeeping)(std::span<const std::uint8_t> block, std::uint64_t offset,
                             const NewPositions& positions) = nullptr;
};

// How long before the keeping began a file's last change must lie for its
// identity alone to tell that it is unchanged later. A change after the
// keeping began takes a change time no earlier than the temporary file's,
// made first, on the same clock: any earlier time tells, and this much
// more covers a clock set back a little and a file system's step of time
// (two seconds on FAT). A file written within it (RA at work, or a file
// just put back) is read again instead.
inline constexpr std::uint64_t SettledNs = 2'000'000'000;

// One of the file's names (file.name, file.backupName, file.tempName) in
// its directory, in the case the save makes names there.
std::string PathOf(const SavePlan& plan, const KeptFile& file, std::string_view name);

// Step 1: the copy, made by `row`.
void KeepCopyOf(SaveRun& run, const KeptFile& file);
// Step 2: the replacement, which writes its row (`row.progress.begins`,
// "Updating: USERS.BBS ... ") again with what the translation did and
// "o.k." ("Updating: USERS.BBS (7 of 8 users) ... o.k.").
void ReplaceFromCopy(SaveRun& run, const SaveStepRow& row, const KeptFile& file);

// The new file's bytes from the kept copy, written whole and put in place
// as the replacement puts them; `again`: where the file was found missing
// at the end, onto its free name. Returns the size and CRC-32 written.
KeptCopy WriteFromCopy(SaveRun& run, const KeptFile& file, FollowedFile& followed, bool again);

// The halt for a file found changed since it was kept.
[[noreturn]] void HaltForChangedFile(const KeptFile& file);

}  // namespace quorvel
