// kill -9 at moments spread over a real save of a few hundred areas, each
// while the save's journal is on the disk, then one start with no key sent:
// it completes the save, with exit code 0, byte for byte as an uninterrupted
// save leaves it and with nothing left in the RA home but RA's files,
// QUORVEL.MAP and the file base. Each run's map bears the time its save
// began: the trees are compared without it, and a completed map bears the
// time its journal recorded.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>

#include "demo_ra_system.h"
#include "e2e/pty_terminal.h"
#include "support/in_process_program.h"

namespace quorvel {
namespace {

namespace fs = std::filesystem;
using testing::PtyOptions;
using testing::PtyTerminal;
using testing::QuorvelBinary;
using testing::TempDirectory;
namespace keys = testing::keys;
using Clock = std::chrono::steady_clock;

constexpr char Dummy[] = "[LAST (DUMMY)]";
constexpr char Journal[] = "QUORVEL.JNL";

// Starts the program on `home` and, once the editor is up, adds every area
// in file order, presses F10 and answers its question. Returns when the
// answer has been sent.
void BeginSave(PtyTerminal& terminal, const fs::path& home, std::size_t areas) {
  PtyOptions pty;
  pty.environment["RA"] = home.string();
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

// Waits, without reading the terminal, until the save has made its journal;
// false when the program ends first or the journal does not come in time.
bool WaitForJournal(PtyTerminal& terminal, const fs::path& home) {
  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(60);
  while (!fs::exists(home / Journal)) {
    if (terminal.Exited() || Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  return true;
}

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

long Milliseconds(Clock::duration duration) {
  return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(duration).count());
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

  // The save once without a kill: the tree it leaves, and how long its
  // journal is on the disk (up to the program's end, a little longer).
  Clock::duration journalLife{};
  {
    PtyTerminal terminal;
    BeginSave(terminal, home, areas);
    ASSERT_TRUE(WaitForJournal(terminal, home)) << "the save made no journal";
    const Clock::time_point made = Clock::now();
    ASSERT_EQ(terminal.Wait(std::chrono::seconds(120)), 0);
    journalLife = Clock::now() - made;
  }
  const auto saved = WithoutMapTime(testing::SnapshotTree(home));
  ASSERT_NE(saved, untouched);
  EXPECT_FALSE(fs::exists(home / Journal));

  // Each trial kills at its own moment after the journal is made, the
  // trials from early to late in its life. A kill that comes after the
  // journal is gone has missed the save: it must have left the saved tree,
  // and the trial tries again at half the moment.
  constexpr int Trials = 5;
  constexpr int AttemptsPerTrial = 6;
  const unsigned seed = std::random_device{}();
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> withinItsPart(0.0, 1.0);
  int attempts = 0, mostInATrial = 0;
  for (int trial = 0; trial < Trials; ++trial) {
    Clock::duration moment = std::chrono::duration_cast<Clock::duration>(
        journalLife * ((trial + withinItsPart(random)) / Trials));
    bool landed = false;
    for (int attempt = 0; attempt < AttemptsPerTrial && !landed; ++attempt, moment /= 2) {
      ++attempts;
      mostInATrial = std::max(mostInATrial, attempt + 1);
      SCOPED_TRACE("seed " + std::to_string(seed) + ", trial " + std::to_string(trial) + ", kill " +
                   std::to_string(Milliseconds(moment)) + " ms after the journal of a save of " +
                   std::to_string(Milliseconds(journalLife)) + " ms");
      Reset(home, pristine);
      PtyTerminal terminal;
      BeginSave(terminal, home, areas);
      ASSERT_TRUE(WaitForJournal(terminal, home)) << "the save made no journal";
      std::this_thread::sleep_for(moment);
      terminal.Kill(SIGKILL);
      const int code = terminal.Wait();
      landed = fs::exists(home / Journal);
      if (landed) {
        ASSERT_EQ(code, 128 + SIGKILL);
      } else {
        EXPECT_TRUE(code == 0 || code == 128 + SIGKILL) << code;
        EXPECT_TRUE(WithoutMapTime(testing::SnapshotTree(home)) == saved)
            << "a kill after the journal's end changed the save";
      }
    }
    ASSERT_TRUE(landed) << "trial " << trial << ": no kill of " << AttemptsPerTrial
                        << " came while the journal was there (seed " << seed << ")";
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
  RecordProperty("attempts", attempts);
  RecordProperty("most_attempts_in_a_trial", mostInATrial);
  RecordProperty("journal_ms", static_cast<int>(Milliseconds(journalLife)));
}

}  // namespace
}  // namespace quorvel
