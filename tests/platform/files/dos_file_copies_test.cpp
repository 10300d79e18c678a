// The copy of one file: a clone, a copy in the kernel, or the 8192-byte
// read/write loop where the kernel refuses; each through the fault-injecting
// layer onto real files, and the outcome DosFiles::CopyFiles gives: a
// complete destination, or the stop the caller is to make.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "doubles/faulty_host_files.h"
#include "platform/files/dos_files.h"
#include "platform/files/host/real_host_files.h"
#include "platform/program_exit.h"
#include "support/in_process_program.h"
#include "writeback/small_disk.h"

namespace quorvel {
namespace {

namespace fs = std::filesystem;

using writeback_test::SmallDisk;

std::string ReadBytesOf(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytesTo(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Three read/write blocks and a bit, no two alike.
std::string SourceBytes(std::size_t size = 3 * 8192 + 10) {
  std::string bytes(size, '\0');
  std::uint32_t state = 12345;
  for (char& c : bytes) {
    state = state * 1103515245u + 12345u;
    c = static_cast<char>(state >> 16);
  }
  return bytes;
}

// The real host files with the two kernel calls answered as a test plans:
// a clone refused with `cloneError`, and copy_file_range refused with
// `rangeError` from its `rangeFailsFrom`-th call on, or answering 0 bytes.
class ScriptedKernel : public RealHostFiles {
 public:
  int cloneError = EOPNOTSUPP;  // 0: the real FICLONE
  int rangeError = 0;           // 0: the real copy_file_range
  int rangeFailsFrom = 1;
  bool rangeCopiesNothing = false;
  std::size_t rangeLimit = 0;  // bytes one call may move at most; 0: no limit

  int cloneCalls = 0;
  bool cloned = false;
  int rangeCalls = 0;
  std::uint64_t rangeBytes = 0;  // what copy_file_range moved

 protected:
  int CloneCall(int fromFd, int toFd) override {
    ++cloneCalls;
    if (cloneError != 0) return cloneError;
    const int error = RealHostFiles::CloneCall(fromFd, toFd);
    cloned = error == 0;
    return error;
  }
  int CopyRangeCall(int fromFd, int toFd, std::size_t count, std::size_t* moved) override {
    *moved = 0;
    ++rangeCalls;
    if (rangeCopiesNothing) return 0;
    if (rangeError != 0 && rangeCalls >= rangeFailsFrom) return rangeError;
    const int error =
        RealHostFiles::CopyRangeCall(fromFd, toFd, rangeLimit > 0 ? rangeLimit : count, moved);
    rangeBytes += *moved;
    return error;
  }
};

// A source and a destination name in a fresh directory, and file services
// that go through the fault layer over the scripted kernel.
struct CopyFixture {
  explicit CopyFixture(const fs::path& where = {}) : directory(where.empty() ? dir.path() : where) {}
  testing::TempDirectory dir;
  fs::path directory;
  ScriptedKernel kernel;
  FaultyHostFiles faulty{kernel};
  ProgramEnvironment environment{{}, {}};
  DosFiles files{faulty, environment};
  std::string source = (directory / "FDB12.BAK").string();
  std::string destination = (directory / "FDB3.HDR").string();

  // CopyFiles of the one copy; the code of the stop its outcome stands for
  // (the source's code, or its failure's), or 0 for a complete copy.
  int Copy(std::string* detail = nullptr) {
    DosFileCopy copy;
    copy.source = source;
    copy.destination = destination;
    files.CopyFiles(std::span(&copy, 1));
    if (copy.sourceCode != 0) return copy.sourceCode;
    if (copy.failure) {
      if (detail != nullptr) *detail = copy.failure->detail();
      return copy.failure->code();
    }
    EXPECT_EQ(copy.copied, copy.held);
    return 0;
  }
  // Counts the CopyContents operations that reach the fault layer.
  long copies = 0;
  void CountCopies() {
    faulty.SetFilter([this](HostOperation op, const std::string&) {
      copies += op == HostOperation::CopyContents;
      return false;
    });
  }
};

TEST(CopyContents, EachWayTheKernelAnswersGivesTheWholeFile) {
  struct Case {
    const char* name;
    int cloneError;
    int rangeError;
    int rangeFailsFrom;
    bool rangeCopiesNothing;
    std::size_t rangeLimit;
    // What copy_file_range should have moved: nothing, all, or a first part
    // (whose size is the file system's choice: XFS moves whole blocks).
    enum { None, All, Part } rangeMoved;
  };
  const Case cases[] = {
      {"no clone: copy_file_range", EOPNOTSUPP, 0, 1, false, 0, Case::All},
      {"clone across file systems: copy_file_range", EXDEV, 0, 1, false, 0, Case::All},
      {"copy_file_range in several calls", EOPNOTSUPP, 0, 1, false, 5000, Case::All},
      {"copy_file_range refused with EXDEV", EOPNOTSUPP, EXDEV, 1, false, 0, Case::None},
      {"copy_file_range refused with ENOSYS", EOPNOTSUPP, ENOSYS, 1, false, 0, Case::None},
      {"copy_file_range refused with EOPNOTSUPP", EOPNOTSUPP, EOPNOTSUPP, 1, false, 0, Case::None},
      {"copy_file_range refused with EINVAL", EOPNOTSUPP, EINVAL, 1, false, 0, Case::None},
      {"copy_file_range copies nothing", EOPNOTSUPP, 0, 1, true, 0, Case::None},
      {"copy_file_range refused after a first part", EOPNOTSUPP, EXDEV, 2, false, 5000, Case::Part},
  };
  for (const Case& c : cases) {
    CopyFixture f;
    f.kernel.cloneError = c.cloneError;
    f.kernel.rangeError = c.rangeError;
    f.kernel.rangeFailsFrom = c.rangeFailsFrom;
    f.kernel.rangeCopiesNothing = c.rangeCopiesNothing;
    f.kernel.rangeLimit = c.rangeLimit;
    WriteBytesTo(f.source, SourceBytes());
    WriteBytesTo(f.destination, "old contents, emptied by the create");
    f.CountCopies();
    EXPECT_EQ(f.Copy(), 0) << c.name;
    EXPECT_EQ(f.copies, 1) << c.name;
    EXPECT_EQ(f.kernel.cloneCalls, 1) << c.name;
    const std::uint64_t size = SourceBytes().size();
    switch (c.rangeMoved) {
      case Case::None:
        EXPECT_EQ(f.kernel.rangeBytes, 0u) << c.name;
        break;
      case Case::All:
        EXPECT_EQ(f.kernel.rangeBytes, size) << c.name;
        break;
      case Case::Part:
        EXPECT_GT(f.kernel.rangeBytes, 0u) << c.name;
        EXPECT_LT(f.kernel.rangeBytes, size) << c.name;
        break;
    }
    EXPECT_TRUE(ReadBytesOf(f.destination) == SourceBytes()) << c.name;
    EXPECT_TRUE(ReadBytesOf(f.source) == SourceBytes()) << c.name;
  }
}

// A file system that cannot clone is asked once; a refusal that speaks of
// two files only (EXDEV) is asked again for the next two.
TEST(CopyContents, AFileSystemThatRefusesClonesIsAskedOnce) {
  for (const auto& [refusal, calls] : {std::pair{EOPNOTSUPP, 1}, std::pair{EXDEV, 2}}) {
    CopyFixture f;
    f.kernel.cloneError = refusal;
    WriteBytesTo(f.source, SourceBytes());
    ASSERT_EQ(f.Copy(), 0);
    f.destination = (f.directory / "FDB4.HDR").string();
    ASSERT_EQ(f.Copy(), 0);
    EXPECT_EQ(f.kernel.cloneCalls, calls) << std::strerror(refusal);
    EXPECT_TRUE(ReadBytesOf(f.destination) == SourceBytes());
  }
}

TEST(CopyContents, AFileSystemThatSharesExtentsGetsAClone) {
  CopyFixture f;
  f.kernel.cloneError = 0;
  WriteBytesTo(f.source, SourceBytes());
  ASSERT_EQ(f.Copy(), 0);
  EXPECT_TRUE(ReadBytesOf(f.destination) == SourceBytes());
  if (!f.kernel.cloned) {
    // The copy above went on by copy_file_range or the loop, whole.
    GTEST_SKIP() << "the file system of " << f.directory << " does not share extents (FICLONE refused)";
  }
  EXPECT_EQ(f.kernel.rangeCalls, 0);
}

// The host's copy itself, as the contract of CopyContents has it.
TEST(CopyContents, AClonePlacesBothFilePositionsAtTheirEnds) {
  // What the clone leaves must be what a copy leaves: the destination's
  // position behind the bytes copied, so that a later write appends.
  CopyFixture f;
  f.kernel.cloneError = 0;
  WriteBytesTo(f.source, SourceBytes(100));
  int from = -1;
  int to = -1;
  ASSERT_EQ(f.kernel.Open(f.source, HostOpenMode::ReadOnly, &from), 0);
  ASSERT_EQ(f.kernel.Open(f.destination, HostOpenMode::CreateTruncate, &to), 0);
  std::uint64_t held = 0;
  EXPECT_EQ(f.kernel.FileSize(from, &held), 0);
  EXPECT_EQ(held, 100u);
  std::uint64_t copied = 0;
  EXPECT_EQ(f.kernel.CopyContents(from, to, &copied), 0);
  EXPECT_EQ(copied, 100u);
  std::size_t done = 0;
  EXPECT_EQ(f.kernel.Write(to, "!", 1, &done), 0);
  EXPECT_EQ(done, 1u);
  char byte = 0;
  EXPECT_EQ(f.kernel.Read(from, &byte, 1, &done), 0);
  EXPECT_EQ(done, 0u);  // the source's position is at its end
  EXPECT_EQ(f.kernel.Close(to), 0);
  EXPECT_EQ(f.kernel.Close(from), 0);
  EXPECT_TRUE(ReadBytesOf(f.destination) == SourceBytes(100) + "!");
  if (!f.kernel.cloned) GTEST_SKIP() << "FICLONE refused here: the copy went on by copy_file_range";
}

// A source read partly before the copy, a destination that holds bytes
// already: the host's copy takes the source from its position and puts it
// after what the destination holds, and reading or writing afterwards goes
// on from the right places.
TEST(CopyContents, TheCopyKeepsTheFilePositionsOfBothFiles) {
  for (int refused : {0, EXDEV}) {
    CopyFixture f;
    f.kernel.rangeError = refused;
    WriteBytesTo(f.source, SourceBytes());
    int from = -1;
    int to = -1;
    ASSERT_EQ(f.kernel.Open(f.source, HostOpenMode::ReadOnly, &from), 0);
    char first[10];
    std::size_t done = 0;
    EXPECT_EQ(f.kernel.Read(from, first, sizeof first, &done), 0);
    EXPECT_EQ(done, 10u);
    ASSERT_EQ(f.kernel.Open(f.destination, HostOpenMode::CreateTruncate, &to), 0);
    EXPECT_EQ(f.kernel.Write(to, "abc", 3, &done), 0);
    EXPECT_EQ(done, 3u);
    std::uint64_t copied = 0;
    EXPECT_EQ(f.kernel.CopyContents(from, to, &copied), 0);
    EXPECT_EQ(copied, SourceBytes().size() - 10);
    EXPECT_EQ(f.kernel.Write(to, "z", 1, &done), 0);
    EXPECT_EQ(f.kernel.Seek(from, 5), 0);
    EXPECT_EQ(f.kernel.Read(from, first, sizeof first, &done), 0);
    EXPECT_EQ(std::string(first, done), SourceBytes().substr(5, 10));
    EXPECT_EQ(f.kernel.Close(to), 0);
    EXPECT_EQ(f.kernel.Close(from), 0);
    EXPECT_TRUE(ReadBytesOf(f.destination) == "abc" + SourceBytes().substr(10) + "z") << refused;
  }
}

TEST(CopyContents, AReadOnlySourceCopies) {
  CopyFixture f;
  WriteBytesTo(f.source, SourceBytes());
  ::chmod(f.source.c_str(), 0444);
  EXPECT_EQ(f.Copy(), 0);
  EXPECT_TRUE(ReadBytesOf(f.destination) == SourceBytes());
}

TEST(CopyContents, AnEmptySourceMakesAnEmptyDestination) {
  for (int refused : {0, EXDEV}) {
    CopyFixture f;
    f.kernel.rangeError = refused;
    WriteBytesTo(f.source, "");
    WriteBytesTo(f.destination, "old contents");
    f.CountCopies();
    EXPECT_EQ(f.Copy(), 0);
    EXPECT_EQ(f.copies, 1);
    ASSERT_TRUE(fs::exists(f.destination));
    EXPECT_EQ(fs::file_size(f.destination), 0u);
  }
}

// A destination that takes only part of the source is error 101: the save
// must never report a truncated file database as done.
TEST(CopyContents, AShortCopyIsError101) {
  CopyFixture f;
  WriteBytesTo(f.source, SourceBytes());
  f.faulty.SetFilter([](HostOperation op, const std::string&) { return op == HostOperation::CopyContents; });
  f.faulty.ShortWriteAt(1);
  std::string detail;
  EXPECT_EQ(f.Copy(&detail), 101);
  EXPECT_TRUE(f.faulty.failed());
  const std::size_t half = SourceBytes().size() / 2;
  EXPECT_EQ(detail, "quorvel: write " + f.destination + ": only " + std::to_string(half) + " of " +
                        std::to_string(SourceBytes().size()) + " bytes were written (is the disk full?)");
  EXPECT_TRUE(ReadBytesOf(f.destination) == SourceBytes().substr(0, half));
  EXPECT_TRUE(ReadBytesOf(f.source) == SourceBytes());
}

TEST(CopyContents, AFailedCopyStopsWithItsCode) {
  struct Case {
    int error;
    int code;
  };
  for (const Case c : {Case{EIO, 101}, Case{ENOSPC, 101}, Case{EACCES, 5}}) {
    CopyFixture f;
    WriteBytesTo(f.source, SourceBytes());
    f.faulty.SetFilter([](HostOperation op, const std::string&) { return op == HostOperation::CopyContents; });
    f.faulty.FailAt(1, c.error);
    std::string detail;
    EXPECT_EQ(f.Copy(&detail), c.code) << std::strerror(c.error);
    EXPECT_EQ(detail, "quorvel: copy " + f.source + " to " + f.destination + ": " + std::strerror(c.error));
    EXPECT_TRUE(ReadBytesOf(f.source) == SourceBytes());
  }
}

// A real full disk, in the kernel's copy and in the read/write loop alike.
TEST(CopyContents, AFullDiskIsError101WhicheverWayCopies) {
  for (int refused : {0, ENOSYS}) {
    SmallDisk disk(64 * 1024);
    if (!disk.mounted()) GTEST_SKIP() << disk.why();
    CopyFixture f(disk.point());
    f.kernel.rangeError = refused;
    WriteBytesTo(f.source, SourceBytes(40 * 1024));
    std::string detail;
    EXPECT_EQ(f.Copy(&detail), 101) << refused;
    EXPECT_NE(detail.find(f.destination), std::string::npos) << detail;
    EXPECT_LT(fs::file_size(f.destination), 40u * 1024) << refused;
    EXPECT_TRUE(ReadBytesOf(f.source) == SourceBytes(40 * 1024)) << refused;
  }
}

}  // namespace
}  // namespace quorvel
