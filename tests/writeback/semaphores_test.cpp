// F2: an empty "!.n" file in the directory of each selected area of the Old
// Area Listing, in list order, up to the first selected area without a path.

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <vector>

#include "platform/program_exit.h"
#include "writeback/save_harness.h"
#include "writeback/semaphores.h"

namespace quorvel::writeback_test {
namespace {

// Sets the AreaPath of record `area` in FILES.RA.
void SetAreaPath(const fs::path& filesRa, unsigned area, const std::string& path) {
  std::fstream io(filesRa, std::ios::binary | std::ios::in | std::ios::out);
  io.seekp(static_cast<std::streamoff>(area - 1) * 168 + 46);
  const char length = static_cast<char>(path.size());
  io.write(&length, 1);
  io.write(path.data(), static_cast<std::streamsize>(path.size()));
}

// Every file below AREAS: relative path -> size.
std::map<std::string, std::size_t> SemaphoreFiles(const fs::path& home) {
  std::map<std::string, std::size_t> files;
  for (const auto& [path, bytes] : ReadTree(home / "AREAS")) files[path] = bytes.size();
  return files;
}

struct Case {
  const char* name;
  // OldList positions (areas 1, 2, 3, 5, 6) and their marks.
  std::map<int, std::uint8_t> marks;
  std::function<void(SaveFixture&)> prepare;
  std::map<std::string, std::size_t> expected;
  // The semaphores that could not be made: how many, how the first one's
  // DOS name ends, and why.
  std::uint32_t failed = 0;
  const char* firstEnd = "";
  const char* cause = "";
};

const Case Cases[] = {
    {"NoSelectionTouchesNothing", {}, {}, {}},
    {"TheNameCarriesTheAreaNumberNotTheRecordNumber", {{1, MarkSelected}, {3, MarkSelected}},
     [](SaveFixture& f) {
       // Records 1 and 3 carry the area numbers 40 and 7.
       for (const auto& [record, number] : {std::pair{1u, 40}, std::pair{3u, 7}}) {
         std::fstream io(f.home / "FILES.RA", std::ios::binary | std::ios::in | std::ios::out);
         io.seekp(static_cast<std::streamoff>(record - 1) * 168);
         const char word[2] = {static_cast<char>(number), 0};
         io.write(word, 2);
       }
     },
     {{"1/!.40", 0}, {"3/!.7", 0}}},
    {"EachSelectedAreaGetsItsOwnEmptyFile", {{1, MarkSelected}, {3, MarkSelected}, {5, MarkSelected}}, {},
     {{"1/!.1", 0}, {"3/!.3", 0}, {"6/!.6", 0}}},
    {"TakenAreasGetNone", {{1, MarkSelected}, {2, MarkTaken}, {4, MarkNone}}, {}, {{"1/!.1", 0}}},
    {"TheFirstSelectedAreaWithoutAPathEndsTheRun",
     {{1, MarkSelected}, {3, MarkSelected}, {4, MarkSelected}},
     [](SaveFixture& f) { SetAreaPath(f.home / "FILES.RA", 3, ""); }, {{"1/!.1", 0}}},
    {"AreasSharingADirectoryAndAPathEndingInABackslash", {{3, MarkSelected}, {4, MarkSelected}},
     [](SaveFixture& f) { SetAreaPath(f.home / "FILES.RA", 5, (f.home / "AREAS" / "3").string() + "\\"); },
     {{"3/!.3", 0}, {"3/!.5", 0}}},
    {"AnExistingSemaphoreIsEmptied", {{1, MarkSelected}},
     [](SaveFixture& f) { WriteBytesTo(f.home / "AREAS" / "1" / "!.1", "left over"); }, {{"1/!.1", 0}}},
    {"AMissingDirectoryIsCountedAndTheOthersGetTheirs", {{1, MarkSelected}, {2, MarkSelected}, {3, MarkSelected}},
     [](SaveFixture& f) { SetAreaPath(f.home / "FILES.RA", 2, (f.home / "NOWHERE").string()); },
     {{"1/!.1", 0}, {"3/!.3", 0}}, 1, "/NOWHERE\\!.2", "no such directory"},
    {"ADriveNotMappedSaysWhichVariableMapsIt", {{2, MarkSelected}, {5, MarkSelected}},
     [](SaveFixture& f) { SetAreaPath(f.home / "FILES.RA", 2, "D:\\CDROM\\1"); }, {{"6/!.6", 0}}, 1,
     "D:\\CDROM\\1\\!.2", "drive D: is not mapped (set QUORVEL_DRIVE_D)"},
    // Without a write permission bit a file is DOS's read-only, for root too.
    {"AFileTheDiskRefusesGivesItsDosError", {{1, MarkSelected}, {3, MarkSelected}},
     [](SaveFixture& f) {
       WriteBytesTo(f.home / "AREAS" / "3" / "!.3", "");
       fs::permissions(f.home / "AREAS" / "3" / "!.3", fs::perms::owner_read);
     },
     {{"1/!.1", 0}, {"3/!.3", 0}}, 1, "/AREAS/3\\!.3", "access denied (DOS error 5)"},
    {"EachThatCannotBeMadeIsCountedTheFirstNamed",
     {{1, MarkSelected}, {2, MarkSelected}, {3, MarkSelected}, {4, MarkSelected}, {5, MarkSelected}},
     [](SaveFixture& f) {
       SetAreaPath(f.home / "FILES.RA", 2, (f.home / "NOWHERE").string());
       SetAreaPath(f.home / "FILES.RA", 5, "Q:\\FILES");
       SetAreaPath(f.home / "FILES.RA", 6, (f.home / "ELSEWHERE").string() + "\\");
     },
     {{"1/!.1", 0}, {"3/!.3", 0}}, 3, "/NOWHERE\\!.2", "no such directory"},
    // A semaphore that failed before an empty path is still told of.
    {"AnEmptyPathEndsTheRunAfterAFailure", {{1, MarkSelected}, {2, MarkSelected}, {3, MarkSelected}, {4, MarkSelected}},
     [](SaveFixture& f) {
       SetAreaPath(f.home / "FILES.RA", 2, (f.home / "NOWHERE").string());
       SetAreaPath(f.home / "FILES.RA", 3, "");
     },
     {{"1/!.1", 0}}, 1, "/NOWHERE\\!.2", "no such directory"},
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class Semaphores : public ::testing::TestWithParam<Case> {};

TEST_P(Semaphores, MakesTheFilesOfTheSelectedAreas) {
  const Case& c = GetParam();
  SaveFixture f;
  if (c.prepare) c.prepare(f);
  f.Start();
  ProgramState& state = f.program->state;
  for (const auto& [position, mark] : c.marks) state.OldList.Marks[position] = mark;
  const AreaList marksBefore = state.OldList;
  std::vector<std::string> screenBefore;
  for (int row = 1; row <= 25; ++row) screenBefore.push_back(f.program->Row(row));
  // Twice: a second F2 gives the same files as the first, and the same
  // account of those it could not make.
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run == 0 ? "first F2" : "second F2");
    const SemaphoresNotMade notMade = MakeSemaphores(state, state);
    EXPECT_EQ(notMade.count, c.failed);
    EXPECT_TRUE(notMade.name.ends_with(c.firstEnd)) << notMade.name;
    EXPECT_EQ(notMade.cause, c.cause);
  }
  EXPECT_EQ(SemaphoreFiles(f.home), c.expected);
  EXPECT_EQ(state.OldList.Marks, marksBefore.Marks);
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(f.program->Row(row), screenBefore[row - 1]) << "row " << row;
}

INSTANTIATE_TEST_SUITE_P(F2, Semaphores, ::testing::ValuesIn(Cases),
                         [](const ::testing::TestParamInfo<Case>& param) { return param.param.name; });

}  // namespace
}  // namespace quorvel::writeback_test

