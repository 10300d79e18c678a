// kill -9 at random moments of a real save of a few hundred areas, then one
// start with no key sent: the RA home is either untouched with the editor
// shown, or the save is complete with exit code 0 and nothing left in the
// RA home but RA's files, QUORVEL.MAP and the file base. Each run's map
// bears the time its save began: the trees are compared without it, and a
// completed map bears the time its journal recorded.

#include <gtest/gtest.h>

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

// Starts the program on `home` and, once the editor is up, adds every area
// in file order and presses F10. Returns when F10 has been sent.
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

TEST(InterruptedSaveEndToEnd, AKilledSaveIsUntouchedOrCompletedByTheNextStart) {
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

  // The save once without a kill: the tree it leaves, and how long it takes.
  Clock::duration saveTime{};
  {
    PtyTerminal terminal;
    BeginSave(terminal, home, areas);
    const Clock::time_point begun = Clock::now();
    ASSERT_EQ(terminal.Wait(std::chrono::seconds(120)), 0);
    saveTime = Clock::now() - begun;
  }
  const auto saved = WithoutMapTime(testing::SnapshotTree(home));
  ASSERT_NE(saved, untouched);

  const unsigned seed = std::random_device{}();
  std::mt19937 random(seed);
  const long range = std::chrono::duration_cast<std::chrono::microseconds>(saveTime).count();
  int completed = 0, killedBefore = 0;
  for (int run = 0; run < 5; ++run) {
    Reset(home, pristine);
    // The first kill comes at once, most likely before the journal.
    const long delay = run == 0 ? 0 : std::uniform_int_distribution<long>(0, range)(random);
    SCOPED_TRACE("seed " + std::to_string(seed) + ", kill " + std::to_string(delay) + " us after F10");
    {
      PtyTerminal terminal;
      BeginSave(terminal, home, areas);
      std::this_thread::sleep_for(std::chrono::microseconds(delay));
      if (terminal.Exited()) continue;  // the save was quicker this time
      terminal.Kill(SIGKILL);
      const int code = terminal.Wait();
      if (code == 0) continue;  // it ended just before the kill
      ASSERT_EQ(code, 128 + SIGKILL);
    }
    const bool journal = fs::exists(home / "QUORVEL.JNL");
    const std::string savedLine = journal ? SavedLineOf(home / "QUORVEL.JNL") : "";

    PtyTerminal terminal;
    PtyOptions pty;
    pty.environment["RA"] = home.string();
    terminal.Start(QuorvelBinary, pty);
    // Until the editor shows or the program ends (its output then closes).
    terminal.WaitFor([&] {
      return terminal.Exited() || terminal.ScreenText().find(Dummy) != std::string::npos;
    }, std::chrono::seconds(120));
    if (terminal.ScreenText().find(Dummy) != std::string::npos) {
      // The editor: the kill came before the journal, or after its removal.
      const auto now = testing::SnapshotTree(home);
      EXPECT_FALSE(journal);
      EXPECT_TRUE(now == untouched || WithoutMapTime(now) == saved) << "the editor shows a half-done save";
      ++killedBefore;
      terminal.Send(keys::Esc);
      terminal.Send("y");
      EXPECT_EQ(terminal.Wait(), 0);
      continue;
    }
    EXPECT_EQ(terminal.Wait(), 0) << terminal.ScreenText();
    EXPECT_TRUE(journal);
    EXPECT_NE(terminal.ScreenText().find("Completing an interrupted save (QUORVEL.JNL) ..."), std::string::npos)
        << terminal.ScreenText();
    EXPECT_NE(terminal.ScreenText().find("Interactive Quorvel 1.3"), std::string::npos);
    const auto completedTree = testing::SnapshotTree(home);
    EXPECT_TRUE(WithoutMapTime(completedTree) == saved) << "the completed save differs from an uninterrupted one";
    ASSERT_TRUE(completedTree.contains("QUORVEL.MAP"));
    EXPECT_EQ(completedTree.at("QUORVEL.MAP").substr(0, savedLine.size()), savedLine);
    EXPECT_EQ(savedLine.size(), 28u) << savedLine;
    std::set<std::string> allowed = {"CONFIG.RA", "FILES.RA", "FILES.BAK", "FILES.RDX", "FILEBASE", "QUORVEL.MAP"};
    for (const std::string& name : HomeEntries(home)) EXPECT_TRUE(allowed.contains(name)) << name << " left";
    ++completed;
  }
  RecordProperty("completed", completed);
  RecordProperty("editor", killedBefore);
  RecordProperty("save_ms", static_cast<int>(range / 1000));
}

}  // namespace
}  // namespace quorvel
