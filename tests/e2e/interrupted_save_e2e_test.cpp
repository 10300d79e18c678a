// kill -9 at calls spread over a real save of a few hundred areas, each
// while the save's journal is on the disk, then one start with no key sent:
// it completes the save, with exit code 0, byte for byte as an uninterrupted
// save leaves it and with nothing left in the RA home but RA's files,
// QUORVEL.MAP and the file base. Each run's map bears the time its save
// began: the trees are compared without it, and a completed map bears the
// time its journal recorded.
//
// The program kills itself at a chosen call (the stop_at_call library): one
// save without a kill lists every call that changes the RA home, and each
// trial is killed just before one of those from the journal's making to its
// removal, wherever that call falls in time.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "demo_ra_system.h"
#include "e2e/pty_terminal.h"
#include "e2e/stop_at_call/stop_at_call.h"
#include "support/in_process_program.h"

namespace quorvel {
namespace {

namespace fs = std::filesystem;
using testing::PtyOptions;
using testing::PtyTerminal;
using testing::QuorvelBinary;
using testing::StopAtCall;
using testing::TempDirectory;
namespace keys = testing::keys;

constexpr char Dummy[] = "[LAST (DUMMY)]";
constexpr char Journal[] = "QUORVEL.JNL";
// The calls that change files. Opens are left out: the editor's reads are
// not the save's, and a file that an open creates is caught by the calls
// that follow it.
constexpr char Changes[] = "rename,unlink,link,write,fsync,syncfs,ftruncate,copy";

// Starts the program on `home` with `stop` set, and, once the editor is
// up, adds every area in file order, presses F10 and answers its question.
// Returns when the answer has been sent.
void BeginSave(PtyTerminal& terminal, const fs::path& home, std::size_t areas, const StopAtCall& stop) {
  PtyOptions pty;
  pty.environment["RA"] = home.string();
  stop.AddTo(pty.environment);
  terminal.Start(QuorvelBinary, pty);
  ASSERT_TRUE(terminal.WaitForText(Dummy));
  terminal.Send(std::string(areas, ' '));
  terminal.Send(keys::Enter);
  const std::string last = std::to_string(areas + 1) + " " + Dummy;
  ASSERT_TRUE(terminal.WaitFor([&] { return terminal.ScreenText().find(last) != std::string::npos; },
                               std::chrono::seconds(60)));
  terminal.Send(keys::F10);
  // Every save is asked about first, with the order's count of areas.
  ASSERT_TRUE(terminal.WaitFor([&] { return terminal.ScreenText().find("? (y/N)") != std::string::npos; },
                               std::chrono::seconds(60)));
  terminal.Send("y");
}

// The changes to the RA home (the directory and everything under it), each
// a line of `log`; with `killBefore`, the program kills itself just before
// the change of that number.
StopAtCall ChangesOf(const fs::path& home, const fs::path& log, unsigned killBefore = 0) {
  return StopAtCall{.kinds = Changes,
                    .path = home.string() + "*",
                    .number = killBefore,
                    .moment = StopAtCall::Before,
                    .signal = SIGKILL,
                    .log = log};
}

bool IsJournal(const std::string& path) { return fs::path(path).filename() == Journal; }

std::set<std::string> HomeEntries(const fs::path& home) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(home)) names.insert(entry.path().filename().string());
  return names;
}

// The tree without the time in QUORVEL.MAP's first line.
std::map<std::string, std::string> WithoutMapTime(std::map<std::string, std::string> tree) {
  const auto map = tree.find("QUORVEL.MAP");
  if (map != tree.end()) map->second.erase(0, map->second.find('\n') + 1);
  return tree;
}

// The time a journal's plan recorded, as QUORVEL.MAP's first line shows it.
std::string SavedLineOf(const fs::path& journal) {
  std::ifstream in(journal, std::ios::binary);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("saved ", 0) == 0) return "; " + line.substr(0, line.find(" crc=")) + "\r";
  }
  return "";
}

void Reset(const fs::path& home, const fs::path& pristine) {
  fs::remove_all(home);
  fs::copy(pristine, home, fs::copy_options::recursive);
}

