// A save stopped at every one of its file operations, once by a single
// failure and once by every operation failing from there on: the disk must
// hold what the tables of a stopped save say, and no byte of FILES.RA or of
// any file-database file may be lost.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "writeback/save_harness.h"

namespace quorvel::writeback_test {
namespace {

// Besides EIO, each operation fails with the errors it usually meets.
std::vector<int> ErrorsFor(HostOperation op) {
  switch (op) {
    case HostOperation::Stat:
      return {EIO, ENOENT};
    case HostOperation::ListDirectory:
      return {EIO, EACCES, ENOENT};
    case HostOperation::Open:
      return {EIO, ENOENT, EACCES};
    case HostOperation::Write:
      return {EIO, ENOSPC};
    case HostOperation::Rename:
    case HostOperation::RenameReplacing:
    case HostOperation::Unlink:
      return {EIO, EACCES};
    default:
      return {EIO};
  }
}

TEST(FaultInjection, EveryStopOfASaveLosesNothing) {
  demo::DemoOptions options = SmallDemo();
  options.records = 4;
  options.unusedRecords = {};
  options.areasWithoutFiles = {3};
  options.staleBakNumbers = {2, 6};
  options.existingFilesBak = true;
  options.hdrBytes = 40;
  options.idxBytes = 20;
  options.txtBytes = 8192 + 10;
  // Numbered apart from the positions, with areas that name others.
  options.areaNumbers = {{1, 9}, {2, 1}};
  options.moveAreas = {{2, 9}};
  options.uploadAreas = {{1, 4}, {3, 1}};
  SaveFixture f(options);
  // FILES.RDX in lower case, and a temporary file of a save that stopped.
  fs::rename(f.home / "FILES.RDX", f.home / "files.rdx");
  WriteBytesTo(f.home / "FILESRDX.$$$", "half an index");
  // Area 4 is left out; an empty entry stands between areas.
  const std::vector<std::uint16_t> entries = {2, SlotEmpty, 1, 3};
  f.Snapshot();
  const Tree before = ReadTree(f.home);
  ASSERT_EQ(f.Save(entries), 0) << f.lastDetail;
  const Tree final = ReadTree(f.home);
  const std::vector<LoggedOperation> clean = f.log;
  ASSERT_GT(clean.size(), 50u);

  int runs = 0;
  std::vector<std::string> problems;
  for (long n = 1; n <= static_cast<long>(clean.size()); ++n) {
    for (int error : ErrorsFor(clean[static_cast<std::size_t>(n - 1)].op)) {
      for (bool fromThenOn : {false, true}) {
        f.Restore();
        const int code = f.Save(entries, [&](FaultyHostFiles& faulty) { faulty.FailAt(n, error, fromThenOn); });
        ++runs;
        const Tree now = ReadTree(f.home);
        std::string wrong = CheckStoppedSave(before, final, now);
        if (code == 0 && now != final) wrong += "the save reported success but the disk differs; ";
        if (code == 0 && fromThenOn) wrong += "a save whose every later operation failed reported success; ";
        if (!wrong.empty()) {
          problems.push_back("operation " + std::to_string(n) + " (" + clean[static_cast<std::size_t>(n - 1)].path +
                             ") failing with " + std::strerror(error) + (fromThenOn ? " from then on" : " once") +
                             ", exit " + std::to_string(code) + ": " + wrong);
        }
      }
    }
  }
  for (std::size_t i = 0; i < problems.size() && i < 20; ++i) ADD_FAILURE() << problems[i];
  EXPECT_TRUE(problems.empty()) << problems.size() << " of " << runs << " stopped saves went wrong";
  RecordProperty("operations", static_cast<int>(clean.size()));
  RecordProperty("runs", runs);
}

}  // namespace
}  // namespace quorvel::writeback_test
