#pragma once
// The journal of a save, as data and as the text of QUORVEL.JNL: what the
// save is to do (its plan, written whole before the first change) and how far
// it got (progress entries, each appended before the step it allows). Plain
// text, one fact per line, so that a sysop can read it (the sample is a block
// comment, for its lines end in backslashes):
/*
    QUORVEL.JNL version 1
    home C:\RA\
    filebase C:\RA\FILEBASE\
    numbered yes
    positions 3
    position 1 record 2 area 7
    position 2 empty
    position 3 record 1 area 3
    done files.bak-kept
    done files.ra-written
    renames HDR FDB3.HDR FDB7.HDR
    renames IDX FDB3.IDX FDB7.IDX
    renames TXT FDB3.TXT
    done copy-begun
*/
// Position k is the area that gets number k: its old FILES.RA record and its
// old area number, whose .BAK files are copied to FDBk. A name (the
// directories, the file names) is written with every byte outside '!' to '~',
// and '%' itself, as %XX in hexadecimal, so that no name holds a space or a
// line end. Only this file knows the text; reading and writing the file is
// journal_file's.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ra/fdb_files.h"

namespace quorvel {

inline constexpr std::string_view JournalFileName = "QUORVEL.JNL";
inline constexpr int JournalVersion = 1;

// One position of the new order: the old record and old area number of the
// area placed there, or an empty entry (168 zero bytes, no files).
struct JournalPosition {
  bool empty = true;
  std::uint16_t record = 0;  // 1 to 65533
  std::uint16_t area = 0;    // 1 to 65535; the record number where FILES.RA numbers no area
  bool operator==(const JournalPosition&) const = default;
};

// The progress entries, in the only order a save makes them: FILES.RA kept
// as FILES.BAK; the new FILES.RA (and FILES.RDX) complete; the live names of
// the HDR, IDX and TXT rename passes, in that order (a pass may list more
// names in further entries of its kind, right after its first; they add to
// its list); the copy pass begun.
enum class JournalStep { FilesBakKept, FilesRaWritten, Renames, CopyBegun };

struct JournalEntry {
  JournalStep step = JournalStep::FilesBakKept;
  FdbKind kind = FdbKind::Header;  // Renames: whose pass
  std::vector<std::string> names;  // Renames: the live names it moves, as listed
  bool operator==(const JournalEntry&) const = default;
};

struct SaveJournal {
  // The plan.
  std::string home;      // the RA home as a DOS name: empty, or ending in a backslash
  std::string fileBase;  // the file base as a DOS name, ending in a backslash
  bool numbersAreas = false;  // whether FILES.RA numbers its areas (AreaNum)
  std::vector<JournalPosition> positions;  // positions[k - 1] is position k

  // The progress.
  bool filesBakKept = false;
  bool filesRaWritten = false;
  // Per kind: the live names its rename pass moves, once that entry is made.
  std::array<std::optional<std::vector<std::string>>, FdbKindCount> renames;
  bool copyBegun = false;

  bool operator==(const SaveJournal&) const = default;
};

// The progress entries the journal holds, in their order: one per rename
// pass, with every name listed for it.
std::vector<JournalEntry> EntriesMade(const SaveJournal& journal);
// Adds `entry` when it is the one due next, or more names of the rename
// pass made last; otherwise changes nothing and returns what is wrong
// ("FILES.RA written before FILES.BAK kept").
std::optional<std::string> AddEntry(SaveJournal& journal, const JournalEntry& entry);

// What is wrong with the plan, or nothing: a value out of range, a record or
// an area number at two positions, a directory name that cannot be one. The
// reader refuses such a plan, so none is ever written.
std::optional<std::string> PlanProblem(const SaveJournal& journal);

// The first line and the plan, each line ending in '\n'.
std::string FormatJournalPlan(const SaveJournal& journal);
// One entry's line, ending in '\n'.
std::string FormatJournalEntry(const JournalEntry& entry);
// The plan and every entry made: the journal as its file holds it.
std::string FormatJournal(const SaveJournal& journal);

struct JournalReading {
  // Damaged: a journal that is not acted on. `problem` says what is wrong
  // and on which line.
  bool damaged = false;
  std::string problem;
  SaveJournal journal;  // the plan and every complete entry
  // The length of the text up to and including its last complete line:
  // where the next entry is written.
  std::size_t completeLength = 0;
  // Whether a last line without its line end came after the entries and was
  // left out.
  bool cutLineIgnored = false;
};

// Reads a journal's text, never guessing. Damaged: an empty text, a first
// line that is not this version's, a line not understood (unknown words,
// stray spaces, a carriage return, a malformed %XX, numbers with leading
// zeros or out of range), a part of the plan missing or out of its place,
// positions out of order, repeated or fewer than announced, a record or an
// area number at two positions, an entry out of order or repeated (but for
// further names of the rename pass just listed), a name
// that is no file of its kind or is listed twice, anything after the copy
// pass's entry, and a text that ends inside the plan (the plan is on the
// disk whole before the journal bears its name).
//
// Not damaged: a last line without its line end after the plan. The journal
// is appended to one entry at a time, and the step an entry allows is taken
// only once the entry is on the disk; an append cut short by a crash is an
// entry that was never made, its step never taken. That line is left out
// (cutLineIgnored), and the next entry is written from where it began.
JournalReading ParseJournal(std::string_view text);

}  // namespace quorvel
