// DosFiles' copies: whole files copied onto files made for them, several at
// a time where the host can.

#include <cerrno>
#include <unordered_set>
#include <utility>

#include "platform/files/dos_error_codes.h"
#include "platform/files/dos_files_internal.h"

namespace quorvel {

using namespace dos_files_internal;

namespace {

// A host position no file ever has: the next read or write seeks first.
constexpr std::uint64_t UnknownHostPosition = ~std::uint64_t{0};

}  // namespace

std::uint64_t DosFiles::CopyWholeFile(DosFile& from, DosFile& to, std::uint64_t* sourceSize,
                                      Where where) {
  *sourceSize = 0;
  if (!from.isOpen()) ThrowNotOpen(from, "copy", where);
  if (!to.isOpen()) ThrowNotOpen(to, "copy", where);
  if (!to.writable) {
    throw FatalError(DosAccessDenied,
                     Detail("write", to.hostPath, "the file is open for reading only"), where);
  }
  const std::string both = from.hostPath + " to " + to.hostPath;
  if (int error = host_.FileSize(from.handle, sourceSize); error != 0) {
    throw SizeFailure(from.hostPath, error, where);
  }
  // The host copies from where both descriptors stand: the source's at its
  // start, the destination's at the DOS position. What was read ahead is
  // of no use afterwards.
  ForgetReadAhead(from);
  ForgetReadAhead(to);
  from.position = 0;
  for (DosFile* file : {&from, &to}) {
    if (file->hostPosition == file->position) continue;
    if (int error = host_.Seek(file->handle, file->position); error != 0) {
      throw FatalError(DosErrorCode(error, file == &from ? ErrnoContext::Reading
                                                         : ErrnoContext::Writing),
                       Detail("copy", both, ErrnoText(error)), where);
    }
    file->hostPosition = file->position;
  }
  RememberWritten(to.hostPath);
  std::uint64_t copied = 0;
  const int error = host_.CopyContents(from.handle, to.handle, &copied);
  // The destination moved on by what it took. Where the source stands after
  // a short copy is the host's to know: it is sought again before its next
  // use.
  to.position += copied;
  to.hostPosition = to.position;
  from.position = copied;
  from.hostPosition = UnknownHostPosition;
  if (error != 0) throw CopyFailure(from.hostPath, to.hostPath, error, where);
  return copied;
}

void DosFiles::CopyAlone(DosFileCopy& copy, bool exactTried, Where where) {
  DosFile from;
  DosFile to;
  const bool haveSource = !copy.source.empty();
  if (haveSource) {
    std::string reason;
    copy.sourceCode = OpenExisting(from, copy.source, 1, false, &reason, exactTried);
    if (copy.sourceCode != 0) return;
  }
  try {
    CreateRecordFile(to, copy.destination, 1, where);
    if (haveSource) {
      copy.copied = CopyWholeFile(from, to, &copy.held, where);
      CloseFile(from, where);
    }
    CloseFile(to, where);
  } catch (const FatalError& error) {
    copy.failure = error;
  }
  // What a failure left open is closed as the end of the program would
  // close it; its failure is not the one reported.
  if (from.isOpen()) Release(from);
  if (to.isOpen()) Release(to);
}

void DosFiles::CopyFiles(std::span<DosFileCopy> copies, Where where) {
  constexpr std::size_t Apart = ~std::size_t{0};
  Resolver resolver(host_, drives_, *directoryCache_);
  std::vector<HostFileCopy> together;
  together.reserve(copies.size());
  // For each copy: its place in `together`, or Apart when it runs alone.
  std::vector<std::size_t> placeOf(copies.size(), Apart);
  std::vector<bool> makesNew(copies.size(), false);
  std::vector<bool> settled(copies.size(), false);
  // The files this call reads and makes, by their exact names without
  // regard to case: a copy that touches a file an earlier one makes, or
  // makes one an earlier one reads, waits for it and runs alone afterwards.
  std::unordered_set<std::string> sources;
  std::unordered_set<std::string> destinations;

  for (std::size_t i = 0; i < copies.size(); ++i) {
    DosFileCopy& copy = copies[i];
    copy.sourceCode = 0;
    copy.held = 0;
    copy.copied = 0;
    copy.failure.reset();
    std::string source;
    std::string destination;
    // A name without an exact host path runs alone, where its open or its
    // create says what is wrong with it.
    if (!copy.source.empty() && !resolver.ExactPath(copy.source, &source)) continue;
    if (!resolver.ExactPath(copy.destination, &destination)) continue;
    const std::string foldedSource = Folded(source);
    const std::string foldedDestination = Folded(destination);
    const bool waits = destinations.count(foldedDestination) != 0 ||
                       sources.count(foldedDestination) != 0 ||
                       (!source.empty() && destinations.count(foldedSource) != 0);
    destinations.insert(foldedDestination);
    if (!source.empty()) sources.insert(foldedSource);
    if (waits) continue;
    // Where the destination is made is known before any copy begins; the
    // source is opened by its exact name, as an open tries first.
    const Lookup to = resolver.ResolveNew(copy.destination);
    if (to.outcome == Lookup::Failed) {
      copy.failure = FatalError(to.code, Detail("create", to.path, to.reason), where);
      settled[i] = true;
      continue;
    }
    makesNew[i] = to.outcome == Lookup::Missing;
    placeOf[i] = together.size();
    HostFileCopy& job = together.emplace_back();
    job.source = std::move(source);
    job.destination = to.path;
  }
  if (!together.empty()) host_.CopyFiles(together);

  // The destinations made are known before anything else is looked up.
  for (std::size_t i = 0; i < copies.size(); ++i) {
    if (placeOf[i] == Apart) continue;
    const HostFileCopy& done = together[placeOf[i]];
    const bool made = done.failedAt != HostCopyStep::OpenSource &&
                      done.failedAt != HostCopyStep::CreateDestination;
    if (!made) continue;
    RememberWritten(done.destination);
    if (makesNew[i]) directoryCache_->Added(HostDirectoryOf(done.destination), NameOf(done.destination));
  }

  for (std::size_t i = 0; i < copies.size(); ++i) {
    DosFileCopy& copy = copies[i];
    if (settled[i]) continue;
    if (placeOf[i] == Apart) {
      CopyAlone(copy, false, where);
      continue;
    }
    const HostFileCopy& done = together[placeOf[i]];
    copy.held = done.held;
    copy.copied = done.copied;
    switch (done.failedAt) {
      case HostCopyStep::None: break;
      case HostCopyStep::OpenSource:
        // No file of the exact name: the open looks without regard to case.
        if (MeansAbsent(done.error)) {
          CopyAlone(copy, true, where);
        } else {
          copy.sourceCode = DosErrorCode(done.error, ErrnoContext::LookupLast);
        }
        break;
      case HostCopyStep::CreateDestination:
        copy.failure = CreateFailure(done.destination, done.error, where);
        break;
      case HostCopyStep::SourceSize:
        copy.failure = SizeFailure(done.source, done.error, where);
        break;
      case HostCopyStep::Copy:
        copy.failure = CopyFailure(done.source, done.destination, done.error, where);
        break;
      case HostCopyStep::CloseSource:
        copy.failure = CloseFailure(done.source, done.error, false, where);
        break;
      case HostCopyStep::CloseDestination:
        copy.failure = CloseFailure(done.destination, done.error, true, where);
        break;
    }
  }
}
}  // namespace quorvel
