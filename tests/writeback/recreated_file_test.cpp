// A live file made anew under a name that the save has moved to its backup,
// as RA makes FDBn.HDR again when a caller uploads after a power cut. The
// file and the backup are both new data: the save, or the start that would
// complete it, halts with exit code 1 and says what to do, keeps its journal,
// and never erases or renames over the backup.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "writeback/save_harness.h"
#include "writeback/start_after_stop.h"

namespace quorvel::writeback_test {
namespace {

constexpr char Uploaded[] = "a file RA wrote while the save ran";
constexpr char HaltText[] =
    "HDR\\FDB1.HDR was created again after this save moved it to FDB1.BAK (is RA running?).";

// The screen's text as one line, so that a message broken between words is
// found whole.
std::string Joined(const std::string& screen) {
  std::string text;
  for (const char c : screen) text.push_back(c == '\n' ? ' ' : c);
  return text;
}

// Makes HDR\FDB1.HDR again right after the save has moved it away: the
// filter hears each operation before it runs, so the file is written at the
// operation after the rename. From then on every operation counts.
struct Recreator {
  const SaveFixture* f = nullptr;
  bool pending = false;
  bool done = false;
  bool operator()(HostOperation op, const std::string& path) {
    if (pending) {
      WriteBytesTo(f->fileBase / "HDR" / "FDB1.HDR", Uploaded);
      pending = false;
      done = true;
    }
    if (op == HostOperation::Rename && path.ends_with("/HDR/FDB1.HDR") && !done) pending = true;
    return done;
  }
};

// The live file and the backup, as the halt must leave them.
void ExpectBothWhole(const SaveFixture& f) {
  EXPECT_EQ(ReadBytesOf(f.fileBase / "HDR" / "FDB1.HDR"), Uploaded);
  EXPECT_EQ(ReadBytesOf(f.fileBase / "HDR" / "FDB1.BAK"), f.Contents(1, "HDR"));
  EXPECT_TRUE(fs::exists(f.home / "QUORVEL.JNL"));
}

// Found again by the pass's own second search, the save halts there.
TEST(RecreatedFile, FoundAgainWhileThePassRunsHaltsTheSave) {
  SaveFixture f;
  Recreator recreate{&f};
  f.countOnly = [&](HostOperation op, const std::string& path) { return recreate(op, path); };
  const int code = f.Save({2, 1});
  f.countOnly = {};
  ASSERT_TRUE(recreate.done);
  EXPECT_EQ(code, 1);
  const std::string screen = Joined([&] {
    std::string rows;
    for (int row = 1; row <= 25; ++row) rows += f.program->TrimmedRow(row) + "\n";
    return rows;
  }());
  EXPECT_NE(screen.find(std::string("ERROR: ") + HaltText), std::string::npos) << screen;
  EXPECT_NE(screen.find("Move HDR\\FDB1.HDR aside, never the .BAK; nothing more has been changed."),
            std::string::npos)
      << screen;
  ExpectBothWhole(f);
  // The IDX pass had not begun.
  EXPECT_TRUE(fs::exists(f.fileBase / "IDX" / "FDB1.IDX"));
}

// Made again after a crash, it halts every start that would complete the
// save, until the sysop has moved it aside; then the save is completed.
TEST(RecreatedFile, MadeAgainAfterACrashHaltsEveryStartUntilItIsMovedAside) {
  SaveFixture f;
  f.Snapshot();
  ASSERT_EQ(f.Save({2, 1}), 0);
  const Tree saved = ReadTree(f.home);
  f.Restore();

  Recreator recreate{&f};
  f.countOnly = [&](HostOperation op, const std::string& path) { return recreate(op, path); };
  EXPECT_THROW(f.Save({2, 1}, [](FaultyHostFiles& faulty) { faulty.CrashAt(1); }), SimulatedCrash);
  f.countOnly = {};
  ASSERT_TRUE(recreate.done);

  for (int attempt = 0; attempt < 2; ++attempt) {
    const StartOutcome start = StartOn(f);
    EXPECT_EQ(start.code, 1) << start.screen;
    EXPECT_NE(Joined(start.screen).find(HaltText), std::string::npos) << start.screen;
    EXPECT_NE(start.errorLine.find(HaltText), std::string::npos) << start.errorLine;
    ExpectBothWhole(f);
  }

  fs::rename(f.fileBase / "HDR" / "FDB1.HDR", f.dir.path() / "FDB1.HDR.aside");
  const StartOutcome start = StartOn(f);
  EXPECT_EQ(start.code, 0) << start.screen << start.errorLine;
  EXPECT_EQ(ReadTree(f.home), saved);
  EXPECT_EQ(ReadBytesOf(f.dir.path() / "FDB1.HDR.aside"), Uploaded);
}

}  // namespace
}  // namespace quorvel::writeback_test
