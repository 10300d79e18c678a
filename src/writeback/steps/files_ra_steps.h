#pragma once
// The save's steps in the RA home: FILES.RA kept as FILES.BAK, FILES.RDX
// kept as FILESRDX.BAK, the new FILES.RA (and FILES.RDX) written from
// FILES.BAK in the plan's order, and the archivers of CONFIG.RA listed.

#include "platform/failure.h"
#include "platform/files/dos_whole_file.h"
#include "writeback/journal/save_journal.h"
#include "writeback/save_table.h"

namespace quorvel {

struct SaveRun;
struct SaveStepRow;
struct ResumeCheck;

// FILES.RA becomes FILES.BAK, moved rather than copied, an old FILES.BAK
// erased first; FilesFile is left open on it, so every later read of an old
// record comes from there. Taken up after a stop between the rename and its
// entry, FILES.RA is gone and FILES.BAK is it: only FilesFile is opened.
void RunKeepFilesRa(SaveRun& run, const SaveStepRow& row);
// After a failed KeepFilesRa: where FILES.RA is still in its place, FilesFile
// is open on it again and nothing of the save is done; the disk is as it was
// unless an old FILES.BAK was erased.
AfterFailure FilesRaPutBack(SaveRun& run);
// A completion starts from the FILES.RA the save started from: FILES.RA
// while the journal does not say it was kept, else FILES.BAK, opened as
// FilesFile. Its records at the plan's positions are in use, bear the
// plan's area numbers, and name only areas of the new order in MoveArea.
Problem OldFilesRaResumes(ResumeCheck& check, const SaveStepRow& row);

// Where FILES.RA numbers its areas, FILES.RDX is kept as FILESRDX.BAK
// before the new one replaces it: copied, never moved, so that RA always
// finds an index. A save that makes a FILES.RDX where there was none
// removes a FILESRDX.BAK of an earlier save, which belongs to no FILES.BAK
// of this one.
void RunKeepFilesRdx(SaveRun& run, const SaveStepRow& row);

// Record k of the new FILES.RA is the area at new position k: its old
// record, read from FILES.BAK, or 168 zero bytes for an empty entry. The
// areas a record names (MoveArea, UploadArea) follow; in a file that
// numbers its areas the record becomes area k too, and FILES.RDX follows
// once FILES.RA is complete. Every other byte is copied as it was. A record
// whose MoveArea cannot follow (FILES.BAK written since the checks) halts
// the save before FILES.RA is made.
void RunWriteFilesRa(SaveRun& run, const SaveStepRow& row);

// The writing of that step, for it and for a FILES.RA or FILES.RDX found
// missing at the end (rename: OntoAFreeName): each returns the size and
// CRC-32 of what it wrote. The new file takes the owner, group and mode of
// the one it replaces (FILES.BAK for FILES.RA, the old FILES.RDX, or
// FILES.BAK's where there was none). FILES.RA is left to the caller's
// FlushWrittenToDisk; FILES.RDX's data is flushed before its rename, and
// its name is flushed as `nameFlush` says.
KeptCopy WriteNewFilesRa(SaveRun& run);
KeptCopy WriteNewFilesRdx(SaveRun& run, WholeFileRename rename, WholeFileNameFlush nameFlush);

// CONFIG.RA's archivers on the screen; changes nothing.
void RunListArchivers(SaveRun& run, const SaveStepRow& row);

}  // namespace quorvel
