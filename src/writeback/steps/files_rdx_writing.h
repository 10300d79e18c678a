#pragma once
// FILES.RDX after a save of a file that numbers its areas: written whole
// under a temporary name in the RA home, then renamed over the old index in
// one step, so RA never reads a half-written one.

#include <cstdint>
#include <vector>

#include "platform/files/dos_files.h"
#include "writeback/save_plan.h"

namespace quorvel {

// The temporary name, after the RA home. A file of this name left by a save
// that stopped is emptied and written again.
inline constexpr char FilesRdxTempName[] = "FILESRDX.$$$";
// The old FILES.RDX as a save keeps it, beside FILES.BAK.
inline constexpr char FilesRdxBackupName[] = "FILESRDX.BAK";

// Right after the new FILES.RA is complete. Does nothing where the file does
// not number its areas: FILES.RDX is then neither written nor touched.
void WriteFilesRdx(DosFiles& files, const SavePlan& plan);

// The bytes of FILES.RDX after a save of `plan`, where the file numbers its
// areas.
std::vector<std::uint8_t> NewFilesRdx(const SavePlan& plan);

}  // namespace quorvel
