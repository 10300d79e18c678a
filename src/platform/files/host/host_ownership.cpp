#include "platform/files/host/host_ownership.h"

#include <cerrno>

namespace quorvel {

HostOwnership OwnershipOf(const HostStat& stat) { return HostOwnership{stat.uid, stat.gid, stat.mode}; }

int KeepOwnership(HostFiles& host, int fd, const HostOwnership& like) {
  // The owner first: giving a file away clears its set-user-ID bits, which
  // the mode then sets as they were.
  int error = host.ChangeOwner(fd, like.uid, like.gid);
  if (error == EPERM) {
    error = host.ChangeOwner(fd, KeepHostId, like.gid);
    if (error == EPERM) error = 0;
  }
  if (error != 0) return error;
  error = host.ChangeMode(fd, like.mode & 07777);
  return error == EPERM ? 0 : error;
}

}  // namespace quorvel
