// The host layer: the real POSIX calls, and the fault-injecting layer that
// the save's tests stop at every operation.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <string>
#include <vector>

#include "doubles/faulty_host_files.h"
#include "platform/files/host/real_host_files.h"
#include "support/file_protection.h"
#include "ra/config_record.h"
#include "support/in_process_program.h"
#include "support/special_files.h"

namespace quorvel {
namespace {

namespace fs = std::filesystem;

void WriteText(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class RealHostFilesTest : public ::testing::Test {
 protected:
  testing::TempDirectory temp;
  RealHostFiles host;
  std::string At(const std::string& name) const { return (temp.path() / name).string(); }
};

TEST_F(RealHostFilesTest, RenameNeverReplacesAnExistingName) {
  WriteText(At("A"), "a");
  WriteText(At("B"), "b");
  EXPECT_EQ(host.Rename(At("A"), At("B")), EEXIST);
  EXPECT_EQ(ReadText(At("A")), "a");
  EXPECT_EQ(ReadText(At("B")), "b");
  EXPECT_EQ(host.Rename(At("A"), At("C")), 0);
  EXPECT_FALSE(fs::exists(At("A")));
  EXPECT_EQ(ReadText(At("C")), "a");
  EXPECT_EQ(host.Rename(At("A"), At("D")), ENOENT);
}

// Where the file system refuses RENAME_NOREPLACE, the way round it never
// replaces either: files by a hard link; a directory, which takes no link,
// is refused as a rename that no one step makes (ENOTSUP), and Rename's last
// way moves it after a look that the name is free.
TEST_F(RealHostFilesTest, RenameWithoutTheFlagNeverReplacesEither) {
  WriteText(At("A"), "a");
  WriteText(At("B"), "b");
  fs::create_directory(At("DIR"));
  EXPECT_EQ(RealHostFiles::RenameWithoutReplaceFlag(At("A"), At("B")), EEXIST);
  EXPECT_EQ(RealHostFiles::RenameWithoutReplaceFlag(At("DIR"), At("B")), EEXIST);
  EXPECT_EQ(RealHostFiles::RenameAfterLooking(At("DIR"), At("B")), EEXIST);
  EXPECT_EQ(ReadText(At("A")), "a");
  EXPECT_EQ(ReadText(At("B")), "b");
  EXPECT_EQ(RealHostFiles::RenameWithoutReplaceFlag(At("A"), At("C")), 0);
  EXPECT_FALSE(fs::exists(At("A")));
  EXPECT_EQ(ReadText(At("C")), "a");
  EXPECT_EQ(RealHostFiles::RenameWithoutReplaceFlag(At("DIR"), At("DIR2")), ENOTSUP);
  EXPECT_TRUE(fs::is_directory(At("DIR")));
  EXPECT_EQ(RealHostFiles::RenameAfterLooking(At("DIR"), At("DIR2")), 0);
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
  EXPECT_EQ(host.RenameReplacing(At("B"), At("C")), 0);
  EXPECT_EQ(ReadText(At("C")), "a");
  EXPECT_EQ(host.RenameReplacing(At("A"), At("D")), ENOENT);
}

TEST_F(RealHostFilesTest, OpenRefusesDirectoriesAndWritingFilesWithoutAWriteBit) {
  fs::create_directory(At("DIR"));
  WriteText(At("RO"), "keep");
  fs::permissions(At("RO"), fs::perms::owner_read);
  int fd = -1;
  EXPECT_EQ(host.Open(At("DIR"), HostOpenMode::ReadOnly, &fd), EISDIR);
  EXPECT_EQ(host.Open(At("DIR"), HostOpenMode::ReadWrite, &fd), EISDIR);
  EXPECT_EQ(host.Open(At("RO"), HostOpenMode::ReadWrite, &fd), EACCES);
  EXPECT_EQ(host.Open(At("RO"), HostOpenMode::CreateTruncate, &fd), EACCES);
  EXPECT_EQ(ReadText(At("RO")), "keep");  // not emptied on the way to the refusal
  EXPECT_EQ(fd, -1);
  ASSERT_EQ(host.Open(At("RO"), HostOpenMode::ReadOnly, &fd), 0);
  EXPECT_EQ(host.Close(fd), 0);
  EXPECT_EQ(host.Open(At("NONE"), HostOpenMode::ReadWrite, &fd), ENOENT);
}

// A FIFO without a writer, a device, a socket, and links to them: each open
// is refused at once with EACCES and leaves nothing open. An open that
// waited would wait here for ever; after a few seconds the FIFO gets a writer,
// which ends the wait, and the test fails.
TEST_F(RealHostFilesTest, OpenTakesOnlyRegularFilesAndNeverWaits) {
  const std::string fifo = At("FIFO");
  testing::MakeFifo(fifo);
  const std::string socket = At("SOCKET");
  const testing::BoundSocket bound(socket);
  fs::create_symlink("/dev/zero", At("ZERO"));
  fs::create_symlink(fifo, At("TO_FIFO"));

  for (const std::string& path : {fifo, At("TO_FIFO"), std::string("/dev/null"), At("ZERO"), socket}) {
    for (HostOpenMode mode : {HostOpenMode::ReadOnly, HostOpenMode::ReadWrite, HostOpenMode::CreateTruncate}) {
      SCOPED_TRACE(path + " mode " + std::to_string(static_cast<int>(mode)));
      auto opening = std::async(std::launch::async, [&] {
        int fd = -1;
        const int error = host.Open(path, mode, &fd);
        return std::pair{error, fd};
      });
      if (opening.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
        const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        opening.wait();
        if (writer >= 0) ::close(writer);
        ADD_FAILURE() << "the open waited";
        continue;
      }
      const auto [error, fd] = opening.get();
      EXPECT_EQ(error, EACCES);
      EXPECT_EQ(fd, -1);
    }
  }
  EXPECT_EQ(fs::status(fifo).type(), fs::file_type::fifo);  // never replaced by a file
}

// What is no regular file is refused before it is opened at all: for a
// device, the open alone may act (a serial line raises its modem lines).
TEST_F(RealHostFilesTest, AnEntryThatIsNoRegularFileIsNeverOpened) {
  const std::string fifo = At("FIFO");
  testing::MakeFifo(fifo);
  fs::create_symlink(fifo, At("LINK"));
  const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(::inotify_add_watch(watch, fifo.c_str(), IN_OPEN), 0);
  for (const std::string& path : {fifo, At("LINK")}) {
    for (HostOpenMode mode : {HostOpenMode::ReadOnly, HostOpenMode::ReadWrite, HostOpenMode::CreateTruncate}) {
      int fd = -1;
      EXPECT_EQ(host.Open(path, mode, &fd), EACCES);
    }
  }
  alignas(inotify_event) char events[4096];
  EXPECT_LT(::read(watch, events, sizeof events), 0) << "the FIFO was opened";
  // The watch does see an open.
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  EXPECT_GT(::read(watch, events, sizeof events), 0);
  ::close(reader);
  ::close(watch);
}

// Descriptors of regular files are back to blocking once opened.
TEST_F(RealHostFilesTest, AnOpenedRegularFileIsNotLeftNonBlocking) {
  WriteText(At("F"), "f");
  for (HostOpenMode mode : {HostOpenMode::ReadOnly, HostOpenMode::ReadWrite, HostOpenMode::CreateTruncate}) {
    int fd = -1;
    ASSERT_EQ(host.Open(At("F"), mode, &fd), 0);
    EXPECT_EQ(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
    EXPECT_EQ(host.Close(fd), 0);
  }
  int fd = -1;
  ASSERT_EQ(host.Open(At("NEW"), HostOpenMode::CreateTruncate, &fd), 0);
  EXPECT_EQ(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
  EXPECT_EQ(host.Close(fd), 0);
}

TEST_F(RealHostFilesTest, LockDirectoryIsExclusiveUntilItsDescriptorCloses) {
  fs::create_directory(At("HOME"));
  WriteText(At("FILE"), "f");
  const auto before = testing::SnapshotTree(temp.path());
  int first = -1;
  ASSERT_EQ(host.LockDirectory(At("HOME"), &first), 0);
  int second = -1;
  EXPECT_EQ(host.LockDirectory(At("HOME"), &second), EWOULDBLOCK);
  EXPECT_EQ(second, -1);
  EXPECT_EQ(host.LockDirectory(At("HOME/."), &second), EWOULDBLOCK);  // the same directory
  EXPECT_EQ(host.Close(first), 0);
  ASSERT_EQ(host.LockDirectory(At("HOME"), &second), 0);
  EXPECT_EQ(host.Close(second), 0);
  EXPECT_EQ(host.LockDirectory(At("FILE"), &second), ENOTDIR);
  EXPECT_EQ(host.LockDirectory(At("NONE"), &second), ENOENT);
  EXPECT_EQ(second, -1);
  EXPECT_EQ(testing::SnapshotTree(temp.path()), before);  // no file made for the lock
}

TEST_F(RealHostFilesTest, CreateTruncateMakesOrEmptiesAndTheDescriptorReadsAndWrites) {
  WriteText(At("F"), "old contents");
  for (const char* name : {"F", "NEW"}) {
    int fd = -1;
    ASSERT_EQ(host.Open(At(name), HostOpenMode::CreateTruncate, &fd), 0) << name;
    std::size_t done = 0;
    EXPECT_EQ(host.Write(fd, "xyz", 3, &done), 0);
    EXPECT_EQ(done, 3u);
    std::uint64_t size = 0;
    EXPECT_EQ(host.FileSize(fd, &size), 0);
    EXPECT_EQ(size, 3u);
    EXPECT_EQ(host.Seek(fd, 1), 0);
    char buffer[8] = {};
    EXPECT_EQ(host.Read(fd, buffer, sizeof buffer, &done), 0);
    EXPECT_EQ(std::string(buffer, done), "yz");
    EXPECT_EQ(host.Close(fd), 0);
    EXPECT_EQ(ReadText(At(name)), "xyz");
  }
}

// A file the program makes is its own, made for its user alone whatever
// the umask lets through; a shared one (a semaphore) takes what the umask
// leaves of 0666. An existing file keeps its mode: it is emptied, never
// made anew.
TEST_F(RealHostFilesTest, AFileMadeHasMode0600WhateverTheUmaskButASharedOne) {
  const mode_t umaskBefore = ::umask(0);
  struct Made {
    const char* name;
    HostOpenMode mode;
    std::uint32_t bits;
  };
  for (const Made& made : {Made{"OWN", HostOpenMode::CreateTruncate, 0600}, Made{"SHARED", HostOpenMode::CreateShared, 0666}}) {
    int fd = -1;
    ASSERT_EQ(host.Open(At(made.name), made.mode, &fd), 0) << made.name;
    EXPECT_EQ(host.Close(fd), 0);
    EXPECT_EQ(static_cast<std::uint32_t>(fs::status(At(made.name)).permissions()), made.bits) << made.name;
  }
  WriteText(At("KEPT"), "old contents");
  fs::permissions(At("KEPT"), static_cast<fs::perms>(0640));
  int fd = -1;
  ASSERT_EQ(host.Open(At("KEPT"), HostOpenMode::CreateTruncate, &fd), 0);
  std::uint64_t size = 1;
  EXPECT_EQ(host.FileSize(fd, &size), 0);
  EXPECT_EQ(size, 0u);
  EXPECT_EQ(host.Close(fd), 0);
  EXPECT_EQ(static_cast<std::uint32_t>(fs::status(At("KEPT")).permissions()), 0640u);
  ::umask(umaskBefore);
}

// Many copies at once, with every way one can end among them: each gets
// its own outcome, the same on one thread as on eight, and a failure stops
// no other copy.
TEST_F(RealHostFilesTest, CopyFilesGivesEachCopyItsOwnOutcomeOnAnyNumberOfThreads) {
  for (std::size_t threads : {std::size_t{1}, std::size_t{8}}) {
    SCOPED_TRACE(threads);
    const fs::path dir = temp.path() / std::to_string(threads);
    fs::create_directories(dir);
    auto at = [&](const std::string& name) { return (dir / name).string(); };
    std::vector<HostFileCopy> copies;
    std::vector<std::string> expected;  // what each destination holds afterwards
    for (int i = 0; i < 40; ++i) {
      // 0, 1, a block and a byte, and a few hundred kilobytes.
      const std::size_t sizes[] = {0, 1, 8193, 300000};
      std::string bytes(sizes[i % 4], static_cast<char>('a' + i % 26));
      if (!bytes.empty()) bytes.back() = static_cast<char>(i);
      WriteText(at("S" + std::to_string(i)), bytes);
      HostFileCopy& copy = copies.emplace_back();
      copy.source = at("S" + std::to_string(i));
      copy.destination = at("D" + std::to_string(i));
      expected.push_back(bytes);
    }
    // An existing destination, longer than its source, is emptied first.
    WriteText(at("D3"), std::string(400000, 'x'));
    WriteText(at("READONLY"), "kept");
    fs::permissions(at("READONLY"), fs::perms::owner_read);
    struct Ending {
      const char* source;  // "": none
      const char* destination;
      HostCopyStep failedAt;
      int error;
      std::string holds;  // the destination afterwards; "-": not there
    };
    const Ending endings[] = {
        {"", "EMPTY", HostCopyStep::None, 0, ""},
        {"GONE", "NOT-MADE", HostCopyStep::OpenSource, ENOENT, "-"},
        {"S1", "READONLY", HostCopyStep::CreateDestination, EACCES, "kept"},
        {"S1", "NO-DIR/D", HostCopyStep::CreateDestination, ENOENT, "-"},
    };
    const std::size_t plain = copies.size();
    for (const Ending& e : endings) {
      HostFileCopy& copy = copies.emplace_back();
      if (*e.source != '\0') copy.source = at(e.source);
      copy.destination = at(e.destination);
    }
    for (HostFileCopy& copy : copies) copy.failedAt = HostCopyStep::Copy;  // set afresh

    host.copyThreads = threads;
    host.CopyFiles(copies);
    for (std::size_t i = 0; i < plain; ++i) {
      EXPECT_EQ(copies[i].failedAt, HostCopyStep::None) << copies[i].destination;
      EXPECT_EQ(copies[i].copied, expected[i].size()) << copies[i].destination;
      EXPECT_EQ(copies[i].held, expected[i].size()) << copies[i].destination;
      EXPECT_EQ(ReadText(copies[i].destination), expected[i]) << copies[i].destination;
    }
    for (std::size_t e = 0; e < std::size(endings); ++e) {
      const HostFileCopy& copy = copies[plain + e];
      EXPECT_EQ(copy.failedAt, endings[e].failedAt) << copy.destination;
      EXPECT_EQ(copy.error, endings[e].error) << copy.destination;
      if (endings[e].holds == "-") {
        EXPECT_FALSE(fs::exists(copy.destination));
      } else {
        EXPECT_EQ(ReadText(copy.destination), endings[e].holds);
      }
    }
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
  EXPECT_EQ(host.Stat(At("DIR/one/x"), &stat), ENOTDIR);

  std::vector<std::string> names;
  ASSERT_EQ(host.ListDirectory(At("DIR"), &names), 0);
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

// Stat tells every kind of entry without following a link or opening
// anything, and the file's own flags.
TEST_F(RealHostFilesTest, StatTellsTheKindOfEntryAndItsFlags) {
  WriteText(At("FILE"), "f");
  fs::create_directory(At("DIR"));
  fs::create_symlink("FILE", At("LINK"));
  fs::create_symlink("LOOP", At("LOOP"));
  ASSERT_EQ(::mkfifo(At("FIFO").c_str(), 0644), 0);
  const struct {
    const char* name;
    HostEntryType type;
  } cases[] = {{"FILE", HostEntryType::Regular},
               {"DIR", HostEntryType::Directory},
               {"LINK", HostEntryType::SymbolicLink},
               {"LOOP", HostEntryType::SymbolicLink},
               {"FIFO", HostEntryType::Fifo}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HostStat stat;
    ASSERT_EQ(host.Stat(At(c.name), &stat), 0);
    EXPECT_EQ(stat.type, c.type);
    EXPECT_EQ(stat.isRegular, c.type == HostEntryType::Regular);
    EXPECT_EQ(stat.isDirectory, c.type == HostEntryType::Directory);
    EXPECT_FALSE(stat.immutable);
  }
  for (int flag : {FS_IMMUTABLE_FL, FS_APPEND_FL}) {
    testing::FileFlag set(At("FILE"), flag);
    if (!set.made()) GTEST_SKIP() << set.why();
    HostStat stat;
    ASSERT_EQ(host.Stat(At("FILE"), &stat), 0);
    EXPECT_EQ(stat.immutable, flag == FS_IMMUTABLE_FL);
    EXPECT_EQ(stat.appendOnly, flag == FS_APPEND_FL);
  }
}

// The kernel's answer, which holds for root too: an immutable directory is
// refused (EPERM), as a directory without write permission is for others.
TEST_F(RealHostFilesTest, MayWriteAndEnterAsksTheKernel) {
  fs::create_directory(At("DIR"));
  WriteText(At("FILE"), "f");
  EXPECT_EQ(host.MayWriteAndEnter(At("DIR")), 0);
  EXPECT_EQ(host.MayWriteAndEnter(At("NONE")), ENOENT);
  EXPECT_EQ(host.MayWriteAndEnter(At("FILE")), EACCES);  // no search permission
  testing::UnwritableDirectory unwritable(At("DIR"));
  if (!unwritable.made()) GTEST_SKIP() << unwritable.why();
  EXPECT_EQ(host.MayWriteAndEnter(At("DIR")), ::geteuid() == 0 ? EPERM : EACCES);
}

TEST_F(RealHostFilesTest, SyncFileAndSyncDirectoryFlushWhatTheyAreGiven) {
  int fd = -1;
  ASSERT_EQ(host.Open(At("A"), HostOpenMode::CreateTruncate, &fd), 0);
  std::size_t done = 0;
  ASSERT_EQ(host.Write(fd, "abc", 3, &done), 0);
  EXPECT_EQ(host.SyncFile(fd), 0);
  EXPECT_EQ(host.Close(fd), 0);
  EXPECT_EQ(host.SyncFile(fd), EBADF);  // a closed descriptor
  EXPECT_EQ(ReadText(At("A")), "abc");

  fs::create_directory(At("D"));
  EXPECT_EQ(host.SyncDirectory(At("D")), 0);
  EXPECT_EQ(host.SyncDirectory(temp.path().string()), 0);
  EXPECT_EQ(host.SyncDirectory(At("missing")), ENOENT);
  EXPECT_EQ(host.SyncDirectory(At("A")), ENOTDIR);  // a file is no directory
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
  faulty.FailAt(2, EIO);
  EXPECT_EQ(faulty.Stat(a, &stat), 0);
  EXPECT_FALSE(faulty.failed());
  EXPECT_EQ(faulty.Rename(a, b), EIO);
  EXPECT_TRUE(faulty.failed());
  EXPECT_TRUE(fs::exists(a));  // the inner layer was never called
  EXPECT_EQ(faulty.Stat(a, &stat), 0);
  EXPECT_EQ(faulty.operations(), 3);

  // From then on: every operation from the n-th fails.
  faulty.Reset();
  EXPECT_FALSE(faulty.failed());
  EXPECT_EQ(faulty.operations(), 0);
  faulty.FailAt(2, ENOSPC, true);
  std::vector<std::string> names;
  EXPECT_EQ(faulty.ListDirectory(temp.path().string(), &names), 0);
  EXPECT_EQ(faulty.Unlink(a), ENOSPC);
  EXPECT_EQ(faulty.ListDirectory(temp.path().string(), &names), ENOSPC);
  EXPECT_TRUE(names.empty());
  EXPECT_EQ(faulty.SyncFileSystem(temp.path().string()), ENOSPC);
  EXPECT_EQ(faulty.SyncDirectory(temp.path().string()), ENOSPC);
  int lock = -1;
  EXPECT_EQ(faulty.LockDirectory(temp.path().string(), &lock), ENOSPC);
  EXPECT_EQ(lock, -1);
  EXPECT_EQ(faulty.operations(), 6);
  EXPECT_TRUE(fs::exists(a));

  // Reset plans nothing; n = 0 fails nothing.
  faulty.Reset();
  faulty.FailAt(0, EIO, true);
  EXPECT_EQ(faulty.Rename(a, b), 0);
  EXPECT_FALSE(faulty.failed());
}

// Through the fault layer each copy is its steps, counted one copy after
// another, so that a failure or a crash comes at the same step every time.
TEST(FaultyHostFilesTest, CopyFilesRunsEachCopyAsCountedStepsInOrder) {
  testing::TempDirectory temp;
  RealHostFiles real;
  FaultyHostFiles faulty(real);
  auto at = [&](const std::string& name) { return (temp.path() / name).string(); };
  WriteText(at("A"), "first");
  WriteText(at("B"), "second");
  std::vector<std::pair<HostOperation, std::string>> log;
  faulty.SetFilter([&](HostOperation op, const std::string& path) {
    log.emplace_back(op, path);
    return true;
  });
  std::vector<HostFileCopy> copies(3);
  copies[0].source = at("A");
  copies[0].destination = at("A2");
  copies[1].destination = at("EMPTY");
  copies[2].source = at("B");
  copies[2].destination = at("B2");
  faulty.FailAt(16, EIO);  // the last copy's CopyContents
  faulty.CopyFiles(copies);

  using Op = HostOperation;
  const std::vector<std::pair<HostOperation, std::string>> steps = {
      {Op::Open, at("A")},          {Op::Open, at("A2")},        {Op::FileStat, at("A")},
      {Op::ChangeOwner, at("A2")},  {Op::ChangeMode, at("A2")},  {Op::CopyContents, at("A2")},
      {Op::Close, at("A")},         {Op::Close, at("A2")},       {Op::Open, at("EMPTY")},
      {Op::Close, at("EMPTY")},     {Op::Open, at("B")},         {Op::Open, at("B2")},
      {Op::FileStat, at("B")},      {Op::ChangeOwner, at("B2")}, {Op::ChangeMode, at("B2")},
      {Op::CopyContents, at("B2")}, {Op::Close, at("B")},        {Op::Close, at("B2")},
  };
  EXPECT_EQ(log, steps);
  EXPECT_EQ(copies[0].failedAt, HostCopyStep::None);
  EXPECT_EQ(ReadText(at("A2")), "first");
  EXPECT_EQ(copies[1].failedAt, HostCopyStep::None);
  EXPECT_TRUE(fs::exists(at("EMPTY")));
  // The failed copy closed both files; its destination got nothing.
  EXPECT_EQ(copies[2].failedAt, HostCopyStep::Copy);
  EXPECT_EQ(copies[2].error, EIO);
  EXPECT_EQ(copies[2].copied, 0u);
  EXPECT_EQ(ReadText(at("B2")), "");
}

TEST(FaultyHostFilesTest, FilterChoosesWhatCountsAndSeesTheOpenFilesPath) {
  testing::TempDirectory temp;
  RealHostFiles real;
  FaultyHostFiles faulty(real);
  const std::string a = (temp.path() / "A").string();
  WriteText(a, "abcdef");
  std::vector<std::string> seen;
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
  faulty.ShortWriteAt(3);
  std::size_t done = 0;
  EXPECT_EQ(faulty.Write(fd, "0123456789", 10, &done), 0);  // 2: whole
  EXPECT_EQ(done, 10u);
  EXPECT_EQ(faulty.Write(fd, "abcdefghij", 10, &done), 0);  // 3: half
  EXPECT_EQ(done, 5u);
  EXPECT_TRUE(faulty.failed());
  EXPECT_EQ(faulty.Write(fd, "x", 1, &done), 0);  // 4: whole again
  EXPECT_EQ(done, 1u);
  EXPECT_EQ(faulty.Close(fd), 0);
  EXPECT_EQ(ReadText(a), "0123456789abcdex");
}

TEST(FaultyHostFilesTest, AFailedCloseStillReleasesTheDescriptor) {
  testing::TempDirectory temp;
  RealHostFiles real;
  FaultyHostFiles faulty(real);
  const std::string a = (temp.path() / "A").string();
  int fd = -1;
  ASSERT_EQ(faulty.Open(a, HostOpenMode::CreateTruncate, &fd), 0);
  faulty.FailAt(2, EIO);
  EXPECT_EQ(faulty.Close(fd), EIO);
  // The descriptor is gone, as after a failed close(2) on Linux.
  EXPECT_EQ(real.Close(fd), EBADF);
}

TEST(FaultyHostFilesTest, ACrashStopsAtItsOperationAndNothingAfterItReachesTheDisk) {
  testing::TempDirectory temp;
  RealHostFiles real;
  FaultyHostFiles faulty(real);
  const std::string a = (temp.path() / "A").string();
  const std::string b = (temp.path() / "B").string();
  const std::string c = (temp.path() / "C").string();
  WriteText(a, "a");
  int fd = -1;
  ASSERT_EQ(faulty.Open(b, HostOpenMode::CreateTruncate, &fd), 0);  // 1
  faulty.CrashAt(3);
  std::size_t done = 0;
  EXPECT_EQ(faulty.Write(fd, "bb", 2, &done), 0);  // 2
  EXPECT_FALSE(faulty.crashed());
  try {
    faulty.Rename(a, c);  // 3
    ADD_FAILURE() << "operation 3 did not crash";
  } catch (const SimulatedCrash& crash) {
    EXPECT_EQ(crash.operation, 3);
  }
  EXPECT_TRUE(faulty.crashed());
  // Every later operation fails before the inner layer sees it.
  EXPECT_EQ(faulty.Write(fd, "cc", 2, &done), EIO);
  EXPECT_EQ(faulty.SyncFile(fd), EIO);
  EXPECT_EQ(faulty.Unlink(a), EIO);
  EXPECT_EQ(faulty.Rename(a, c), EIO);
  HostStat stat;
  EXPECT_EQ(faulty.Stat(a, &stat), EIO);
  int other = -1;
  EXPECT_EQ(faulty.Open(c, HostOpenMode::CreateTruncate, &other), EIO);
  // Whatever the filter says.
  faulty.SetFilter([](HostOperation, const std::string&) { return false; });
  EXPECT_EQ(faulty.Unlink(a), EIO);
  // A close still gives the descriptor back, as the end of a process does.
  EXPECT_EQ(faulty.Close(fd), EIO);
  EXPECT_EQ(real.Close(fd), EBADF);
  EXPECT_EQ(ReadText(a), "a");
  EXPECT_EQ(ReadText(b), "bb");
  EXPECT_FALSE(fs::exists(c));

  // Reset plans no crash.
  faulty.Reset();
  faulty.SetFilter({});
  EXPECT_FALSE(faulty.crashed());
  EXPECT_EQ(faulty.Rename(a, c), 0);
}

// Destructors close files: a Close never throws, and a crash planned at one
// comes at the next operation that is no Close.
TEST(FaultyHostFilesTest, ACrashPlannedAtACloseComesAtTheNextOtherOperation) {
  testing::TempDirectory temp;
  RealHostFiles real;
  FaultyHostFiles faulty(real);
  const std::string a = (temp.path() / "A").string();
  int fd = -1;
  ASSERT_EQ(faulty.Open(a, HostOpenMode::CreateTruncate, &fd), 0);  // 1
  faulty.CrashAt(2);
  EXPECT_EQ(faulty.Close(fd), 0);  // 2: closes, as planned nothing else
  EXPECT_FALSE(faulty.crashed());
  HostStat stat;
  EXPECT_THROW(faulty.Stat(a, &stat), SimulatedCrash);  // 3
  EXPECT_TRUE(faulty.crashed());
}

// The crash passes through the program's own handlers to the test: none of
// them reports it as an error, and nothing after it reaches the disk.
TEST(FaultyHostFilesTest, ACrashIsNotCaughtByTheProgramsHandlers) {
  testing::TempDirectory temp;
  fs::create_directories(temp.path() / "RA");
  WriteText(temp.path() / "RA" / "CONFIG.RA", std::string(ConfigRecordSize, '\0'));
  RealHostFiles real;
  FaultyHostFiles faulty(real);
  testing::InProcessOptions options;
  options.variables["RA"] = (temp.path() / "RA").string();
  options.host = &faulty;
  testing::InProcessProgram program(options);
  // The first open of a file is CONFIG.RA's.
  long openAt = 0;
  faulty.SetFilter([&](HostOperation op, const std::string&) {
    if (op == HostOperation::Open && openAt == 0) openAt = faulty.operations() + 1;
    return true;
  });
  // A dry run to find the number of that open.
  EXPECT_EQ(program.Run(), 1);  // no FILES.RA: the open-failure report
  ASSERT_GT(openAt, 0);

  faulty.Reset();
  testing::InProcessProgram again(options);
  faulty.CrashAt(openAt);
  EXPECT_THROW(again.Run(), SimulatedCrash);
  EXPECT_TRUE(faulty.crashed());
}

}  // namespace
}  // namespace quorvel