TEST(InterruptedSaveEndToEnd, EveryKillDuringASaveIsCompletedByTheNextStart) {
  TempDirectory dir;
  const fs::path home = dir.path() / "RA";
  const fs::path pristine = dir.path() / "pristine";
  demo::DemoOptions options;
  options.records = 350;
  options.hdrBytes = 2000;
  options.idxBytes = 1000;
  options.txtBytes = 30000;
  options.createAreaDirectories = false;
  options.existingFilesBak = true;
  options.staleBakNumbers = {5, 40};
  demo::WriteDemoRaSystem(home, options);
  fs::copy(home, pristine, fs::copy_options::recursive);
  const auto untouched = testing::SnapshotTree(home);
  std::size_t areas = 0;
  for (unsigned n = 1; n <= options.records; ++n) areas += (n < 4 || (n - 4) % 7 != 0) ? 1 : 0;

  // The save once without a kill: the tree it leaves, and its changes from
  // the rename that gives the journal its name to the journal's removal.
  const fs::path counted = dir.path() / "counted.calls";
  {
    PtyTerminal terminal;
    ASSERT_NO_FATAL_FAILURE(BeginSave(terminal, home, areas, ChangesOf(home, counted)));
    ASSERT_EQ(terminal.Wait(std::chrono::seconds(120)), 0);
  }
  const auto saved = WithoutMapTime(testing::SnapshotTree(home));
  ASSERT_NE(saved, untouched);
  EXPECT_FALSE(fs::exists(home / Journal));
  unsigned named = 0, removed = 0;
  for (const testing::CountedCall& call : testing::ReadCallLog(counted)) {
    if (call.kind == "rename" && IsJournal(call.to)) named = call.number;
    if (call.kind == "unlink" && IsJournal(call.path)) removed = call.number;
  }
  ASSERT_GT(named, 0u) << "the journal was never named";
  ASSERT_GT(removed, named + 1) << "the journal was never removed, or nothing came between";

  // The first change after the journal is there, the journal's removal, and
  // one change in each fifth of those between, at random within it. Each
  // kill comes just before its change.
  constexpr int Parts = 5;
  const unsigned seed = std::random_device{}();
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> withinItsPart(0.0, 1.0);
  const unsigned first = named + 1;
  const unsigned span = removed - first;
  std::vector<unsigned> kills{first};
  for (int part = 0; part < Parts; ++part) {
    kills.push_back(first + static_cast<unsigned>(span * ((part + withinItsPart(random)) / Parts)));
  }
  kills.push_back(removed);
  for (std::size_t trial = 0; trial < kills.size(); ++trial) {
    const unsigned kill = kills[trial];
    SCOPED_TRACE("seed " + std::to_string(seed) + ", kill before change " + std::to_string(kill) +
                 " of a save whose journal lives from change " + std::to_string(named) + " to " +
                 std::to_string(removed));
    Reset(home, pristine);
    const fs::path log = dir.path() / ("trial" + std::to_string(trial) + ".calls");
    {
      PtyTerminal terminal;
      ASSERT_NO_FATAL_FAILURE(BeginSave(terminal, home, areas, ChangesOf(home, log, kill)));
      ASSERT_EQ(terminal.Wait(std::chrono::seconds(120)), 128 + SIGKILL) << terminal.ScreenText();
    }
    ASSERT_TRUE(fs::exists(home / Journal)) << "the kill missed the journal's life";
    bool reached = false;
    for (const testing::CountedCall& call : testing::ReadCallLog(log)) reached |= call.number == kill;
    EXPECT_TRUE(reached) << "the save was killed before it came to the change";
    const std::string savedLine = SavedLineOf(home / Journal);

    PtyTerminal terminal;
    PtyOptions pty;
    pty.environment["RA"] = home.string();
    terminal.Start(QuorvelBinary, pty);
    EXPECT_EQ(terminal.Wait(std::chrono::seconds(120)), 0) << terminal.ScreenText();
    EXPECT_NE(terminal.ScreenText().find("Completing an interrupted save (QUORVEL.JNL) ..."), std::string::npos)
        << terminal.ScreenText();
    EXPECT_NE(terminal.ScreenText().find("Interactive Quorvel 1.3"), std::string::npos);
    EXPECT_EQ(terminal.ScreenText().find(Dummy), std::string::npos) << "the editor showed";
    const auto completedTree = testing::SnapshotTree(home);
    EXPECT_TRUE(WithoutMapTime(completedTree) == saved) << "the completed save differs from an uninterrupted one";
    ASSERT_TRUE(completedTree.contains("QUORVEL.MAP"));
    EXPECT_EQ(completedTree.at("QUORVEL.MAP").substr(0, savedLine.size()), savedLine);
    EXPECT_EQ(savedLine.size(), 28u) << savedLine;
    std::set<std::string> allowed = {"CONFIG.RA", "FILES.RA",     "FILES.BAK", "FILES.RDX",
                                     "FILESRDX.BAK", "FILEBASE", "QUORVEL.MAP"};
    for (const std::string& name : HomeEntries(home)) EXPECT_TRUE(allowed.contains(name)) << name << " left";
  }
  RecordProperty("changes_while_the_journal_lives", static_cast<int>(removed - named));
}

}  // namespace
}  // namespace quorvel
