#include "platform/console/terminal/job_control.h"

#include <gtest/gtest.h>

#include <map>
#include <sys/wait.h>
#include <unistd.h>

namespace quorvel {
namespace {

// Process trees made up for the check: pid -> {parent, group, session}.
using Tree = std::map<pid_t, ProcessIds>;

bool Orphaned(const Tree& tree, pid_t self) {
  return ProcessGroupOrphaned(self, [&](pid_t pid) -> std::optional<ProcessIds> {
    const auto found = tree.find(pid);
    if (found == tree.end()) return std::nullopt;
    return found->second;
  });
}

TEST(JobControl, AGroupIsOrphanedUnlessAShellOfItsSessionStandsAboveIt) {
  struct Case {
    const char* name;
    Tree tree;
    bool orphaned;
  };
  const Case cases[] = {
      {"started by an interactive shell: its own group, the shell's session",
       {{100, {1, 100, 100}}, {200, {100, 200, 100}}}, false},
      {"through a script in the same job: the script's parent is the shell",
       {{100, {1, 100, 100}}, {200, {100, 200, 100}}, {201, {200, 200, 100}}}, false},
      {"a session leader (setsid, a pty's first process): the parent is in another session",
       {{50, {1, 50, 50}}, {300, {50, 300, 300}}}, true},
      {"the shell that started the job has gone: adopted by init",
       {{1, {0, 1, 1}}, {200, {1, 200, 100}}}, true},
      {"a parent that cannot be looked up",
       {{200, {150, 200, 100}}}, true},
      {"every parent in the group up to one outside the session",
       {{10, {1, 10, 10}}, {200, {10, 200, 100}}, {201, {200, 200, 100}}}, true},
      {"a parent not known",
       {{200, {0, 200, 100}}}, true},
  };
  for (const Case& c : cases) {
    // The process checked is the one of the highest pid.
    EXPECT_EQ(Orphaned(c.tree, c.tree.rbegin()->first), c.orphaned) << c.name;
  }
  EXPECT_TRUE(Orphaned({}, 7)) << "a process that cannot be looked up";

  // A loop in what the lookup says ends the check.
  const Tree loop = {{200, {201, 200, 100}}, {201, {200, 200, 100}}};
  EXPECT_TRUE(Orphaned(loop, 200));
}

// The real lookup, in a child of this test put in a new process group of this
// session (as a job-control shell starts a job) or in a session of its own
// (as setsid does): the child reports what the check says of it.
TEST(JobControl, ThisProcessIsLookedUpAsTheKernelSeesIt) {
  enum class Arrangement { NewGroup, NewSession };
  struct Case {
    Arrangement arrangement;
    bool orphaned;
  };
  for (const Case c : {Case{Arrangement::NewGroup, false}, Case{Arrangement::NewSession, true}}) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const int made = c.arrangement == Arrangement::NewGroup ? setpgid(0, 0) : static_cast<int>(setsid());
      if (made < 0) _exit(2);
      _exit(ThisProcessGroupOrphaned() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), c.orphaned ? 1 : 0)
        << (c.arrangement == Arrangement::NewGroup ? "a new group of this session" : "a session of its own");
  }
}

}  // namespace
}  // namespace quorvel
