#pragma once
// The one way a file is written whole and put in place, so that its name
// always stands for a whole file, the old one or the new one: it is written
// under a temporary name in the same directory, its data flushed to the
// disk, closed, renamed to its name in one step, and the directory flushed
// (or left to the caller's next flush of every file system written to).
// Whatever fails on the way, the temporary file is removed (as far as the
// disk lets it) and the failure goes on to the caller; a stop that ends the
// program at once (a kill) leaves the temporary file, which the next write
// of the same file erases and makes anew. The temporary file is the
// program's own (mode 0600) until the caller gives it the owner and mode of
// the file it stands for.

#include <functional>
#include <string_view>

#include "platform/files/dos_files.h"

namespace quorvel {

enum class WholeFileRename {
  Replacing,       // a file of the name is replaced in the same step
  OntoAFreeName,   // there must be none: one there is fatal (5)
};

// How the directory's new name reaches the disk.
enum class WholeFileNameFlush {
  Directory,     // the directory is flushed before the call returns
  // By the caller's next FlushWrittenToDisk, which must come before anything
  // counts on the name (a journal entry): one syncfs for a file system
  // stands for this flush and the others of the step.
  WrittenFiles,
};

// `write` writes the file's bytes into `temp`, which is made afresh (a file
// of its name erased first) with record size 1. `beforeRename`, when given, runs
// once the temporary file is whole, flushed and closed, and may throw to
// keep it from its name. The temporary file's data is flushed before the
// rename whatever `nameFlush` says: a name never stands for bytes that a
// power cut could take from it.
// The two halves of WriteFileWhole, for a file written in one step of a
// save and put in place in the next: the temporary file made afresh,
// written by `write`, flushed and closed; then `beforeRename` and the
// rename, and the directory flushed as `nameFlush` says. Each removes the
// temporary file on a failure.
void WriteTemporaryFile(DosFiles& files, std::string_view tempName, const std::function<void(DosFile& temp)>& write,
                        DosFiles::Where where = DosFiles::Where::current());
void PutTemporaryInPlace(DosFiles& files, std::string_view tempName, std::string_view name, WholeFileRename rename,
                         const std::function<void()>& beforeRename = {},
                         WholeFileNameFlush nameFlush = WholeFileNameFlush::Directory,
                         DosFiles::Where where = DosFiles::Where::current());

void WriteFileWhole(DosFiles& files, std::string_view tempName, std::string_view name,
                    WholeFileRename rename, const std::function<void(DosFile& temp)>& write,
                    const std::function<void()>& beforeRename = {},
                    WholeFileNameFlush nameFlush = WholeFileNameFlush::Directory,
                    DosFiles::Where where = DosFiles::Where::current());

}  // namespace quorvel
