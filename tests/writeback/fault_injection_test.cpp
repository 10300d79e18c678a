// A save stopped at every one of its file operations, once by a single
// failure and once by every operation failing from there on: the disk must
// hold what the tables of a stopped save say, and no byte of FILES.RA or of
// any file-database file may be lost. A failure while the save is checked is
// a refusal that leaves everything as it was.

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
    case HostOperation::CopyContents:
      return {EIO, ENOSPC};
    case HostOperation::Rename:
    case HostOperation::RenameReplacing:
    case HostOperation::Unlink:
      return {EIO, EACCES};
    case HostOperation::MayWriteAndEnter:
      return {EACCES, EROFS, EPERM};
    default:
      return {EIO};
  }
}

TEST(FaultInjection, EveryStopOfASaveLosesNothing) {
  demo::DemoOptions options = testing::SweepDemo();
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
  const long checks = f.checkOperations;
  ASSERT_GT(clean.size(), 50u);
  ASSERT_GT(checks, 10);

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
        // A failure while the save is planned and checked is its refusal:
        // the editor goes on, nothing has changed.
        if (n <= checks && code != 0 && !f.refusal) wrong += "a failed check stopped the program; ";
        if (f.refusal && now != before) wrong += "a refused save changed the disk; ";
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

// The same stops for a save that also rewrites USERS.BBS, in a message base
// below the RA home, and CONFIG.RA, whose FailedScanArea follows its area:
// each stays whole, or is replaced only once its .BAK holds it whole, and a
// failure while they are planned and checked is a refusal.
TEST(FaultInjection, EveryStopOfASaveThatUpdatesUsersAndConfigLosesNothing) {
  demo::DemoOptions options = testing::SweepDemo();
  options.areaNumbers = {{1, 9}, {2, 1}};
  options.failedScanArea = 9;
  options.userFileAreas = {9, 1, 4, 0, 77};
  SaveFixture f(options, [](demo::DemoOptions& o, const fs::path& home) {
    o.usersDirectory = home / "MSGBASE";
    o.msgBasePath = o.usersDirectory.string();
  });
  // A USERS.BAK and a QUORVEL.MAP of an earlier save.
  WriteBytesTo(f.home / "MSGBASE" / "USERS.BAK", "an older backup");
  WriteBytesTo(f.home / "QUORVEL.MAP", "an older map");
  const std::vector<std::uint16_t> entries = {2, SlotEmpty, 1, 3};
  f.Snapshot();
  const Tree before = ReadTree(f.home);
  ASSERT_EQ(f.Save(entries), 0) << f.lastDetail;
  const Tree final = ReadTree(f.home);
  ASSERT_NE(final.at("MSGBASE/USERS.BBS"), before.at("MSGBASE/USERS.BBS"));
  ASSERT_NE(final.at("CONFIG.RA"), before.at("CONFIG.RA"));
  const std::vector<LoggedOperation> clean = f.log;
  const long checks = f.checkOperations;

  int runs = 0;
  std::vector<std::string> problems;
  for (long n = 1; n <= static_cast<long>(clean.size()); ++n) {
    const LoggedOperation& operation = clean[static_cast<std::size_t>(n - 1)];
    for (const int error : ErrorsFor(operation.op)) {
      for (const bool fromThenOn : {false, true}) {
        f.Restore();
        const int code = f.Save(entries, [&](FaultyHostFiles& faulty) { faulty.FailAt(n, error, fromThenOn); });
        ++runs;
        const Tree now = ReadTree(f.home);
        std::string wrong = CheckStoppedSave(before, final, now);
        if (code == 0 && now != final) wrong += "the save reported success but the disk differs; ";
        if (code == 0 && fromThenOn) wrong += "a save whose every later operation failed reported success; ";
        if (n <= checks && code != 0 && !f.refusal) wrong += "a failed check stopped the program; ";
        if (f.refusal && now != before) wrong += "a refused save changed the disk; ";
        if (!wrong.empty()) {
          problems.push_back("operation " + std::to_string(n) + " (" + operation.path + ") failing with " +
                             std::strerror(error) + (fromThenOn ? " from then on" : " once") + ", exit " +
                             std::to_string(code) + ": " + wrong);
        }
      }
    }
  }
  for (std::size_t i = 0; i < problems.size() && i < 20; ++i) ADD_FAILURE() << problems[i];
  EXPECT_TRUE(problems.empty()) << problems.size() << " of " << runs << " stopped saves went wrong";
  RecordProperty("operations", static_cast<int>(clean.size()));
}

}  // namespace
}  // namespace quorvel::writeback_test
