#pragma once
// One whole file copied onto a file made for it, as a job that the host
// file services may run beside others of its kind.

#include <cstdint>
#include <string>

namespace quorvel {

class HostFiles;

// Where a file copy stopped, in the order its steps run.
enum class HostCopyStep {
  None,               // the copy is complete
  OpenSource,         // Open(source, ReadOnly)
  CreateDestination,  // Open(destination, CreateTruncate)
  SourceSize,         // FileSize of the source
  Copy,               // CopyContents
  CloseSource,
  CloseDestination,
};

struct HostFileCopy {
  std::string source;       // host path; empty: no source, the new file stays empty
  std::string destination;  // host path of the file made, or emptied, for the copy
  // The outcome.
  HostCopyStep failedAt = HostCopyStep::None;
  int error = 0;             // the errno of the step that failed
  std::uint64_t held = 0;    // what the source held
  std::uint64_t copied = 0;  // what reached the destination: fewer than held is a full disk
};

// Runs one copy through `host`'s own operations, one step after another:
// the source opened for reading, the destination created (or emptied), the
// source's size, its contents, then both closed. A step that fails ends the
// copy with what it had opened closed; a short copy is no failure. An
// exception from one of the host's operations leaves the copy with what it
// had opened closed too (host.Close never throws). `copy`'s outcome is set
// afresh.
void CopyOneFile(HostFiles& host, HostFileCopy& copy);

}  // namespace quorvel
