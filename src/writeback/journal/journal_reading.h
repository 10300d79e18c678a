#pragma once
// A journal's text read back into a SaveJournal, as save_journal.h shows it.

#include <cstddef>
#include <string>
#include <string_view>

#include "writeback/journal/save_journal.h"

namespace quorvel {

struct JournalReading {
  // Damaged: a journal that is not acted on. `problem` says what is wrong
  // and on which line.
  bool damaged = false;
  std::string problem;
  // A journal of version 1, which only the program that wrote it completes.
  bool previousVersion = false;
  SaveJournal journal;  // the plan and every complete entry
  // The length of the text up to and including its last complete line:
  // where the next entry is written.
  std::size_t completeLength = 0;
  // Whether a last line without its line end came after the entries and was
  // left out.
  bool cutLineIgnored = false;
};

// Reads a journal's text, never guessing. Damaged: an empty text, a first
// line that is not this version's, a line whose checksum does not match, a
// line not understood (unknown words, stray spaces, a carriage return, a
// malformed %XX, numbers with leading zeros or out of range), a part of the
// plan missing or out of its place, positions out of order, repeated or
// fewer than announced, a record or an area number at two positions, an
// entry out of order, repeated or with a recorded step left out before it
// (but for further names of the rename pass just listed), a name that is no
// file of its kind or is listed twice, and a text that ends inside the plan
// (the plan is on the disk whole before the journal bears its name).
//
// Not damaged: a last line without its line end after the plan. The journal
// is appended to one entry at a time, and the step an entry allows is taken
// only once the entry is on the disk; an append cut short by a crash is an
// entry that was never made, its step never taken. That line is left out
// (cutLineIgnored), and the next entry is written from where it began.
JournalReading ParseJournal(std::string_view text);

}  // namespace quorvel
