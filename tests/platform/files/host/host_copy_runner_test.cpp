// The runner of copies side by side: each copy ends with its own outcome,
// an exception included; the exception of the lowest-numbered copy that
// threw comes back once every thread has stopped, no copy begins after a
// throw, nothing is left open, and the helper threads block every signal.

#include "platform/files/host/host_copy_runner.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/files/host/real_host_files.h"
#include "support/in_process_program.h"

namespace quorvel {
namespace {

namespace fs = std::filesystem;

// What a copy throws in these tests: like a simulated crash, it derives
// from nothing.
struct Thrown {
  int copy = -1;
};

// The real host files, with a hook at each copy's source open and at each
// copy's CopyContents (given the copy's number, from its source "S<n>"),
// and a count of the descriptors still open.
class HookedHost : public RealHostFiles {
 public:
  std::function<void(int copy)> atSourceOpen;
  std::function<void(int copy)> atCopy;

  int Open(const std::string& path, HostOpenMode mode, int* fd) override {
    const int copy = NumberOf(path);
    if (mode == HostOpenMode::ReadOnly) {
      {
        const std::lock_guard<std::mutex> hold(lock_);
        begun_.insert(copy);
      }
      if (atSourceOpen) atSourceOpen(copy);
    }
    const int error = RealHostFiles::Open(path, mode, fd);
    if (error == 0) {
      const std::lock_guard<std::mutex> hold(lock_);
      copyOf_[*fd] = copy;
    }
    return error;
  }
  int Close(int fd) override {
    {
      const std::lock_guard<std::mutex> hold(lock_);
      copyOf_.erase(fd);
    }
    return RealHostFiles::Close(fd);
  }
  int CopyContents(int fromFd, int toFd, std::uint64_t* copied) override {
    int copy = -1;
    {
      const std::lock_guard<std::mutex> hold(lock_);
      copy = copyOf_.at(fromFd);
    }
    if (atCopy) atCopy(copy);
    return RealHostFiles::CopyContents(fromFd, toFd, copied);
  }

  std::size_t stillOpen() {
    const std::lock_guard<std::mutex> hold(lock_);
    return copyOf_.size();
  }
  std::set<int> begun() {
    const std::lock_guard<std::mutex> hold(lock_);
    return begun_;
  }

