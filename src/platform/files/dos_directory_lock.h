#pragma once
// The lock that keeps a second program out of a directory while this one
// works in it: an advisory lock on the directory itself, so no file is made
// for it.

#include <string>

namespace quorvel {

class DosFiles;

// Held from DosFiles::LockDirectory until ReleaseDirectoryLock, or until the
// lock object goes: a lock is released by the scope that took it, whatever
// way it is left. It moves, never copies.
struct DosDirectoryLock {
  DosDirectoryLock() = default;
  ~DosDirectoryLock();
  DosDirectoryLock(DosDirectoryLock&& other) noexcept;
  DosDirectoryLock& operator=(DosDirectoryLock&& other) noexcept;
  DosDirectoryLock(const DosDirectoryLock&) = delete;
  DosDirectoryLock& operator=(const DosDirectoryLock&) = delete;

  int handle = -1;       // the host descriptor that holds the lock, else -1
  std::string hostPath;  // the directory the name resolved to
  DosFiles* owner = nullptr;  // the file services that took it, while held
  bool held() const { return handle >= 0; }
};

enum class DirectoryLockOutcome {
  Locked,         // this program holds the lock
  HeldElsewhere,  // another program holds it
  NotOpened       // the directory could not be opened or locked: no lock
};

}  // namespace quorvel
