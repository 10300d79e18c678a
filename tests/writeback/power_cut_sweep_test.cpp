// A save stopped by a power cut at every one of its operations: what no
// flush made durable is lost (the data written to a file since its flush;
// the names made, renamed or removed in a directory since its flush, kept
// in some directories and lost in others, each way the disk may choose),
// then a start on the RA home must give the saved or the untouched tree, as
// after a crash.

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "writeback/save_harness.h"
#include "writeback/start_after_stop.h"

namespace quorvel::writeback_test {
namespace {

std::string Listed(const std::vector<PowerCutDirectory>& directories, bool kept) {
  std::string text;
  for (const PowerCutDirectory& directory : directories) {
    if (directory.kept != kept) continue;
    text += (text.empty() ? "" : ", ") + directory.path;
  }
  return text.empty() ? "none" : text;
}

// On one copy thread and on eight, as the real host copies.
class PowerCutSweep : public ::testing::TestWithParam<std::size_t> {};

// A power cut at every operation of the save of `f`, for each choice of
// keeping or losing each directory's unflushed names: the journal never
// counts a step whose changes were lost, so the next start completes the
// save, or finds it untouched.
void EveryPowerCutOf(SaveFixture& f) {
  f.Snapshot();
  const Tree before = ReadTree(f.home);
  ASSERT_EQ(f.Save(CrashOrder), 0) << f.lastDetail;
  const Tree final = ReadTree(f.home);
  const long operations = static_cast<long>(f.log.size());
  ASSERT_GT(operations, 50);

  std::vector<std::string> problems;
  std::set<long> failingPoints;
  std::map<std::string, int> failingAt;  // by operation and directory
  int runs = 0;
  int mostDirectories = 0;
  for (long n = 1; n <= operations; ++n) {
    // The first cut loses every directory's unflushed names and tells which
    // directories had any; then each other way of keeping some of them.
    std::vector<std::string> directories;
    for (unsigned keep = 0; keep == 0 || keep < (1u << directories.size()); ++keep) {
      f.Restore();
      const std::vector<std::string> choices = directories;
      bool crashed = false;
      try {
        f.Save(CrashOrder, [&](FaultyHostFiles& faulty) {
          faulty.CrashAt(n);
          faulty.PowerCutAtCrash([&choices, keep](const std::string& directory) {
            for (std::size_t i = 0; i < choices.size(); ++i) {
              if (choices[i] == directory) return (keep >> i & 1u) != 0;
            }
            return false;
          });
        });
      } catch (const SimulatedCrash&) {
        crashed = true;
      }
      ++runs;
      const std::vector<CountedOperation> ran = f.faulty.log();
      const std::vector<PowerCutDirectory> cut = f.faulty.lastPowerCut();
      if (keep == 0) {
        for (const PowerCutDirectory& directory : cut) directories.push_back(directory.path);
        mostDirectories = std::max(mostDirectories, static_cast<int>(directories.size()));
      }
      std::string wrong;
      if (!crashed) wrong += "the save did not crash; ";
      if (const std::string cutProblems = f.faulty.powerCutProblems(); !cutProblems.empty()) {
        wrong += "the cut was not exact: " + cutProblems;
      }
      f.program.reset();
      if (crashed) {
        const Stop stop = LookAtStop(f);
        const StartOutcome start = StartOn(f);
        wrong += CheckStart(start, stop, before, final, ReadTree(f.home));
      }
      if (wrong.empty()) continue;
      const bool logged = static_cast<long>(ran.size()) >= n;
      const CountedOperation at = logged ? ran[static_cast<std::size_t>(n - 1)] : CountedOperation{};
      failingPoints.insert(n);
      ++failingAt[std::string(HostOperationName(at.op)) + " in " + fs::path(at.path).parent_path().string()];
      problems.push_back("power cut at operation " + std::to_string(n) + " (t" + std::to_string(at.thread) +
                         " " + HostOperationName(at.op) + " " + at.path + "), names kept in " +
                         Listed(cut, true) + ", lost in " + Listed(cut, false) + ThreadOrderNote(f, ran) +
                         ": " + wrong);
    }
  }
  for (std::size_t i = 0; i < problems.size() && i < 20; ++i) ADD_FAILURE() << problems[i];
  std::string where;
  for (const auto& [what, count] : failingAt) where += "\n  " + std::to_string(count) + " at " + what;
  EXPECT_TRUE(problems.empty()) << problems.size() << " of " << runs << " power cuts went wrong, at "
                                << failingPoints.size() << " of " << operations << " operations:" << where;
  ::testing::Test::RecordProperty("operations", static_cast<int>(operations));
  ::testing::Test::RecordProperty("runs", runs);
  ::testing::Test::RecordProperty("most_directories", mostDirectories);
}

TEST_P(PowerCutSweep, EveryPowerCutOfASaveEndsSavedOrUntouched) {
  SaveFixture f = CrashFixture();
  f.copyThreads = GetParam();
  EveryPowerCutOf(f);
}

// The same for a save that also rewrites USERS.BBS and CONFIG.RA and writes
// QUORVEL.MAP, each in its own directory flushes.
TEST_P(PowerCutSweep, EveryPowerCutOfASaveThatUpdatesUsersAndConfigEndsSavedOrUntouched) {
  SaveFixture f = UsersAndConfigCrashFixture();
  f.copyThreads = GetParam();
  EveryPowerCutOf(f);
}

INSTANTIATE_TEST_SUITE_P(CopyThreads, PowerCutSweep, OneAndEightCopyThreads(), CopyThreadsName);

}  // namespace
}  // namespace quorvel::writeback_test
