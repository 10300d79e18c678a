#pragma once
// FILES.RDX after a save of a file that numbers its areas: written whole
// under a temporary name in the RA home, then renamed over the old index in
// one step, so RA never reads a half-written one.

#include "platform/files/dos_files.h"
#include "writeback/save_plan.h"

namespace quorvel {

// The temporary name, after the RA home. A file of this name left by a save
// that stopped is emptied and written again.
inline constexpr char FilesRdxTempName[] = "FILESRDX.$$$";

// Right after the new FILES.RA is complete. Does nothing where the file does
// not number its areas: FILES.RDX is then neither written nor touched.
void WriteFilesRdx(DosFiles& files, const SavePlan& plan);

}  // namespace quorvel
