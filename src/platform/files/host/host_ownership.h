#pragma once
// A file made anew takes the owner, group and permission bits of the file it
// replaces or was copied from, so that a file of RA's that only RA's own
// user may read stays so, and RA can still write it.

#include "platform/files/host/host_files.h"

namespace quorvel {

// The owner, group and permission bits of an entry.
HostOwnership OwnershipOf(const HostStat& stat);

// Gives the open file `fd` the owner, group and permission bits of `like`.
// An owner that the program may not give (it is not root) is no failure:
// the group alone is given then, and where that is refused too, neither.
// Permission bits that the file system does not keep (vfat refuses a
// change) are no failure either. Returns 0 or the errno of another failure.
int KeepOwnership(HostFiles& host, int fd, const HostOwnership& like);

}  // namespace quorvel