namespace quorvel::writeback_test {
namespace {

// F2 from the keyboard makes the files of the areas selected in the left pane.
TEST(Semaphores, F2InASessionMakesTheSelectedAreasFiles) {
  SaveFixture f;
  testing::InProcessOptions options;
  options.variables["RA"] = f.home.string();
  testing::InProcessProgram p(options);
  constexpr std::uint8_t F2 = 60, Down = 80;
  p.device.Type("  ");  // select areas 1 and 2
  p.device.TypeExtended(Down);
  p.device.Type(" ");  // area 5 (old list: 1 2 3 5 6)
  p.device.TypeExtended(F2);
  p.device.Type("\x1by");  // leave without saving
  ASSERT_EQ(p.Run(), 0) << p.lastErrorDetail;
  const std::map<std::string, std::size_t> expected = {{"1/!.1", 0}, {"2/!.2", 0}, {"5/!.5", 0}};
  EXPECT_EQ(SemaphoreFiles(f.home), expected);
}

// One that cannot be made is told of on the prompt row, and the key that
// follows is only the answer to it: the editor goes on as it was.
TEST(Semaphores, F2TellsOfASemaphoreItCannotMakeAndWaitsForAKey) {
  SaveFixture f;
  SetAreaPath(f.home / "FILES.RA", 2, "D:\\CDROM\\1");
  testing::InProcessOptions options;
  options.variables["RA"] = f.home.string();
  testing::InProcessProgram p(options);
  constexpr std::uint8_t F2 = 60;
  constexpr int PromptRow = 23;
  p.device.Type("   ");  // select areas 1, 2 and 3; the cursor on area 5
  p.device.TypeExtended(F2);
  std::string said;
  p.device.Pause([&] {
    said = p.TrimmedRow(PromptRow);
    EXPECT_EQ(p.Attr(2, PromptRow), 0x1C);
    EXPECT_EQ(p.device.bells(), 0);
  });
  p.device.Type(" ");  // the key it waits for, taken as nothing else
  bool looked = false;
  p.device.Pause([&] {
    looked = true;
    EXPECT_EQ(p.state.OldList.Marks[4], MarkNone);
    EXPECT_EQ(p.state.OldList.Cursor, 4);
    EXPECT_EQ(p.TrimmedRow(PromptRow).find("Cannot make"), std::string::npos);
  });
  p.device.Type("\x1by");
  ASSERT_EQ(p.Run(), 0) << p.lastErrorDetail;
  // Between the row's side bars.
  EXPECT_EQ(said, "\xB3" "Cannot make D:\\CDROM\\1\\!.2: drive D: is not mapped (set QUORVEL_DRIVE_D)" +
                      std::string(6, ' ') + "\xB3");
  EXPECT_TRUE(looked);
  EXPECT_EQ(p.device.keysLeft(), 0u);
  const std::map<std::string, std::size_t> expected = {{"1/!.1", 0}, {"3/!.3", 0}};
  EXPECT_EQ(SemaphoreFiles(f.home), expected);
}

}  // namespace
}  // namespace quorvel::writeback_test
