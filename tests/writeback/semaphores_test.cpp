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
  int code = 0;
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
    {"AMissingDirectoryStopsAtTheCreate", {{1, MarkSelected}, {2, MarkSelected}, {3, MarkSelected}},
     [](SaveFixture& f) { SetAreaPath(f.home / "FILES.RA", 2, (f.home / "NOWHERE").string()); },
     {{"1/!.1", 0}}, DosPathNotFound},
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
  int code = 0;
  // Twice: a second F2 gives the same files as the first.
  for (int run = 0; run < 2 && code == 0; ++run) {
    try {
      MakeSemaphores(state, state);
    } catch (const FatalError& error) {
      code = error.code();
    }
  }
  EXPECT_EQ(code, c.code);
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

}  // namespace
}  // namespace quorvel::writeback_test
