// The save and the semaphore command with the built program under a
// pseudo-terminal: a whole session that reorders areas, inserts empty ones
// and saves with F10; F2; a hang-up signal in the middle of a large save,
// which the save outlives; and a break in the middle of one, which it drops.
// The signals come while the program has stopped itself in its copy pass,
// at its first copy, so they reach the save's middle however busy the
// machine is.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "demo_ra_system.h"
#include "e2e/pty_terminal.h"
#include "e2e/stop_at_call/stop_at_call.h"
#include "support/file_contents.h"
#include "support/in_process_program.h"
#include "support/saved_records.h"

namespace quorvel {
namespace {

namespace fs = std::filesystem;
using testing::FileContents;
using testing::PtyOptions;
using testing::PtyTerminal;
using testing::QuorvelBinary;
using testing::StopAtCall;
using testing::TempDirectory;
namespace keys = testing::keys;

constexpr unsigned E = 0xFFFE;  // an empty entry
const char* const Kinds[] = {"HDR", "IDX", "TXT"};

std::size_t KindBytes(const demo::DemoOptions& options, const std::string& kind) {
  return kind == "HDR" ? options.hdrBytes : kind == "IDX" ? options.idxBytes : options.txtBytes;
}

// The disk after a complete save of `entries` (old record numbers, E for an
// empty entry; the demo numbers its areas by their records): FILES.BAK is
// the old FILES.RA, record k of FILES.RA the old record of entry k
// renumbered, or zeros; FILES.RDX for the new order; each area's files
// under its new number; every old file as a .BAK; no live file for an empty
// entry.
void ExpectSaved(const fs::path& home, const demo::DemoOptions& options, const std::string& oldFilesRa,
                 const std::vector<unsigned>& oldAreas, const std::vector<unsigned>& entries) {
  EXPECT_TRUE(FileContents(home / "FILES.BAK") == oldFilesRa) << "FILES.BAK is not the old FILES.RA";
  const std::string newFilesRa = FileContents(home / "FILES.RA");
  ASSERT_EQ(newFilesRa.size(), entries.size() * 168);
  const std::vector<std::uint16_t> slots(entries.begin(), entries.end());
  for (std::size_t k = 0; k < entries.size(); ++k) {
    EXPECT_TRUE(newFilesRa.substr(k * 168, 168) == testing::ExpectedRecord(oldFilesRa, slots, k))
        << "record " << k + 1;
  }
  EXPECT_TRUE(FileContents(home / "FILES.RDX") == testing::ExpectedFilesRdx(slots));
  const fs::path base = home / "FILEBASE";
  for (const char* kind : Kinds) {
    for (std::size_t i = 1; i <= entries.size(); ++i) {
      const fs::path live = base / kind / ("FDB" + std::to_string(i) + "." + kind);
      if (entries[i - 1] == E) {
        EXPECT_FALSE(fs::exists(live)) << live;
        continue;
      }
      EXPECT_TRUE(FileContents(live) == demo::FileDatabaseContents(entries[i - 1], kind, KindBytes(options, kind)))
          << live;
    }
    for (unsigned area : oldAreas) {
      const fs::path bak = base / kind / ("FDB" + std::to_string(area) + ".BAK");
      EXPECT_TRUE(FileContents(bak) == demo::FileDatabaseContents(area, kind, KindBytes(options, kind))) << bak;
      if (area > entries.size()) {
        EXPECT_FALSE(fs::exists(base / kind / ("FDB" + std::to_string(area) + "." + kind)));
      }
    }
  }
}

std::vector<unsigned> AreasInUse(const demo::DemoOptions& options) {
  std::vector<unsigned> areas;
  for (unsigned n = 1; n <= options.records; ++n) {
    if (n < 4 || (n - 4) % 7 != 0) areas.push_back(n);  // the demo's default: 4, 11, 18 ... not in use
  }
  return areas;
}

TEST(SaveEndToEnd, ASessionReordersInsertsEmptiesAndSavesWithF10) {
  TempDirectory home;
  demo::DemoOptions options;  // 60 records
  demo::WriteDemoRaSystem(home.path(), options);
  const std::string oldFilesRa = FileContents(home.path() / "FILES.RA");

  PtyOptions pty;
  pty.environment["RA"] = home.path().string();
  PtyTerminal terminal;
  terminal.Start(QuorvelBinary, pty);
  ASSERT_TRUE(terminal.WaitForText("[LAST (DUMMY)]"));

  // Area 3, then area 1, each added before the dummy; an empty entry; areas
  // 5 and 6 selected and added together; two more empty entries.
  terminal.Send(keys::Down);
  terminal.Send(keys::Down);
  terminal.Send(keys::Enter);
  ASSERT_TRUE(terminal.WaitForText("   2 [LAST (DUMMY)]"));
  terminal.Send(keys::Home);
  terminal.Send(keys::Enter);
  ASSERT_TRUE(terminal.WaitForText("   3 [LAST (DUMMY)]"));
  terminal.Send(keys::Right);
  terminal.Send(keys::Ins);
  ASSERT_TRUE(terminal.WaitForText("   4 [LAST (DUMMY)]"));
  terminal.Send(keys::Left);
  terminal.Send(keys::Down);
  terminal.Send(keys::Down);
  terminal.Send(keys::Down);
  terminal.Send("  ");
  terminal.Send(keys::Enter);
  ASSERT_TRUE(terminal.WaitForText("   6 [LAST (DUMMY)]"));
  terminal.Send(keys::Backspace);
  ASSERT_TRUE(terminal.WaitForText("Insert how many empty entries ?"));
  terminal.Send("2");
  terminal.Send(keys::Enter);
  ASSERT_TRUE(terminal.WaitForText("   8 [LAST (DUMMY)]"));
  terminal.Send(keys::F10);
  const std::string dropped = std::to_string(AreasInUse(options).size() - 4) +
                              " area(s) not in the new list will be dropped. Save ? (y/N)";
  ASSERT_TRUE(terminal.WaitForText(dropped)) << terminal.ScreenText();
  terminal.Send("y");
  EXPECT_EQ(terminal.Wait(), 0);

  const std::vector<std::string> rows = {
      "Renaming: files.ra -> files.bak ... o.k.",
      "Creating: FILES.RA ... o.k.",
      "Searching in config.ra for archivers ...",
      "  Found: ZIP ARJ LZH RAR",
      "Renaming all Index-Files to *.BAK",
      "  Renaming *.HDR ... done.",
      "  Renaming *.IDX ... done.",
      "  Renaming *.TXT ... done.",
      "Copying all needed Index-Files back.",
      "6.BAK -> 5.hdr,idx,txt",
  };
  std::string expectedScreen;
  for (const std::string& row : rows) expectedScreen += row + "\n";
  EXPECT_NE(terminal.ScreenText().find(expectedScreen), std::string::npos) << terminal.ScreenText();
  EXPECT_NE(terminal.ScreenText().find("Interactive Quorvel 1.3"), std::string::npos);
  EXPECT_EQ(terminal.PcAttribute(1, 1), 0x0F);

  ExpectSaved(home.path(), options, oldFilesRa, AreasInUse(options), {3, 1, E, 5, 6, E, E});
}

TEST(SaveEndToEnd, F2MakesTheSemaphoresOfTheSelectedAreas) {
  TempDirectory home;
  demo::DemoOptions options;
  demo::WriteDemoRaSystem(home.path(), options);
  PtyOptions pty;
  pty.environment["RA"] = home.path().string();
  PtyTerminal terminal;
  terminal.Start(QuorvelBinary, pty);
  ASSERT_TRUE(terminal.WaitForText("[LAST (DUMMY)]"));
  terminal.Send("  ");
  terminal.Send(keys::Down);
  terminal.Send(" ");
  terminal.Send(keys::F2);
  ASSERT_TRUE(terminal.WaitFor([&] { return fs::exists(home.path() / "AREAS" / "5" / "!.5"); }));
  terminal.Send(keys::Esc);
  ASSERT_TRUE(terminal.WaitForText("Abort ? (Y/n)"));
  terminal.Send("y");
  EXPECT_EQ(terminal.Wait(), 0);

  std::map<std::string, std::uintmax_t> made;
  for (const auto& entry : fs::recursive_directory_iterator(home.path() / "AREAS")) {
    if (entry.is_regular_file()) made[fs::relative(entry.path(), home.path()).generic_string()] = entry.file_size();
  }
  const std::map<std::string, std::uintmax_t> expected = {
      {"AREAS/1/!.1", 0}, {"AREAS/2/!.2", 0}, {"AREAS/5/!.5", 0}};
  EXPECT_EQ(made, expected);
}

// A FIFO among the live files once hung the save after FILES.RA had been
// rewritten. The check before the save refuses it: the message, a key, and
// the editor is back; Esc y then quits with every file as it was.
TEST(SaveEndToEnd, AFifoInTheFileBaseIsRefusedAndTheEditorGoesOn) {
  TempDirectory home;
  demo::DemoOptions options;
  demo::WriteDemoRaSystem(home.path(), options);
  const fs::path fifo = home.path() / "FILEBASE" / "HDR" / "FDB5.HDR";
  fs::remove(fifo);
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  const auto before = testing::SnapshotTree(home.path());

  PtyOptions pty;
  pty.environment["RA"] = home.path().string();
  PtyTerminal terminal;
  terminal.Start(QuorvelBinary, pty);
  ASSERT_TRUE(terminal.WaitForText("[LAST (DUMMY)]"));
  terminal.Send(keys::F10);
  ASSERT_TRUE(terminal.WaitForText("The new list holds no area: all "));
  terminal.Send("y");
  ASSERT_TRUE(terminal.WaitForText("Nothing has been changed.  Press any key...")) << terminal.ScreenText();
  EXPECT_NE(terminal.ScreenText().find("Cannot save: "), std::string::npos);
  EXPECT_NE(terminal.ScreenText().find("/FDB5.HDR is a FIFO"), std::string::npos)
      << terminal.ScreenText();
  EXPECT_EQ(terminal.bells(), 1);
  terminal.Send("x");
  ASSERT_TRUE(terminal.WaitForText("F1: Long Help"));
  terminal.Send(keys::Esc);
  ASSERT_TRUE(terminal.WaitForText("Abort ? (Y/n)"));
  terminal.Send("y");
  EXPECT_EQ(terminal.Wait(), 0);
  EXPECT_EQ(testing::SnapshotTree(home.path()), before);
}

// A save of 300 areas with 120 MB of files, started under the pty with every
// area in file order, and stopped in its copy pass.
struct LargeSave {
  TempDirectory home;
  TempDirectory scratch;  // outside the RA home
  demo::DemoOptions options;
  std::string oldFilesRa;
  std::vector<unsigned> areas;
  PtyTerminal terminal;

