#pragma once
// The checks of the files a save replaces by a rename from a temporary name
// besides FILES.RDX: USERS.BBS and CONFIG.RA, each rewritten from the copy
// kept as its backup, and QUORVEL.MAP, which every save writes.

#include "platform/failure.h"

namespace quorvel {

struct CheckContext;

// USERS.BBS in the message base: none there, or no MsgBasePath, is nothing
// to update. A directory that is not there, a drive without a mapping, or
// any other failure to look is refused, as are a file that is not whole user
// records and one the save could not replace where it must.
Problem CheckUsersBbs(CheckContext& context);
// CONFIG.RA where its FailedScanArea changes.
Problem CheckConfigRa(CheckContext& context);
// QUORVEL.MAP and its temporary name.
Problem CheckAreaMap(CheckContext& context);

}  // namespace quorvel
