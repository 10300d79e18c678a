// A save stopped at every one of its file operations, once by a single
// failure and once by every operation failing from there on: the disk must
// hold what the tables of a stopped save say, and no byte of FILES.RA or of
// any file-database file may be lost. A failure while the save is checked is
// a refusal that leaves everything as it was.

#include <gtest/gtest.h>

#include <algorithm>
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
    case HostOperation::RenameNoReplace:
    case HostOperation::RenameReplacing:
    case HostOperation::Unlink:
      return {EIO, EACCES};
    // A program that may not give an owner or a mode goes on without it.
    case HostOperation::ChangeOwner:
    case HostOperation::ChangeMode:
      return {EIO, EPERM};
    case HostOperation::MayWriteAndEnter:
      return {EACCES, EROFS, EPERM};
    default:
      return {EIO};
  }
}

// On one copy thread and on eight, as the real host copies: with eight the
// copies' operations interleave as the threads run them, and the stops must
// meet the same tables.
class FaultInjection : public ::testing::TestWithParam<std::size_t> {};

// Every operation of the clean save `clean` failed in turn, once and from
// then on, with each error it usually meets: what went wrong in each run.
struct Sweep {
  int runs = 0;
  int mostThreads = 1;  // the copy threads seen at work in one run
  int wentBack = 0;     // runs that went back to the editor before the first change
  std::vector<std::string> problems;
};

Sweep EveryStopOf(SaveFixture& f, const std::vector<std::uint16_t>& entries, const Tree& before,
                  const Tree& final, const std::vector<LoggedOperation>& clean, long checks) {
  Sweep sweep;
  for (long n = 1; n <= static_cast<long>(clean.size()); ++n) {
    for (int error : ErrorsFor(clean[static_cast<std::size_t>(n - 1)].op)) {
      for (bool fromThenOn : {false, true}) {
        f.Restore();
        const int code = f.Save(entries, [&](FaultyHostFiles& faulty) { faulty.FailAt(n, error, fromThenOn); });
        ++sweep.runs;
        for (const CountedOperation& op : f.faulty.log()) sweep.mostThreads = std::max(sweep.mostThreads, op.thread + 1);
        const Tree now = ReadTree(f.home);
        std::string wrong = CheckStoppedSave(before, final, now);
        if (code == 0 && now != final) wrong += "the save reported success but the disk differs; ";
        if (code == 0 && fromThenOn) wrong += "a save whose every later operation failed reported success; ";
        // A failure while the save is planned and checked is its refusal:
        // the editor goes on, nothing has changed.
        if (n <= checks && code != 0 && !f.refusal) wrong += "a failed check stopped the program; ";
        if (f.refusal && now != before) wrong += "a refused save changed the disk; ";
        // A failure before the save's first change goes back to the editor
        // with the disk as it was.
        if (f.wentBack && now != before) wrong += "a save that went back to the editor changed the disk; ";
        if (f.wentBack) ++sweep.wentBack;
        if (!wrong.empty()) {
          const std::vector<CountedOperation> ran = f.faulty.log();
          const std::string& path = static_cast<long>(ran.size()) >= n ? ran[static_cast<std::size_t>(n - 1)].path
                                                                       : clean[static_cast<std::size_t>(n - 1)].path;
          sweep.problems.push_back("operation " + std::to_string(n) + " (" + path + ") failing with " +
                                   std::strerror(error) + (fromThenOn ? " from then on" : " once") + ", exit " +
                                   std::to_string(code) + ": " + wrong + ThreadOrderNote(f, ran));
        }
      }
    }
  }
  for (std::size_t i = 0; i < sweep.problems.size() && i < 20; ++i) ADD_FAILURE() << sweep.problems[i];
  EXPECT_TRUE(sweep.problems.empty()) << sweep.problems.size() << " of " << sweep.runs << " stopped saves went wrong";
  // With eight threads the helpers did run copies.
  if (f.copyThreads > 1) {
    EXPECT_GT(sweep.mostThreads, 1);
  }
  return sweep;
}

TEST_P(FaultInjection, EveryStopOfASaveLosesNothing) {
  demo::DemoOptions options = testing::SweepDemo();
  // Numbered apart from the positions, with areas that name others.
  options.areaNumbers = {{1, 9}, {2, 1}};
  options.moveAreas = {{2, 9}};
  options.uploadAreas = {{1, 4}, {3, 1}};
  SaveFixture f(options);
  f.copyThreads = GetParam();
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
  const Sweep sweep = EveryStopOf(f, entries, before, final, clean, checks);
  // The failures while the journal is written, and at the erase of the old
  // FILES.BAK, go back to the editor.
  EXPECT_GT(sweep.wentBack, 0);
  RecordProperty("operations", static_cast<int>(clean.size()));
  RecordProperty("runs", sweep.runs);
}

// The same stops for a save that also rewrites USERS.BBS, in a message base
// below the RA home, and CONFIG.RA, whose FailedScanArea follows its area:
// each stays whole, or is replaced only once its .BAK holds it whole, and a
// failure while they are planned and checked is a refusal.
TEST_P(FaultInjection, EveryStopOfASaveThatUpdatesUsersAndConfigLosesNothing) {
  demo::DemoOptions options = testing::SweepDemo();
  options.areaNumbers = {{1, 9}, {2, 1}};
  options.failedScanArea = 9;
  options.userFileAreas = {9, 1, 4, 0, 77};
  SaveFixture f(options, [](demo::DemoOptions& o, const fs::path& home) {
    o.usersDirectory = home / "MSGBASE";
    o.msgBasePath = o.usersDirectory.string();
  });
  f.copyThreads = GetParam();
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
  const Sweep sweep = EveryStopOf(f, entries, before, final, clean, f.checkOperations);
  RecordProperty("operations", static_cast<int>(clean.size()));
  RecordProperty("runs", sweep.runs);
}

INSTANTIATE_TEST_SUITE_P(CopyThreads, FaultInjection, OneAndEightCopyThreads(), CopyThreadsName);

}  // namespace
}  // namespace quorvel::writeback_test
