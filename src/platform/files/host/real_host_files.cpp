#include "platform/files/host/real_host_files.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <limits>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <thread>
#include <unistd.h>

#include "platform/files/host/host_copy_runner.h"
#include "platform/files/host/host_permissions.h"

namespace quorvel {

namespace {

// Every open is made without waiting: a FIFO without a writer, or a device
// that waits for a line, would otherwise hold the program in open() with
// every signal retried away.
int OpenRetrying(const char* path, int flags, mode_t mode = 0) {
  int fd;
  do {
    fd = ::open(path, flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// Why an open failed: a socket, or a device without its driver, is no file
// (ENXIO, ENODEV) and is refused as every other entry that is not a regular
// file is.
int OpenError() { return errno == ENXIO || errno == ENODEV ? EACCES : errno; }

// A regular file, once found, is read and written as any other file is.
int ClearNonBlocking(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0) return errno;
  return ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0 ? 0 : errno;
}

// What the open found must be a file the DOS open would take: never a
// directory; never a FIFO, a device or a socket, whose reads may wait for
// ever or never end (/dev/zero); and for writing never a file that DOS counts
// as read-only (no write bit at all), even for root, who could write it
// anyway.
int CheckOpened(int fd, bool forWriting) {
  struct stat info;
  if (::fstat(fd, &info) != 0) return errno;
  if (S_ISDIR(info.st_mode)) return EISDIR;
  if (!S_ISREG(info.st_mode)) return EACCES;
  if (forWriting && (info.st_mode & AnyWritePermissionBits) == 0) return EACCES;
  return ClearNonBlocking(fd);
}

int FinishOpen(int fd, bool forWriting, int* result) {
  if (int error = CheckOpened(fd, forWriting); error != 0) {
    ::close(fd);
    return error;
  }
  *result = fd;
  return 0;
}

// An existing entry is opened only when it is a regular file: a device is
// never even opened (the open of a serial line raises its modem lines, that
// of a tape rewinds it). What the open found is checked again, for the entry
// may have been replaced in between.
int OpenExistingFile(const std::string& path, int flags, bool forWriting, int* result) {
  struct stat info;
  if (::stat(path.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) return EISDIR;
    if (!S_ISREG(info.st_mode)) return EACCES;
  }  // else the open tells why: absent, a loop of links, no permission
  const int opened = OpenRetrying(path.c_str(), flags);
  if (opened < 0) return OpenError();
  return FinishOpen(opened, forWriting, result);
}

}  // namespace

int RealHostFiles::Open(const std::string& path, HostOpenMode mode, int* fd) {
  *fd = -1;
  switch (mode) {
    case HostOpenMode::ReadOnly:
      return OpenExistingFile(path, O_RDONLY, false, fd);
    case HostOpenMode::ReadWrite:
      return OpenExistingFile(path, O_RDWR, true, fd);
    case HostOpenMode::CreateTruncate:
    case HostOpenMode::CreateShared:
      // A new file is made with O_EXCL; an existing one is opened without
      // emptying it first, so that a read-only file is refused before a
      // single byte of it is lost. A file that comes or goes meanwhile sends
      // the loop round once more. The program's own files are made for its
      // user alone, until they take the owner and mode of what they replace.
      for (int attempt = 0; attempt < 8; ++attempt) {
        const mode_t made = mode == HostOpenMode::CreateShared ? 0666 : 0600;
        int opened = OpenRetrying(path.c_str(), O_RDWR | O_CREAT | O_EXCL, made);
        if (opened >= 0) return FinishOpen(opened, false, fd);
        if (errno != EEXIST) return OpenError();
        if (int error = OpenExistingFile(path, O_RDWR, true, &opened); error != 0) {
          if (error == ENOENT) continue;
          return error;
        }
        int truncated;
        do {
          truncated = ::ftruncate(opened, 0);
        } while (truncated != 0 && errno == EINTR);
        if (truncated != 0) {
          const int error = errno;
          ::close(opened);
          return error;
        }
        *fd = opened;
        return 0;
      }
      return EBUSY;
  }
  return EINVAL;
}

int RealHostFiles::Close(int fd) {
  // On Linux the descriptor is released even when close reports a failure,
  // so it is never retried.
  return ::close(fd) == 0 ? 0 : errno;
}

int RealHostFiles::Read(int fd, void* buffer, std::size_t count, std::size_t* done) {
  *done = 0;
  ssize_t moved;
  do {
    moved = ::read(fd, buffer, count);
  } while (moved < 0 && errno == EINTR);
  if (moved < 0) return errno;
  *done = static_cast<std::size_t>(moved);
  return 0;
}

int RealHostFiles::Write(int fd, const void* buffer, std::size_t count, std::size_t* done) {
  *done = 0;
  ssize_t moved;
  do {
    moved = ::write(fd, buffer, count);
  } while (moved < 0 && errno == EINTR);
  if (moved < 0) return errno;
  *done = static_cast<std::size_t>(moved);
  return 0;
}

int RealHostFiles::Seek(int fd, std::uint64_t offset) {
  if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) return EINVAL;
  return ::lseek(fd, static_cast<off_t>(offset), SEEK_SET) < 0 ? errno : 0;
}

int RealHostFiles::FileSize(int fd, std::uint64_t* size) {
  struct stat info;
  if (::fstat(fd, &info) != 0) return errno;
  *size = static_cast<std::uint64_t>(info.st_size);
  return 0;
}

int RealHostFiles::FileStat(int fd, HostStat* stat) {
  struct stat info;
  if (::fstat(fd, &info) != 0) return errno;
  *stat = HostStat{};
  stat->isDirectory = S_ISDIR(info.st_mode);
  stat->isRegular = S_ISREG(info.st_mode);
  stat->type = stat->isRegular ? HostEntryType::Regular : stat->isDirectory ? HostEntryType::Directory : HostEntryType::Other;
  stat->mode = static_cast<std::uint32_t>(info.st_mode & 07777);
  stat->uid = static_cast<std::uint32_t>(info.st_uid);
  stat->gid = static_cast<std::uint32_t>(info.st_gid);
  stat->size = static_cast<std::uint64_t>(info.st_size);
  stat->device = static_cast<std::uint64_t>(info.st_dev);
  stat->inode = static_cast<std::uint64_t>(info.st_ino);
  return 0;
}

int RealHostFiles::ChangeOwner(int fd, std::uint32_t uid, std::uint32_t gid) {
  return ::fchown(fd, static_cast<uid_t>(uid), static_cast<gid_t>(gid)) == 0 ? 0 : errno;
}

int RealHostFiles::ChangeMode(int fd, std::uint32_t mode) {
  return ::fchmod(fd, static_cast<mode_t>(mode)) == 0 ? 0 : errno;
}

namespace {

HostEntryType EntryType(std::uint32_t mode) {
  switch (mode & S_IFMT) {
    case S_IFREG: return HostEntryType::Regular;
    case S_IFDIR: return HostEntryType::Directory;
    case S_IFLNK: return HostEntryType::SymbolicLink;
    case S_IFIFO: return HostEntryType::Fifo;
    case S_IFCHR:
    case S_IFBLK: return HostEntryType::Device;
    case S_IFSOCK: return HostEntryType::Socket;
    default: return HostEntryType::Other;
  }
}

std::int64_t Nanoseconds(const struct statx_timestamp& time) {
  return static_cast<std::int64_t>(time.tv_sec) * 1000000000 + time.tv_nsec;
}

// The read/write loop's block, and the largest piece one copy_file_range
// call is asked for: large enough that a file of the file base goes in one
// call, small enough that a huge one still returns now and then.
constexpr std::size_t CopyBlockSize = 8192;
constexpr std::size_t CopyRangeChunk = std::size_t{64} << 20;

// What copy_file_range answers where the kernel cannot copy between these
// two files: across file systems on older kernels, not at all, or not for
// this kind of file.
bool RefusesCopyRange(int error) {
  return error == EXDEV || error == ENOSYS || error == EOPNOTSUPP || error == ENOTSUP ||
         error == EINVAL;
}

off_t PositionOf(int fd) { return ::lseek(fd, 0, SEEK_CUR); }

// The 8192-byte loop, from both files' positions on. A write that takes
// fewer bytes than it was given ends the copy: the disk is full.
int CopyByReadWrite(int fromFd, int toFd, std::uint64_t* copied) {
  char buffer[CopyBlockSize];
  for (;;) {
    ssize_t got;
    do {
      got = ::read(fromFd, buffer, sizeof buffer);
    } while (got < 0 && errno == EINTR);
    if (got < 0) return errno;
    if (got == 0) return 0;
    ssize_t put;
    do {
      put = ::write(toFd, buffer, static_cast<std::size_t>(got));
    } while (put < 0 && errno == EINTR);
    if (put < 0) return errno;
    *copied += static_cast<std::uint64_t>(put);
    if (put < got) return 0;
  }
}

}  // namespace

int RealHostFiles::CloneCall(int fromFd, int toFd) {
  int result;
  do {
    result = ::ioctl(toFd, FICLONE, fromFd);
  } while (result != 0 && errno == EINTR);
  return result == 0 ? 0 : errno;
}

int RealHostFiles::CopyRangeCall(int fromFd, int toFd, std::size_t count, std::size_t* moved) {
  *moved = 0;
  ssize_t result;
  do {
    result = ::copy_file_range(fromFd, nullptr, toFd, nullptr, count, 0);
  } while (result < 0 && errno == EINTR);
  if (result < 0) return errno;
  *moved = static_cast<std::size_t>(result);
  return 0;
}

int RealHostFiles::CopyContents(int fromFd, int toFd, std::uint64_t* copied) {
  *copied = 0;
  struct stat source;
  if (::fstat(fromFd, &source) != 0) return errno;
  const off_t start = PositionOf(fromFd);
  if (start < 0) return errno;
  const std::uint64_t held =
      source.st_size > start ? static_cast<std::uint64_t>(source.st_size - start) : 0;
  if (held == 0) return 0;

  // A clone shares the source's extents with the destination: no data is
  // moved at all. It replaces the whole destination, so it is used only for
  // a whole source onto an empty destination. A file system that cannot
  // share extents is asked once, not for every file of a save.
  const std::uint64_t device = static_cast<std::uint64_t>(source.st_dev);
  if (!CloneRefused(device) && start == 0) {
    struct stat destination;
    if (::fstat(toFd, &destination) != 0) return errno;
    const off_t at = PositionOf(toFd);
    if (at < 0) return errno;
    if (at == 0 && destination.st_size == 0) {
      const int error = CloneCall(fromFd, toFd);
      if (error == 0) {
        if (::lseek(fromFd, source.st_size, SEEK_SET) < 0 ||
            ::lseek(toFd, source.st_size, SEEK_SET) < 0) {
          return errno;
        }
        *copied = held;
        return 0;
      }
      // A failed clone changes nothing. EXDEV and EINVAL speak of these two
      // files only; the others of the file system.
      if (error == EOPNOTSUPP || error == ENOTSUP || error == ENOTTY || error == ENOSYS) {
        RefuseClones(device);
      }
    }
  }

  // copy_file_range moves the data inside the kernel, from both files'
  // positions on, until the source is done.
  bool first = true;
  for (;;) {
    std::size_t moved = 0;
    const int error = CopyRangeCall(fromFd, toFd, CopyRangeChunk, &moved);
    if (error != 0) {
      if (RefusesCopyRange(error)) break;
      return error;
    }
    if (moved == 0) {
      // The end of the source; but nothing at all from a source that holds
      // bytes means the kernel does not copy these files.
      if (first) break;
      return 0;
    }
    *copied += moved;
    if (*copied >= held) return 0;
    first = false;
  }
  return CopyByReadWrite(fromFd, toFd, copied);
}

bool RealHostFiles::CloneRefused(std::uint64_t device) {
  const std::lock_guard<std::mutex> hold(cloneRefusedLock_);
  return std::find(cloneRefused_.begin(), cloneRefused_.end(), device) != cloneRefused_.end();
}

void RealHostFiles::RefuseClones(std::uint64_t device) {
  const std::lock_guard<std::mutex> hold(cloneRefusedLock_);
  if (std::find(cloneRefused_.begin(), cloneRefused_.end(), device) == cloneRefused_.end()) {
    cloneRefused_.push_back(device);
  }
}

std::size_t RealHostFiles::DefaultCopyThreads() {
  constexpr std::size_t MostThreads = 8;
  const std::size_t processors = std::thread::hardware_concurrency();
  return std::clamp<std::size_t>(processors, 1, MostThreads);
}

void RealHostFiles::CopyFiles(std::span<HostFileCopy> copies) {
  RunHostFileCopies(*this, copies, copyThreads);
}

int RealHostFiles::Stat(const std::string& path, HostStat* stat) {
  // statx gives the file's flags (immutable, append-only) without opening
  // it: a FIFO or a device is looked at, never opened.
  struct statx info;
  if (::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS, &info) != 0) {
    return errno;
  }
  stat->type = EntryType(info.stx_mode);
  stat->isDirectory = stat->type == HostEntryType::Directory;
  stat->isRegular = stat->type == HostEntryType::Regular;
  stat->immutable = (info.stx_attributes & info.stx_attributes_mask & STATX_ATTR_IMMUTABLE) != 0;
  stat->appendOnly = (info.stx_attributes & info.stx_attributes_mask & STATX_ATTR_APPEND) != 0;
  stat->mode = static_cast<std::uint32_t>(info.stx_mode & 07777);
  stat->uid = info.stx_uid;
  stat->gid = info.stx_gid;
  stat->size = static_cast<std::uint64_t>(info.stx_size);
  stat->device = static_cast<std::uint64_t>(makedev(info.stx_dev_major, info.stx_dev_minor));
  stat->inode = static_cast<std::uint64_t>(info.stx_ino);
  stat->modifiedNs = Nanoseconds(info.stx_mtime);
  stat->changedNs = Nanoseconds(info.stx_ctime);
  return 0;
}

int RealHostFiles::MayWriteAndEnter(const std::string& path) {
  return ::faccessat(AT_FDCWD, path.c_str(), W_OK | X_OK, AT_EACCESS) == 0 ? 0 : errno;
}

int RealHostFiles::ListDirectory(const std::string& path, std::vector<std::string>* names) {
  names->clear();
  DIR* directory = ::opendir(path.c_str());
  if (directory == nullptr) return errno;
  int error = 0;
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(directory);
    if (entry == nullptr) {
      error = errno;
      break;
    }
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    names->push_back(name);
  }
  ::closedir(directory);
  if (error != 0) names->clear();
  return error;
}

