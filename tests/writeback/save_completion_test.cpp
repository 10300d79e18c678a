// A save stopped as a crash stops it, then a start on the same RA home: the
// start completes the save from its journal to exactly what an uninterrupted
// save leaves, or, when the stop came before the journal, finds everything
// untouched and shows the editor. A journal that cannot be trusted is
// refused, with nothing changed.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/crc32.h"
#include "writeback/save_harness.h"
#include "writeback/small_disk.h"
#include "writeback/start_after_stop.h"

namespace quorvel::writeback_test {
namespace {

// On one copy thread and on eight, as the real host copies: with eight a
// crash may come on any copy thread, and the next start must still give the
// saved or the untouched tree.
class SaveCompletionSweep : public ::testing::TestWithParam<std::size_t> {};

// A crash at every operation of the clean save of `order`, a start, and
// again from the same stop with a second crash during that start and one
// more start: each must give the saved or the untouched tree.
struct CrashSweep {
  int completions = 0, untouched = 0, secondCrashes = 0;
  int mostThreads = 1;  // the copy threads seen at work in one save
};

CrashSweep EveryCrashOf(SaveFixture& f, const std::vector<std::uint16_t>& order, const Tree& before,
                        const Tree& final) {
  const std::vector<LoggedOperation> clean = f.log;
  const long operations = static_cast<long>(clean.size());
  const fs::path crashed = f.dir.path() / "crashed";
  std::vector<std::string> problems;
  CrashSweep sweep;
  for (long n = 1; n <= operations; ++n) {
    f.Restore();
    bool crashedThere = false;
    try {
      f.Save(order, [&](FaultyHostFiles& faulty) { faulty.CrashAt(n); });
    } catch (const SimulatedCrash&) {
      crashedThere = true;
    }
    const std::vector<CountedOperation> ran = f.faulty.log();
    for (const CountedOperation& op : ran) sweep.mostThreads = std::max(sweep.mostThreads, op.thread + 1);
    const std::string& path = static_cast<long>(ran.size()) >= n ? ran[static_cast<std::size_t>(n - 1)].path
                                                                 : clean[static_cast<std::size_t>(n - 1)].path;
    const std::string at = "crash at operation " + std::to_string(n) + " (" + path + ")" +
                           ThreadOrderNote(f, ran) + ": ";
    if (!crashedThere) {
      problems.push_back(at + "the save did not crash");
      continue;
    }
    f.program.reset();
    const Stop stop = LookAtStop(f);
    (stop.journal ? sweep.completions : sweep.untouched) += 1;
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
        problems.push_back(at + "a start with only closes after " + std::to_string(m) +
                           ThreadOrderNote(f, second.log) + ": " + wrong);
      }
      continue;
    }
    ++sweep.secondCrashes;
    const Stop secondStop = LookAtStop(f);
    const StartOutcome third = StartOn(f);
    if (const std::string wrong = CheckStart(third, secondStop, before, final, ReadTree(f.home));
        !wrong.empty()) {
      problems.push_back(at + "after a second crash at " + std::to_string(m) +
                         ThreadOrderNote(f, second.log) + ": " + wrong);
    }
  }
  for (std::size_t i = 0; i < problems.size() && i < 20; ++i) ADD_FAILURE() << problems[i];
  EXPECT_TRUE(problems.empty()) << problems.size() << " of " << operations << " crashes went wrong";
  // With eight threads the helpers did run copies.
  if (f.copyThreads > 1) {
    EXPECT_GT(sweep.mostThreads, 1);
  }
  return sweep;
}

TEST_P(SaveCompletionSweep, EveryCrashOfASaveIsCompletedAtTheNextStart) {
  SaveFixture f = CrashFixture();
  f.copyThreads = GetParam();
  f.Snapshot();
  const Tree before = ReadTree(f.home);
  ASSERT_EQ(f.Save(CrashOrder), 0) << f.lastDetail;
  const Tree final = ReadTree(f.home);
  ASSERT_GT(f.log.size(), 50u);
  ASSERT_FALSE(final.contains("QUORVEL.JNL"));
  const CrashSweep sweep = EveryCrashOf(f, CrashOrder, before, final);
  // Both kinds of stop were met: before the journal and after it.
  EXPECT_GT(sweep.untouched, 10);
  EXPECT_GT(sweep.completions, 30);
  RecordProperty("second_crashes", sweep.secondCrashes);
}

