#pragma once
// A file of RA's that a save may rewrite besides FILES.RA (USERS.BBS,
// CONFIG.RA), looked for as the checks need it: by one search of its
// directory, in any case, so that a second name in another case and an
// entry that is no plain file are seen before anything is read or written.

#include <string>
#include <string_view>

#include "platform/files/dos_files.h"
#include "writeback/save_plan.h"

namespace quorvel {

// `directory` is a DOS name ending in a backslash; `name` an 8.3 name. A
// search that finds no such entry is confirmed by a look at the name
// itself; where that finds it, the search is made once more, and where the
// two disagree still the file cannot be read (5).
FoundRaFile LookForRaFile(DosFiles& files, const std::string& directory, std::string_view name);

// Whether the drive letter that `name` begins with, if any, has no mapping
// to a host directory: such a name resolves nowhere.
bool OnUnmappedDrive(DosFiles& files, std::string_view name);

}  // namespace quorvel
