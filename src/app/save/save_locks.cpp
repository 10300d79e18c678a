#include "app/save/save_locks.h"

#include <algorithm>
#include <vector>

#include "writeback/save_table.h"

namespace quorvel {

namespace {

struct Identity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  bool operator==(const Identity&) const = default;
};

std::optional<Identity> IdentityOf(DosFiles& files, const std::string& name) {
  HostStat stat;
  if (files.LookAtDirectory(name, &stat) != 0) return std::nullopt;
  return Identity{stat.device, stat.inode};
}

}  // namespace

std::optional<std::string> LockSaveDirectories(ProgramState& state, const SavePlan& plan) {
  ReleaseSaveLocks(state);
  DosFiles& files = state.Files;
  // A second lock on a directory this program has locked already would be
  // refused as another program's: each directory is locked once.
  std::vector<Identity> locked;
  if (const auto home = IdentityOf(files, state.RaHome)) locked.push_back(*home);
  for (const std::string& directory : LockedDirectories(plan)) {
    const std::optional<Identity> identity = IdentityOf(files, directory);
    if (!identity) continue;
    if (std::find(locked.begin(), locked.end(), *identity) != locked.end()) continue;
    DosDirectoryLock& lock = state.SaveLocks.emplace_back();
    switch (files.LockDirectory(lock, directory)) {
      case DirectoryLockOutcome::Locked: locked.push_back(*identity); break;
      case DirectoryLockOutcome::NotOpened: state.SaveLocks.pop_back(); break;
      case DirectoryLockOutcome::HeldElsewhere: {
        std::string hostPath = lock.hostPath;
        state.SaveLocks.pop_back();
        ReleaseSaveLocks(state);
        return hostPath;
      }
    }
  }
  return std::nullopt;
}

void ReleaseSaveLocks(ProgramState& state) {
  // Each lock is released as it goes.
  state.SaveLocks.clear();
}

}  // namespace quorvel
