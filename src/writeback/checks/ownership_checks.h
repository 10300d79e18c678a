#pragma once
// The checks that no file a save writes anew is open to more users than the
// file it stands for. Each takes the owner, group and permission bits of the
// file it replaces or is copied from; where the program may not give it that
// owner or group (it is not root, or not in the group), the file is the
// program's user's, or its group the program's, and the same permission
// bits would then let other users read or write it. On a file system that
// keeps no permission bits of its own (vfat, some network shares) nothing
// is refused.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/failure.h"
#include "platform/files/host/host_files.h"

namespace quorvel {

struct CheckContext;

// Why a file made by `me` in the place of `original`, with its permission
// bits, would be readable or writable by more users than it; nothing when
// it would not.
std::optional<std::string> WiderThanItsOriginal(const HostStat& original, const HostIdentity& me);

// FILES.RA, and FILES.RDX with FILESRDX.BAK where FILES.RA numbers its areas.
Problem CheckFilesRaOwnership(CheckContext& context);
// Every file-database file the copy pass copies, and the empty ones, which
// take their directory's.
Problem CheckFileBaseOwnership(CheckContext& context);
// USERS.BBS with USERS.BAK, CONFIG.RA with CONFIG.BAK, where they change;
// an earlier QUORVEL.MAP.
Problem CheckUsersBbsOwnership(CheckContext& context);
Problem CheckConfigRaOwnership(CheckContext& context);
Problem CheckAreaMapOwnership(CheckContext& context);

}  // namespace quorvel
