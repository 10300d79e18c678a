#pragma once
// The save's step that writes QUORVEL.MAP in the RA home (area_map.h), on
// every save, written whole under a temporary name and renamed over the map
// of an earlier save. The areas come from the old FILES.RA (FILES.BAK by
// then) and the time from the plan, so a completion writes the same bytes.

namespace quorvel {

struct SaveRun;
struct SaveStepRow;

void RunWriteAreaMap(SaveRun& run, const SaveStepRow& row);

}  // namespace quorvel
