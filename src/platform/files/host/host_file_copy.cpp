#include "platform/files/host/host_file_copy.h"

#include "platform/files/host/host_files.h"
#include "platform/files/host/host_ownership.h"

namespace quorvel {

namespace {

// A descriptor of the copy, closed through the host: by Close, whose
// outcome the copy reports, or on the way out of an exception by the
// destructor, so that a copy stopped midway leaves nothing open.
class CopyDescriptor {
 public:
  explicit CopyDescriptor(HostFiles& host) : host_(host) {}
  ~CopyDescriptor() {
    if (fd_ >= 0) host_.Close(fd_);
  }
  CopyDescriptor(const CopyDescriptor&) = delete;
  CopyDescriptor& operator=(const CopyDescriptor&) = delete;

  int Open(const std::string& path, HostOpenMode mode) {
    int opened = -1;
    const int error = host_.Open(path, mode, &opened);
    if (error == 0) fd_ = opened;
    return error;
  }
  int Close() {
    const int closing = fd_;
    fd_ = -1;
    return host_.Close(closing);
  }
  int fd() const { return fd_; }

 private:
  HostFiles& host_;
  int fd_ = -1;
};

}  // namespace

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
  // Made in this order, the guards close the source first, as the steps do.
  CopyDescriptor to(host);
  CopyDescriptor from(host);
  if (haveSource) {
    if (int error = from.Open(copy.source, HostOpenMode::ReadOnly); error != 0) {
      return fail(HostCopyStep::OpenSource, error);
    }
  }
  if (int error = to.Open(copy.destination, HostOpenMode::CreateTruncate); error != 0) {
    return fail(HostCopyStep::CreateDestination, error);
  }
  if (haveSource) {
    HostStat source;
    if (int error = host.FileStat(from.fd(), &source); error != 0) return fail(HostCopyStep::SourceSize, error);
    copy.held = source.size;
    if (int error = KeepOwnership(host, to.fd(), OwnershipOf(source)); error != 0) {
      return fail(HostCopyStep::Ownership, error);
    }
    if (int error = host.CopyContents(from.fd(), to.fd(), &copy.copied); error != 0) {
      return fail(HostCopyStep::Copy, error);
    }
    if (int closed = from.Close(); closed != 0) return fail(HostCopyStep::CloseSource, closed);
  } else if (copy.emptyOwnership) {
    if (int error = KeepOwnership(host, to.fd(), *copy.emptyOwnership); error != 0) {
      return fail(HostCopyStep::Ownership, error);
    }
  }
  if (int closed = to.Close(); closed != 0) fail(HostCopyStep::CloseDestination, closed);
}

}  // namespace quorvel