int RealHostFiles::Rename(const std::string& from, const std::string& to) {
  const int error = RenameNoReplace(from, to);
  return error == ENOTSUP ? RenameAfterLooking(from, to) : error;
}

int RealHostFiles::RenameNoReplace(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return errno;
  return RenameWithoutReplaceFlag(from, to);
}

int RealHostFiles::RenameReplacing(const std::string& from, const std::string& to) {
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

int RealHostFiles::RenameWithoutReplaceFlag(const std::string& from, const std::string& to) {
  if (::link(from.c_str(), to.c_str()) == 0) {
    if (::unlink(from.c_str()) == 0) return 0;
    const int error = errno;
    ::unlink(to.c_str());
    return error;
  }
  if (errno == EEXIST) return EEXIST;
  if (errno != EPERM && errno != ENOTSUP && errno != EOPNOTSUPP && errno != EMLINK) return errno;
  return ENOTSUP;
}

int RealHostFiles::RenameAfterLooking(const std::string& from, const std::string& to) {
  struct stat info;
  if (::lstat(to.c_str(), &info) == 0) return EEXIST;
  if (errno != ENOENT) return errno;
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

int RealHostFiles::Unlink(const std::string& path) {
  return ::unlink(path.c_str()) == 0 ? 0 : errno;
}

int RealHostFiles::SyncFileSystem(const std::string& path) {
  const int fd = OpenRetrying(path.c_str(), O_RDONLY);
  if (fd < 0) return errno;
  const int error = ::syncfs(fd) == 0 ? 0 : errno;
  const int closeError = ::close(fd) == 0 ? 0 : errno;
  return error != 0 ? error : closeError;
}

int RealHostFiles::CurrentDirectory(std::string* path) {
  std::string buffer(256, '\0');
  for (;;) {
    if (::getcwd(buffer.data(), buffer.size()) != nullptr) {
      buffer.resize(std::char_traits<char>::length(buffer.c_str()));
      *path = buffer;
      return 0;
    }
    if (errno != ERANGE) return errno;
    buffer.resize(buffer.size() * 2);
  }
}

int RealHostFiles::FileSystemKeepsModes(const std::string& path, bool* keeps) {
  struct statfs info;
  if (::statfs(path.c_str(), &info) != 0) return errno;
  // The file systems that give every file the permission bits of their
  // mount options: FAT in every form, exFAT, and the SMB shares.
  constexpr long MsdosMagic = 0x4d44;
  constexpr long ExfatMagic = 0x2011BAB0;
  constexpr long SmbMagic = 0x517B;
  constexpr long CifsMagic = 0xFF534D42;
  constexpr long Smb2Magic = 0xFE534D42;
  const long type = static_cast<long>(info.f_type);
  *keeps = type != MsdosMagic && type != ExfatMagic && type != SmbMagic && type != CifsMagic && type != Smb2Magic;
  return 0;
}

HostIdentity RealHostFiles::Identity() {
  HostIdentity identity;
  identity.uid = static_cast<std::uint32_t>(::geteuid());
  identity.gid = static_cast<std::uint32_t>(::getegid());
  const int count = ::getgroups(0, nullptr);
  if (count > 0) {
    std::vector<gid_t> groups(static_cast<std::size_t>(count));
    const int got = ::getgroups(count, groups.data());
    for (int i = 0; i < got; ++i) identity.groups.push_back(static_cast<std::uint32_t>(groups[static_cast<std::size_t>(i)]));
  }
  return identity;
}

int RealHostFiles::LockDirectory(const std::string& path, int* fd) {
  *fd = -1;
  const int opened = OpenRetrying(path.c_str(), O_RDONLY | O_DIRECTORY);
  if (opened < 0) return errno;
  int locked;
  do {
    locked = ::flock(opened, LOCK_EX | LOCK_NB);
  } while (locked != 0 && errno == EINTR);
  if (locked != 0) {
    const int error = errno;
    ::close(opened);
    return error;
  }
  *fd = opened;
  return 0;
}

// An fsync that failed is not tried again: the kernel reports a lost write
// once, and a second call could succeed without the data being on the disk.
int RealHostFiles::SyncFile(int fd) { return ::fsync(fd) == 0 ? 0 : errno; }

int RealHostFiles::SyncDirectory(const std::string& path) {
  const int fd = OpenRetrying(path.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return errno;
  const int error = ::fsync(fd) == 0 ? 0 : errno;
  const int closeError = ::close(fd) == 0 ? 0 : errno;
  return error != 0 ? error : closeError;
}

}  // namespace quorvel
