#pragma once
// What a save will change, told before it runs: F10 shows it in a window
// above its question. Every figure comes from the plan (the one source of
// what the save writes), from the facts it was made from and from the area
// model; nothing is read from the disk.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "areas/area_list.h"
#include "writeback/save_plan.h"

namespace quorvel {

// An area of the old FILES.RA that gets a new number, or none (left out).
struct RenumberedArea {
  std::uint16_t oldNumber = 0;
  std::optional<std::uint16_t> newNumber;  // nothing: left out of the new order
  std::string name;                        // the bytes of the record's name
  bool operator==(const RenumberedArea&) const = default;
};

struct SaveSummary {
  // The areas of the old FILES.RA: each keeps its number, gets a new one or
  // is left out.
  std::uint32_t keepNumbers = 0;
  std::uint32_t getNewNumbers = 0;
  std::uint32_t leftOut = 0;
  UserAreaCounts users;
  PlannedFailedScan failedScan;
  // Kept areas whose UploadArea names an area the new order leaves out, or
  // none: it becomes 0, the area itself.
  std::uint32_t uploadAreasToNone = 0;
  // Kept areas whose MoveArea is not 0 and gets another number.
  std::uint32_t moveAreasFollowing = 0;
  // The times ("YYYY-MM-DD HH:MM:SS") of the earlier saves whose kept
  // backups this save erases, oldest first.
  std::vector<std::string> prunedGenerations;
  // The areas that get a new number or are left out, in the old record
  // order.
  std::vector<RenumberedArea> renumbered;
};

// The summary of `save`, a plan of the new order of `lists`: their area
// model is the FILES.RA the plan was made from, and OldList holds its areas
// in record order.
SaveSummary SummariseSave(const AreaLists& lists, const PlannedSave& save);

// One row of what the summary says: its text, then bytes of RA's files (an
// area's name) that follow it.
struct SummaryLine {
  std::string text;
  std::string name;
  bool operator==(const SummaryLine&) const = default;
};

// The rows, as the preview shows them:
// - "<k> area(s) keep their numbers, <r> get new numbers, <d> are left out";
// - "<u> of <t> user(s) move to another file area, <z> to none (0)";
// - "FailedScanArea <old> becomes <new>";
// - "<n> UploadArea field(s) become 0";
// - "<n> MoveArea field(s) follow their areas";
// - "The backups of the save of <time> will be erased", one for each;
// each where its count is not 0 but the first; then a blank row and one row
// for each renumbered area: its old number right-aligned in 6 columns,
// " -> ", its new one in 6 columns or "     -", two blanks and its name.
std::vector<SummaryLine> SaveSummaryLines(const SaveSummary& summary);

}  // namespace quorvel
