/*
 * Counts what a planned save will change, then turns the counts into rows of text. SummariseSave
 * goes through the old areas first, sorting each by whether its number stays, changes or goes, and
 * then through the plan's filled positions for the area references held in their records.
 * SaveSummaryLines works from the finished summary alone, so the rows can be built without the
 * lists or the plan.
 */
#include "writeback/save_summary.h"

#include "ra/area_record.h"
#include "ra/area_renumbering.h"

namespace quorvel {

namespace {

constexpr std::size_t NumberColumns = 6;

std::string RightAligned(std::string text) {
  if (text.size() < NumberColumns) text.insert(0, NumberColumns - text.size(), ' ');
  return text;
}

// Old number 7 becoming 12 gives "     7 ->     12  "; a 16-bit number has at most five digits, so
// the columns hold.
std::string AreaLead(const RenumberedArea& area) {
  return RightAligned(std::to_string(area.oldNumber)) + " -> " +
         RightAligned(area.newNumber ? std::to_string(*area.newNumber) : "-") + "  ";
}

}  // namespace

SaveSummary SummariseSave(const AreaLists& lists, const PlannedSave& save) {
  SaveSummary summary;
  const AreaModel& areas = lists.Areas;
  for (std::uint32_t i = 1; i <= lists.OldList.Count; ++i) {
    const std::uint16_t record = lists.OldList.Slots[i];
    const std::uint16_t old = areas.AreaNumberOf(record).value;
    const std::optional<std::uint16_t> next = NewNumberOf(save.numbers, old);
    // An empty `next` never equals a number, so an area left out falls through to be counted and
    // listed below.
    if (next == old) {
      ++summary.keepNumbers;
      continue;
    }
    // Tests whether there is a new number, not what its value is.
    ++(next ? summary.getNewNumbers : summary.leftOut);
    summary.renumbered.push_back(RenumberedArea{old, next, AreaName(areas.RecordOf(record))});
  }
  for (const PlannedPosition& position : save.plan.positions) {
    if (!position) continue;
    const AreaRecord& record = areas.RecordOf(position->oldRecord);
    const std::uint16_t upload = UploadArea(record);
    // A field already 0 is passed over, since it does not change.
    if (upload != 0 && FollowedOrNone(upload, save.numbers) == 0) ++summary.uploadAreasToNone;
    // A MoveArea that cannot follow refuses the save; it is no change told
    // here.
    const std::uint16_t move = MoveArea(record);
    // 0 is not looked up; it leaves `moved` empty, as does an area without a new number, and
    // neither is counted.
    const std::optional<std::uint16_t> moved = move != 0 ? NewNumberOf(save.numbers, move) : std::nullopt;
    if (moved && *moved != move) ++summary.moveAreasFollowing;
  }
  summary.users = save.facts.users.areas;
  summary.failedScan = save.plan.failedScan;
  return summary;
}

std::vector<SummaryLine> SaveSummaryLines(const SaveSummary& summary) {
  using std::to_string;
  std::vector<SummaryLine> lines;
  auto add = [&lines](std::string text) { lines.push_back(SummaryLine{std::move(text), {}}); };
  add(to_string(summary.keepNumbers) + " area(s) keep their numbers, " + to_string(summary.getNewNumbers) +
      " get new numbers, " + to_string(summary.leftOut) + " are left out");
  if (summary.users.Change()) {
    add(to_string(summary.users.moved) + " of " + to_string(summary.users.users) +
        " user(s) move to another file area, " + to_string(summary.users.toNone) + " to none (0)");
  }
  if (summary.failedScan.Changes()) {
    add("FailedScanArea " + to_string(summary.failedScan.from) + " becomes " + to_string(summary.failedScan.to));
  }
  if (summary.uploadAreasToNone != 0) add(to_string(summary.uploadAreasToNone) + " UploadArea field(s) become 0");
  if (summary.moveAreasFollowing != 0) {
    add(to_string(summary.moveAreasFollowing) + " MoveArea field(s) follow their areas");
  }
  for (const std::string& time : summary.prunedGenerations) {
    add("The backups of the save of " + time + " will be erased");
  }
  // The blank row is added even when no area rows follow it.
  add({});
  for (const RenumberedArea& area : summary.renumbered) lines.push_back(SummaryLine{AreaLead(area), area.name});
  return lines;
}

}  // namespace quorvel
