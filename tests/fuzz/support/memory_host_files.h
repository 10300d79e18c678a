#pragma once
// A host file system held in memory, for the fuzz targets: directories and
// regular files under "/", with a current directory, permission bits that
// make a file or a directory read-only, and directory times that change
// whenever an entry is made, renamed or removed (so that the DOS layer's
// directory cache sees every change). No links, no special files, no
// limits: a target builds a small tree from its input in microseconds and
// reads back what the program left in it.
//
// Paths are resolved as the kernel resolves them without links: "." and
// ".." by the directories they pass, a component below a file is ENOTDIR.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/files/host/host_files.h"

namespace quorvel::fuzzing {

class MemoryHostFiles final : public HostFiles {
 public:
  MemoryHostFiles();

  // The tree, built by the target. Each makes the directories above the
  // entry; an existing entry of that path is replaced.
  void AddDirectory(const std::string& path, bool writable = true);
  void AddFile(const std::string& path, std::string bytes, bool writable = true);
  // The bytes of a regular file, or nothing.
  std::optional<std::string> Contents(const std::string& path) const;
  bool IsDirectory(const std::string& path) const;
  // Every entry below "/": its absolute path -> the bytes of a file, or
  // nothing for a directory.
  std::map<std::string, std::optional<std::string>> Tree() const;
  // Descriptors still open.
  std::size_t OpenCount() const { return open_.size(); }

  std::string currentDirectory = "/";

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

 private:
  struct Node {
    bool directory = false;
    bool writable = true;
    std::string bytes;
    std::uint64_t inode = 0;
    std::int64_t time = 0;  // modified and changed alike
  };
  struct OpenFile {
    std::shared_ptr<Node> node;
    std::uint64_t position = 0;
    bool writable = false;
    std::string lockedDirectory;  // a LockDirectory descriptor: the directory's path
  };

  // The absolute, normalised path of `path`, or the errno of the walk
  // (ENOENT, ENOTDIR). With `parentOnly` only the directories above the
  // last component must exist; the last one may be absent.
  int Resolve(const std::string& path, bool parentOnly, std::string* resolved) const;
  std::shared_ptr<Node> Find(const std::string& resolved) const;
  static std::string ParentOf(const std::string& resolved);
  static std::string LastOf(const std::string& resolved);
  void Touch(const std::string& directory);
  std::shared_ptr<Node> MakeNode(bool directory, bool writable);
  OpenFile* Descriptor(int fd);
  // Moves `from` and everything below it to `to`.
  void Move(const std::string& from, const std::string& to);

  std::map<std::string, std::shared_ptr<Node>> nodes_;  // "/" and below
  std::map<int, OpenFile> open_;
  int nextFd_ = 3;
  std::uint64_t nextInode_ = 1;
  std::int64_t clock_ = 1;
};

}  // namespace quorvel::fuzzing
