/*
 * Makes files and directories refuse changes for the length of a test and undoes that in the
 * destructors. Each constructor leaves the reason for a failure in why_, and each destructor
 * undoes only what was done. A flag or a mount left behind would keep the test's directory from
 * being removed, so these objects must go before it.
 */
#include "support/file_protection.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace quorvel::testing {

namespace {

// Sets or clears `flag` on `path`; returns "" or why it failed.
std::string ChangeFlag(const std::filesystem::path& path, int flag, bool set) {
  // O_NONBLOCK keeps open from waiting on a FIFO. Read access is enough to change the flags and
  // also opens a directory.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::string("cannot open ") + path.string() + ": " + std::strerror(errno);
  int flags = 0;
  std::string why;
  if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0) {
    why = std::string("this file system has no file flags: ") + std::strerror(errno);
  } else {
    // The file's other flags are read first and written back unchanged.
    flags = set ? (flags | flag) : (flags & ~flag);
    if (::ioctl(fd, FS_IOC_SETFLAGS, &flags) != 0) {
      why = std::string("cannot set a file flag: ") + std::strerror(errno);
    }
  }
  ::close(fd);
  return why;
}

}  // namespace

FileFlag::FileFlag(const std::filesystem::path& path, int flag) : path_(path), flag_(flag) {
  if (::geteuid() != 0) {
    why_ = "needs root to set a file flag";
    return;
  }
  why_ = ChangeFlag(path_, flag_, true);
}

FileFlag::~FileFlag() {
  if (made()) ChangeFlag(path_, flag_, false);
}

UnwritableDirectory::UnwritableDirectory(const std::filesystem::path& directory)
    : directory_(directory) {
  if (::geteuid() == 0) {
    // Root writes into any directory whatever its permissions: only the
    // immutable flag stops it.
    why_ = ChangeFlag(directory_, FS_IMMUTABLE_FL, true);
    immutable_ = why_.empty();
    return;
  }
  if (::chmod(directory_.c_str(), 0555) != 0) why_ = std::strerror(errno);
}

UnwritableDirectory::~UnwritableDirectory() {
  if (!made()) return;
  if (immutable_) {
    ChangeFlag(directory_, FS_IMMUTABLE_FL, false);
  } else {
    ::chmod(directory_.c_str(), 0755);
  }
}

ReadOnlyBindMount::ReadOnlyBindMount(const std::filesystem::path& directory)
    : directory_(directory) {
  if (::geteuid() != 0) {
    why_ = "needs root to mount";
    return;
  }
  if (::mount(directory_.c_str(), directory_.c_str(), nullptr, MS_BIND, nullptr) != 0) {
    why_ = std::string("cannot bind-mount here: ") + std::strerror(errno);
    return;
  }
  // Set before the second mount, so that the destructor takes the bind mount away even if the
  // remount fails.
  mounted_ = true;
  // A bind mount ignores MS_RDONLY when it is made, so read-only takes this second call.
  if (::mount(nullptr, directory_.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
    why_ = std::string("cannot remount read-only: ") + std::strerror(errno);
  }
}

ReadOnlyBindMount::~ReadOnlyBindMount() {
  if (mounted_) ::umount2(directory_.c_str(), MNT_DETACH);
}

}  // namespace quorvel::testing
