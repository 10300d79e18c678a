#pragma once
// A file of RA's outside the file base that a save rewrites because it names
// file areas by number (USERS.BBS, CONFIG.RA), in two steps of the save's
// table, each with its own journal entry:
// 1. the old file is copied whole to its backup beside it (USERS.BAK),
//    replacing an older one; the copy is on the disk, and its size and
//    CRC-32 are in the entry;
// 2. the new file is computed from that backup alone, written under a
//    temporary name beside it, flushed, and renamed over the old one in the
//    one rename that replaces, so the file exists under its name at every
//    moment.
// Once the first entry is made the backup is never replaced and is the only
// source of the new file: a completion never translates twice. A file found
// changed since it was kept, being neither the copy nor its translation, is
// what RA writes while it runs: the save halts before it renames.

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
  // The new file's bytes from the old ones, in place: `block` holds the
  // bytes from `offset` on, whole records but for the file's end. May halt
  // the save (SaveHalt) where the bytes cannot follow the new order.
  void (*follow)(std::span<std::uint8_t> block, std::uint64_t offset, const NewPositions& positions,
                 FollowedFile& followed);
  // What the progress row says of the translation, after the file's name
  // (" (7 of 8 users)").
  std::string (*rowDetail)(const FollowedFile& followed);
  // The same judgement as `follow` before anything is kept: halts where it
  // would. Empty where `follow` never halts.
  void (*checkBeforeKeeping)(std::span<const std::uint8_t> block, std::uint64_t offset,
                             const NewPositions& positions) = nullptr;
};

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
