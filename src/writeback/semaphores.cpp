#include "writeback/semaphores.h"

#include "platform/files/dos_file_constants.h"

namespace quorvel {

void MakeSemaphores(RaFiles& ra, const AreaLists& lists) {
  const AreaList& list = lists.OldList;
  for (std::uint32_t p = 1; p <= MaxSlots; ++p) {
    if (list.Marks[p] != MarkSelected) continue;
    const std::uint16_t slot = list.Slots[p];
    const AreaRecord& record = lists.Areas.RecordOf(slot);
    const std::string path = AreaPath(record);
    // The first selected area without a directory ends the whole command:
    // it and every selected area after it get no semaphore file.
    if (path.empty()) return;
    std::string name = path;
    if (name.back() != '\\') name.push_back('\\');
    name += "!." + std::to_string(lists.Areas.AreaNumberOf(slot).value);
    DosFile semaphore;
    ra.Files.CreateRecordFile(semaphore, name, DefaultRecordSize);
    ra.Files.CloseFile(semaphore);
  }
}

}  // namespace quorvel
