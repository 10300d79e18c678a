#pragma once
// The runner of file copies side by side: the host's CopyFiles, real or in a
// test's fault layer, hands its copies to it.

#include <cstddef>
#include <span>

#include "platform/files/host/host_file_copy.h"

namespace quorvel {

// Runs every copy as CopyOneFile runs it, through `host`'s own operations,
// on up to `threads` threads: the calling thread and helpers, which start
// with every signal blocked so that a signal always reaches the program's
// own thread. Each thread takes the next copy not yet begun; one thread runs
// them all in order on the calling thread.
//
// A copy that throws (a test's simulated crash, a failed allocation) ends
// with that exception as its outcome instead of ending the program: no copy
// begins after it, and once every thread has stopped the exception of the
// lowest-numbered copy that threw is rethrown. Copies not begun keep the
// outcome they had.
void RunHostFileCopies(HostFiles& host, std::span<HostFileCopy> copies, std::size_t threads);

}  // namespace quorvel
