// The fault layer's power-cut mode: at the crash, data written to a file
// since its last flush is lost, and the names made, renamed or removed in a
// directory since its last flush are kept or lost as the test chooses for
// that directory, each name with the file it named; syncfs keeps
// everything.

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "doubles/faulty_host_files.h"
#include "platform/files/host/real_host_files.h"
#include "support/in_process_program.h"

namespace quorvel {
namespace {

namespace fs = std::filesystem;

void WriteText(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

class PowerCut : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(d1);
    fs::create_directories(d2);
  }

  // Every entry of the two directories: "D1/NAME" -> contents.
  std::map<std::string, std::string> Disk() const {
    std::map<std::string, std::string> disk;
    for (const auto& [tag, directory] : {std::pair{"D1", d1}, std::pair{"D2", d2}}) {
      for (const auto& entry : fs::directory_iterator(directory)) {
        std::ifstream in(entry.path(), std::ios::binary);
        disk[std::string(tag) + "/" + entry.path().filename().string()] =
            std::string(std::istreambuf_iterator<char>(in), {});
      }
    }
    return disk;
  }

  std::string In(const fs::path& directory, const std::string& name) const {
    return (directory / name).string();
  }

  // Through the fault layer: a file written whole (made, or an existing one
  // opened for writing), flushed when asked.
  void Write(const std::string& path, const std::string& text, bool create, bool flush = false) {
    int fd = -1;
    ASSERT_EQ(faulty.Open(path, create ? HostOpenMode::CreateTruncate : HostOpenMode::ReadWrite, &fd), 0);
    std::size_t done = 0;
    ASSERT_EQ(faulty.Write(fd, text.data(), text.size(), &done), 0);
    if (flush) {
      ASSERT_EQ(faulty.SyncFile(fd), 0);
    }
    ASSERT_EQ(faulty.Close(fd), 0);
  }

  // The power cut: the next operation crashes.
  void Crash() {
    faulty.CrashAt(faulty.operations() + 1);
    HostStat stat;
    EXPECT_THROW(faulty.Stat(d1.string(), &stat), SimulatedCrash);
    EXPECT_EQ(faulty.powerCutProblems(), "");
  }

  // Keeps the unflushed names of these directories only.
  static std::function<bool(const std::string&)> Keeping(std::vector<fs::path> kept) {
    return [kept](const std::string& directory) {
      for (const fs::path& path : kept) {
        if (path.string() == directory) return true;
      }
      return false;
    };
  }

  testing::TempDirectory temp;
  fs::path d1 = temp.path() / "D1";
  fs::path d2 = temp.path() / "D2";
  RealHostFiles real;
  FaultyHostFiles faulty{real};
};

TEST_F(PowerCut, AWriteNotFlushedIsLostAndAFlushedOneKept) {
  WriteText(d1 / "A", "old a");
  WriteText(d1 / "B", "old b");
  faulty.PowerCutAtCrash();
  Write(In(d1, "A"), "new a, longer", false);
  Write(In(d1, "B"), "new b", false, true);
  Write(In(d1, "B"), "newer", false);  // written again after the flush
  Crash();
  EXPECT_EQ(Disk(), (std::map<std::string, std::string>{{"D1/A", "old a"}, {"D1/B", "new b"}}));
  EXPECT_TRUE(faulty.lastPowerCut().empty());  // no name changed
}

TEST_F(PowerCut, ARenameNotFlushedIsUndoneOnlyWhereItsDirectoryLoses) {
  WriteText(d1 / "X", "x");
  WriteText(d2 / "Y", "y");
  WriteText(d2 / "Z", "z");
  faulty.PowerCutAtCrash(Keeping({d1}));
  ASSERT_EQ(faulty.Rename(In(d1, "X"), In(d1, "X2")), 0);
  ASSERT_EQ(faulty.Rename(In(d2, "Y"), In(d2, "Y2")), 0);
  ASSERT_EQ(faulty.Rename(In(d2, "Z"), In(d2, "Z2")), 0);
  Crash();
  EXPECT_EQ(Disk(), (std::map<std::string, std::string>{
                        {"D1/X2", "x"}, {"D2/Y", "y"}, {"D2/Z", "z"}}));
  EXPECT_EQ(faulty.lastPowerCut(),
            (std::vector<PowerCutDirectory>{{d1.string(), true}, {d2.string(), false}}));
}

TEST_F(PowerCut, ARenameWhoseDirectoryWasFlushedStays) {
  WriteText(d1 / "X", "x");
  faulty.PowerCutAtCrash();
  ASSERT_EQ(faulty.Rename(In(d1, "X"), In(d1, "X2")), 0);
  ASSERT_EQ(faulty.SyncDirectory(d1.string()), 0);
  Crash();
  EXPECT_EQ(Disk(), (std::map<std::string, std::string>{{"D1/X2", "x"}}));
  EXPECT_TRUE(faulty.lastPowerCut().empty());
}

TEST_F(PowerCut, ASyncOfTheFileSystemKeepsEverything) {
  WriteText(d1 / "A", "a");
  WriteText(d1 / "B", "b");
  WriteText(d2 / "C", "c");
  faulty.PowerCutAtCrash();
  Write(In(d1, "A"), "new a", false);
  Write(In(d1, "N"), "n", true);
  ASSERT_EQ(faulty.Rename(In(d1, "B"), In(d1, "B2")), 0);
  ASSERT_EQ(faulty.Unlink(In(d2, "C")), 0);
  ASSERT_EQ(faulty.SyncFileSystem(d1.string()), 0);
  const auto synced = Disk();
  Crash();
  EXPECT_EQ(Disk(), synced);
  EXPECT_EQ(synced, (std::map<std::string, std::string>{{"D1/A", "new a"}, {"D1/B2", "b"}, {"D1/N", "n"}}));
  EXPECT_TRUE(faulty.lastPowerCut().empty());
}

// Each name comes back with the file it named, whatever became of the file:
// renamed away and unlinked, or replaced by another.
TEST_F(PowerCut, AnUnlinkedOrReplacedFileComesBackWhenItsDirectoryLoses) {
  struct Case {
    const char* name;
    std::function<void()> change;
    std::map<std::string, std::string> kept;  // the disk when D1 keeps its names
  };
  const Case cases[] = {
      {"unlinked", [&] { ASSERT_EQ(faulty.Unlink(In(d1, "F")), 0); }, {{"D1/OLD", "old"}}},
      {"renamed away, then unlinked",
       [&] {
         ASSERT_EQ(faulty.Rename(In(d1, "F"), In(d1, "G")), 0);
         ASSERT_EQ(faulty.Unlink(In(d1, "G")), 0);
       },
       {{"D1/OLD", "old"}}},
      {"replaced by a rename",
       [&] { ASSERT_EQ(faulty.RenameReplacing(In(d1, "OLD"), In(d1, "F")), 0); },
       {{"D1/F", "old"}}},
      {"unlinked, and its name made again",
       [&] {
         ASSERT_EQ(faulty.Unlink(In(d1, "F")), 0);
         Write(In(d1, "F"), "another", true, true);
       },
       {{"D1/F", "another"}, {"D1/OLD", "old"}}},
  };
  for (const Case& c : cases) {
    for (bool keep : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (keep ? ", kept" : ", lost"));
      fs::remove_all(d1);
      fs::create_directories(d1);
      WriteText(d1 / "F", "f");
      WriteText(d1 / "OLD", "old");
      faulty.Reset();
      faulty.PowerCutAtCrash(Keeping(keep ? std::vector{d1} : std::vector<fs::path>{}));
      c.change();
      Crash();
      EXPECT_EQ(Disk(), keep ? c.kept : (std::map<std::string, std::string>{{"D1/F", "f"}, {"D1/OLD", "old"}}));
    }
  }
}

