// What a save will change, as F10's preview tells it: the figures from the
// plan and the area model, and the rows that say them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ra/little_endian.h"
#include "writeback/save_summary.h"

namespace quorvel {
namespace {

struct OldArea {
  std::uint16_t number;
  std::string name;
  std::uint16_t moveArea = 0;
  std::uint16_t uploadArea = 0;
};

AreaRecord RecordOf(const OldArea& area) {
  AreaRecord record{};
  WriteWord(record, area_field::AreaNum, area.number);
  record[area_field::Name] = static_cast<std::uint8_t>(area.name.size());
  std::copy(area.name.begin(), area.name.end(), record.begin() + area_field::Name + 1);
  WriteWord(record, area_field::MoveArea, area.moveArea);
  WriteWord(record, area_field::UploadArea, area.uploadArea);
  return record;
}

// A FILES.RA that numbers its areas, its records 1, 2, ... in use in turn,
// in the lists as start-up leaves them.
struct Lists {
  explicit Lists(const std::vector<OldArea>& areas) {
    CreateAreaList(lists.OldList);
    CreateAreaList(lists.NewList);
    lists.Areas.NumbersAreas = true;
    for (std::uint16_t record = 1; record <= areas.size(); ++record) {
      lists.Areas.Add(RecordNumber(record), RecordOf(areas[record - 1u]));
      lists.OldList.Slots[record] = record;
    }
    lists.OldList.Count = static_cast<std::uint16_t>(areas.size());
  }
  ~Lists() {
    ReleaseAreaList(lists.OldList);
    ReleaseAreaList(lists.NewList);
  }
  // The plan of new positions holding these records (0: an empty entry).
  PlannedSave Plan(const std::vector<std::uint16_t>& records, SaveFacts facts = {}) const {
    SavePlan plan;
    plan.numbersAreas = true;
    for (std::uint16_t record : records) {
      if (record == 0) {
        plan.positions.emplace_back();
      } else {
        plan.positions.push_back(MovedArea{record, lists.Areas.AreaNumberOf(record).value});
      }
    }
    return Planned(std::move(plan), std::move(facts));
  }
  AreaLists lists;
};

std::vector<std::string> Texts(const std::vector<SummaryLine>& lines) {
  std::vector<std::string> texts;
  for (const SummaryLine& line : lines) texts.push_back(line.text + line.name);
  return texts;
}

// Areas numbered apart from their records. The new order: area 7 at 1, an
// empty entry, area 3 at 3 (its own number), area 2 at 4 and area 4 at 5;
// area 5 is left out.
TEST(SaveSummary, CountsWhatTheNewOrderChangesAndListsTheAreasInRecordOrder) {
  const Lists old({
      {7, "Seven", /*moveArea=*/2, /*uploadArea=*/3},  // MoveArea follows area 2 to 4
      {2, "Two", 0, 5},                                // uploads to an area left out
      {3, "Three", 3, 0},                              // MoveArea keeps its number
      {4, "Four", 9, 9},                               // names no area at all
      {5, "Five", 7, 5},                               // left out: its fields do not count
  });
  SaveFacts facts;
  facts.users.areas = UserAreaCounts{.users = 10, .moved = 3, .toNone = 2};
  PlannedSave save = old.Plan({1, 0, 3, 2, 4}, std::move(facts));
  save.plan.failedScan = PlannedFailedScan{.from = 7, .to = 1};

  SaveSummary summary = SummariseSave(old.lists, save);
  EXPECT_EQ(summary.keepNumbers, 1u);
  EXPECT_EQ(summary.getNewNumbers, 3u);
  EXPECT_EQ(summary.leftOut, 1u);
  EXPECT_EQ(summary.uploadAreasToNone, 2u);
  EXPECT_EQ(summary.moveAreasFollowing, 1u);
  EXPECT_EQ(summary.users.moved, 3u);
  EXPECT_EQ(summary.failedScan, (PlannedFailedScan{7, 1}));
  EXPECT_TRUE(summary.prunedGenerations.empty());
  const std::vector<RenumberedArea> renumbered = {
      {7, 1, "Seven"}, {2, 4, "Two"}, {4, 5, "Four"}, {5, std::nullopt, "Five"}};
  EXPECT_EQ(summary.renumbered, renumbered);

  // The generations of backups that the save prunes, as the save gives them.
  summary.prunedGenerations = {"2024-03-01 21:15:02", "2024-03-08 09:00:00"};
  const std::vector<SummaryLine> lines = SaveSummaryLines(summary);
  const std::vector<std::string> expected = {
      "1 area(s) keep their numbers, 3 get new numbers, 1 are left out",
      "3 of 10 user(s) move to another file area, 2 to none (0)",
      "FailedScanArea 7 becomes 1",
      "2 UploadArea field(s) become 0",
      "1 MoveArea field(s) follow their areas",
      "The backups of the save of 2024-03-01 21:15:02 will be erased",
      "The backups of the save of 2024-03-08 09:00:00 will be erased",
      "",
      "     7 ->      1  Seven",
      "     2 ->      4  Two",
      "     4 ->      5  Four",
      "     5 ->      -  Five",
  };
  EXPECT_EQ(Texts(lines), expected);
  // The names are RA's bytes, apart from the program's text before them.
  EXPECT_EQ(lines[8], (SummaryLine{"     7 ->      1  ", "Seven"}));
  for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(lines[i].name, "") << i;
}

// A row whose count is 0 is not shown, but the first.
TEST(SaveSummary, AnOrderThatOnlyAddsAnEmptyEntryHasTheFirstRowAlone) {
  const Lists old({{1, "One", 2, 2}, {2, "Two", 0, 1}});
  SaveFacts facts;
  facts.users.areas = UserAreaCounts{.users = 40, .moved = 0, .toNone = 0};
  const SaveSummary summary = SummariseSave(old.lists, old.Plan({1, 2, 0}, std::move(facts)));
  EXPECT_EQ(Texts(SaveSummaryLines(summary)),
            (std::vector<std::string>{"2 area(s) keep their numbers, 0 get new numbers, 0 are left out", ""}));
}

// Numbers of five digits fill their columns; a user row names every user.
TEST(SaveSummary, WideNumbersFillTheirColumns) {
  SaveSummary summary;
  summary.getNewNumbers = 1;
  summary.users = UserAreaCounts{.users = 50000, .moved = 0, .toNone = 12345};
  summary.renumbered = {{65535, 12345, "Wide"}};
  EXPECT_EQ(Texts(SaveSummaryLines(summary)), (std::vector<std::string>{
                                                   "0 area(s) keep their numbers, 1 get new numbers, 0 are left out",
                                                   "0 of 50000 user(s) move to another file area, 12345 to none (0)",
                                                   "",
                                                   " 65535 ->  12345  Wide",
                                               }));
}

}  // namespace
}  // namespace quorvel