  LargeSave() {
    options.records = 300;
    options.hdrBytes = 4000;
    options.idxBytes = 2000;
    options.txtBytes = 400000;
    options.createAreaDirectories = false;
    demo::WriteDemoRaSystem(home.path(), options);
    oldFilesRa = FileContents(home.path() / "FILES.RA");
    areas = AreasInUse(options);
  }

  // Starts the save and returns with the program stopped (SIGSTOP) in its
  // copy pass: it stops itself right after its first copy into the file
  // base (the stop_at_call library), however soon or late the test looks.
  void StartAndStopInTheCopyPass() {
    const StopAtCall stop{.kinds = "copy",
                          .path = (home.path() / "FILEBASE").string() + "/*",
                          .number = 1,
                          .moment = StopAtCall::After,
                          .log = scratch.path() / "calls"};
    PtyOptions pty;
    pty.environment["RA"] = home.path().string();
    stop.AddTo(pty.environment);
    terminal.Start(QuorvelBinary, pty);
    ASSERT_TRUE(terminal.WaitForText("[LAST (DUMMY)]"));
    terminal.Send(std::string(areas.size(), ' '));
    terminal.Send(keys::Enter);
    const std::string lastEntry = std::to_string(areas.size() + 1) + " [LAST (DUMMY)]";
    ASSERT_TRUE(terminal.WaitFor([&] { return terminal.ScreenText().find(lastEntry) != std::string::npos; },
                                 std::chrono::seconds(60)));
    terminal.Send(keys::F10);
    ASSERT_TRUE(terminal.WaitFor(
        [&] { return terminal.ScreenText().find("? (y/N)") != std::string::npos; }, std::chrono::seconds(60)));
    terminal.Send("y");
    ASSERT_TRUE(terminal.WaitForStop(std::chrono::seconds(60))) << "the program did not come to its copy pass";
    EXPECT_NE(FileContents(home.path() / "QUORVEL.JNL").find("\ndone copy-begun crc="), std::string::npos);
  }

