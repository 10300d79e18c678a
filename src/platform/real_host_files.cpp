/*
 * Carries out file operations on the host with POSIX calls, answering 0 or an errno value and
 * handing results back through pointers. Open turns a path into a descriptor, and files that
 * already exist pass through CheckOpened before the caller gets them; Read, Write, Seek and
 * FileSize then work on that descriptor until Close. The class keeps no state between calls, so
 * the caller owns each descriptor. Wherever a clean-up call follows a failure, errno is copied
 * first, because the clean-up may overwrite it.
 */
#include "platform/real_host_files.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvel {

namespace {

constexpr mode_t AnyWriteBit = S_IWUSR | S_IWGRP | S_IWOTH;

// An open interrupted by a signal is tried again. O_NOCTTY keeps a terminal device from becoming
// the controlling terminal. After a negative result errno still belongs to the open, so callers
// must read it at once.
int OpenRetrying(const char* path, int flags, mode_t mode = 0) {
  int fd;
  do {
    fd = ::open(path, flags | O_CLOEXEC | O_NOCTTY, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// What the open found must be a file the DOS open would take: never a
// directory, and for writing never a file that DOS counts as read-only (no
// write bit at all), even for root, who could write it anyway.
int CheckOpened(int fd, bool forWriting) {
  struct stat info;
  // Asking the descriptor rather than the path describes the very file that was opened, even if
  // the name has passed to another file since.
  if (::fstat(fd, &info) != 0) return errno;
  if (S_ISDIR(info.st_mode)) return EISDIR;
  // Mode 0444 shares no bit with 0222 and is refused; 0464 has the group's write bit and passes.
  if (forWriting && (info.st_mode & AnyWriteBit) == 0) return EACCES;
  return 0;
}

// Takes over `fd`: a refused descriptor is closed here and *result is left alone, so after an
// error the caller has nothing to close.
int FinishOpen(int fd, bool forWriting, int* result) {
  if (int error = CheckOpened(fd, forWriting); error != 0) {
    ::close(fd);
    return error;
  }
  *result = fd;
  return 0;
}

}  // namespace

int RealHostFiles::Open(const std::string& path, HostOpenMode mode, int* fd) {
  *fd = -1;
  switch (mode) {
    case HostOpenMode::ReadOnly: {
      const int opened = OpenRetrying(path.c_str(), O_RDONLY);
      if (opened < 0) return errno;
      return FinishOpen(opened, false, fd);
    }
    case HostOpenMode::ReadWrite: {
      const int opened = OpenRetrying(path.c_str(), O_RDWR);
      if (opened < 0) return errno;
      return FinishOpen(opened, true, fd);
    }
    case HostOpenMode::CreateTruncate:
      // A new file is made with O_EXCL; an existing one is opened without
      // emptying it first, so that a read-only file is refused before a
      // single byte of it is lost. A file that comes or goes meanwhile sends
      // the loop round once more.
      for (int attempt = 0; attempt < 8; ++attempt) {
        // The process's umask takes its bits away from 0666.
        int opened = OpenRetrying(path.c_str(), O_RDWR | O_CREAT | O_EXCL, 0666);
        if (opened >= 0) {
          *fd = opened;
          return 0;
        }
        if (errno != EEXIST) return errno;
        opened = OpenRetrying(path.c_str(), O_RDWR);
        if (opened < 0) {
          // The name existed for the create but was gone for this open, so the next round tries to
          // create it again.
          if (errno == ENOENT) continue;
          return errno;
        }
        if (int error = CheckOpened(opened, true); error != 0) {
          ::close(opened);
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
      // Eight rounds without a settled outcome end here instead of looping for ever.
      return EBUSY;
  }
  return EINVAL;
}

int RealHostFiles::Close(int fd) {
  // On Linux the descriptor is released even when close reports a failure,
  // so it is never retried.
  return ::close(fd) == 0 ? 0 : errno;
}

// Makes one successful read, not a loop that fills the buffer: *done may be less than `count`
// although 0 is returned, and 0 bytes for a nonzero `count` means end of file.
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

// A short write also returns 0, so the caller has to compare *done with `count` to know whether
// everything was taken.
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
  // A larger offset would not survive the cast: with a 64-bit off_t, 2^63 would turn negative.
  if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) return EINVAL;
  return ::lseek(fd, static_cast<off_t>(offset), SEEK_SET) < 0 ? errno : 0;
}

int RealHostFiles::FileSize(int fd, std::uint64_t* size) {
  struct stat info;
  if (::fstat(fd, &info) != 0) return errno;
  *size = static_cast<std::uint64_t>(info.st_size);
  return 0;
}

int RealHostFiles::Stat(const std::string& path, HostStat* stat) {
  struct stat info;
  // A symbolic link is described as itself, so it is neither a directory nor a regular file,
  // whatever it points to.
  if (::lstat(path.c_str(), &info) != 0) return errno;
  stat->isDirectory = S_ISDIR(info.st_mode);
  stat->isRegular = S_ISREG(info.st_mode);
  // Keeps the permission, set-ID and sticky bits and drops the file type, which the two flags
  // above carry.
  stat->mode = static_cast<std::uint32_t>(info.st_mode & 07777);
  stat->size = static_cast<std::uint64_t>(info.st_size);
  stat->device = static_cast<std::uint64_t>(info.st_dev);
  stat->inode = static_cast<std::uint64_t>(info.st_ino);
  // Widened before multiplying, so the product is formed in 64 bits; 2 s and 5 ns give 2000000005.
  stat->modifiedNs = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
  stat->changedNs = static_cast<std::int64_t>(info.st_ctim.tv_sec) * 1000000000 + info.st_ctim.tv_nsec;
  return 0;
}

int RealHostFiles::ListDirectory(const std::string& path, std::vector<std::string>* names) {
  names->clear();
  DIR* directory = ::opendir(path.c_str());
  if (directory == nullptr) return errno;
  int error = 0;
  for (;;) {
    // readdir returns null both at the end and on failure; only an errno cleared beforehand tells
    // the two apart.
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
  // A listing that broke off is emptied, so a partial one is never taken for the whole directory.
  if (error != 0) names->clear();
  return error;
}

int RealHostFiles::Rename(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  // These three are taken to mean that the flag is not supported here; any other error, such as
  // EEXIST, is the answer itself.
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return errno;
  return RenameWithoutReplaceFlag(from, to);
}

int RealHostFiles::RenameReplacing(const std::string& from, const std::string& to) {
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

int RealHostFiles::RenameWithoutReplaceFlag(const std::string& from, const std::string& to) {
  // link creates the new name and tests that it is free in one step. Until the unlink the file
  // bears both names.
  if (::link(from.c_str(), to.c_str()) == 0) {
    if (::unlink(from.c_str()) == 0) return 0;
    const int error = errno;
    ::unlink(to.c_str());
    return error;
  }
  if (errno == EEXIST) return EEXIST;
  if (errno != EPERM && errno != ENOTSUP && errno != EOPNOTSUPP && errno != EMLINK) return errno;
  struct stat info;
  // lstat also finds a dangling symbolic link, which counts as a taken name.
  if (::lstat(to.c_str(), &info) == 0) return EEXIST;
  if (errno != ENOENT) return errno;
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

int RealHostFiles::Unlink(const std::string& path) {
  return ::unlink(path.c_str()) == 0 ? 0 : errno;
}

int RealHostFiles::SyncFileSystem(const std::string& path) {
  // The descriptor only tells syncfs which file system is meant, so read access is enough.
  const int fd = OpenRetrying(path.c_str(), O_RDONLY);
  if (fd < 0) return errno;
  const int error = ::syncfs(fd) == 0 ? 0 : errno;
  const int closeError = ::close(fd) == 0 ? 0 : errno;
  return error != 0 ? error : closeError;
}

int RealHostFiles::CurrentDirectory(std::string* path) {
  // Doubles while getcwd reports ERANGE: 256, 512, 1024 and so on.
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

}  // namespace quorvel
