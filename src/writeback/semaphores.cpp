#include "writeback/semaphores.h"

#include "areas/slot_record.h"
#include "platform/files/dos_file_constants.h"

namespace quorvel {

void MakeSemaphores(RaFiles& ra, const AreaList& oldList) {
  const AreaList& list = oldList;
  for (std::uint32_t p = 1; p <= MaxSlots; ++p) {
    if (list.Marks[p] != MarkSelected) continue;
    const std::uint16_t slot = list.Slots[p];
    const AreaRecord record = ReadAreaRecord(ra, slot);
    const std::string path = AreaPath(record);
    // The first selected area without a directory ends the whole command:
    // it and every selected area after it get no semaphore file.
    if (path.empty()) return;
    std::string name = path;
    if (name.back() != '\\') name.push_back('\\');
    name += "!." + std::to_string(SlotAreaNumber(ra, slot, record).value);
    DosFile semaphore;
    ra.Files.CreateRecordFile(semaphore, name, DefaultRecordSize);
    ra.Files.CloseFile(semaphore);
  }
}

}  // namespace quorvel
