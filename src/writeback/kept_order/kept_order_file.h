#pragma once
// QUORVEL.ORD in the RA home: the order being built, kept while the sysop
// edits so that it outlives any end of the program but a save or an Esc.
// It is the sysop's own work and only theirs to read: made with mode 0600,
// never opened to others, and written whole, so that its name always holds
// one whole order.

#include <string>
#include <string_view>

#include "platform/files/dos_files.h"

namespace quorvel {

inline constexpr char KeptOrderName[] = "QUORVEL.ORD";
inline constexpr char KeptOrderTempName[] = "QUORVORD.$$$";

// Writes `text` whole as QUORVEL.ORD in `home`, the program's own from the
// temporary file's creation on (WriteFileWhole), mode 0600; a new file and
// its temporary are named in lower case where `lowerCase` (a home whose RA
// names are all in lower case, NamesInLowerCaseIn). A failure throws as that
// writing throws.
void WriteKeptOrderFile(DosFiles& files, const std::string& home, std::string_view text, bool lowerCase);

enum class KeptOrderFound {
  None,        // there is no QUORVEL.ORD
  Read,        // *text holds it
  Unreadable,  // there is one, but it cannot be read whole
};
KeptOrderFound ReadKeptOrderFile(DosFiles& files, const std::string& home, std::string* text);

// Removes QUORVEL.ORD where it is. One that cannot be removed stays, with no
// word: it is no longer the order being built, and the next start says it
// is not used.
void RemoveKeptOrderFile(DosFiles& files, const std::string& home);

}  // namespace quorvel
