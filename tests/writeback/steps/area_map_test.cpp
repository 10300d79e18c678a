// QUORVEL.MAP, written by every save in the RA home: each area in use of the
// old FILES.RA in its record order, its old number, its new number or '-',
// and its name; the time the save began in its first line. The same bytes in
// both layouts of FILES.RA, from a save and from a completion alike.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "writeback/steps/area_map.h"
#include "writeback/save_harness.h"
#include "writeback/save_plan.h"

namespace quorvel::writeback_test {
namespace {

constexpr std::uint16_t E = SlotEmpty;
constexpr char Header[] =
    "; saved 2024-03-01 21:15:02\r\n"
    ";  old    new  name (- = left out of the new order)\r\n";

TEST(AreaMapText, LinesAlignTheNumbersAndShowNoControlBytes) {
  EXPECT_EQ(AreaMapLine({5, 3, "Alpha"}), "     5      3  Alpha");
  EXPECT_EQ(AreaMapLine({2, std::nullopt, "Beta"}), "     2      -  Beta");
  EXPECT_EQ(AreaMapLine({65535, 9999, "Wide"}), " 65535   9999  Wide");
  // Bytes 0 to 31 and 127 become '?'; code-page bytes stay as stored.
  EXPECT_EQ(AreaMapLine({7, 1, std::string("a\0b\x1B[2J\x7F\x80\xFF", 10)}), "     7      1  a?b?[2J?\x80\xFF");
  EXPECT_EQ(AreaMapText("2024-03-01 21:15:02", {{5, 3, "Alpha"}, {2, std::nullopt, "Beta"}}),
            std::string(Header) + "     5      3  Alpha\r\n     2      -  Beta\r\n");
}

// The small demo's areas under names of their own: records 1, 2, 3, 5 and 6
// in use, record 4 not.
demo::DemoOptions NamedAreas(bool numbered) {
  demo::DemoOptions options = SmallDemo();
  const char* names[] = {"Alpha", "Beta", "Gamma\aBell", "", "Delta \x81\x9A", "Epsilon"};
  for (unsigned record = 1; record <= 6; ++record) {
    if (record != 4) options.areaLooks[record].name = names[record - 1];
  }
  options.numberAreas = numbered;
  if (numbered) options.areaNumbers = {{1, 6}, {2, 12}, {3, 1}, {5, 3}, {6, 5}};
  return options;
}

TEST(AreaMap, ASaveListsEveryOldAreaInRecordOrderInEitherLayout) {
  const struct {
    const char* what;
    bool numbered;
    std::vector<std::uint16_t> entries;
    std::string lines;
  } cases[] = {
      {"numbered apart from their records", true, {5, 2, E, 3, 6},
       "     6      -  Alpha\r\n"
       "    12      2  Beta\r\n"
       "     1      4  Gamma?Bell\r\n"
       "     3      1  Delta \x81\x9A\r\n"
       "     5      5  Epsilon\r\n"},
      {"numbered by their records", false, {3, 1, 6},
       "     1      2  Alpha\r\n"
       "     2      -  Beta\r\n"
       "     3      1  Gamma?Bell\r\n"
       "     5      -  Delta \x81\x9A\r\n"
       "     6      3  Epsilon\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SaveFixture f(NamedAreas(c.numbered));
    ASSERT_EQ(f.Save(c.entries), 0) << f.lastDetail;
    EXPECT_EQ(ReadBytesOf(f.home / "QUORVEL.MAP"), Header + c.lines);
    EXPECT_FALSE(fs::exists(f.home / "QUORVMAP.$$$"));
  }
}

// Each save replaces the map: the second lists the numbers the first gave.
TEST(AreaMap, ASecondSaveReplacesIt) {
  SaveFixture f(NamedAreas(true));
  ASSERT_EQ(f.Save({5, 2, E, 3, 6}), 0) << f.lastDetail;
  f.savedAt = "2024-03-02 08:00:00";
  ASSERT_EQ(f.Save({2, 1}), 0) << f.lastDetail;
  EXPECT_EQ(ReadBytesOf(f.home / "QUORVEL.MAP"),
            "; saved 2024-03-02 08:00:00\r\n"
            ";  old    new  name (- = left out of the new order)\r\n"
            "     1      2  Delta \x81\x9A\r\n"
            "     2      1  Beta\r\n"
            "     4      -  Gamma?Bell\r\n"
            "     5      -  Epsilon\r\n");
}

// Without a time given, the plan takes the local time when it is made.
TEST(AreaMap, ThePlanRecordsTheLocalTimeTheSaveBegan) {
  const std::string before = LocalTimeText();
  SaveFixture f;
  f.Start();
  const SavePlan plan = PlanSave(f.program->state, f.program->state.Areas, f.program->state.NewList).plan;
  const std::string after = LocalTimeText();
  const std::string shape = "dddd-dd-dd dd:dd:dd";
  ASSERT_EQ(plan.savedAt.size(), shape.size());
  for (std::size_t i = 0; i < shape.size(); ++i) {
    const char c = plan.savedAt[i];
    EXPECT_TRUE(shape[i] == 'd' ? c >= '0' && c <= '9' : c == shape[i]) << plan.savedAt;
  }
  EXPECT_LE(before, plan.savedAt);
  EXPECT_LE(plan.savedAt, after);
}

}  // namespace
}  // namespace quorvel::writeback_test