  // Whether the copy pass has yet to fill the files of the last position.
  bool StillCopying() const {
    const fs::path last = home.path() / "FILEBASE" / "TXT" / ("FDB" + std::to_string(areas.size()) + ".TXT");
    std::error_code error;
    const std::uintmax_t size = fs::file_size(last, error);
    return error || size < options.txtBytes;
  }

  void ExpectEveryAreaSaved() const {
    const std::vector<unsigned> entries(areas.begin(), areas.end());
    ExpectSaved(home.path(), options, oldFilesRa, areas, entries);
  }
};

// SIGHUP, as a dropped ssh connection sends it, while a large save copies:
// the save runs to its end and leaves every file right; the program then
// ends for the signal, without its closing banner.
TEST(SaveEndToEnd, AHangUpDuringALargeSaveWaitsForTheSaveToEnd) {
  LargeSave save;
  ASSERT_NO_FATAL_FAILURE(save.StartAndStopInTheCopyPass());
  EXPECT_TRUE(save.StillCopying()) << "the copy pass was over when the signal was sent";
  save.terminal.Kill(SIGHUP);
  save.terminal.Continue();
  EXPECT_EQ(save.terminal.Wait(std::chrono::seconds(120)), 128 + SIGHUP);
  EXPECT_EQ(save.terminal.ScreenText().find("Interactive Quorvel 1.3"), std::string::npos);
  save.ExpectEveryAreaSaved();
}

// A save that has begun has nothing a break could stop: a Ctrl-C typed and a
// SIGINT sent while it copies are dropped when it ends, and the closing
// banner follows with exit code 0.
TEST(SaveEndToEnd, ABreakDuringASaveIsDroppedAndTheSaveEndsWithItsBanner) {
  LargeSave save;
  ASSERT_NO_FATAL_FAILURE(save.StartAndStopInTheCopyPass());
  PtyTerminal& terminal = save.terminal;
  EXPECT_TRUE(save.StillCopying()) << "the copy pass was over when the break was sent";
  terminal.Send(keys::CtrlC);
  // The typed Ctrl-C is there for the program to read before it goes on.
  ASSERT_TRUE(terminal.WaitForUnreadInput(1));
  terminal.Kill(SIGINT);
  terminal.Continue();
  EXPECT_EQ(terminal.Wait(std::chrono::seconds(120)), 0);
  const std::string text = terminal.ScreenText();
  EXPECT_EQ(text.find("^C"), std::string::npos) << text;
  const int last = terminal.CursorRow() - 1;
  EXPECT_EQ(terminal.RowText(last), std::string(66, '-'));
  EXPECT_EQ(terminal.RowText(last - 2), "Interactive Quorvel 1.3");
  EXPECT_TRUE(terminal.LineModeOn());
  save.ExpectEveryAreaSaved();
}

}  // namespace
}  // namespace quorvel
