#pragma once
// The host file system as the DOS file services see it: a handful of POSIX
// calls, each returning 0 or the errno of its failure. RealHostFiles makes the
// calls; tests put a layer in between that fails a chosen operation.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/files/host/host_file_copy.h"

namespace quorvel {

// What kind of entry a name is, a link not followed.
enum class HostEntryType { Regular, Directory, SymbolicLink, Fifo, Device, Socket, Other };

struct HostStat {
  HostEntryType type = HostEntryType::Other;
  bool isDirectory = false;
  bool isRegular = false;
  // The file's own flags: such an entry cannot be renamed or removed, not
  // even by root.
  bool immutable = false;
  bool appendOnly = false;
  std::uint32_t mode = 0;  // permission bits
  std::uint32_t uid = 0;   // owner
  std::uint32_t gid = 0;   // group
  std::uint64_t size = 0;
  std::uint64_t device = 0;
  // What tells one state of a directory from the next: an entry made,
  // renamed or removed changes the times.
  std::uint64_t inode = 0;
  std::int64_t modifiedNs = 0;
  std::int64_t changedNs = 0;
};

enum class HostOpenMode {
  ReadWrite,       // an existing file, for reading and writing
  ReadOnly,        // an existing file, for reading only
  CreateTruncate,  // create, or empty an existing file; read and write. A
                   // file made is the program's own, mode 0600, until its
                   // owner and mode are set (KeepOwnership)
  CreateShared,    // the same, but a file made has the mode the umask
                   // leaves of 0666: a file for other programs (a semaphore)
};

// An owner or group that ChangeOwner leaves as it is.
inline constexpr std::uint32_t KeepHostId = 0xFFFFFFFF;

// Who the program runs as: what the checks before a save ask to foresee
// whose a file made anew will be.
struct HostIdentity {
  std::uint32_t uid = 0;
  std::uint32_t gid = 0;
  std::vector<std::uint32_t> groups;  // the supplementary groups
  bool IsRoot() const { return uid == 0; }
  bool InGroup(std::uint32_t group) const {
    if (group == gid) return true;
    for (const std::uint32_t g : groups) {
      if (g == group) return true;
    }
    return false;
  }
};

class HostFiles {
 public:
  virtual ~HostFiles() = default;

  // Never opens a directory (EISDIR), and never anything else that is not a
  // regular file: a FIFO, a device or a socket is refused with EACCES,
  // looked at before it is opened and again once it is, and the open itself
  // never waits for one. For
  // ReadWrite and CreateTruncate a file without any write permission bit is
  // DOS read-only and refused with EACCES, also for root; CreateTruncate
  // refuses it before emptying it.
  virtual int Open(const std::string& path, HostOpenMode mode, int* fd) = 0;
  virtual int Close(int fd) = 0;
  // Reads or writes up to `count` bytes at the file position; *done says how many.
  virtual int Read(int fd, void* buffer, std::size_t count, std::size_t* done) = 0;
  virtual int Write(int fd, const void* buffer, std::size_t count, std::size_t* done) = 0;
  virtual int Seek(int fd, std::uint64_t offset) = 0;
  virtual int FileSize(int fd, std::uint64_t* size) = 0;
  // The open file as fstat sees it: its size, owner, group and mode.
  virtual int FileStat(int fd, HostStat* stat) = 0;
  // fchown: the owner and the group of the open file (KeepHostId leaves
  // one as it is). EPERM where the program may not give them (not root).
  virtual int ChangeOwner(int fd, std::uint32_t uid, std::uint32_t gid) = 0;
  // fchmod: the permission bits of the open file. EPERM on a file system
  // that keeps none (vfat).
  virtual int ChangeMode(int fd, std::uint32_t mode) = 0;
  // Copies everything from fromFd's position to its end onto toFd at its
  // position; both positions move on past what was copied, and *copied
  // counts the bytes that reached toFd. A destination that takes fewer bytes
  // than it is given (a full disk) ends the copy early without an error: the
  // caller compares *copied with what the source held.
  virtual int CopyContents(int fromFd, int toFd, std::uint64_t* copied) = 0;
  // Runs every copy as CopyOneFile runs it, several at the same time where
  // the host can (RunHostFileCopies): each copy's outcome is its own, and
  // one that fails stops no other. The copies must not touch each other's
  // files.
  virtual void CopyFiles(std::span<HostFileCopy> copies) = 0;

  // Like lstat: a link is not followed.
  virtual int Stat(const std::string& path, HostStat* stat) = 0;
  // The kernel's answer to "may this program make, rename and remove
  // entries in the directory `path`": 0, or the errno (EACCES, and for root
  // too EROFS on a read-only mount and EPERM for an immutable directory).
  virtual int MayWriteAndEnter(const std::string& path) = 0;
  // The names in a directory, without "." and "..", in no particular order.
  virtual int ListDirectory(const std::string& path, std::vector<std::string>* names) = 0;
  // Never replaces an existing file: a rename onto an existing name fails
  // with EEXIST. Where the file system offers no rename that cannot replace
  // (RenameNoReplace's ENOTSUP), the name is looked at first and the rename
  // made if it is free: a file made in between would be replaced.
  virtual int Rename(const std::string& from, const std::string& to) = 0;
  // The rename that cannot replace, in one step that no other program can
  // come between: renameat2 with RENAME_NOREPLACE, or where the file system
  // refuses that flag a hard link to the new name and an unlink of the old.
  // EEXIST: the name is taken. ENOTSUP: the file system offers neither, and
  // nothing has changed.
  virtual int RenameNoReplace(const std::string& from, const std::string& to) = 0;
  // Replaces an existing `to` in one step (rename(2)): a reader sees the old
  // file or the new one, never neither. The only rename that replaces.
  virtual int RenameReplacing(const std::string& from, const std::string& to) = 0;
  virtual int Unlink(const std::string& path) = 0;
  // Flushes the file system that holds `path` to the disk.
  virtual int SyncFileSystem(const std::string& path) = 0;
  virtual int CurrentDirectory(std::string* path) = 0;
  // Whether the file system that holds `path` keeps permission bits of its
  // own for each file (vfat and some network shares give every file the
  // same ones, from their mount options).
  virtual int FileSystemKeepsModes(const std::string& path, bool* keeps) = 0;
  // The program's effective user and groups.
  virtual HostIdentity Identity() = 0;
  // Opens the directory `path` for reading and takes an exclusive advisory
  // lock on it without waiting (flock); the lock lasts until *fd is closed.
  // EWOULDBLOCK: another open of the directory holds the lock.
  virtual int LockDirectory(const std::string& path, int* fd) = 0;
  // Flushes the data of the open file `fd`, and its size, to the disk
  // (fsync): what was written to it survives a power cut once this returns.
  virtual int SyncFile(int fd) = 0;
  // Flushes the directory `path` itself to the disk (opened for reading as a
  // directory, then fsync): the entries made, renamed or removed in it.
  virtual int SyncDirectory(const std::string& path) = 0;
};

}  // namespace quorvel
