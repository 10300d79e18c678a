// A save stopped as a crash stops it, then a start on the same RA home: the
// start completes the save from its journal to exactly what an uninterrupted
// save leaves, or, when the stop came before the journal, finds everything
// untouched and shows the editor. A journal that cannot be trusted is
// refused, with nothing changed.

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "writeback/crc32.h"
#include "writeback/save_harness.h"
#include "writeback/small_disk.h"

namespace quorvel::writeback_test {
namespace {

constexpr char CompletingLine[] = "Completing an interrupted save (QUORVEL.JNL) ...";

// How one start on the RA home ended.
struct StartOutcome {
  int code = -1;
  bool crashed = false;
  bool completed = false;   // the completion's line was shown
  bool editorShown = false; // the scripted Esc y was read
  bool noKeyRead = false;
  long operations = 0;
  std::string screen;
  std::string errorLine;
};

// A fresh program on the fixture's RA home over a clean fault layer, with
// Esc y typed ahead for an editor; `crashAt` plans a crash (0: none).
StartOutcome StartOn(SaveFixture& f, long crashAt = 0) {
  f.program.reset();
  f.faulty.SetFilter({});
  f.faulty.Reset();
  f.faulty.CrashAt(crashAt);
  testing::InProcessOptions options;
  options.variables = {{"RA", f.home.string()}};
  options.host = &f.faulty;
  StartOutcome outcome;
  {
    testing::InProcessProgram program(options);
    program.device.Type("\x1by");
    try {
      outcome.code = program.Run();
      outcome.errorLine = program.lastErrorDetail;
    } catch (const SimulatedCrash&) {
      outcome.crashed = true;
    }
    for (int row = 1; row <= 25; ++row) outcome.screen += program.TrimmedRow(row) + "\n";
    outcome.completed = outcome.screen.find(CompletingLine) != std::string::npos;
    outcome.editorShown = program.device.keysLeft() == 0;
    outcome.noKeyRead = program.device.keysLeft() == 2;
  }
  outcome.operations = f.faulty.operations();
  f.faulty.Reset();
  return outcome;
}

void CopyTree(const fs::path& from, const fs::path& to) {
  fs::remove_all(to);
  fs::copy(from, to, fs::copy_options::recursive);
}

bool JournalThere(const SaveFixture& f) { return fs::exists(f.home / "QUORVEL.JNL"); }

// Whether the journal is there, and without it what the stop left, a draft
// of the journal aside: the tree before the save, or (a stop after the
// journal's removal) the saved tree.
struct Stop {
  bool journal = false;
  Tree left;
};
Stop LookAtStop(const SaveFixture& f) {
  Stop stop{JournalThere(f), ReadTree(f.home)};
  stop.left.erase("QUORVEL.NEW");
  return stop;
}

// What a start after a stop must give: with no journal there, the editor
// shown and the tree as the stop left it, which is the untouched one or the
// saved one; with a journal, the saved tree, exit 0, no key read.
std::string CheckStart(const StartOutcome& start, const Stop& stop, const Tree& before,
                       const Tree& final, const Tree& now) {
  const bool journal = stop.journal;
  std::string wrong;
  if (start.crashed) wrong += "the start crashed; ";
  if (start.code != 0) wrong += "exit " + std::to_string(start.code) + " (" + start.errorLine + "); ";
  if (journal) {
    if (!start.completed) wrong += "no completion line; ";
    if (!start.noKeyRead) wrong += "a key was read; ";
    if (now != final) wrong += "the completed tree differs from an uninterrupted save's; ";
  } else {
    if (start.completed || !start.editorShown) wrong += "the editor was not shown; ";
    if (stop.left != before && stop.left != final) wrong += "the stop left a half-done save without a journal; ";
    if (now != stop.left) wrong += "the start changed the tree; ";
  }
  return wrong;
}

SaveFixture CrashFixture() {
  demo::DemoOptions options = testing::SweepDemo();
  // Numbered apart from their positions, with references between them, as
  // RA's own set-up leaves areas after a move: the completion must take the
  // numbers from the records, and renumber them, as the save does.
  options.areaNumbers = {{1, 30}, {2, 5}, {3, 7}, {4, 2}};
  options.moveAreas = {{2, 30}};
  options.uploadAreas = {{1, 7}, {3, 2}};
  return SaveFixture(options);
}

// Areas are numbered 30, 5, 7 and 2 in file order. Area 4 is left out, an
// empty entry stands between areas, and a stale backup (2) is erased under a
// live file moved onto its name.
const std::vector<std::uint16_t> CrashOrder = {2, SlotEmpty, 1, 3};

TEST(SaveCompletion, EveryCrashOfASaveIsCompletedAtTheNextStart) {
  SaveFixture f = CrashFixture();
  f.Snapshot();
  const Tree before = ReadTree(f.home);
  ASSERT_EQ(f.Save(CrashOrder), 0) << f.lastDetail;
  const Tree final = ReadTree(f.home);
  const long operations = static_cast<long>(f.log.size());
  ASSERT_GT(operations, 50);
  ASSERT_FALSE(final.contains("QUORVEL.JNL"));

  const fs::path crashed = f.dir.path() / "crashed";
  std::vector<std::string> problems;
  int completions = 0, untouched = 0, secondCrashes = 0;
  for (long n = 1; n <= operations; ++n) {
    f.Restore();
    bool crashedThere = false;
    try {
      f.Save(CrashOrder, [&](FaultyHostFiles& faulty) { faulty.CrashAt(n); });
    } catch (const SimulatedCrash&) {
      crashedThere = true;
    }
    const std::string at = "crash at operation " + std::to_string(n) + " (" +
                           f.log[static_cast<std::size_t>(n - 1)].path + "): ";
    if (!crashedThere) {
      problems.push_back(at + "the save did not crash");
      continue;
    }
    f.program.reset();
    const Stop stop = LookAtStop(f);
    (stop.journal ? completions : untouched) += 1;
    CopyTree(f.home, crashed);

    const StartOutcome first = StartOn(f);
    if (const std::string wrong = CheckStart(first, stop, before, final, ReadTree(f.home));
        !wrong.empty()) {
      problems.push_back(at + wrong);
      continue;
    }
    // Again from the same stop, with a second crash during that start at
    // one of its operations, then one more start.
    CopyTree(crashed, f.home);
    const long m = 1 + (n * 7919) % first.operations;
    const StartOutcome second = StartOn(f, m);
    if (!second.crashed) {
      // Only closes came from operation m on: the start ran to its end.
      if (const std::string wrong = CheckStart(second, stop, before, final, ReadTree(f.home));
          !wrong.empty()) {
        problems.push_back(at + "a start with only closes after " + std::to_string(m) + ": " + wrong);
      }
      continue;
    }
    ++secondCrashes;
    const Stop secondStop = LookAtStop(f);
    const StartOutcome third = StartOn(f);
    if (const std::string wrong = CheckStart(third, secondStop, before, final, ReadTree(f.home));
        !wrong.empty()) {
      problems.push_back(at + "after a second crash at " + std::to_string(m) + ": " + wrong);
    }
  }
  for (std::size_t i = 0; i < problems.size() && i < 20; ++i) ADD_FAILURE() << problems[i];
  EXPECT_TRUE(problems.empty()) << problems.size() << " of " << operations << " crashes went wrong";
  // Both kinds of stop were met: before the journal and after it.
  EXPECT_GT(untouched, 10);
  EXPECT_GT(completions, 30);
  RecordProperty("operations", static_cast<int>(operations));
  RecordProperty("second_crashes", secondCrashes);
}

// The crash system with a message base below the RA home: its USERS.BBS
// has users in a moved area, a left-out one, a kept one and none, and
// CONFIG.RA's FailedScanArea names area 30, which becomes 3.
SaveFixture UsersAndConfigCrashFixture() {
  demo::DemoOptions options = testing::SweepDemo();
  options.areaNumbers = {{1, 30}, {2, 5}, {3, 7}, {4, 2}};
  options.moveAreas = {{2, 30}};
  options.failedScanArea = 30;
  options.userFileAreas = {5, 30, 2, 0};
  return SaveFixture(options, [](demo::DemoOptions& o, const fs::path& home) {
    o.usersDirectory = home / "MSGBASE";
    o.msgBasePath = o.usersDirectory.string();
  });
}

// Every crash of a save that also rewrites USERS.BBS and CONFIG.RA, then a
// start, and once more with a second crash during that start: the end is
// byte for byte the uninterrupted save's, the files kept as .BAK and
// QUORVEL.MAP included, and no file is ever translated twice.
TEST(SaveCompletion, EveryCrashOfASaveThatUpdatesUsersAndConfigIsCompleted) {
  SaveFixture f = UsersAndConfigCrashFixture();
  f.Snapshot();
  const Tree before = ReadTree(f.home);
  ASSERT_EQ(f.Save(CrashOrder), 0) << f.lastDetail;
  const Tree final = ReadTree(f.home);
  ASSERT_NE(final.at("MSGBASE/USERS.BBS"), before.at("MSGBASE/USERS.BBS"));
  ASSERT_NE(final.at("CONFIG.RA"), before.at("CONFIG.RA"));
  ASSERT_EQ(final.at("MSGBASE/USERS.BAK"), before.at("MSGBASE/USERS.BBS"));
  ASSERT_EQ(final.at("CONFIG.BAK"), before.at("CONFIG.RA"));
  const std::vector<LoggedOperation> clean = f.log;

  const fs::path crashed = f.dir.path() / "crashed";
  std::vector<std::string> problems;
  int completions = 0;
  auto expect = [&](const std::string& at, const StartOutcome& start, const Stop& stop) {
    const std::string wrong = CheckStart(start, stop, before, final, ReadTree(f.home));
    if (!wrong.empty()) problems.push_back(at + wrong);
    return wrong.empty();
  };
  for (long n = 1; n <= static_cast<long>(clean.size()); ++n) {
    const std::string at = "crash at operation " + std::to_string(n) + " (" +
                           clean[static_cast<std::size_t>(n - 1)].path + "): ";
    f.Restore();
    try {
      f.Save(CrashOrder, [&](FaultyHostFiles& faulty) { faulty.CrashAt(n); });
      problems.push_back(at + "the save did not crash");
      continue;
    } catch (const SimulatedCrash&) {
    }
    f.program.reset();
    const Stop stop = LookAtStop(f);
    completions += stop.journal ? 1 : 0;
    CopyTree(f.home, crashed);
    const StartOutcome first = StartOn(f);
    if (!expect(at, first, stop)) continue;
    CopyTree(crashed, f.home);
    const long m = 1 + (n * 7919) % first.operations;
    const StartOutcome second = StartOn(f, m);
    if (second.crashed) {
      const Stop secondStop = LookAtStop(f);
      expect(at + "after a second crash at " + std::to_string(m) + ": ", StartOn(f), secondStop);
    } else {
      expect(at + "a start with only closes after " + std::to_string(m) + ": ", second, stop);
    }
  }
  for (std::size_t i = 0; i < problems.size() && i < 20; ++i) ADD_FAILURE() << problems[i];
  EXPECT_TRUE(problems.empty()) << problems.size() << " of " << clean.size() << " crashes went wrong";
  EXPECT_GT(completions, 60);
  RecordProperty("operations", static_cast<int>(clean.size()));
}

// The RA home and the file base, the file base's paths under "FB/".
Tree HomeAndFileBase(const SaveFixture& f) {
  Tree tree = ReadTree(f.home);
  for (const auto& [path, bytes] : ReadTree(f.fileBase)) tree["FB/" + path] = bytes;
  return tree;
}

TEST(SaveCompletion, AFullDiskStopsTheSaveAndAStartAfterSpaceWasFreedCompletesIt) {
  SmallDisk disk(512 * 1024);
  if (!disk.mounted()) GTEST_SKIP() << disk.why();
  demo::DemoOptions options = SmallDemo();
  options.txtBytes = 40000;
  const fs::path fileBase = disk.point() / "FB";
  SaveFixture f(options, FileBaseAt(fileBase));
  const std::vector<std::uint16_t> order = {2, 1, 5};
  const fs::path pristineHome = f.dir.path() / "pristine-home";
  const fs::path pristineFileBase = f.dir.path() / "pristine-fb";
  CopyTree(f.home, pristineHome);
  CopyTree(fileBase, pristineFileBase);

  // Another program's file leaves room for the renames and less than one
  // text file's copy.
  const fs::path filler = disk.point() / "filler";
  WriteBytesTo(filler, std::string(fs::space(disk.point()).available - 30000, 'x'));
  const int code = f.Save(order);
  EXPECT_NE(code, 0) << "the save did not stop on the full disk";
  ASSERT_TRUE(JournalThere(f));
  // A start while the disk is still full stops as the save did, and the
  // journal stays for the next.
  const StartOutcome stillFull = StartOn(f);
  EXPECT_TRUE(stillFull.completed);
  EXPECT_EQ(stillFull.code, code) << stillFull.errorLine;
  EXPECT_TRUE(JournalThere(f));

  fs::remove(filler);
  const StartOutcome start = StartOn(f);
  EXPECT_EQ(start.code, 0) << start.errorLine << "\n" << start.screen;
  EXPECT_TRUE(start.completed);
  EXPECT_TRUE(start.noKeyRead);
  const Tree completed = HomeAndFileBase(f);

  // The same save from the same files on a disk with room.
  f.program.reset();
  CopyTree(pristineHome, f.home);
  CopyTree(pristineFileBase, fileBase);
  ASSERT_EQ(f.Save(order), 0) << f.lastDetail;
  EXPECT_EQ(completed, HomeAndFileBase(f));
  EXPECT_FALSE(completed.contains("QUORVEL.JNL"));
}

// A journal that cannot be trusted: what is done to a real one, left by a
// crash in the HDR rename pass, and what the refusal says was found.
struct RefusalCase {
  const char* name;
  const char* found;  // after "QUORVEL.JNL, the journal of an interrupted save, "
  std::function<void(SaveFixture&, const fs::path& journal)> spoil;
  bool otherHome = false;  // the start runs on a copy of the RA home
};

// `from` replaced by `to` in a journal's text, and the checksum of the line
// written anew, as a careful hand would edit it.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at == std::string::npos) return text;
  text.replace(at, from.size(), to);
  const std::size_t start = text.rfind('\n', at) == std::string::npos ? 0 : text.rfind('\n', at) + 1;
  const std::size_t end = text.find('\n', at);
  const std::size_t checksum = text.rfind(" crc=", end);
  char crc[9];
  std::snprintf(crc, sizeof crc, "%08X", Crc32(std::string_view(text).substr(start, checksum - start)));
  text.replace(checksum + 5, 8, crc);
  return text;
}

class SaveCompletionRefusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(SaveCompletionRefusal, IsRefusedWithItsMessageAndNothingChanges) {
  const RefusalCase& c = GetParam();
  SaveFixture f;
  // Stopped once the first HDR file has moved: the journal lists the HDR
  // names, FILES.RA is new, FILES.BAK holds the old one.
  f.countOnly = [](HostOperation op, const std::string& path) {
    return op == HostOperation::Rename && path.find("/HDR/") != std::string::npos;
  };
  EXPECT_THROW(f.Save({2, SlotEmpty, 1, 3}, [](FaultyHostFiles& faulty) { faulty.CrashAt(2); }),
               SimulatedCrash);
  f.countOnly = {};
  f.program.reset();
  const fs::path journal = f.home / "QUORVEL.JNL";
  ASSERT_TRUE(fs::exists(journal));
  ASSERT_NE(ReadBytesOf(journal).find("renames HDR "), std::string::npos);
  c.spoil(f, journal);
  if (c.otherHome) {
    const fs::path copy = f.dir.path() / "RA2";
    CopyTree(f.home, copy);
    f.home = copy;
  }
  const auto before = testing::SnapshotTree(f.dir.path());