// Every crash of a save that also rewrites USERS.BBS and CONFIG.RA, then a
// start, and once more with a second crash during that start: the end is
// byte for byte the uninterrupted save's, the files kept as .BAK and
// QUORVEL.MAP included, and no file is ever translated twice.
TEST_P(SaveCompletionSweep, EveryCrashOfASaveThatUpdatesUsersAndConfigIsCompleted) {
  SaveFixture f = UsersAndConfigCrashFixture();
  f.copyThreads = GetParam();
  f.Snapshot();
  const Tree before = ReadTree(f.home);
  ASSERT_EQ(f.Save(CrashOrder), 0) << f.lastDetail;
  const Tree final = ReadTree(f.home);
  ASSERT_NE(final.at("MSGBASE/USERS.BBS"), before.at("MSGBASE/USERS.BBS"));
  ASSERT_NE(final.at("CONFIG.RA"), before.at("CONFIG.RA"));
  ASSERT_EQ(final.at("MSGBASE/USERS.BAK"), before.at("MSGBASE/USERS.BBS"));
  ASSERT_EQ(final.at("CONFIG.BAK"), before.at("CONFIG.RA"));
  const CrashSweep sweep = EveryCrashOf(f, CrashOrder, before, final);
  EXPECT_GT(sweep.completions, 60);
  RecordProperty("second_crashes", sweep.secondCrashes);
}

INSTANTIATE_TEST_SUITE_P(CopyThreads, SaveCompletionSweep, OneAndEightCopyThreads(), CopyThreadsName);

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

// FILES.RA written by another program after F10's checks and before its
// rename: the new FILES.RA is made from FILES.BAK as it is then, and a record
// whose MoveArea names no area of the new order halts the save before
// FILES.RA is made. Every start refuses the journal until FILES.BAK is
// mended, and then completes the save.
TEST(SaveCompletion, AFilesRaWrittenAfterTheChecksHaltsTheSaveBeforeFilesRaIsMade) {
  SaveFixture f;
  std::string mended;
  const int code = f.Save({2, 1}, [&](FaultyHostFiles& faulty) {
    faulty.SetFilter([&](HostOperation op, const std::string& path) {
      if (op == HostOperation::Rename && path.ends_with("/RA/FILES.RA") && mended.empty()) {
        mended = ReadBytesOf(f.home / "FILES.RA");
        std::string changed = mended;
        changed[168 + 107] = 99;  // record 2's MoveArea
        changed[168 + 108] = 0;
        WriteBytesTo(f.home / "FILES.RA", changed);
      }
      return false;
    });
  });
  EXPECT_EQ(code, 1);
  ASSERT_FALSE(mended.empty());
  std::string screen;
  for (int row = 1; row <= 25; ++row) screen += f.program->TrimmedRow(row) + " ";
  EXPECT_NE(screen.find("ERROR: FILES.BAK changed after F10: the MoveArea 99 of"), std::string::npos) << screen;
  EXPECT_FALSE(fs::exists(f.home / "FILES.RA"));
  ASSERT_TRUE(JournalThere(f));
  f.program.reset();

  const StartOutcome refused = StartOn(f);
  EXPECT_EQ(refused.code, 1);
  std::string text = refused.screen;
  for (char& byte : text) byte = byte == '\n' ? ' ' : byte;
  EXPECT_NE(text.find("position 1 is record 2 of FILES.BAK, whose MoveArea 99 names no area of the new order"),
            std::string::npos)
      << refused.screen;
  ASSERT_TRUE(JournalThere(f));

  WriteBytesTo(f.home / "FILES.BAK", mended);
  const StartOutcome completed = StartOn(f);
  EXPECT_EQ(completed.code, 0) << completed.errorLine;
  EXPECT_TRUE(completed.completed);
  EXPECT_FALSE(JournalThere(f));
  EXPECT_EQ(ReadBytesOf(f.home / "FILES.RA").size(), 2u * 168);
}

// What a sysop may do by hand between a kill, once the copy pass was over,
// and the next start: a file the save wrote, deleted or changed.
struct HandChange {
  const char* name;
  std::function<void(SaveFixture&)> change;
  // Empty: the start makes the file again and completes the save; else the
  // file's name in the halt, which leaves it as the sysop left it.
  const char* halted;
};

