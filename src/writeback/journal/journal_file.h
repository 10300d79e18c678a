#pragma once
// QUORVEL.JNL in the RA home, through the DOS file services: made whole
// under the draft name QUORVEL.NEW and renamed into place, so that a journal
// never exists with part of its plan; appended to one entry at a time;
// removed when the save is done. Each of these is on the disk, the
// directory's entries included, before it returns, so a crash leaves either
// no journal or one whose entries are a prefix of those made. Every failure
// is fatal with its code, as in the save. Names are found in any case, as
// the other RA files are.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/files/dos_files.h"
#include "writeback/journal/journal_reading.h"

namespace quorvel {

// A journal being made: the plan written so far. Never acted on.
inline constexpr std::string_view JournalDraftName = "QUORVEL.NEW";

struct JournalFile {
  std::string raHome;  // the RA home it lies in: empty, or ending in a backslash
  DosFile file;      // open for appending from its creation or opening on
  // Where the next entry goes: just after the last complete line, over a
  // line that a crash cut short.
  std::uint64_t appendAt = 0;
  SaveJournal journal;  // what the file holds
  // Seen by OpenJournal: a draft stands in the RA home, in any case.
  bool draftThere = false;
};

// Writes `plan` as the journal of `raHome`, with no entry yet: the draft is
// written whole and renamed to QUORVEL.JNL (WriteFileWhole), and the RA
// home's directory flushed. A draft left by a crash is emptied and used; a
// journal already there is fatal (5), for its save is not complete. Any
// other failure is fatal too, and takes away what it made (the draft, or
// the journal where it got its name), as far as the disk lets it. A plan
// the reader would refuse is a mistake of the caller
// (std::invalid_argument).
void CreateJournal(DosFiles& files, const std::string& raHome, const SavePlan& plan,
                   JournalFile& journal);

// Appends `entry` and flushes the file. An entry out of its turn is a
// mistake of the caller (std::invalid_argument) and writes nothing.
void AppendJournalEntry(DosFiles& files, JournalFile& journal, const JournalEntry& entry);
// Several entries in one write and one flush, each checked as above first.
void AppendJournalEntries(DosFiles& files, JournalFile& journal, const std::vector<JournalEntry>& entries);

// Removes the journal and flushes the RA home's directory: the save is done.
void RemoveJournal(DosFiles& files, JournalFile& journal);

enum class JournalFound {
  None,            // no journal in the RA home
  Read,            // read and open for appending
  Damaged,         // not to be acted on: reading->problem says why
  PreviousVersion, // a journal of version 1: reading->problem says who completes it
  NotOneFile,      // not one regular file: reading->problem says what it is
};

// Looks for the journal of `raHome` and reads it. It must be one regular
// file: a second name for it in another case, a symbolic link (dangling or
// not), a FIFO, a device or a directory is not read. When it is read,
// `journal` holds it open for appending after its last complete line. One
// reading of the directory tells both names: `journal.draftThere` says
// whether a draft is there too.
JournalFound OpenJournal(DosFiles& files, const std::string& raHome, JournalFile& journal,
                         JournalReading* reading);

// Removes a draft that a crash left before the journal was made, and
// flushes the directory; true when there was one. No save began with it:
// its plan was never acted on.
bool RemoveJournalDraft(DosFiles& files, const std::string& raHome);

}  // namespace quorvel
