#pragma once
// One whole file copied onto a file made for it, as a job that the host
// file services may run beside others of its kind.

#include <cstdint>
#include <optional>
#include <string>

namespace quorvel {

class HostFiles;

// The owner, group and permission bits a file takes (KeepOwnership).
struct HostOwnership {
  std::uint32_t uid = 0;
  std::uint32_t gid = 0;
  std::uint32_t mode = 0;
  bool operator==(const HostOwnership&) const = default;
};

// Where a file copy stopped, in the order its steps run.
enum class HostCopyStep {
  None,               // the copy is complete
  OpenSource,         // Open(source, ReadOnly)
  CreateDestination,  // Open(destination, CreateTruncate)
  SourceSize,         // FileStat of the source
  Ownership,          // the destination given the source's owner and mode
  Copy,               // CopyContents
  CloseSource,
  CloseDestination,
};

struct HostFileCopy {
  std::string source;       // host path; empty: no source, the new file stays empty
  std::string destination;  // host path of the file made, or emptied, for the copy
  // What a destination without a source takes as its owner, group and
  // mode; nothing: what its create gives it. One with a source takes the
  // source's.
  std::optional<HostOwnership> emptyOwnership;
  // The outcome.
  HostCopyStep failedAt = HostCopyStep::None;
  int error = 0;             // the errno of the step that failed
  std::uint64_t held = 0;    // what the source held
  std::uint64_t copied = 0;  // what reached the destination: fewer than held is a full disk
};

// Runs one copy through `host`'s own operations, one step after another:
// the source opened for reading, the destination created (or emptied), the
// source's size, owner and mode, which the destination takes before a byte
// is copied into it, the contents, then both closed. A step that fails ends the
// copy with what it had opened closed; a short copy is no failure. An
// exception from one of the host's operations leaves the copy with what it
// had opened closed too (host.Close never throws). `copy`'s outcome is set
// afresh.
void CopyOneFile(HostFiles& host, HostFileCopy& copy);

}  // namespace quorvel