class HandChangeAfterTheCopyPass : public ::testing::TestWithParam<HandChange> {};

TEST_P(HandChangeAfterTheCopyPass, IsMadeAgainWhereMissingAndHaltsWhereChanged) {
  const HandChange& c = GetParam();
  SaveFixture f = CrashFixture();
  f.Snapshot();
  ASSERT_EQ(f.Save(CrashOrder), 0) << f.lastDetail;
  const Tree final = ReadTree(f.home);
  f.Restore();
  // Killed at the journal's removal: every step is done.
  f.countOnly = [](HostOperation op, const std::string& path) {
    return op == HostOperation::Unlink && path.ends_with("/QUORVEL.JNL");
  };
  EXPECT_THROW(f.Save(CrashOrder, [](FaultyHostFiles& faulty) { faulty.CrashAt(1); }), SimulatedCrash);
  f.countOnly = {};
  f.program.reset();
  ASSERT_TRUE(JournalThere(f));
  c.change(f);
  const Tree changed = ReadTree(f.home);

  const StartOutcome start = StartOn(f);
  std::string text = start.screen;
  for (char& byte : text) byte = byte == '\n' ? ' ' : byte;
  if (std::string(c.halted).empty()) {
    EXPECT_EQ(start.code, 0) << start.screen << start.errorLine;
    EXPECT_NE(text.find("Made again: "), std::string::npos) << start.screen;
    EXPECT_EQ(ReadTree(f.home), final);
    return;
  }
  EXPECT_EQ(start.code, 1) << start.screen;
  const std::string halt = std::string("ERROR: ") + c.halted +
                           " is not what this save wrote (was it changed by hand?). Nothing more has been changed. "
                           "Put it back as this save left it, or move it aside to have it made again; the README "
                           "says how to finish by hand.";
  EXPECT_NE(text.find(halt), std::string::npos) << start.screen;
  EXPECT_EQ(ReadTree(f.home), changed);
  // Moved aside, it is made again.
  const fs::path moved = f.home / (std::string(c.halted) == "FILES.RA" ? "FILES.RA" : "FILEBASE/HDR/FDB3.HDR");
  fs::rename(moved, f.dir.path() / "aside");
  const StartOutcome again = StartOn(f);
  EXPECT_EQ(again.code, 0) << again.screen << again.errorLine;
  EXPECT_EQ(ReadTree(f.home), final);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, HandChangeAfterTheCopyPass,
    ::testing::Values(
        HandChange{"FilesRaDeleted", [](SaveFixture& f) { fs::remove(f.home / "FILES.RA"); }, ""},
        HandChange{"FilesRaCutToOneRecord",
                   [](SaveFixture& f) { fs::resize_file(f.home / "FILES.RA", 168); }, "FILES.RA"},
        HandChange{"FilesRdxDeleted", [](SaveFixture& f) { fs::remove(f.home / "FILES.RDX"); }, ""},
        HandChange{"ACopiedHeaderDeleted", [](SaveFixture& f) { fs::remove(f.fileBase / "HDR" / "FDB3.HDR"); }, ""},
        HandChange{"ACopiedHeaderCut",
                   [](SaveFixture& f) { fs::resize_file(f.fileBase / "HDR" / "FDB3.HDR", 1); }, "HDR\\FDB3.HDR"},
        HandChange{"QuorvelMapDeleted", [](SaveFixture& f) { fs::remove(f.home / "QUORVEL.MAP"); }, ""}),
    [](const ::testing::TestParamInfo<HandChange>& param) { return std::string(param.param.name); });

