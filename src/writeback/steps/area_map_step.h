#pragma once
// The save's step that writes QUORVEL.MAP in the RA home (area_map.h), on
// every save, written whole under a temporary name and renamed over the map
// of an earlier save. The areas come from the old FILES.RA (FILES.BAK by
// then) and the time from the plan, so a completion writes the same bytes.

#include "platform/files/dos_whole_file.h"
#include "writeback/journal/save_journal.h"

namespace quorvel {

struct SaveRun;
struct SaveStepRow;

void RunWriteAreaMap(SaveRun& run, const SaveStepRow& row);
// The writing of that step, for it and for a map found missing at the end
// (rename: OntoAFreeName): the size and CRC-32 of what it wrote. A map
// replaced gives the new one its owner and mode.
KeptCopy WriteAreaMapFile(SaveRun& run, WholeFileRename rename);

}  // namespace quorvel
