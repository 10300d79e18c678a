// The host layer: the real POSIX calls, and the fault-injecting layer that
// the save's tests stop at every operation.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "doubles/faulty_host_files.h"
#include "platform/real_host_files.h"
#include "support/in_process_program.h"

namespace quorvel {
namespace {

namespace fs = std::filesystem;

// The temporary stream is closed at the end of the statement, so the text is in the file before
// the next host call looks at it. An existing file is emptied first.
void WriteText(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// A file that cannot be opened reads as "", so a comparison with non-empty text also proves that
// the file exists.
std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Each test runs on a new fixture object and so has its own TempDirectory; names such as "A" do
// not meet those of another test.
class RealHostFilesTest : public ::testing::Test {
 protected:
  testing::TempDirectory temp;
  RealHostFiles host;
  std::string At(const std::string& name) const { return (temp.path() / name).string(); }
};

TEST_F(RealHostFilesTest, RenameNeverReplacesAnExistingName) {
  WriteText(At("A"), "a");
  WriteText(At("B"), "b");
  // Host calls return the error number itself and 0 for success. A plain rename(2) would have
  // replaced B here without an error, so both files are read afterwards to show that neither was
  // touched.
  EXPECT_EQ(host.Rename(At("A"), At("B")), EEXIST);
  EXPECT_EQ(ReadText(At("A")), "a");
  EXPECT_EQ(ReadText(At("B")), "b");
  EXPECT_EQ(host.Rename(At("A"), At("C")), 0);
  EXPECT_FALSE(fs::exists(At("A")));
  EXPECT_EQ(ReadText(At("C")), "a");
  // A has become C by now, so the source is missing.
  EXPECT_EQ(host.Rename(At("A"), At("D")), ENOENT);
}

// Where the file system refuses RENAME_NOREPLACE, the way round it never
// replaces either: files by a hard link, directories by a checked rename.
TEST_F(RealHostFilesTest, RenameWithoutTheFlagNeverReplacesEither) {
  WriteText(At("A"), "a");
  WriteText(At("B"), "b");
  fs::create_directory(At("DIR"));
  EXPECT_EQ(RealHostFiles::RenameWithoutReplaceFlag(At("A"), At("B")), EEXIST);
  // Linux does not allow hard links to directories, so a directory takes the checked rename, which
  // must refuse an existing target of another kind as well.
  EXPECT_EQ(RealHostFiles::RenameWithoutReplaceFlag(At("DIR"), At("B")), EEXIST);
  EXPECT_EQ(ReadText(At("A")), "a");
  EXPECT_EQ(ReadText(At("B")), "b");
  EXPECT_EQ(RealHostFiles::RenameWithoutReplaceFlag(At("A"), At("C")), 0);
  EXPECT_FALSE(fs::exists(At("A")));
  EXPECT_EQ(ReadText(At("C")), "a");
  EXPECT_EQ(RealHostFiles::RenameWithoutReplaceFlag(At("DIR"), At("DIR2")), 0);
  EXPECT_TRUE(fs::is_directory(At("DIR2")));
  EXPECT_EQ(RealHostFiles::RenameWithoutReplaceFlag(At("A"), At("D")), ENOENT);
}

// The one rename that replaces, in one step.
TEST_F(RealHostFilesTest, RenameReplacingReplacesAnExistingName) {
  WriteText(At("A"), "a");
  WriteText(At("B"), "b");
  EXPECT_EQ(host.RenameReplacing(At("A"), At("B")), 0);
  EXPECT_FALSE(fs::exists(At("A")));
  EXPECT_EQ(ReadText(At("B")), "a");
  // A free target name is no error: nothing has to exist for the replacement to work.
  EXPECT_EQ(host.RenameReplacing(At("B"), At("C")), 0);
  EXPECT_EQ(ReadText(At("C")), "a");
  EXPECT_EQ(host.RenameReplacing(At("A"), At("D")), ENOENT);
}

TEST_F(RealHostFilesTest, OpenRefusesDirectoriesAndWritingFilesWithoutAWriteBit) {
  fs::create_directory(At("DIR"));
  WriteText(At("RO"), "keep");
  fs::permissions(At("RO"), fs::perms::owner_read);
  // open(2) lets root write whatever the permission bits say. Run as root, the EACCES expectations
  // below therefore hold only if Open looks at the write bits itself.
  int fd = -1;
  // On Linux a read-only open(2) of a directory succeeds, so this refusal needs a check beyond the
  // system call.
  EXPECT_EQ(host.Open(At("DIR"), HostOpenMode::ReadOnly, &fd), EISDIR);
  EXPECT_EQ(host.Open(At("DIR"), HostOpenMode::ReadWrite, &fd), EISDIR);
  EXPECT_EQ(host.Open(At("RO"), HostOpenMode::ReadWrite, &fd), EACCES);
  EXPECT_EQ(host.Open(At("RO"), HostOpenMode::CreateTruncate, &fd), EACCES);
  EXPECT_EQ(ReadText(At("RO")), "keep");  // not emptied on the way to the refusal
  // A refused Open leaves the caller's descriptor variable as it was.
  EXPECT_EQ(fd, -1);
  ASSERT_EQ(host.Open(At("RO"), HostOpenMode::ReadOnly, &fd), 0);
  EXPECT_EQ(host.Close(fd), 0);
  // ReadWrite does not create a missing file; CreateTruncate is the mode that does.
  EXPECT_EQ(host.Open(At("NONE"), HostOpenMode::ReadWrite, &fd), ENOENT);
}

TEST_F(RealHostFilesTest, CreateTruncateMakesOrEmptiesAndTheDescriptorReadsAndWrites) {
  WriteText(At("F"), "old contents");
  // "F" exists with 12 bytes and "NEW" does not exist, so one body covers both emptying and
  // creating.
  for (const char* name : {"F", "NEW"}) {
    int fd = -1;
    ASSERT_EQ(host.Open(At(name), HostOpenMode::CreateTruncate, &fd), 0) << name;
    std::size_t done = 0;
    EXPECT_EQ(host.Write(fd, "xyz", 3, &done), 0);
    EXPECT_EQ(done, 3u);
    std::uint64_t size = 0;
    EXPECT_EQ(host.FileSize(fd, &size), 0);
    // 3 and not 12: the old contents are gone, not just overwritten at the front.
    EXPECT_EQ(size, 3u);
    // The write left the position at 3. Seek counts from the start of the file, so 1 leads to
    // "yz".
    EXPECT_EQ(host.Seek(fd, 1), 0);
    char buffer[8] = {};
    // Asking for 8 bytes with 2 left is a success; only `done` tells how much of the buffer is
    // valid.
    EXPECT_EQ(host.Read(fd, buffer, sizeof buffer, &done), 0);
    EXPECT_EQ(std::string(buffer, done), "yz");
    EXPECT_EQ(host.Close(fd), 0);
    EXPECT_EQ(ReadText(At(name)), "xyz");
  }
}

TEST_F(RealHostFilesTest, StatListAndUnlink) {
  fs::create_directory(At("DIR"));
  WriteText(At("DIR/one"), "1");
  WriteText(At("DIR/TWO"), "22");
  HostStat stat;
  ASSERT_EQ(host.Stat(At("DIR/TWO"), &stat), 0);
  EXPECT_TRUE(stat.isRegular);
  EXPECT_FALSE(stat.isDirectory);
  EXPECT_EQ(stat.size, 2u);
  ASSERT_EQ(host.Stat(At("DIR"), &stat), 0);
  EXPECT_TRUE(stat.isDirectory);
  EXPECT_EQ(host.Stat(At("DIR/none"), &stat), ENOENT);
  // A path that goes through a regular file gives ENOTDIR, while a missing last name gives ENOENT.
  // Callers can tell the two apart.
  EXPECT_EQ(host.Stat(At("DIR/one/x"), &stat), ENOTDIR);

  std::vector<std::string> names;
  ASSERT_EQ(host.ListDirectory(At("DIR"), &names), 0);
  // Directory order is not fixed, so the names are sorted first; by byte value capitals come
  // before small letters. The exact list also shows that "." and ".." are left out.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"TWO", "one"}));
  EXPECT_EQ(host.ListDirectory(At("NONE"), &names), ENOENT);
  EXPECT_EQ(host.ListDirectory(At("DIR/one"), &names), ENOTDIR);

  EXPECT_EQ(host.Unlink(At("DIR/one")), 0);
  EXPECT_EQ(host.Unlink(At("DIR/one")), ENOENT);
  EXPECT_EQ(host.SyncFileSystem(At("DIR")), 0);
  std::string current;
  ASSERT_EQ(host.CurrentDirectory(&current), 0);
  EXPECT_EQ(current, fs::current_path().string());
}

TEST(FaultyHostFilesTest, FailsExactlyTheChosenOperationsWithoutReachingTheDisk) {
  testing::TempDirectory temp;
  RealHostFiles real;
  FaultyHostFiles faulty(real);
  const std::string a = (temp.path() / "A").string();
  const std::string b = (temp.path() / "B").string();
  WriteText(a, "a");

  // Single failure: operation 2 fails, 1 and 3 go through.
  HostStat stat;
  // Operations count from 1, starting with the first call after construction or Reset.
  faulty.FailAt(2, EIO);
  EXPECT_EQ(faulty.Stat(a, &stat), 0);
  EXPECT_FALSE(faulty.failed());
  EXPECT_EQ(faulty.Rename(a, b), EIO);
  EXPECT_TRUE(faulty.failed());
  EXPECT_TRUE(fs::exists(a));  // the inner layer was never called
  EXPECT_EQ(faulty.Stat(a, &stat), 0);
  // The failed operation is counted as well, so later numbers do not shift.
  EXPECT_EQ(faulty.operations(), 3);

  // From then on: every operation from the n-th fails.
  faulty.Reset();
  EXPECT_FALSE(faulty.failed());
  EXPECT_EQ(faulty.operations(), 0);
  // With true as the third argument the fault lasts: operation 1 succeeds, and 2, 3 and 4 all
  // fail.
  faulty.FailAt(2, ENOSPC, true);
  std::vector<std::string> names;
  EXPECT_EQ(faulty.ListDirectory(temp.path().string(), &names), 0);
  EXPECT_EQ(faulty.Unlink(a), ENOSPC);
  EXPECT_EQ(faulty.ListDirectory(temp.path().string(), &names), ENOSPC);
  // The first listing had filled `names` with "A". The failed one empties it, so no stale result
  // is left for the caller.
  EXPECT_TRUE(names.empty());
  EXPECT_EQ(faulty.SyncFileSystem(temp.path().string()), ENOSPC);
  EXPECT_TRUE(fs::exists(a));

  // Reset plans nothing; n = 0 fails nothing.
  faulty.Reset();
  // No operation has number 0, so even a lasting fault planned there hits nothing.
  faulty.FailAt(0, EIO, true);
  EXPECT_EQ(faulty.Rename(a, b), 0);
  EXPECT_FALSE(faulty.failed());
}

TEST(FaultyHostFilesTest, FilterChoosesWhatCountsAndSeesTheOpenFilesPath) {
  testing::TempDirectory temp;
  RealHostFiles real;
  FaultyHostFiles faulty(real);
  const std::string a = (temp.path() / "A").string();
  WriteText(a, "abcdef");
  std::vector<std::string> seen;
  // The filter decides whether an operation counts towards the planned number. Read is given only
  // a descriptor, so the path seen here must have been remembered from Open.
  faulty.SetFilter([&seen](HostOperation op, const std::string& path) {
    if (op == HostOperation::Read) seen.push_back(path);
    return op == HostOperation::Read;
  });
  faulty.FailAt(2, EIO);
  int fd = -1;
  ASSERT_EQ(faulty.Open(a, HostOpenMode::ReadOnly, &fd), 0);
  char buffer[3];
  std::size_t done = 0;
  EXPECT_EQ(faulty.Read(fd, buffer, 3, &done), 0);
  EXPECT_EQ(done, 3u);
  EXPECT_EQ(faulty.Seek(fd, 0), 0);  // not counted
  // The second read is operation 2, because Open and Seek were filtered out. Its `done` drops from
  // 3 to 0, so the earlier count cannot be taken for this read's.
  EXPECT_EQ(faulty.Read(fd, buffer, 3, &done), EIO);
  EXPECT_EQ(done, 0u);
  EXPECT_EQ(faulty.operations(), 2);
  EXPECT_EQ(seen, (std::vector<std::string>{a, a}));
  EXPECT_EQ(faulty.Close(fd), 0);
}

TEST(FaultyHostFilesTest, ShortWriteMovesHalfAndReportsSuccess) {
  testing::TempDirectory temp;
  RealHostFiles real;
  FaultyHostFiles faulty(real);
  const std::string a = (temp.path() / "A").string();
  int fd = -1;
  ASSERT_EQ(faulty.Open(a, HostOpenMode::CreateTruncate, &fd), 0);  // operation 1
  // Planning a short write does not restart the count: Open was 1, so 3 is the second Write.
  faulty.ShortWriteAt(3);
  std::size_t done = 0;
  EXPECT_EQ(faulty.Write(fd, "0123456789", 10, &done), 0);  // 2: whole
  EXPECT_EQ(done, 10u);
  // The call returns 0 although only 5 of 10 bytes went out. A caller has to compare `done` with
  // what it asked for.
  EXPECT_EQ(faulty.Write(fd, "abcdefghij", 10, &done), 0);  // 3: half
  EXPECT_EQ(done, 5u);
  EXPECT_TRUE(faulty.failed());
  EXPECT_EQ(faulty.Write(fd, "x", 1, &done), 0);  // 4: whole again
  EXPECT_EQ(done, 1u);
  EXPECT_EQ(faulty.Close(fd), 0);
  // The file position moved by the 5 bytes written, so "x" follows "abcde" without a gap: 10 + 5 +
  // 1 bytes.
  EXPECT_EQ(ReadText(a), "0123456789abcdex");
}

TEST(FaultyHostFilesTest, AFailedCloseStillReleasesTheDescriptor) {
  testing::TempDirectory temp;
  RealHostFiles real;
  FaultyHostFiles faulty(real);
  const std::string a = (temp.path() / "A").string();
  int fd = -1;
  ASSERT_EQ(faulty.Open(a, HostOpenMode::CreateTruncate, &fd), 0);
  // Open was operation 1, so the fault falls on the Close.
  faulty.FailAt(2, EIO);
  EXPECT_EQ(faulty.Close(fd), EIO);
  // The descriptor is gone, as after a failed close(2) on Linux.
  EXPECT_EQ(real.Close(fd), EBADF);
}

}  // namespace
}  // namespace quorvel
