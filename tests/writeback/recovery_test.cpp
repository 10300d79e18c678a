// What a start after a stopped save shows and when, the saves that stop
// before their first change and leave no journal, FILESRDX.BAK, and the
// journal's own file refused when it is not one regular file.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <csignal>

#include <string>
#include <vector>

#include "platform/console/pc_keys.h"
#include "writeback/start_after_stop.h"

namespace quorvel::writeback_test {
namespace {

// The screen of a program as one text, rows joined by line ends.
std::string ScreenOf(const testing::InProcessProgram& program) {
  std::string text;
  for (int row = 1; row <= 25; ++row) text += program.TrimmedRow(row) + "\n";
  return text;
}

// The screen's text as one line, so that a message broken between words is
// found whole.
std::string Joined(std::string screen) {
  for (char& c : screen) c = c == '\n' ? ' ' : c;
  return screen;
}

// A save stopped in its HDR rename pass, journal and all.
void StopInTheHdrPass(SaveFixture& f, const std::vector<std::uint16_t>& order) {
  f.countOnly = [](HostOperation op, const std::string& path) {
    return op == HostOperation::Rename && path.find("/HDR/") != std::string::npos;
  };
  EXPECT_THROW(f.Save(order, [](FaultyHostFiles& faulty) { faulty.CrashAt(2); }), SimulatedCrash);
  f.countOnly = {};
  f.program.reset();
  ASSERT_TRUE(JournalThere(f));
}

// The start that finds a journal says so at once, before it reads a single
// directory of the file base, so that a slow completion never looks like a
// hang.
TEST(Recovery, TheCompletionIsShownBeforeTheFileBaseIsRead) {
  SaveFixture f;
  StopInTheHdrPass(f, {2, SlotEmpty, 1, 3});
  const std::string fileBase = f.fileBase.string();
  testing::InProcessOptions options;
  options.variables = {{"RA", f.home.string()}};
  options.host = &f.faulty;
  f.faulty.Reset();
  testing::InProcessProgram program(options);
  bool looked = false;
  std::string screenAtFirstLook;
  f.faulty.SetFilter([&](HostOperation, const std::string& path) {
    if (!looked && path.starts_with(fileBase)) {
      looked = true;
      screenAtFirstLook = ScreenOf(program);
    }
    return true;
  });
  EXPECT_EQ(program.Run(), 0) << program.lastErrorDetail;
  f.faulty.SetFilter({});
  ASSERT_TRUE(looked);
  EXPECT_NE(screenAtFirstLook.find("Interactive Quorvel 1.3"), std::string::npos) << screenAtFirstLook;
  EXPECT_NE(screenAtFirstLook.find(CompletingLine), std::string::npos) << screenAtFirstLook;
}

// A save that stops before its first change, the rename of FILES.RA, takes
// its journal away, so that the next start shows the editor; once FILES.RA
// may have moved (a rename whose outcome is not known), the journal stays.
// Where the disk is as it was, the save goes back to the editor; where an
// old FILES.BAK was erased before the rename failed, it stops.
TEST(Recovery, AStopBeforeTheFirstChangeLeavesNoJournal) {
  const struct {
    const char* what;
    bool oldFilesBak;
    HostOperation op;
    std::string pathEnd;
    long failAt;  // among the operations of that kind on that path
    bool journalLeft;
    bool wentBack;
  } cases[] = {
      {"the erase of the old FILES.BAK", true, HostOperation::Unlink, "/FILES.BAK", 1, false, true},
      {"the rename of FILES.RA, an old FILES.BAK erased", true, HostOperation::Rename, "/FILES.RA", 1, false, false},
      {"the rename of FILES.RA, no FILES.BAK before", false, HostOperation::Rename, "/FILES.RA", 1, false, true},
      {"the journal's draft written", false, HostOperation::Write, "/QUORVEL.NEW", 1, false, true},
      // The first flush of the home is the journal's own; the second comes
      // after FILES.RA has moved.
      {"the flush after the rename", true, HostOperation::SyncDirectory, "/RA", 2, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    demo::DemoOptions options = testing::SmallDemo();
    options.existingFilesBak = c.oldFilesBak;
    SaveFixture f(options);
    const Tree before = ReadTree(f.home);
    f.countOnly = [&](HostOperation op, const std::string& path) { return op == c.op && path.ends_with(c.pathEnd); };
    const int code = f.Save({2, 1}, [&](FaultyHostFiles& faulty) { faulty.FailAt(c.failAt, EIO); });
    f.countOnly = {};
    EXPECT_NE(code, 0);
    EXPECT_FALSE(f.refusal.has_value());
    EXPECT_EQ(f.wentBack.has_value(), c.wentBack) << f.lastDetail;
    if (c.wentBack) {
      EXPECT_EQ(ReadTree(f.home), before);
      // The editor's FilesFile is FILES.RA again, for the next F10.
      EXPECT_TRUE(f.program->state.FilesFile.isOpen());
      EXPECT_TRUE(f.program->state.FilesFile.hostPath.ends_with("/FILES.RA"));
    }
    EXPECT_EQ(JournalThere(f), c.journalLeft);
    const StartOutcome start = StartOn(f);
    EXPECT_EQ(start.code, 0) << start.errorLine;
    EXPECT_EQ(start.editorShown, !c.journalLeft) << start.screen;
    EXPECT_EQ(start.completed, c.journalLeft) << start.screen;
  }
}

// FILES.RDX is kept as FILESRDX.BAK beside FILES.BAK, so that undoing a save
// by hand puts back the index that belongs to FILES.BAK: after two saves it
// is the index of the first.
TEST(Recovery, FilesRdxBakBelongsToFilesBak) {
  SaveFixture f;
  const std::string original = ReadBytesOf(f.home / "FILES.RDX");
  ASSERT_EQ(f.Save({2, 1, 3}), 0) << f.lastDetail;
  EXPECT_EQ(ReadBytesOf(f.home / "FILESRDX.BAK"), original);
  const std::string first = ReadBytesOf(f.home / "FILES.RDX");
  const std::string firstFilesRa = ReadBytesOf(f.home / "FILES.RA");
  ASSERT_EQ(f.Save({3, SlotEmpty, 1}), 0) << f.lastDetail;
  EXPECT_EQ(ReadBytesOf(f.home / "FILESRDX.BAK"), first);
  EXPECT_EQ(ReadBytesOf(f.home / "FILES.BAK"), firstFilesRa);

  // A save that makes a FILES.RDX where there was none takes away a
  // FILESRDX.BAK that belongs to no FILES.BAK of its own.
  // Records 1 and 3 are in use after the second save.
  fs::remove(f.home / "FILES.RDX");
  ASSERT_EQ(f.Save({3, 1}), 0) << f.lastDetail;
  EXPECT_TRUE(fs::exists(f.home / "FILES.RDX"));
  EXPECT_FALSE(fs::exists(f.home / "FILESRDX.BAK"));
}

// The journal's name must stand for one regular file, or the start stops
// before the editor with what it found, and changes nothing.
TEST(Recovery, AJournalThatIsNotOneRegularFileRefusesTheStart) {
  const struct {
    const char* what;
    void (*make)(const fs::path& home);
    const char* found;
  } cases[] = {
      {"a twin in another case",
       [](const fs::path& h) {
         fs::copy_file(h / "QUORVEL.JNL", h / "quorvel.jnl");
       },
       "which differ only in case"},
      {"a dangling link",
       [](const fs::path& h) {
         fs::remove(h / "QUORVEL.JNL");
         fs::create_symlink(h / "gone", h / "QUORVEL.JNL");
       },
       "QUORVEL.JNL is a symbolic link"},
      {"a FIFO",
       [](const fs::path& h) {
         fs::remove(h / "QUORVEL.JNL");
         ASSERT_EQ(mkfifo((h / "QUORVEL.JNL").c_str(), 0644), 0);
       },
       "QUORVEL.JNL is a FIFO"},
      {"a directory",
       [](const fs::path& h) {
         fs::remove(h / "QUORVEL.JNL");
         fs::create_directory(h / "QUORVEL.JNL");
       },
       "QUORVEL.JNL is a directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SaveFixture f;
    StopInTheHdrPass(f, {2, 1});
    c.make(f.home);
    const auto before = testing::SnapshotTree(f.dir.path());
    const StartOutcome start = StartOn(f);
    EXPECT_EQ(start.code, 1);
    EXPECT_TRUE(start.noKeyRead);
    EXPECT_NE(Joined(start.screen).find("QUORVEL.JNL, the journal of an interrupted save, is not one regular"),
              std::string::npos)
        << start.screen;
    EXPECT_NE(Joined(start.screen).find(c.found), std::string::npos) << start.screen;
    EXPECT_EQ(testing::SnapshotTree(f.dir.path()), before);
  }
}

// The journal's file base is checked before the completion reads it: on a
// drive that is not mapped, or gone, the start says so and changes nothing.
TEST(Recovery, TheFileBaseOfAnInterruptedSaveIsCheckedFirst) {
  SaveFixture f;
  StopInTheHdrPass(f, {2, 1});
  const fs::path aside = f.dir.path() / "FILEBASE.aside";
  fs::rename(f.fileBase, aside);
  const auto before = testing::SnapshotTree(f.dir.path());
  const StartOutcome start = StartOn(f);
  EXPECT_EQ(start.code, 1);
  EXPECT_TRUE(start.completed);
  EXPECT_NE(Joined(start.screen).find("of the interrupted save does not exist"), std::string::npos)
      << start.screen;
  EXPECT_EQ(testing::SnapshotTree(f.dir.path()), before);
  fs::rename(aside, f.fileBase);
  EXPECT_EQ(StartOn(f).code, 0);
  EXPECT_FALSE(JournalThere(f));
}

// A completion takes the file base's lock too: while another program holds
// it, the start is refused, the journal kept, and nothing changes.
TEST(Recovery, ACompletionWhoseFileBaseAnotherProgramHoldsIsRefused) {
  SaveFixture f;
  StopInTheHdrPass(f, {2, 1});
  RealHostFiles other;
  int held = -1;
  ASSERT_EQ(other.LockDirectory(f.fileBase.string(), &held), 0);
  const auto before = testing::SnapshotTree(f.dir.path());
  const StartOutcome start = StartOn(f);
  EXPECT_EQ(start.code, 1);
  EXPECT_NE(Joined(start.screen).find("ERROR: another QUORVEL is saving into " + f.fileBase.string()),
            std::string::npos)
      << start.screen;
  EXPECT_EQ(testing::SnapshotTree(f.dir.path()), before);
  other.Close(held);
  EXPECT_EQ(StartOn(f).code, 0);
  EXPECT_FALSE(JournalThere(f));
}

// A SIGTERM during a save waits for the save to end, and then for the
// closing banner that says it did: the screen does not look cut off.
TEST(Recovery, ASigtermDuringASaveEndsAfterTheClosingBanner) {
  SaveFixture f;
  testing::InProcessOptions options;
  options.variables = {{"RA", f.home.string()}};
  options.host = &f.faulty;
  testing::InProcessProgram program(options);
  program.device.Type("+\r");
  program.device.TypeExtended(ScanF10);
  program.device.Type("y");
  bool sent = false;
  f.faulty.SetFilter([&](HostOperation op, const std::string& path) {
    if (!sent && op == HostOperation::Rename && path.find("/HDR/") != std::string::npos) {
      program.device.signalTermination(SIGTERM);
      sent = true;
    }
    return true;
  });
  EXPECT_EQ(program.Run(), 128 + SIGTERM);
  f.faulty.SetFilter({});
  EXPECT_TRUE(sent);
  EXPECT_FALSE(JournalThere(f));
  EXPECT_TRUE(fs::exists(f.home / "FILES.BAK"));
  const std::string screen = ScreenOf(program);
  EXPECT_NE(screen.find("Copying all needed Index-Files back."), std::string::npos) << screen;
  EXPECT_NE(screen.find("Interactive Quorvel 1.3"), std::string::npos) << screen;
  EXPECT_NE(screen.find(std::string(66, '-')), std::string::npos) << screen;
}

}  // namespace
}  // namespace quorvel::writeback_test
