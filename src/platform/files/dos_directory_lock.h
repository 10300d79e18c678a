#pragma once
// The lock that keeps a second program out of a directory while this one
// works in it: an advisory lock on the directory itself, so no file is made
// for it.

#include <string>

namespace quorvel {

struct DosDirectoryLock {
  int handle = -1;       // the host descriptor that holds the lock, else -1
  std::string hostPath;  // the directory the name resolved to
  bool held() const { return handle >= 0; }
};

enum class DirectoryLockOutcome {
  Locked,         // this program holds the lock
  HeldElsewhere,  // another program holds it
  NotOpened       // the directory could not be opened or locked: no lock
};

}  // namespace quorvel
