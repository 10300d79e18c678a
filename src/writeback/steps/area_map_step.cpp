#include "writeback/steps/area_map_step.h"

#include <vector>

#include "platform/crc32.h"
#include "platform/files/dos_whole_file.h"
#include "platform/files/host/host_ownership.h"
#include "ra/area_numbers.h"
#include "writeback/save_file_names.h"
#include "writeback/save_run.h"
#include "writeback/steps/area_map.h"

namespace quorvel {

namespace {

// Every area in use of the old FILES.RA, in its record order, with the
// number the plan's rule gives it and the number the new order gives it.
std::vector<MappedArea> OldAreas(SaveRun& run) {
  RaFiles& ra = run.ra;
  std::vector<MappedArea> areas;
  const std::uint32_t records = ra.Files.RecordCount(ra.FilesFile);
  ra.Files.SeekRecord(ra.FilesFile, 0);
  for (std::uint32_t number = 1; number <= records; ++number) {
    AreaRecord record;
    ra.Files.ReadRecord(ra.FilesFile, record);
    if (!AreaInUse(record)) continue;
    const std::uint16_t old =
        AreaNumberOf(run.plan.numbersAreas, RecordNumber(static_cast<std::uint16_t>(number)), record).value;
    areas.push_back(MappedArea{old, NewNumberOf(run.numbers, old), AreaName(record)});
  }
  return areas;
}

}  // namespace

KeptCopy WriteAreaMapFile(SaveRun& run, WholeFileRename rename) {
  DosFiles& files = run.ra.Files;
  const std::string text = AreaMapText(run.plan.savedAt, OldAreas(run));
  const std::vector<std::uint8_t> bytes(text.begin(), text.end());
  // The map of an earlier save gives its owner and mode; a first map is
  // the program's own.
  std::optional<HostOwnership> owner;
  HostStat stat;
  if (files.LookAtFile(run.plan.InHome(AreaMapName), &stat) == 0) owner = OwnershipOf(stat);
  WriteFileWhole(files, run.plan.InHome(AreaMapTempName), run.plan.InHome(AreaMapName), rename,
                 [&](DosFile& temp) {
                   if (owner) files.KeepOwnership(temp, *owner);
                   files.WriteAll(temp, bytes);
                 });
  return KeptCopy{bytes.size(), Crc32(bytes)};
}

void RunWriteAreaMap(SaveRun& run, const SaveStepRow&) {
  run.entryValues = KeptCopyValues(WriteAreaMapFile(run, WholeFileRename::Replacing));
}

}  // namespace quorvel
