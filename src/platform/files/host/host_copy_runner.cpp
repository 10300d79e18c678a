#include "platform/files/host/host_copy_runner.h"

#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace quorvel {

void RunHostFileCopies(HostFiles& host, std::span<HostFileCopy> copies, std::size_t threads) {
  // Which copy comes next, and whether one has thrown, change together under
  // the lock: a copy is begun only while none has thrown.
  std::mutex lock;
  std::size_t next = 0;
  bool thrown = false;
  std::vector<std::exception_ptr> outcomes(copies.size());
  auto take = [&](std::size_t* index) {
    const std::lock_guard<std::mutex> hold(lock);
    if (thrown || next >= copies.size()) return false;
    *index = next++;
    return true;
  };
  auto work = [&]() noexcept {
    for (std::size_t i = 0; take(&i);) {
      try {
        CopyOneFile(host, copies[i]);
      } catch (...) {
        outcomes[i] = std::current_exception();
        const std::lock_guard<std::mutex> hold(lock);
        thrown = true;
      }
    }
  };

  std::vector<std::thread> helpers;
  const std::size_t wanted = std::min(threads, copies.size());
  if (wanted > 1) {
    helpers.reserve(wanted - 1);
    sigset_t all;
    sigset_t before;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &before);
    for (std::size_t t = 1; t < wanted; ++t) {
      try {
        helpers.emplace_back(work);
      } catch (const std::system_error&) {
        break;  // no thread to be had: fewer do the work
      }
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
  }
  work();
  for (std::thread& helper : helpers) helper.join();
  for (const std::exception_ptr& outcome : outcomes) {
    if (outcome) std::rethrow_exception(outcome);
  }
}

}  // namespace quorvel
