#include "writeback/semaphores.h"

#include "platform/files/dos_file_constants.h"

namespace quorvel {

namespace {

// The DOS error of a create, in the words of DOS's own messages.
std::string CreateErrorWords(int code) {
  std::string words;
  switch (code) {
    case DosFileNotFound: words = "file not found"; break;
    case DosPathNotFound: words = "path not found"; break;
    case DosTooManyOpenFiles: words = "too many open files"; break;
    case DosAccessDenied: words = "access denied"; break;
    case DiskReadError: words = "read error"; break;
    case DiskWriteError: words = "write error"; break;
    default: words = "error"; break;
  }
  return words + " (DOS error " + std::to_string(code) + ")";
}

// Why the file of `name` in `directory` could not be made: what is wrong
// with the directory where it is not one to make files in (not there, on a
// drive that is not mapped), else the create's own DOS error.
std::string CauseOf(DosFiles& files, const std::string& directory, const FatalError& failure) {
  HostStat stat;
  std::string reason;
  if (files.LookAtDirectory(directory, &stat, &reason) != 0 && !reason.empty()) return reason;
  return CreateErrorWords(failure.code());
}

}  // namespace

SemaphoresNotMade MakeSemaphores(RaFiles& ra, const AreaLists& lists) {
  SemaphoresNotMade notMade;
  const AreaList& list = lists.OldList;
  for (std::uint32_t p = 1; p <= MaxSlots; ++p) {
    if (list.Marks[p] != MarkSelected) continue;
    const std::uint16_t slot = list.Slots[p];
    const AreaRecord& record = lists.Areas.RecordOf(slot);
    const std::string path = AreaPath(record);
    // The first selected area without a directory ends the whole command:
    // it and every selected area after it get no semaphore file.
    if (path.empty()) break;
    std::string name = path;
    if (name.back() != '\\') name.push_back('\\');
    name += "!." + std::to_string(lists.Areas.AreaNumberOf(slot).value);
    try {
      DosFile semaphore;
      ra.Files.CreateSharedFile(semaphore, name, DefaultRecordSize);
      ra.Files.CloseFile(semaphore);
    } catch (const FatalError& failure) {
      if (notMade.count == 0) {
        notMade.name = name;
        notMade.cause = CauseOf(ra.Files, path, failure);
      }
      ++notMade.count;
    }
  }
  return notMade;
}

}  // namespace quorvel
