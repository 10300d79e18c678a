#pragma once
// A layer over another HostFiles that fails a chosen operation, or stops the
// program there as a crash would, for tests that stop a save at every point.
// Every call counts as one operation: lookups and directory reads too.

#include <cerrno>
#include <functional>
#include <map>
#include <string>

#include "platform/files/host_files.h"

namespace quorvel {

enum class HostOperation { Open, Close, Read, Write, Seek, FileSize, CopyContents, Stat, MayWriteAndEnter, ListDirectory, Rename, Unlink, SyncFileSystem, CurrentDirectory, LockDirectory, SyncFile, SyncDirectory, RenameReplacing };

// What CrashAt throws: the end of the program as a kill or a power cut ends
// it. It derives from nothing, so no handler of the program (which catch
// FatalError, ProgramExit or std::exception) takes it for an error to report:
// it leaves RunAndReport and reaches the test.
struct SimulatedCrash {
  long operation = 0;  // the number of the operation it came at
};

class FaultyHostFiles : public HostFiles {
 public:
  explicit FaultyHostFiles(HostFiles& inner) : inner_(inner) {}

  // Fails operation number `n` (counted from 1 since the last Reset) with
  // `error`; with `fromThenOn`, every operation from the n-th on fails.
  // n = 0 fails nothing.
  void FailAt(long n, int error = EIO, bool fromThenOn = false);
  // Makes operation n, when it is a Write, move only half of its bytes (at
  // least one fewer than asked) and report success: a disk that filled up.
  // A CopyContents so chosen copies half of what the source holds.
  void ShortWriteAt(long n);
  // Operation n throws SimulatedCrash instead of running, and from then on
  // every operation fails with EIO before it reaches the inner layer (a
  // Close still releases its descriptor, as the end of a process does), so
  // nothing after the crash reaches the disk. A Close never throws, for
  // destructors close files: when operation n is a Close, the crash comes at
  // the next operation that is not one. n = 0 plans no crash.
  void CrashAt(long n);
  // Only operations for which the filter returns true are counted and may
  // fail; by default all are. Operations on an open file (Read, Write, Seek,
  // FileSize, Close) pass the path the file was opened under; CopyContents
  // passes the destination's.
  void SetFilter(std::function<bool(HostOperation, const std::string& path)> filter);
  // Back to counting from 0 with nothing planned to fail or crash; the
  // filter stays.
  void Reset();

  long operations() const { return count_; }
  // Whether the chosen failure has happened.
  bool failed() const { return failed_; }
  // Whether the planned crash has happened.
  bool crashed() const { return crashed_; }

  int Open(const std::string& path, HostOpenMode mode, int* fd) override;
  int Close(int fd) override;
  int Read(int fd, void* buffer, std::size_t count, std::size_t* done) override;
  int Write(int fd, const void* buffer, std::size_t count, std::size_t* done) override;
  int Seek(int fd, std::uint64_t offset) override;
  int FileSize(int fd, std::uint64_t* size) override;
  int CopyContents(int fromFd, int toFd, std::uint64_t* copied) override;
  // Not an operation of its own: each copy runs through this layer's
  // operations, one copy after another, so that every step is counted and
  // may fail or crash in a fixed order.
  void CopyFiles(std::span<HostFileCopy> copies) override;
  int Stat(const std::string& path, HostStat* stat) override;
  int MayWriteAndEnter(const std::string& path) override;
  int ListDirectory(const std::string& path, std::vector<std::string>* names) override;
  int Rename(const std::string& from, const std::string& to) override;
  int RenameReplacing(const std::string& from, const std::string& to) override;
  int Unlink(const std::string& path) override;
  int SyncFileSystem(const std::string& path) override;
  int CurrentDirectory(std::string* path) override;
  int LockDirectory(const std::string& path, int* fd) override;
  int SyncFile(int fd) override;
  int SyncDirectory(const std::string& path) override;

 private:
  // Counts the operation; returns the errno to fail it with, or 0. Throws
  // SimulatedCrash at the planned crash.
  int Next(HostOperation op, const std::string& path, bool* shortWrite = nullptr);
  const std::string& PathOf(int fd) const;

  HostFiles& inner_;
  std::function<bool(HostOperation, const std::string&)> filter_;
  long count_ = 0;
  long failAt_ = 0;
  long shortWriteAt_ = 0;
  int error_ = EIO;
  bool fromThenOn_ = false;
  bool failed_ = false;
  long crashAt_ = 0;
  bool crashed_ = false;
  std::map<int, std::string> openPaths_;  // descriptor -> path it was opened under
};

}  // namespace quorvel
