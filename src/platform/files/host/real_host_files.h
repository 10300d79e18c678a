#pragma once
// The host file system through POSIX calls. Descriptors are opened with
// O_CLOEXEC, and without waiting (O_NONBLOCK, cleared again once the open
// has found a regular file); Stat is statx without following a link, the
// file's flags included; MayWriteAndEnter is faccessat(W_OK | X_OK) with the
// effective ids; Rename never replaces (renameat2 with RENAME_NOREPLACE);
// SyncFileSystem is syncfs on the file system of `path`; SyncFile and
// SyncDirectory are fsync. A file is made with mode 0600 (CreateShared:
// 0666, less the umask).
// CopyContents copies in the kernel: a clone (FICLONE) where the file system
// shares extents, else copy_file_range, else a read/write loop. CopyFiles
// runs its copies on a few threads at once: making a file and filling it is
// mostly the kernel's own work, and the kernel does it for several files in
// parallel, in one directory too.

#include <cstddef>
#include <mutex>
#include <vector>

#include "platform/files/host/host_files.h"

namespace quorvel {

class RealHostFiles : public HostFiles {
 public:
  int Open(const std::string& path, HostOpenMode mode, int* fd) override;
  int Close(int fd) override;
  int Read(int fd, void* buffer, std::size_t count, std::size_t* done) override;
  int Write(int fd, const void* buffer, std::size_t count, std::size_t* done) override;
  int Seek(int fd, std::uint64_t offset) override;
  int FileSize(int fd, std::uint64_t* size) override;
  int FileStat(int fd, HostStat* stat) override;
  int ChangeOwner(int fd, std::uint32_t uid, std::uint32_t gid) override;
  int ChangeMode(int fd, std::uint32_t mode) override;
  int CopyContents(int fromFd, int toFd, std::uint64_t* copied) override;
  void CopyFiles(std::span<HostFileCopy> copies) override;
  int Stat(const std::string& path, HostStat* stat) override;
  int MayWriteAndEnter(const std::string& path) override;
  int ListDirectory(const std::string& path, std::vector<std::string>* names) override;
  int Rename(const std::string& from, const std::string& to) override;
  int RenameNoReplace(const std::string& from, const std::string& to) override;
  int RenameReplacing(const std::string& from, const std::string& to) override;
  int Unlink(const std::string& path) override;
  int SyncFileSystem(const std::string& path) override;
  int CurrentDirectory(std::string* path) override;
  int FileSystemKeepsModes(const std::string& path, bool* keeps) override;
  HostIdentity Identity() override;
  int LockDirectory(const std::string& path, int* fd) override;
  int SyncFile(int fd) override;
  int SyncDirectory(const std::string& path) override;

  // RenameNoReplace's way where the file system refuses RENAME_NOREPLACE: a
  // hard link (which fails on an existing name just the same) and an
  // unlink; ENOTSUP where links are refused too. Public for its tests.
  static int RenameWithoutReplaceFlag(const std::string& from, const std::string& to);
  // Rename's last way, where the file system offers neither: a rename after
  // a look that the name is free.
  static int RenameAfterLooking(const std::string& from, const std::string& to);

  // How many threads CopyFiles uses at most: one per processor, up to
  // eight. One runs every copy on the calling thread.
  std::size_t copyThreads = DefaultCopyThreads();
  static std::size_t DefaultCopyThreads();

 protected:
  // The two kernel calls that CopyContents tries before its read/write
  // loop, one call each, retried on EINTR: a seam for tests that make the
  // kernel refuse them. Each returns 0 or the errno.
  virtual int CloneCall(int fromFd, int toFd);
  virtual int CopyRangeCall(int fromFd, int toFd, std::size_t count, std::size_t* moved);

 private:
  bool CloneRefused(std::uint64_t device);
  void RefuseClones(std::uint64_t device);

  // The file systems (by device) that refused to clone a file; CopyFiles'
  // threads share it.
  std::mutex cloneRefusedLock_;
  std::vector<std::uint64_t> cloneRefused_;
};

}  // namespace quorvel