 private:
  static int NumberOf(const std::string& path) {
    const std::string name = fs::path(path).filename().string();
    return std::stoi(name.substr(1));
  }
  std::mutex lock_;
  std::map<int, int> copyOf_;  // open descriptor -> copy
  std::set<int> begun_;
};

// `count` copies of small files S<n> to D<n> in `directory`.
std::vector<HostFileCopy> Copies(const fs::path& directory, int count) {
  std::vector<HostFileCopy> copies(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    const std::string n = std::to_string(i);
    std::ofstream(directory / ("S" + n)) << "copy " << n;
    copies[static_cast<std::size_t>(i)].source = (directory / ("S" + n)).string();
    copies[static_cast<std::size_t>(i)].destination = (directory / ("D" + n)).string();
    // An outcome that a copy not begun keeps.
    copies[static_cast<std::size_t>(i)].failedAt = HostCopyStep::CloseDestination;
  }
  return copies;
}

// A meeting point for copies on different threads that gives up after a
// while, so that a runner without threads fails the test instead of
// waiting for ever.
class Meeting {
 public:
  // Waits until `ready` holds; false when it never did.
  bool WaitFor(const std::function<bool()>& ready) {
    std::unique_lock<std::mutex> hold(lock_);
    return changed_.wait_for(hold, std::chrono::seconds(20), ready);
  }
  void Note(const std::function<void()>& change) {
    {
      const std::lock_guard<std::mutex> hold(lock_);
      change();
    }
    changed_.notify_all();
  }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
};

TEST(HostCopyRunner, OnOneThreadNoCopyBeginsAfterOneThrew) {
  testing::TempDirectory temp;
  HookedHost host;
  host.atCopy = [](int copy) {
    if (copy == 3) throw Thrown{copy};
  };
  std::vector<HostFileCopy> copies = Copies(temp.path(), 10);
  try {
    RunHostFileCopies(host, copies, 1);
    ADD_FAILURE() << "nothing was thrown";
  } catch (const Thrown& thrown) {
    EXPECT_EQ(thrown.copy, 3);
  }
  EXPECT_EQ(host.begun(), (std::set<int>{0, 1, 2, 3}));
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(copies[static_cast<std::size_t>(i)].failedAt, HostCopyStep::None) << i;
    EXPECT_TRUE(fs::exists(temp.path() / ("D" + std::to_string(i)))) << i;
  }
  // Copy 3 stopped inside its copy with both files closed; its destination
  // was made and got nothing.
  EXPECT_EQ(fs::file_size(temp.path() / "D3"), 0u);
  for (int i = 4; i < 10; ++i) {
    EXPECT_EQ(copies[static_cast<std::size_t>(i)].failedAt, HostCopyStep::CloseDestination) << i;
    EXPECT_FALSE(fs::exists(temp.path() / ("D" + std::to_string(i)))) << i;
  }
  EXPECT_EQ(host.stillOpen(), 0u);
}

// Copies 1 and 3 throw, 3 first, once the first eight copies (one for each
// thread) have begun; the other six wait for both throws and end some time
// after them. What comes back is copy 1's exception, once those six have
// ended, and no copy after the first eight begins.
TEST(HostCopyRunner, OnEightThreadsTheLowestNumberedThrowComesBackAfterEveryThreadStopped) {
  testing::TempDirectory temp;
  HookedHost host;
  Meeting meeting;
  std::set<int> arrived;
  std::set<int> threw;
  int ended = 0;
  std::atomic<bool> met{true};  // set from the copy threads
  host.atCopy = [&](int copy) {
    if (copy >= 8) return;
    meeting.Note([&] { arrived.insert(copy); });
    if (copy == 3) {
      if (!meeting.WaitFor([&] { return arrived.size() == 8; })) met = false;
      meeting.Note([&] { threw.insert(3); });
      throw Thrown{3};
    }
    if (copy == 1) {
      if (!meeting.WaitFor([&] { return threw.count(3) != 0; })) met = false;
      meeting.Note([&] { threw.insert(1); });
      throw Thrown{1};
    }
    if (!meeting.WaitFor([&] { return threw.size() == 2; })) met = false;
    // Still running when the throws came: the runner must wait for it.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    meeting.Note([&] { ++ended; });
  };
  std::vector<HostFileCopy> copies = Copies(temp.path(), 100);
  try {
    RunHostFileCopies(host, copies, 8);
    ADD_FAILURE() << "nothing was thrown";
  } catch (const Thrown& thrown) {
    EXPECT_EQ(thrown.copy, 1);
    EXPECT_EQ(ended, 6);  // every thread had stopped
  }
  EXPECT_TRUE(met.load()) << "the eight copies did not run side by side";
  for (int i : {0, 2, 4, 5, 6, 7}) {
    EXPECT_EQ(copies[static_cast<std::size_t>(i)].failedAt, HostCopyStep::None) << i;
  }
  EXPECT_EQ(host.begun(), (std::set<int>{0, 1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(host.stillOpen(), 0u);
}

bool Blocked(const sigset_t& mask) {
  return sigismember(&mask, SIGINT) == 1 && sigismember(&mask, SIGTERM) == 1 &&
         sigismember(&mask, SIGWINCH) == 1;
}

TEST(HostCopyRunner, HelperThreadsBlockEverySignalAndTheCallersMaskStays) {
  testing::TempDirectory temp;
  HookedHost host;
  const std::thread::id caller = std::this_thread::get_id();
  Meeting meeting;
  std::set<int> arrived;
  std::mutex lock;
  int helperCopies = 0;
  bool helperUnblocked = false;
  bool callerBlocked = false;
  host.atSourceOpen = [&](int copy) {
    sigset_t mask;
    pthread_sigmask(SIG_SETMASK, nullptr, &mask);
    {
      const std::lock_guard<std::mutex> hold(lock);
      if (std::this_thread::get_id() == caller) {
        callerBlocked |= sigismember(&mask, SIGINT) == 1;
      } else {
        ++helperCopies;
        helperUnblocked |= !Blocked(mask);
      }
    }
    // The first two copies meet: two threads at least run copies.
    if (copy < 2) {
      meeting.Note([&] { arrived.insert(copy); });
      meeting.WaitFor([&] { return arrived.size() == 2; });
    }
  };
  sigset_t before;
  pthread_sigmask(SIG_SETMASK, nullptr, &before);
  ASSERT_FALSE(sigismember(&before, SIGINT));
  std::vector<HostFileCopy> copies = Copies(temp.path(), 40);
  RunHostFileCopies(host, copies, 8);
  sigset_t after;
  pthread_sigmask(SIG_SETMASK, nullptr, &after);
  EXPECT_FALSE(sigismember(&after, SIGINT));
  EXPECT_GT(helperCopies, 0);
  EXPECT_FALSE(helperUnblocked);
  EXPECT_FALSE(callerBlocked);
  for (const HostFileCopy& copy : copies) EXPECT_EQ(copy.failedAt, HostCopyStep::None);
}

}  // namespace
}  // namespace quorvel
