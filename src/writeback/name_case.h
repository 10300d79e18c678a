#pragma once
// The case of the names a save makes. RA and DOS take names in any case; a
// sysop whose RA files are all named in lower case expects the files a save
// adds beside them to be so too. The choice is made once per save for each
// directory it writes in, from the RA names found there when the plan is
// made, and it is one of the plan's lines in the journal, so that a
// completion names its files as the save it completes did. Every name a
// save makes goes through NameInCase.

#include <string>
#include <string_view>
#include <vector>

#include "platform/files/dos_files.h"

namespace quorvel {

// Whether the names a save makes in a directory holding these entries are
// lower case: where at least one of them is an RA name (CONFIG.RA,
// FILES.*, USERS.*, FDB*.*, QUORVEL.*, in any case) and none of those
// holds an upper-case letter. Elsewhere the names are upper case, as DOS
// makes them.
bool NamesInLowerCase(const std::vector<std::string>& entries);

// The same judgement of the directory `directory` (a DOS name ending in a
// backslash), from its names alone: 0 with the answer in `*lower`, else
// the DOS code of the failure to list them.
int NamesInLowerCaseIn(DosFiles& files, const std::string& directory, bool* lower);

// `name` (upper case, as the program spells it) in the case chosen.
std::string NameInCase(bool lowerCase, std::string_view name);

}  // namespace quorvel
