#pragma once
// A layer over another HostFiles that fails a chosen operation, for tests
// that stop a save at every point. Every call counts as one operation:
// lookups and directory reads too.

#include <cerrno>
#include <functional>
#include <map>
#include <string>

#include "platform/host_files.h"

namespace quorvel {

enum class HostOperation { Open, Close, Read, Write, Seek, FileSize, Stat, ListDirectory, Rename, Unlink, SyncFileSystem, CurrentDirectory, RenameReplacing };

class FaultyHostFiles : public HostFiles {
 public:
  explicit FaultyHostFiles(HostFiles& inner) : inner_(inner) {}

  // Fails operation number `n` (counted from 1 since the last Reset) with
  // `error`; with `fromThenOn`, every operation from the n-th on fails.
  // n = 0 fails nothing.
  void FailAt(long n, int error = EIO, bool fromThenOn = false);
  // Makes operation n, when it is a Write, move only half of its bytes (at
  // least one fewer than asked) and report success: a disk that filled up.
  void ShortWriteAt(long n);
  // Only operations for which the filter returns true are counted and may
  // fail; by default all are. Operations on an open file (Read, Write, Seek,
  // FileSize, Close) pass the path the file was opened under.
  void SetFilter(std::function<bool(HostOperation, const std::string& path)> filter);
  // Back to counting from 0 with nothing planned to fail; the filter stays.
  void Reset();

  long operations() const { return count_; }
  // Whether the chosen failure has happened.
  bool failed() const { return failed_; }

  int Open(const std::string& path, HostOpenMode mode, int* fd) override;
  int Close(int fd) override;
  int Read(int fd, void* buffer, std::size_t count, std::size_t* done) override;
  int Write(int fd, const void* buffer, std::size_t count, std::size_t* done) override;
  int Seek(int fd, std::uint64_t offset) override;
  int FileSize(int fd, std::uint64_t* size) override;
  int Stat(const std::string& path, HostStat* stat) override;
  int ListDirectory(const std::string& path, std::vector<std::string>* names) override;
  int Rename(const std::string& from, const std::string& to) override;
  int RenameReplacing(const std::string& from, const std::string& to) override;
  int Unlink(const std::string& path) override;
  int SyncFileSystem(const std::string& path) override;
  int CurrentDirectory(std::string* path) override;

 private:
  // Counts the operation; returns the errno to fail it with, or 0.
  int Next(HostOperation op, const std::string& path, bool* shortWrite = nullptr);

  HostFiles& inner_;
  std::function<bool(HostOperation, const std::string&)> filter_;
  long count_ = 0;
  long failAt_ = 0;
  long shortWriteAt_ = 0;
  int error_ = EIO;
  bool fromThenOn_ = false;
  bool failed_ = false;
  std::map<int, std::string> openPaths_;  // descriptor -> path it was opened under
};

}  // namespace quorvel
