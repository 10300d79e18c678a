#include "platform/console/terminal/job_control.h"

#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

namespace quorvel {

namespace {

// Far more parents than any chain of scripts has: a loop in what /proc
// says cannot keep the check going.
constexpr int MostParents = 64;

// The parent's pid from /proc/<pid>/stat ("pid (name) state ppid ..."), 0 when
// it cannot be read. The name may hold blanks and brackets, so the fields
// are counted from the last ')'.
pid_t ParentFromProc(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return 0;
  const std::size_t nameEnd = line.rfind(')');
  if (nameEnd == std::string::npos) return 0;
  std::istringstream fields(line.substr(nameEnd + 1));
  char state = 0;
  long parent = 0;
  if (!(fields >> state >> parent) || parent < 0) return 0;
  return static_cast<pid_t>(parent);
}

std::optional<ProcessIds> LookUp(pid_t pid) {
  ProcessIds ids;
  ids.group = getpgid(pid);
  ids.session = getsid(pid);
  if (ids.group < 0 || ids.session < 0) return std::nullopt;
  ids.parent = pid == getpid() ? getppid() : ParentFromProc(pid);
  return ids;
}

}  // namespace

bool ProcessGroupOrphaned(pid_t self, const std::function<std::optional<ProcessIds>(pid_t)>& lookUp) {
  std::optional<ProcessIds> ids = lookUp(self);
  if (!ids) return true;
  const pid_t group = ids->group;
  const pid_t session = ids->session;
  for (int step = 0; step < MostParents; ++step) {
    if (ids->parent <= 0) return true;
    const std::optional<ProcessIds> parent = lookUp(ids->parent);
    if (!parent || parent->session != session) return true;
    if (parent->group != group) return false;
    ids = parent;
  }
  return true;
}

bool ThisProcessGroupOrphaned() { return ProcessGroupOrphaned(getpid(), LookUp); }

}  // namespace quorvel