// A file that appears in the file base during the save, under a number that
// no area of the new order takes: the save halts before its journal goes,
// and keeps the file.
TEST(SaveCompletion, AFileThatAppearsUnderANumberNoAreaTakesHaltsTheSave) {
  SaveFixture f = CrashFixture();
  const fs::path appeared = f.fileBase / "TXT" / "FDB9.TXT";
  f.countOnly = [](HostOperation op, const std::string& path) {
    return op == HostOperation::Open && path.ends_with("/QUORVMAP.$$$");
  };
  const int code = f.Save(CrashOrder, [&](FaultyHostFiles& faulty) {
    faulty.BeforeOperation(1, [&] { WriteBytesTo(appeared, "an upload"); });
  });
  f.countOnly = {};
  EXPECT_EQ(code, 1);
  std::string screen;
  for (int row = 1; row <= 25; ++row) screen += f.program->TrimmedRow(row) + " ";
  EXPECT_NE(screen.find("ERROR: TXT\\FDB9.TXT appeared during this save, under a number that no area of the new "
                        "order takes (is RA running?). Move it aside; nothing more has been changed."),
            std::string::npos)
      << screen;
  EXPECT_EQ(ReadBytesOf(appeared), "an upload");
  EXPECT_TRUE(JournalThere(f));
  f.program.reset();
  EXPECT_EQ(StartOn(f).code, 1);
  fs::rename(appeared, f.dir.path() / "aside");
  EXPECT_EQ(StartOn(f).code, 0);
  EXPECT_FALSE(JournalThere(f));
}

// A journal that cannot be trusted: what is done to a real one, left by a
// crash in the HDR rename pass, and what the refusal says was found.
struct RefusalCase {
  const char* name;
  const char* found;  // after "QUORVEL.JNL, the journal of an interrupted save, "
  std::function<void(SaveFixture&, const fs::path& journal)> spoil;
  bool otherHome = false;  // the start runs on a copy of the RA home
  const char* said = "";   // what the refusal says it found, where it matters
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
  // CONFIG.RA's FailedScanArea names area 1, which the save moves to 3.
  demo::DemoOptions options = SmallDemo();
  options.failedScanArea = 1;
  SaveFixture f(options);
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
  // The start says at once what it is about, then what it found.
  EXPECT_TRUE(start.completed);
  EXPECT_TRUE(start.noKeyRead);
  const std::string said = std::string("QUORVEL.JNL, the journal of an interrupted save, ") + c.found;
  // The lines are broken between words: the text is looked for with the
  // breaks as blanks.
  std::string text = start.screen;
  for (char& byte : text) byte = byte == '\n' ? ' ' : byte;
  EXPECT_NE(text.find(said), std::string::npos) << start.screen;
  EXPECT_NE(text.find("Nothing was changed. To finish or undo that save by hand, see doc/recovery.md"),
            std::string::npos)
      << start.screen;
  EXPECT_NE(start.errorLine.find("QUORVEL.JNL"), std::string::npos);
  EXPECT_NE(text.find(c.said), std::string::npos) << start.screen;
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
                      fs::create_directory(base + "2");
                      WriteBytesTo(journal, Replaced(ReadBytesOf(journal), "filebase " + base,
                                                     "filebase " + base + "2"));
                    }},
        RefusalCase{"ARecordNotInUse", "does not match the disk",
                    [](SaveFixture&, const fs::path& journal) {
                      WriteBytesTo(journal, Replaced(ReadBytesOf(journal), "position 1 record 2 area 2",
                                                     "position 1 record 4 area 4"));
                    }},
        RefusalCase{"AMoveAreaThatNamesNoAreaOfTheNewOrder", "does not match the disk",
                    [](SaveFixture& f, const fs::path&) {
                      // Record 2, at position 1, now names area 99 in FILES.BAK.
                      std::string bak = ReadBytesOf(f.home / "FILES.BAK");
                      bak[168 + 107] = 99;
                      bak[168 + 108] = 0;
                      WriteBytesTo(f.home / "FILES.BAK", bak);
                    }},
        RefusalCase{"AnotherRaHome", "does not match the disk", [](SaveFixture&, const fs::path&) {},
                    true},
        // A hand edit that says CONFIG.RA is left alone, its checksum made
        // again: its FailedScanArea would go on naming the area that now
        // bears the old number.
        RefusalCase{"AFailedScanAreaSaidToBeLeftAlone", "does not match the disk",
                    [](SaveFixture&, const fs::path& journal) {
                      WriteBytesTo(journal, Replaced(ReadBytesOf(journal), "failedscan 1 to 3", "failedscan unchanged"));
                    },
                    false, "it says CONFIG.RA is left alone, but its FailedScanArea 1 becomes 3"}),
    [](const ::testing::TestParamInfo<RefusalCase>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace quorvel::writeback_test
