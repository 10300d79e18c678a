#pragma once
// The save's step that writes QUORVEL.MAP in the RA home (area_map.h), on
// every save: under a temporary name, flushed, then renamed over the map of
// an earlier save. The areas come from the old FILES.RA (FILES.BAK by then)
// and the time from the plan, so a completion writes the same bytes.

#include <string>

namespace quorvel {

struct SaveRun;
struct SavePlan;
struct SaveStepRow;

void RunWriteAreaMap(SaveRun& run, const SaveStepRow& row);

// The row's directory: the RA home.
std::string AreaMapDirectory(const SavePlan& plan);

}  // namespace quorvel
