// DosFiles' copies: whole files copied onto files made for them, several at
// a time where the host can, all through the host's one copy call.

#include <cerrno>
#include <unordered_set>
#include <utility>

#include "platform/files/dos_error_codes.h"
#include "platform/files/dos_files_internal.h"

namespace quorvel {

using namespace dos_files_internal;

namespace {

// The fatal error that a host copy's outcome stands for: the stop that the
// create, the source's size, the copy or a close would each raise as a
// call of its own, and a destination that took fewer bytes than its source
// held, as WriteAll stops. Nothing for a complete copy; a source that did
// not open is a code of its own (DosFileCopy::sourceCode).
std::optional<FatalError> FailureOf(const HostFileCopy& done, const CallSite& where) {
  const int error = done.error;
  switch (done.failedAt) {
    case HostCopyStep::None:
      if (done.copied < done.held) {
        return ShortWriteFailure(done.destination, done.copied, done.held, where);
      }
      return std::nullopt;
    case HostCopyStep::OpenSource:
      return std::nullopt;
    case HostCopyStep::CreateDestination:
      return CreateFailure(done.destination, error, where);
    case HostCopyStep::SourceSize:
      return FatalError(DosErrorCode(error, ErrnoContext::Reading),
                        Detail("size of", done.source, ErrnoText(error)), where);
    case HostCopyStep::Ownership:
      return FatalError(DosErrorCode(error, ErrnoContext::Writing),
                        Detail("set the owner and mode of", done.destination, ErrnoText(error)), where);
    case HostCopyStep::Copy:
      return FatalError(DosErrorCode(error, ErrnoContext::Writing),
                        Detail("copy", done.source + " to " + done.destination, ErrnoText(error)),
                        where);
    case HostCopyStep::CloseSource:
      return CloseFailure(done.source, error, false, where);
    case HostCopyStep::CloseDestination:
      return CloseFailure(done.destination, error, true, where);
  }
  return std::nullopt;
}

}  // namespace

void DosFiles::CopyFiles(std::span<DosFileCopy> copies, Where where) {
  // The files this call reads and makes, by their exact names without
  // regard to case: a copy that touches a file an earlier one makes, or
  // makes one an earlier one reads, runs after the others, alone and in
  // order, each through the same host call.
  Resolver resolver(host_, drives_, *directoryCache_);
  std::unordered_set<std::string> sources;
  std::unordered_set<std::string> destinations;
  std::vector<std::size_t> together;
  std::vector<std::size_t> after;
  for (std::size_t i = 0; i < copies.size(); ++i) {
    DosFileCopy& copy = copies[i];
    copy.sourceCode = 0;
    copy.held = 0;
    copy.copied = 0;
    copy.failure.reset();
    // A name without an exact host path touches no file: its lookup fails.
    std::string source;
    std::string destination;
    const bool haveSource = !copy.source.empty() && resolver.ExactPath(copy.source, &source);
    const bool haveDestination = resolver.ExactPath(copy.destination, &destination);
    const std::string foldedSource = Folded(source);
    const std::string foldedDestination = Folded(destination);
    const bool waits = (haveDestination && (destinations.count(foldedDestination) != 0 ||
                                            sources.count(foldedDestination) != 0)) ||
                       (haveSource && destinations.count(foldedSource) != 0);
    if (haveDestination) destinations.insert(foldedDestination);
    if (haveSource) sources.insert(foldedSource);
    (waits ? after : together).push_back(i);
  }
  CopyBatch(copies, together, where);
  for (const std::size_t i : after) CopyBatch(copies, std::span(&i, 1), where);
}

void DosFiles::CopyBatch(std::span<DosFileCopy> copies, std::span<const std::size_t> batch,
                         Where where) {
  // Every source and every destination is looked up before the first copy
  // begins: the host's copies run on other threads, and the lookups go
  // through the directory cache.
  Resolver resolver(host_, drives_, *directoryCache_);
  std::vector<HostFileCopy> jobs;
  jobs.reserve(batch.size());
  std::vector<std::size_t> copyOf;  // for each job, the copy it makes
  std::vector<bool> makesNew;       // for each job, whether no entry of its name was there
  for (const std::size_t i : batch) {
    DosFileCopy& copy = copies[i];
    std::string source;
    if (!copy.source.empty()) {
      const Lookup from = resolver.Resolve(copy.source);
      if (from.outcome != Lookup::Found) {
        // A source that does not open leaves its destination unmade.
        copy.sourceCode = from.outcome == Lookup::Missing ? DosFileNotFound : from.code;
        continue;
      }
      source = from.path;
    }
    const Lookup to = resolver.ResolveNew(copy.destination);
    if (to.outcome == Lookup::Failed) {
      copy.failure = FatalError(to.code, Detail("create", to.path, to.reason), where);
      continue;
    }
    copyOf.push_back(i);
    makesNew.push_back(to.outcome == Lookup::Missing);
    HostFileCopy& job = jobs.emplace_back();
    job.source = std::move(source);
    job.destination = to.path;
    job.emptyOwnership = copy.emptyOwnership;
  }
  if (jobs.empty()) return;
  host_.CopyFiles(jobs);

  for (std::size_t j = 0; j < jobs.size(); ++j) {
    const HostFileCopy& done = jobs[j];
    DosFileCopy& copy = copies[copyOf[j]];
    // A destination counts as made unless its source or its create failed.
    const bool made = done.failedAt != HostCopyStep::OpenSource &&
                      done.failedAt != HostCopyStep::CreateDestination;
    if (made) {
      RememberWritten(done.destination);
      if (makesNew[j]) directoryCache_->Added(HostDirectoryOf(done.destination), NameOf(done.destination));
    }
    copy.held = done.held;
    copy.copied = done.copied;
    if (done.failedAt == HostCopyStep::OpenSource) {
      copy.sourceCode = DosErrorCode(done.error, ErrnoContext::LookupLast);
    } else {
      copy.failure = FailureOf(done, where);
    }
  }
}

}  // namespace quorvel