// A file made since: gone where its directory loses; where it keeps its
// names, empty unless its data was flushed.
TEST_F(PowerCut, AFileMadeSinceIsGoneOrHoldsOnlyWhatWasFlushed) {
  for (bool flushed : {false, true}) {
    for (bool keep : {false, true}) {
      SCOPED_TRACE(std::string(flushed ? "flushed" : "not flushed") + (keep ? ", kept" : ", lost"));
      fs::remove_all(d1);
      fs::create_directories(d1);
      faulty.Reset();
      faulty.PowerCutAtCrash(Keeping(keep ? std::vector{d1} : std::vector<fs::path>{}));
      Write(In(d1, "NEW"), "made", true, flushed);
      Crash();
      std::map<std::string, std::string> expected;
      if (keep) expected["D1/NEW"] = flushed ? "made" : "";
      EXPECT_EQ(Disk(), expected);
    }
  }
}

// On eight copy threads the cut waits for every thread: the copies made
// before the crash are all undone, or (where their directory keeps its
// names) left empty, for no copy's data was flushed.
TEST_F(PowerCut, ACrashOnACopyThreadCutsOnceEveryThreadHasStopped) {
  for (bool keep : {false, true}) {
    SCOPED_TRACE(keep ? "kept" : "lost");
    fs::remove_all(d2);
    fs::create_directories(d2);
    FaultyHostFiles threaded(real, 8);
    std::vector<HostFileCopy> copies(24);
    for (std::size_t i = 0; i < copies.size(); ++i) {
      WriteText(d1 / ("S" + std::to_string(i)), std::string(1000, 'a' + static_cast<char>(i)));
      copies[i].source = In(d1, "S" + std::to_string(i));
      copies[i].destination = In(d2, "D" + std::to_string(i));
    }
    threaded.PowerCutAtCrash(Keeping(keep ? std::vector{d2} : std::vector<fs::path>{}));
    threaded.CrashAt(100);
    EXPECT_THROW(threaded.CopyFiles(copies), SimulatedCrash);
    EXPECT_EQ(threaded.powerCutProblems(), "");
    long made = 0;
    for (const CountedOperation& op : threaded.log()) {
      made += op.op == HostOperation::Open && op.number < 100 && op.path.find("/D2/") != std::string::npos;
    }
    ASSERT_GT(made, 0);
    const auto disk = Disk();
    long inD2 = 0;
    for (const auto& [name, bytes] : disk) {
      if (name.rfind("D2/", 0) != 0) continue;
      ++inD2;
      EXPECT_EQ(bytes, "") << name;
    }
    EXPECT_EQ(inD2, keep ? made : 0);
    EXPECT_EQ(threaded.lastPowerCut(), (std::vector<PowerCutDirectory>{{d2.string(), keep}}));
  }
}

}  // namespace
}  // namespace quorvel
