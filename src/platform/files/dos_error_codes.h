#pragma once
// The DOS error code for a failed host call. The same errno means different
// things at different moments: ENOENT is "file not found" for the last name
// of a path but "path not found" for a directory on the way, and EIO is a
// read error while a name is looked up or a file is read, but a write error
// while a file or a directory entry is written.

#include <string>

namespace quorvel {

enum class ErrnoContext {
  LookupLast,     // looking up the last component of a name, or opening it
  LookupEarlier,  // looking up a directory on the way to the last component
  Reading,        // reading a file's contents or a directory's entries
  Writing         // writing a file, creating, renaming or erasing an entry, closing, syncing
};

int DosErrorCode(int error, ErrnoContext context);

// Whether a failure of a lookup means only that the name does not exist.
// Any other failure (EIO, EACCES on a directory, ELOOP) is a failure in its
// own right and must never be taken for a missing file.
bool MeansAbsent(int error);

// strerror, as the text for a sysop's message.
std::string ErrnoText(int error);

}  // namespace quorvel
