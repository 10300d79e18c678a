#pragma once
// Whether the shell's job control can take the program back after a stop.
// The kernel throws away the stop of a process group that is orphaned: one in
// which no member has a parent in the same session but another process group,
// the shell that would continue the job. A program that stopped itself there
// would find its terminal given back for nothing, so it does not stop.

#include <sys/types.h>

#include <functional>
#include <optional>

namespace quorvel {

// What the job-control check needs to know of a process.
struct ProcessIds {
  pid_t parent = 0;  // 0: not known
  pid_t group = 0;
  pid_t session = 0;
};

// Whether the process group of `self` is orphaned, going up from `self`
// through the parents that share its process group: the first parent in
// another process group of the same session is a shell that does job
// control; a parent in another session, or one that cannot be looked up,
// means there is none. `lookUp` gives a process's ids, nothing when it has
// gone.
bool ProcessGroupOrphaned(pid_t self, const std::function<std::optional<ProcessIds>(pid_t)>& lookUp);

// The same for this process, looked up in /proc and by getpgid and getsid.
bool ThisProcessGroupOrphaned();

}  // namespace quorvel
