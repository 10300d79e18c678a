#pragma once
// The save's steps in the RA home: FILES.RA kept as FILES.BAK, the new
// FILES.RA (and FILES.RDX) written from it in the plan's order, and the
// archivers of CONFIG.RA listed.

namespace quorvel {

struct SaveRun;
struct SaveStepRow;

// FILES.RA becomes FILES.BAK, moved rather than copied, an old FILES.BAK
// erased first; FilesFile is left open on it, so every later read of an old
// record comes from there. Taken up after a stop between the rename and its
// entry, FILES.RA is gone and FILES.BAK is it: only FilesFile is opened.
void RunKeepFilesRa(SaveRun& run, const SaveStepRow& row);
// Whether a failed KeepFilesRa left FILES.RA in its place: then the save
// has changed nothing.
bool FilesRaStillInPlace(SaveRun& run);

// Where FILES.RA numbers its areas, FILES.RDX is kept as FILESRDX.BAK
// before the new one replaces it: copied, never moved, so that RA always
// finds an index. A save that makes a FILES.RDX where there was none
// removes a FILESRDX.BAK of an earlier save, which belongs to no FILES.BAK
// of this one.
void RunKeepFilesRdx(SaveRun& run, const SaveStepRow& row);

// Record k of the new FILES.RA is the area at new position k: its old
// record, or 168 zero bytes for an empty entry. The areas a record names
// (MoveArea, UploadArea) follow; in a file that numbers its areas the
// record becomes area k too, and FILES.RDX follows once FILES.RA is
// complete. Every other byte is copied as it was.
void RunWriteFilesRa(SaveRun& run, const SaveStepRow& row);

// CONFIG.RA's archivers on the screen; changes nothing.
void RunListArchivers(SaveRun& run, const SaveStepRow& row);

}  // namespace quorvel
