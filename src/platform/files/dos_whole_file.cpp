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
    // A disk that takes no more changes keeps it; the next write empties it.
  }
}

// Both ways of writing a file whole: `own` makes the temporary file the
// program's own (CreateOwnFile).
void WriteWhole(DosFiles& files, std::string_view tempName, std::string_view name, WholeFileRename rename,
                const std::function<void(DosFile& temp)>& write, const std::function<void()>& beforeRename,
                bool own, DosFiles::Where where) {
  const std::string temporary(tempName);
  DosFile temp;
  try {
    if (own) {
      files.CreateOwnFile(temp, temporary, ByteRecordSize, where);
    } else {
      files.CreateRecordFile(temp, temporary, ByteRecordSize, where);
    }
    write(temp);
    files.FlushFile(temp, where);
    files.CloseFile(temp, where);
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
  files.FlushDirectory(DosFiles::SplitPath(name).directory, where);
}

}  // namespace

void WriteFileWhole(DosFiles& files, std::string_view tempName, std::string_view name,
                    WholeFileRename rename, const std::function<void(DosFile& temp)>& write,
                    const std::function<void()>& beforeRename, DosFiles::Where where) {
  WriteWhole(files, tempName, name, rename, write, beforeRename, false, where);
}

void WriteOwnFileWhole(DosFiles& files, std::string_view tempName, std::string_view name,
                       const std::function<void(DosFile& temp)>& write, DosFiles::Where where) {
  WriteWhole(files, tempName, name, WholeFileRename::Replacing, write, {}, true, where);
}

}  // namespace quorvel
