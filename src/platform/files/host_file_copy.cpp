/*
 * Carries out one copy request through HostFiles and leaves the outcome in the request itself: the
 * failed step and its error, the source's size and the bytes copied. An empty source path just
 * yields an empty destination.
 */
#include "platform/files/host_file_copy.h"

#include "platform/files/host_files.h"

namespace quorvel {

void CopyOneFile(HostFiles& host, HostFileCopy& copy) {
  copy.failedAt = HostCopyStep::None;
  copy.error = 0;
  copy.held = 0;
  copy.copied = 0;
  auto fail = [&](HostCopyStep step, int error) {
    copy.failedAt = step;
    copy.error = error;
  };
  const bool haveSource = !copy.source.empty();
  int from = -1;
  if (haveSource) {
    // The source opens first, so one that cannot be opened leaves an existing destination
    // untouched.
    if (int error = host.Open(copy.source, HostOpenMode::ReadOnly, &from); error != 0) {
      return fail(HostCopyStep::OpenSource, error);
    }
  }
  int to = -1;
  if (int error = host.Open(copy.destination, HostOpenMode::CreateTruncate, &to); error != 0) {
    if (haveSource) host.Close(from);
    return fail(HostCopyStep::CreateDestination, error);
  }
  if (haveSource) {
    int error = host.FileSize(from, &copy.held);
    HostCopyStep step = HostCopyStep::SourceSize;
    if (error == 0) {
      error = host.CopyContents(from, to, &copy.copied);
      step = HostCopyStep::Copy;
    }
    if (error != 0) {
      host.Close(from);
      host.Close(to);
      return fail(step, error);
    }
    if (int closed = host.Close(from); closed != 0) {
      host.Close(to);
      return fail(HostCopyStep::CloseSource, closed);
    }
  }
  // A failed close fails the copy too: a file system may report a late write error only here.
  if (int closed = host.Close(to); closed != 0) fail(HostCopyStep::CloseDestination, closed);
}

}  // namespace quorvel
