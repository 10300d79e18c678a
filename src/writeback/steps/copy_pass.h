#pragma once
// The copy pass: every area of the new order gets the backups of its old
// number copied to the three names of its new number (FDB7.BAK in HDR, IDX
// and TXT to FDB3.HDR, FDB3.IDX, FDB3.TXT). Only the backups that this
// save's rename passes made are sources, so a .BAK left by an earlier save
// never becomes another area's file database; a number that had no live
// file gets empty files.

#include "platform/files/dos_files.h"

namespace quorvel {

struct SaveRun;

// What a copy's outcome means for the save, as the copy's own calls would
// have stopped it: a source that does not open, a failed step, or fewer
// bytes copied than the source held (a failed step too) is fatal.
void StopUnlessCopied(const DosFileCopy& copy);

struct SaveStepRow;

// A save's step: the whole copy pass, with the progress line rewritten for
// each area. Runs again safely: each copy is made afresh from its backup.
void RunCopyBack(SaveRun& run, const SaveStepRow& row);

}  // namespace quorvel
