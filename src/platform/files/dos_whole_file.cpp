#include "platform/files/dos_whole_file.h"

#include <exception>
#include <string>

#include "platform/files/dos_file_constants.h"

namespace quorvel {

namespace {

// The temporary file after a failure: closed (its own failure is no news)
// and erased where it is still there.
void RemoveTemporary(DosFiles& files, DosFile& temp, const std::string& tempName) {
  try {
    if (temp.isOpen()) files.CloseFile(temp);
  } catch (const FatalError&) {
    // The write failed already; what the close says adds nothing.
  }
  try {
    files.EraseIfExists(tempName);
  } catch (const FatalError&) {
    // A disk that takes no more changes keeps it; the next write erases it.
  }
}

}  // namespace

void WriteTemporaryFile(DosFiles& files, std::string_view tempName, const std::function<void(DosFile& temp)>& write,
                        DosFiles::Where where) {
  const std::string temporary(tempName);
  DosFile temp;
  try {
    // A temporary file left by a stop is erased and made anew, never
    // emptied and used again: made anew it is the program's own (mode 0600)
    // from its first byte, where the one left may have another mode (made by
    // an earlier version, or changed since).
    files.EraseOwnFile(temporary, where);
    files.CreateRecordFile(temp, temporary, ByteRecordSize, where);
    write(temp);
    files.FlushFile(temp, where);
    files.CloseFile(temp, where);
  } catch (const std::exception&) {
    RemoveTemporary(files, temp, temporary);
    throw;
  }
}

void PutTemporaryInPlace(DosFiles& files, std::string_view tempName, std::string_view name, WholeFileRename rename,
                         const std::function<void()>& beforeRename, WholeFileNameFlush nameFlush,
                         DosFiles::Where where) {
  const std::string temporary(tempName);
  DosFile temp;
  temp.name = temporary;
  try {
    if (beforeRename) beforeRename();
    if (rename == WholeFileRename::Replacing) {
      files.RenameReplacingFile(temp, name, where);
    } else {
      files.RenameFile(temp, name, where);
    }
  } catch (const std::exception&) {
    RemoveTemporary(files, temp, temporary);
    throw;
  }
  // The rename is among what FlushWrittenToDisk flushes: the file
  // services note every directory whose names they changed.
  if (nameFlush == WholeFileNameFlush::Directory) files.FlushDirectory(DosFiles::SplitPath(name).directory, where);
}

void WriteFileWhole(DosFiles& files, std::string_view tempName, std::string_view name,
                    WholeFileRename rename, const std::function<void(DosFile& temp)>& write,
                    const std::function<void()>& beforeRename, WholeFileNameFlush nameFlush,
                    DosFiles::Where where) {
  WriteTemporaryFile(files, tempName, write, where);
  PutTemporaryInPlace(files, tempName, name, rename, beforeRename, nameFlush, where);
}

}  // namespace quorvel
