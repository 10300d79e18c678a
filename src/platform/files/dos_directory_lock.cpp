// DosFiles' directory lock: the DOS name resolved as every other name is,
// the lock taken through the host files.

#include <algorithm>
#include <cerrno>

#include "platform/files/dos_files.h"

namespace quorvel {

DirectoryLockOutcome DosFiles::LockDirectory(DosDirectoryLock& lock, std::string_view name) {
  ReleaseDirectoryLock(lock);
  std::string hostPath;
  if (ResolveExisting(name, &hostPath) != 0) return DirectoryLockOutcome::NotOpened;
  lock.hostPath = hostPath;
  int handle = -1;
  const int error = host_.LockDirectory(hostPath, &handle);
  if (error == EWOULDBLOCK) return DirectoryLockOutcome::HeldElsewhere;
  // A directory that cannot be opened, or a file system that keeps no such
  // locks, leaves the program without one rather than unable to start.
  if (error != 0) return DirectoryLockOutcome::NotOpened;
  lock.handle = handle;
  lock.owner = this;
  locks_.push_back(&lock);
  return DirectoryLockOutcome::Locked;
}

void DosFiles::ReleaseDirectoryLock(DosDirectoryLock& lock) {
  if (!lock.held()) return;
  const int handle = lock.handle;
  lock.handle = -1;
  lock.owner = nullptr;
  locks_.erase(std::remove(locks_.begin(), locks_.end(), &lock), locks_.end());
  // A descriptor opened for reading only loses nothing when its close fails.
  host_.Close(handle);
}

DosDirectoryLock::~DosDirectoryLock() {
  if (held() && owner != nullptr) owner->ReleaseDirectoryLock(*this);
}

DosDirectoryLock::DosDirectoryLock(DosDirectoryLock&& other) noexcept
    : handle(other.handle), hostPath(std::move(other.hostPath)), owner(other.owner) {
  if (held() && owner != nullptr) {
    std::replace(owner->locks_.begin(), owner->locks_.end(), &other, this);
  }
  other.handle = -1;
  other.owner = nullptr;
}

DosDirectoryLock& DosDirectoryLock::operator=(DosDirectoryLock&& other) noexcept {
  if (this == &other) return *this;
  if (held() && owner != nullptr) owner->ReleaseDirectoryLock(*this);
  handle = other.handle;
  hostPath = std::move(other.hostPath);
  owner = other.owner;
  if (held() && owner != nullptr) {
    std::replace(owner->locks_.begin(), owner->locks_.end(), &other, this);
  }
  other.handle = -1;
  other.owner = nullptr;
  return *this;
}

}  // namespace quorvel
