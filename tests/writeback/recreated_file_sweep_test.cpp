// Another program (RA, a caller's upload) makes a file again under a name
// that the save has moved aside, just before any one operation of the save,
// in upper or in lower case. The save then goes on, or crashes there and a
// start takes it up: nothing may be lost. The file made again is never
// written over; the save and every start halt on it with exit code 1 while
// it is there, and once it is moved aside a start completes the save to
// what an undisturbed save leaves.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "writeback/save_harness.h"
#include "writeback/start_after_stop.h"

namespace quorvel::writeback_test {
namespace {

constexpr char Uploaded[] = "a file that RA made while the save ran";

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// The names the journal lists as moved by a rename pass, with their kind:
// "HDR/FDB1.HDR".
std::vector<std::string> ListedNames(const fs::path& journal) {
  std::vector<std::string> names;
  std::ifstream in(journal);
  for (std::string line; std::getline(in, line);) {
    if (!line.starts_with("renames ")) continue;
    const std::string kind = line.substr(8, 3);
    std::size_t at = 12;
    for (std::size_t end; (end = line.find(' ', at)) != std::string::npos; at = end + 1) {
      const std::string name = line.substr(at, end - at);
      if (name.starts_with("crc=")) break;
      names.push_back(kind + "/" + name);
    }
  }
  return names;
}

// Whether `directory` holds an entry named `name` in any case.
bool Holds(const fs::path& directory, const std::string& name) {
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(directory, error)) {
    if (Upper(entry.path().filename().string()) == Upper(name)) return true;
  }
  return false;
}

// Makes one moved name live again, the `pick`-th of those whose backup is
// there and whose live name is free; `lower`: in lower case. Remembers the
// path it made.
struct Recreation {
  fs::path made;
  void operator()(const SaveFixture& f, std::size_t pick, bool lower) {
    std::vector<fs::path> candidates;
    for (const std::string& listed : ListedNames(f.home / "QUORVEL.JNL")) {
      const fs::path directory = f.fileBase / listed.substr(0, 3);
      const std::string name = listed.substr(4);
      const std::string backup = name.substr(0, name.find('.')) + ".BAK";
      if (Holds(directory, backup) && !Holds(directory, name)) candidates.push_back(directory / name);
    }
    if (candidates.empty()) return;
    fs::path path = candidates[pick % candidates.size()];
    if (lower) {
      std::string name = path.filename().string();
      for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      path = path.parent_path() / name;
    }
    WriteBytesTo(path, Uploaded);
    made = path;
  }
};

class RecreatedFileSweep : public ::testing::TestWithParam<std::size_t> {};

// What a run left, the file made again taken out: wrong when a byte of it
// or of the save's files is lost.
std::string CheckNothingLost(const SaveFixture& f, const fs::path& made, const Tree& before, const Tree& final,
                             Tree* now) {
  std::string wrong;
  const std::string key = fs::relative(made, f.home).generic_string();
  const auto found = now->find(key);
  if (found == now->end() || found->second != Uploaded) {
    wrong += "the file made again at " + key + " was written over or lost; ";
  } else {
    now->erase(found);
  }
  wrong += CheckStoppedSave(before, final, *now);
  return wrong;
}

// After a halt: every start halts while the file is there, and completes
// the save once it is moved aside.
std::string CheckHaltThenCompletion(SaveFixture& f, const fs::path& made, const Tree& final) {
  std::string wrong;
  if (!JournalThere(f)) wrong += "a halt without its journal; ";
  const StartOutcome again = StartOn(f);
  if (again.code != 1) wrong += "a start after the halt gave " + std::to_string(again.code) + "; ";
  fs::rename(made, f.dir.path() / "moved-aside");
  const StartOutcome completed = StartOn(f);
  if (completed.code != 0) wrong += "the start after the file was moved aside gave " +
                                    std::to_string(completed.code) + " (" + completed.errorLine + "); ";
  if (ReadTree(f.home) != final) wrong += "the completed save differs from an undisturbed one; ";
  if (ReadBytesOf(f.dir.path() / "moved-aside") != Uploaded) wrong += "the file moved aside changed; ";
  return wrong;
}

TEST_P(RecreatedFileSweep, AFileMadeAgainAtAnyOperationIsNeverWrittenOver) {
  demo::DemoOptions options = testing::SweepDemo();
  SaveFixture f(options);
  f.copyThreads = GetParam();
  // Area 4 is left out; FDB1 and FDB4 are moved and made again by the copy
  // pass, FDB2 is moved and no area of the new order takes its number.
  const std::vector<std::uint16_t> order = {2, SlotEmpty, 1, 3};
  f.Snapshot();
  const Tree before = ReadTree(f.home);
  ASSERT_EQ(f.Save(order), 0) << f.lastDetail;
  const Tree final = ReadTree(f.home);
  const long operations = static_cast<long>(f.log.size());
  ASSERT_GT(operations, 50);

  std::vector<std::string> problems;
  int halts = 0, recreations = 0;
  for (long n = 1; n <= operations; ++n) {
    for (const bool crash : {false, true}) {
      f.Restore();
      Recreation recreate;
      bool crashed = false;
      int code = 0;
      try {
        code = f.Save(order, [&](FaultyHostFiles& faulty) {
          faulty.BeforeOperation(n, [&] { recreate(f, static_cast<std::size_t>(n), n % 2 == 0); });
          if (crash) faulty.CrashAt(n);
        });
      } catch (const SimulatedCrash&) {
        crashed = true;
      }
      if (recreate.made.empty()) continue;  // no name was moved yet, or every one was live
      ++recreations;
      const std::string at = "made again before operation " + std::to_string(n) + " (" +
                             fs::relative(recreate.made, f.home).generic_string() + ")" +
                             (crash ? ", then a crash" : "") + ThreadOrderNote(f, f.faulty.log()) + ": ";
      f.program.reset();
      if (crashed) code = StartOn(f).code;
      Tree now = ReadTree(f.home);
      std::string wrong = CheckNothingLost(f, recreate.made, before, final, &now);
      if (code == 1) {
        ++halts;
        if (wrong.empty()) wrong = CheckHaltThenCompletion(f, recreate.made, final);
      } else if (code != 0) {
        wrong += "exit " + std::to_string(code) + " (" + f.lastDetail + "); ";
      } else if (now != final) {
        wrong += "a save that ended with 0 left another disk than an undisturbed one; ";
      }
      if (!wrong.empty()) problems.push_back(at + wrong);
    }
  }
  for (std::size_t i = 0; i < problems.size() && i < 20; ++i) ADD_FAILURE() << problems[i];
  EXPECT_TRUE(problems.empty()) << problems.size() << " of " << recreations << " files made again went wrong";
  // Most files made again stop the save: every one made before the copy
  // pass put its name in place, or under a number no area takes.
  EXPECT_GT(halts, recreations / 2);
  RecordProperty("recreations", recreations);
  RecordProperty("halts", halts);
}

INSTANTIATE_TEST_SUITE_P(CopyThreads, RecreatedFileSweep, OneAndEightCopyThreads(), CopyThreadsName);

}  // namespace
}  // namespace quorvel::writeback_test
