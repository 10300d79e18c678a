#pragma once
// The checks of what a save renames, creates and replaces in the RA home
// besides the files it rewrites from a kept copy: FILES.RA, FILES.BAK and
// FILES.RDX with its temporary name and backup.

#include "platform/failure.h"

namespace quorvel {

struct CheckContext;

// The RA home takes new entries, and each of FILES.RA, FILES.BAK, FILES.RDX,
// FILESRDX.$$$ and FILESRDX.BAK has one name only.
Problem CheckRaHome(CheckContext& context);
// An old FILES.BAK can be erased before FILES.RA moves onto its name.
Problem CheckFilesBak(CheckContext& context);
// Where FILES.RA numbers its areas: FILES.RDX was looked at, and each of
// its names can be replaced.
Problem CheckFilesRdx(CheckContext& context);

}  // namespace quorvel
