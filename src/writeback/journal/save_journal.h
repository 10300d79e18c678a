#pragma once
// The journal of a save, as data and as the text of QUORVEL.JNL: what the
// save is to do (its plan, written whole before the first change) and how far
// it got (progress entries, each appended when the save's table says). Plain
// text, one fact per line, so that a sysop can read it; every line ends in
// the CRC-32 of the text before it (the sample is a block comment, for its
// lines end in backslashes; the checksums are left out):
/*
    QUORVEL.JNL version 3 crc=...
    home C:\RA\ crc=...
    filebase C:\RA\FILEBASE\ crc=...
    numbered yes crc=...
    filesrdx there crc=...
    positions 3 crc=...
    position 1 record 2 area 7 crc=...
    position 2 empty crc=...
    position 3 record 1 area 3 crc=...
    saved 2024-03-01 21:15:02 crc=...
    users in C:\RA\MSGBASE\ crc=...
    failedscan 7 to 3 crc=...
    done files.bak-kept crc=...
    done filesrdx.bak-kept crc=...
    done files.ra-written crc=...
    renames HDR FDB3.HDR FDB7.HDR crc=...
    renames IDX FDB3.IDX FDB7.IDX crc=...
    renames TXT FDB3.TXT crc=...
    done copy-begun crc=...
    done users.bak-kept 8128 5A0C3E71 crc=...
    done users.bbs-replaced crc=...
    done config.bak-kept 6400 0B1D2C3F crc=...
    done config.ra-replaced crc=...
    done quorvel.map-written crc=...
*/
// Position k is the area that gets number k: its old FILES.RA record and its
// old area number, whose .BAK files are copied to FDBk. "saved" is the local
// time at which the save began, for QUORVEL.MAP; "users" names the message
// base whose USERS.BBS gets a new FileArea for some user, or says
// "unchanged"; "failedscan" the old and new number of CONFIG.RA's
// FailedScanArea, or "failedscan unchanged". A kept copy's entry holds its
// size in bytes and its CRC-32. The entries are the
// rows of the save's table (save_table.h), in its order. A name (the
// directories, the file names) is written with every byte outside '!' to '~',
// and '%' itself, as %XX in hexadecimal, so that no name holds a space or a
// line end. The text is written here and read in journal_reading; reading and
// writing the file is journal_file's.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/failure.h"
#include "writeback/save_plan.h"
#include "writeback/save_table.h"

