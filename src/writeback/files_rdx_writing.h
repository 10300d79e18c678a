#pragma once
// FILES.RDX after a save of a file that numbers its areas: written whole
// under a temporary name in the RA home, then renamed over the old index in
// one step, so RA never reads a half-written one.

#include "lists/area_list.h"
#include "ra/ra_files.h"

namespace quorvel {

// The temporary name, after RaHome.
inline constexpr char FilesRdxTempName[] = "FILESRDX.$$$";

// Before the save changes anything: a temporary file left by a save that
// stopped is erased, and a FILES.RDX that could not be replaced (read-only)
// stops the save here. Does nothing where the file does not number its areas.
void PrepareFilesRdx(RaFiles& ra);

// Right after the new FILES.RA is complete. Does nothing where the file does
// not number its areas: FILES.RDX is then neither written nor touched.
void WriteFilesRdx(RaFiles& ra, const AreaList& newList);

}  // namespace quorvel
