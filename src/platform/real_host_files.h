#pragma once
// The host file system through POSIX calls. Descriptors are opened with
// O_CLOEXEC; Stat is lstat; Rename never replaces (renameat2 with
// RENAME_NOREPLACE); SyncFileSystem is syncfs on the file system of `path`.

#include "platform/host_files.h"

namespace quorvel {

class RealHostFiles : public HostFiles {
 public:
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

  // Rename's way where the file system refuses RENAME_NOREPLACE: a hard
  // link (which fails on an existing name just the same) and an unlink, or
  // where links are refused too, a rename after a check that the name is
  // free. Public for its tests.
  static int RenameWithoutReplaceFlag(const std::string& from, const std::string& to);
};

}  // namespace quorvel
