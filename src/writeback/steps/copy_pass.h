#pragma once
// The copy pass: every area of the new order gets the backups of its old
// number copied to the three names of its new number (FDB7.BAK in HDR, IDX
// and TXT to FDB3.HDR, FDB3.IDX, FDB3.TXT). Only the backups that this
// save's rename passes made are sources, so a .BAK left by an earlier save
// never becomes another area's file database; a number that had no live
// file gets empty files.
//
// A copy never writes over a file it did not make: each is made under a
// temporary name in its directory (FDB3.$HD), taking the owner and mode of
// its source, then renamed to its live name only where no file of that name
// is there in any case, in one step that no other program can come between.
// A live name found taken is a file that another program (RA) made while
// the save ran or after a stop: the save halts and both files stay. Once
// every copy is in place, one journal line for each batch of copies records
// their sizes, for the check of what the save leaves. On a file system that
// has no such rename, each batch is journaled before its copies are put in
// place, and a completion takes the live files of that batch alone as the
// save's own.

#include <cstddef>
#include <vector>

#include "platform/files/dos_files.h"
#include "ra/fdb_files.h"

namespace quorvel {

struct SaveRun;
struct SaveStepRow;

// What a copy's outcome means for the save, as the copy's own calls would
// have stopped it: a source that does not open, a failed step, or fewer
// bytes copied than the source held (a failed step too) is fatal.
void StopUnlessCopied(const DosFileCopy& copy);

// A save's step: the whole copy pass, with the progress line rewritten for
// each area. Runs again safely: a live file this save put in place is
// known by its batch's journal line, or by being byte for byte its source;
// each other copy is made afresh, a temporary file of an earlier run
// removed first.
void RunCopyBack(SaveRun& run, const SaveStepRow& row);

// One file of the copy pass: the file of `kind` of new number `position`.
struct CopiedFile {
  std::size_t position = 0;
  FdbKind kind = FdbKind::Header;
};

// Makes the copies of `missing` again from their backups, each put in place
// as the pass puts it (the check of what the save leaves, for a copy found
// missing). Halts as the pass does on a name found taken.
void CopyAgain(SaveRun& run, const std::vector<CopiedFile>& missing);

// Removes every temporary file the copy pass may have left: a halt leaves
// none of its own behind.
void RemoveCopyTemporaries(SaveRun& run);

}  // namespace quorvel
