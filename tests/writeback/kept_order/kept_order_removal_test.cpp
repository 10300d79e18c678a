// The save's last step: QUORVEL.ORD, the order being built, goes once the
// order is saved, and a save stopped midway takes it away when the next
// start completes it. One that cannot be removed does not stop the save.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <vector>

#include "writeback/start_after_stop.h"

namespace quorvel::writeback_test {
namespace {

constexpr char Kept[] = "QUORVEL.ORD 1\nbuilt 1008 0B1D2C3F\nkept 2024-03-01 21:15:02\n2\n1\n";
const std::vector<std::uint16_t> Order = {2, SlotEmpty, 1, 3};

TEST(KeptOrderRemoval, TheSaveRemovesItAsItsLastStep) {
  SaveFixture f;
  WriteBytesTo(f.home / "QUORVEL.ORD", Kept);
  f.countOnly = [](HostOperation op, const std::string&) {
    return op == HostOperation::Unlink || op == HostOperation::Rename || op == HostOperation::RenameReplacing;
  };
  ASSERT_EQ(f.Save(Order), 0) << f.lastDetail;
  EXPECT_FALSE(fs::exists(f.home / "QUORVEL.ORD"));
  // After every change the save makes, before the journal goes.
  const std::vector<CountedOperation> log = f.faulty.log();
  ASSERT_GE(log.size(), 3u);
  EXPECT_TRUE(log[log.size() - 2].path.ends_with("/QUORVEL.ORD")) << FormatOperationLog(log);
  EXPECT_TRUE(log.back().path.ends_with("/QUORVEL.JNL")) << FormatOperationLog(log);
  for (std::size_t i = 0; i + 2 < log.size(); ++i) {
    EXPECT_FALSE(log[i].path.ends_with("/QUORVEL.ORD")) << FormatOperationLog(log);
  }
}

TEST(KeptOrderRemoval, AStartThatCompletesAStoppedSaveRemovesIt) {
  SaveFixture f;
  WriteBytesTo(f.home / "QUORVEL.ORD", Kept);
  // Stopped in its HDR rename pass, journal and all.
  f.countOnly = [](HostOperation op, const std::string& path) {
    return op == HostOperation::Rename && path.find("/HDR/") != std::string::npos;
  };
  EXPECT_THROW(f.Save(Order, [](FaultyHostFiles& faulty) { faulty.CrashAt(2); }), SimulatedCrash);
  f.countOnly = {};
  f.program.reset();
  ASSERT_TRUE(JournalThere(f));
  ASSERT_TRUE(fs::exists(f.home / "QUORVEL.ORD"));

  const StartOutcome start = StartOn(f);
  EXPECT_EQ(start.code, 0) << start.errorLine;
  EXPECT_TRUE(start.completed) << start.screen;
  EXPECT_FALSE(JournalThere(f));
  EXPECT_FALSE(fs::exists(f.home / "QUORVEL.ORD"));
}

TEST(KeptOrderRemoval, OneThatCannotBeRemovedStaysAndTheSaveEnds) {
  SaveFixture f;
  // Without a write permission bit, DOS's read-only: never erased, not by
  // root either.
  WriteBytesTo(f.home / "QUORVEL.ORD", Kept);
  ASSERT_EQ(::chmod((f.home / "QUORVEL.ORD").c_str(), 0400), 0);
  ASSERT_EQ(f.Save(Order), 0) << f.lastDetail;
  EXPECT_EQ(ReadBytesOf(f.home / "QUORVEL.ORD"), Kept);
  EXPECT_FALSE(JournalThere(f));
  EXPECT_TRUE(fs::exists(f.home / "FILES.BAK"));
}

}  // namespace
}  // namespace quorvel::writeback_test