namespace quorvel {

inline constexpr std::string_view JournalFileName = "QUORVEL.JNL";
inline constexpr int JournalVersion = 3;
// The program that wrote, and completes, each earlier version of the
// journal: version 1 by 1.3.0, version 2 by 1.4.0.
std::string_view PreviousJournalProgram(int version);

// One progress entry: a row of the save's table and what it holds.
struct JournalEntry {
  SaveStepId step = SaveStepId::KeepFilesRa;
  std::vector<std::string> values;  // a rename pass's names, as listed; a kept copy's size and CRC
  // A line of a part of the step's work (SaveStepRow::parts), after its entry.
  bool part = false;
  bool operator==(const JournalEntry&) const = default;
};

// The copy of a file that a step kept, as its entry records it.
struct KeptCopy {
  std::uint64_t size = 0;
  std::uint32_t crc = 0;
  bool operator==(const KeptCopy&) const = default;
};
// The values of its entry: the size in decimal, the CRC in eight
// hexadecimal digits.
std::vector<std::string> KeptCopyValues(const KeptCopy& copy);

// What tells one state of a file from the next without reading it: its
// inode, its size and its times. Any write, truncation or rename of the
// file, or another file put under its name, sets its change time anew (no
// program can set it back).
struct FileIdentity {
  std::uint64_t inode = 0;
  std::uint64_t size = 0;
  std::uint64_t modifiedNs = 0;
  std::uint64_t changedNs = 0;
  bool operator==(const FileIdentity&) const = default;
};
// Its values after `word`: the word, then the four numbers in decimal.
std::vector<std::string> FileIdentityValues(std::string_view word, const FileIdentity& identity);

// The new file that a keeping step wrote under its temporary name in the
// same pass that read the kept copy, as the values of the keeping entry
// after the copy's size and CRC record it: "new", the new file's size and
// CRC-32, the records its translation took and changed, the single number
// that followed its area and its new value; then, where the live file was
// settled when the copy was made (its last change well before the pass
// began), "live" and the live file's identity then.
struct PreparedFile {
  KeptCopy written;
  std::uint64_t records = 0;
  std::uint64_t changed = 0;
  std::uint16_t from = 0;
  std::uint16_t to = 0;
  std::optional<FileIdentity> live;
  bool operator==(const PreparedFile&) const = default;
};
std::vector<std::string> PreparedFileValues(const PreparedFile& prepared);

// One batch of the copy pass, as its part lines record it: the positions
// from `first` to `last`, begun (journaled before its copies are put in
// place, where the file system has no rename that cannot replace), and
// once copied, the size of each copy, three for each position that holds
// an area, in the order HDR, IDX, TXT.
struct JournalBatch {
  std::size_t first = 0;
  std::size_t last = 0;
  bool copied = false;
  std::vector<std::uint64_t> sizes;
  bool operator==(const JournalBatch&) const = default;
};
// A batch's part line's values, and back: nothing for values that are none.
std::vector<std::string> BatchValues(const JournalBatch& batch);
std::optional<JournalBatch> ParsedBatch(const std::vector<std::string>& values);

struct SaveJournal {
  SavePlan plan;
  // In the order made: the table's order, a rename pass's entries one after
  // the other.
  std::vector<JournalEntry> entries;

  bool operator==(const SaveJournal&) const = default;

  bool Has(SaveStepId step) const;
  // Whether the journal counts the step of `row` done, by the row's rule.
  bool CountsDone(const SaveStepRow& row) const;
  // Every name the entries of a rename pass list, in order.
  std::vector<std::string> NamesListed(SaveStepId step) const;
  // The copy that the entry of `step` records, or nothing before it is made.
  std::optional<KeptCopy> KeptCopyOf(SaveStepId step) const;
  // The new file that the entry of the keeping step `step` records as
  // written beside its copy; nothing where it records none.
  std::optional<PreparedFile> PreparedBy(SaveStepId step) const;
  // The identity of the file that the entry of `step` records after the
  // sizes and CRC-32s of what it wrote ("file" and four numbers): the file
  // as the step left it in place.
  std::optional<FileIdentity> IdentityAfter(SaveStepId step) const;
  // The size and CRC-32 of each file that the entry of `step` records as
  // written, in its order; empty before it is made.
  std::vector<KeptCopy> WrittenBy(SaveStepId step) const;
  // The batches the part lines of `step` record, in order, a begun one and
  // its copied line as one.
  std::vector<JournalBatch> BatchesOf(SaveStepId step) const;
};

// Adds `entry` when it may come next: the step after the last one recorded,
// with no recorded step between them left out that applies to the plan, or
// more names of the rename pass recorded last. An entry of a row that does
// not apply to the plan is wrong. Otherwise changes nothing and says what is
// wrong ("done files.ra-written before done files.bak-kept").
Problem AddEntry(SaveJournal& journal, const JournalEntry& entry);

// What is wrong with the plan, or nothing: a value out of range, a record or
// an area number at two positions, a directory name that cannot be one. The
// reader refuses such a plan, so none is ever written. The rules are those
// of the plan's lines (journal_plan_lines.h).
Problem PlanProblem(const SavePlan& plan);

// The first line and the plan, each line ending in its checksum and '\n'.
std::string FormatJournalPlan(const SavePlan& plan);
// One entry's line.
std::string FormatJournalEntry(const JournalEntry& entry);
// The plan and every entry made: the journal as its file holds it.
std::string FormatJournal(const SaveJournal& journal);

}  // namespace quorvel
