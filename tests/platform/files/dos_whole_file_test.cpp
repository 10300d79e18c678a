// A file written whole: under a temporary name, flushed, renamed over its
// name, the directory flushed; whatever fails on the way, the old file stays
// and the temporary file goes.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "doubles/faulty_host_files.h"
#include "platform/files/dos_whole_file.h"
#include "platform/files/host/real_host_files.h"
#include "platform/program_exit.h"
#include "support/in_process_program.h"

namespace quorvel {
namespace {

namespace fs = std::filesystem;

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteText(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

class WholeFileTest : public ::testing::Test {
 protected:
  testing::TempDirectory temp;
  RealHostFiles real;
  FaultyHostFiles host{real};
  ProgramEnvironment environment{{}, {}};
  DosFiles files{host, environment};
  const std::vector<std::uint8_t> bytes{'n', 'e', 'w'};

  std::string At(const std::string& name) const { return (temp.path() / name).string(); }
  // Writes MAP.TXT whole through MAP.$$$; `beforeRename` as given.
  void Write(WholeFileRename rename, const std::function<void()>& beforeRename = {}) { WriteWith(files, rename, beforeRename); }
  void WriteWith(DosFiles& through, WholeFileRename rename, const std::function<void()>& beforeRename = {}) {
    WriteFileWhole(through, At("MAP.$$$"), At("MAP.TXT"), rename,
                   [&](DosFile& file) { through.WriteAll(file, bytes); }, beforeRename);
  }
};

TEST_F(WholeFileTest, TheDataIsFlushedBeforeTheRenameAndTheDirectoryAfterIt) {
  WriteText(temp.path() / "MAP.TXT", "old");
  host.Reset();
  Write(WholeFileRename::Replacing);
  EXPECT_EQ(ReadText(temp.path() / "MAP.TXT"), "new");
  EXPECT_FALSE(fs::exists(temp.path() / "MAP.$$$"));
  // The operations that change or flush something, in their order.
  std::vector<std::string> seen;
  for (const CountedOperation& op : host.log()) {
    const std::string name = fs::path(op.path).filename().string();
    switch (op.op) {
      case HostOperation::Write:
      case HostOperation::SyncFile:
      case HostOperation::Close:
      case HostOperation::RenameReplacing:
      case HostOperation::Rename:
        seen.push_back(std::string(HostOperationName(op.op)) + " " + name);
        break;
      case HostOperation::SyncDirectory: seen.push_back("SyncDirectory"); break;
      default: break;
    }
  }
  const std::vector<std::string> expected = {"Write MAP.$$$", "SyncFile MAP.$$$", "Close MAP.$$$",
                                             "RenameReplacing MAP.$$$", "SyncDirectory"};
  EXPECT_EQ(seen, expected);
}

// Left to the next flush of every file system written to, the name is not
// flushed by the write: a power cut before that flush gives the old file
// back (and no temporary file), one after it keeps the new. The data is
// flushed before the rename either way, so the name never stands for a file
// that lost its bytes.
TEST_F(WholeFileTest, ANameLeftToTheFlushOfWrittenFilesIsOnTheDiskOnlyAfterIt) {
  for (const bool flushed : {false, true}) {
    SCOPED_TRACE(flushed ? "flushed" : "not flushed");
    WriteText(temp.path() / "MAP.TXT", "old");
    host.Reset();
    host.PowerCutAtCrash();
    DosFiles fresh(host, environment);
    WriteFileWhole(
        fresh, At("MAP.$$$"), At("MAP.TXT"), WholeFileRename::Replacing,
        [&](DosFile& file) { fresh.WriteAll(file, bytes); }, {}, WholeFileNameFlush::WrittenFiles);
    std::vector<std::string> flushes;
    for (const CountedOperation& op : host.log()) {
      if (op.op == HostOperation::SyncFile || op.op == HostOperation::SyncDirectory ||
          op.op == HostOperation::SyncFileSystem) {
        flushes.push_back(std::string(HostOperationName(op.op)) + " " + fs::path(op.path).filename().string());
      }
    }
    EXPECT_EQ(flushes, std::vector<std::string>{"SyncFile MAP.$$$"});
    if (flushed) fresh.FlushWrittenToDisk();
    host.CrashAt(host.operations() + 1);
    HostStat stat;
    EXPECT_THROW(host.Stat(temp.path().string(), &stat), SimulatedCrash);
    EXPECT_EQ(host.powerCutProblems(), "");
    EXPECT_EQ(ReadText(temp.path() / "MAP.TXT"), flushed ? "new" : "old");
    // Unflushed, the directory is back as it was before the write.
    EXPECT_FALSE(fs::exists(temp.path() / "MAP.$$$"));
  }
}

// Every operation of the write failing in turn: before the rename the old
// file stays and the temporary file goes; after it (the directory's flush)
// the new file is in place. The failure reaches the caller either way.
TEST_F(WholeFileTest, AFailureAnywhereLeavesTheOldFileOrTheNewAndNoTemporaryFile) {
  WriteText(temp.path() / "MAP.TXT", "old");
  host.Reset();
  {
    // Each run through file services of its own, whose names are all looked
    // up afresh: the same operations in the same order.
    DosFiles fresh(host, environment);
    WriteWith(fresh, WholeFileRename::Replacing);
  }
  const std::vector<CountedOperation> clean = host.log();
  ASSERT_GT(clean.size(), 5u);
  long renameAt = 0;
  for (const CountedOperation& op : clean) {
    if (op.op == HostOperation::RenameReplacing) renameAt = op.number;
  }
  ASSERT_GT(renameAt, 0);
  for (long n = 1; n <= static_cast<long>(clean.size()); ++n) {
    SCOPED_TRACE("operation " + std::to_string(n) + " " + HostOperationName(clean[n - 1].op));
    WriteText(temp.path() / "MAP.TXT", "old");
    fs::remove(temp.path() / "MAP.$$$");
    host.Reset();
    host.FailAt(n, EIO);
    DosFiles fresh(host, environment);
    EXPECT_THROW(WriteWith(fresh, WholeFileRename::Replacing), FatalError);
    EXPECT_FALSE(fs::exists(temp.path() / "MAP.$$$"));
    EXPECT_EQ(ReadText(temp.path() / "MAP.TXT"), n > renameAt ? "new" : "old");
  }
}

TEST_F(WholeFileTest, ANameThatMustBeFreeRefusesAFileThereAndKeepsIt) {
  Write(WholeFileRename::OntoAFreeName);
  EXPECT_EQ(ReadText(temp.path() / "MAP.TXT"), "new");
  WriteText(temp.path() / "MAP.TXT", "a journal of its own");
  try {
    Write(WholeFileRename::OntoAFreeName);
    ADD_FAILURE() << "the file there was replaced";
  } catch (const FatalError& error) {
    EXPECT_EQ(error.code(), DosAccessDenied);
  }
  EXPECT_EQ(ReadText(temp.path() / "MAP.TXT"), "a journal of its own");
  EXPECT_FALSE(fs::exists(temp.path() / "MAP.$$$"));
}

// What the caller finds wrong once the file is whole keeps it from its name:
// a halt of the save, say.
TEST_F(WholeFileTest, ACallerThatRefusesBeforeTheRenameKeepsTheOldFile) {
  WriteText(temp.path() / "MAP.TXT", "old");
  bool wasWhole = false;
  EXPECT_THROW(Write(WholeFileRename::Replacing,
                     [&] {
                       wasWhole = ReadText(temp.path() / "MAP.$$$") == "new";
                       throw std::runtime_error("written meanwhile");
                     }),
               std::runtime_error);
  EXPECT_TRUE(wasWhole);
  EXPECT_EQ(ReadText(temp.path() / "MAP.TXT"), "old");
  EXPECT_FALSE(fs::exists(temp.path() / "MAP.$$$"));
}

// A temporary file that a stop left, with another mode and another name
// linked to it: it is erased and made anew, the program's own (0600) from
// its first byte, whatever the umask; the other name keeps what it held.
TEST_F(WholeFileTest, ATemporaryFileLeftByAStopIsMadeAnewWithMode0600) {
  const mode_t umaskBefore = ::umask(0);
  for (const fs::perms left : {fs::perms(0644), fs::perms(0666), fs::perms(0400)}) {
    SCOPED_TRACE(static_cast<unsigned>(left));
    fs::remove(temp.path() / "MAP.TXT");
    fs::remove(temp.path() / "OTHER");
    WriteText(temp.path() / "MAP.$$$", "left by a stop");
    fs::create_hard_link(temp.path() / "MAP.$$$", temp.path() / "OTHER");
    fs::permissions(temp.path() / "MAP.$$$", left);
    fs::perms whileWritten = fs::perms::unknown;
    Write(WholeFileRename::Replacing, [&] { whileWritten = fs::status(temp.path() / "MAP.$$$").permissions(); });
    EXPECT_EQ(whileWritten, fs::perms(0600));
    EXPECT_EQ(fs::status(temp.path() / "MAP.TXT").permissions(), fs::perms(0600));
    EXPECT_EQ(ReadText(temp.path() / "MAP.TXT"), "new");
    EXPECT_EQ(ReadText(temp.path() / "OTHER"), "left by a stop");
    EXPECT_EQ(fs::status(temp.path() / "OTHER").permissions(), left);
  }
  ::umask(umaskBefore);
}

}  // namespace
}  // namespace quorvel