  const StartOutcome start = StartOn(f);
  EXPECT_EQ(start.code, 1);
  EXPECT_FALSE(start.completed);
  EXPECT_TRUE(start.noKeyRead);
  const std::string said = std::string("QUORVEL.JNL, the journal of an interrupted save, ") + c.found;
  EXPECT_NE(start.screen.find(said), std::string::npos) << start.screen;
  EXPECT_NE(start.screen.find("Nothing was changed. To finish or undo that save by hand, see the README,"),
            std::string::npos)
      << start.screen;
  EXPECT_NE(start.errorLine.find("QUORVEL.JNL"), std::string::npos);
  EXPECT_EQ(testing::SnapshotTree(f.dir.path()), before);
}

INSTANTIATE_TEST_SUITE_P(
    Journals, SaveCompletionRefusal,
    ::testing::Values(
        RefusalCase{"ALineNotUnderstood", "is damaged",
                    [](SaveFixture&, const fs::path& journal) {
                      WriteBytesTo(journal, ReadBytesOf(journal) + "done everything\n");
                    }},
        RefusalCase{"AnEmptyJournal", "is damaged",
                    [](SaveFixture&, const fs::path& journal) { WriteBytesTo(journal, ""); }},
        RefusalCase{"FilesBakMissing", "does not match the disk",
                    [](SaveFixture& f, const fs::path&) { fs::remove(f.home / "FILES.BAK"); }},
        RefusalCase{"AMovedFileMissing", "does not match the disk",
                    [](SaveFixture& f, const fs::path& journal) {
                      // The first name listed, already moved: neither it nor
                      // its backup is there once the backup is gone.
                      const std::string text = ReadBytesOf(journal);
                      const std::size_t at = text.find("renames HDR ") + 12;
                      const std::string first = text.substr(at, text.find_first_of(" \n", at) - at);
                      fs::remove(f.fileBase / "HDR" / (first.substr(0, first.find('.')) + ".BAK"));
                    }},
        RefusalCase{"AnotherFileBase", "does not match the disk",
                    [](SaveFixture& f, const fs::path& journal) {
                      const std::string base = f.fileBase.string();
                      WriteBytesTo(journal, Replaced(ReadBytesOf(journal), "filebase " + base,
                                                     "filebase " + base + "2"));
                    }},
        RefusalCase{"ARecordNotInUse", "does not match the disk",
                    [](SaveFixture&, const fs::path& journal) {
                      WriteBytesTo(journal, Replaced(ReadBytesOf(journal), "position 1 record 2 area 2",
                                                     "position 1 record 4 area 4"));
                    }},
        RefusalCase{"AnotherRaHome", "does not match the disk", [](SaveFixture&, const fs::path&) {},
                    true}),
    [](const ::testing::TestParamInfo<RefusalCase>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace quorvel::writeback_test
