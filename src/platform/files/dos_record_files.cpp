// DosFiles' record files: opening (an existing file, for reading and
// writing or for reading only), creating, closing, and records and bytes
// read through a read-ahead and written straight through.

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "platform/files/dos_error_codes.h"
#include "platform/files/dos_files_internal.h"
#include "platform/files/host/host_ownership.h"

namespace quorvel {

using namespace dos_files_internal;

namespace {

// Sequential record reads fetch this much at once: a whole FILES.RA is read
// in a few hundred calls, not one per record.
constexpr std::size_t ReadAheadSize = std::size_t{64} * 1024;
// A request at least this large is read straight into the caller's buffer,
// never through the read-ahead: a copy block is moved once, not twice.
constexpr std::size_t DirectReadSize = 4096;

void ForgetReadAhead(DosFile& file) {
  file.readAhead.clear();
  file.readAheadStart = 0;
}

// A file object about to be opened or created under `name`: nothing of what
// it held before carries over.
void StartAfresh(DosFile& file, const std::string& name, std::uint32_t recordSize) {
  file.name = name;
  file.recordSize = recordSize;
  file.writable = false;
  file.position = 0;
  ForgetReadAhead(file);
}

// Why an open failed, in the words the operator is given: "no such file",
// "no such directory", "permission denied", or the lookup's own account (a
// drive that is not mapped, names that differ only in case).
std::string OpenFailureReason(const Lookup& lookup) {
  if (lookup.outcome == Lookup::Missing) return "no such file";
  switch (lookup.error) {
    case ENOENT:
    case ENOTDIR:
      return "no such directory";
    case EACCES:
      return "permission denied";
    default:
      return lookup.reason;
  }
}

std::string HostOpenFailureReason(int error) {
  switch (error) {
    case ENOENT:
      return "no such file";
    case EACCES:
      return "permission denied";
    default:
      return ErrnoText(error);
  }
}

}  // namespace


void DosFiles::Opened(DosFile& file, int handle, std::string hostPath, bool writable) {
  file.handle = handle;
  file.hostPath = std::move(hostPath);
  file.writable = writable;
  file.position = 0;
  file.hostPosition = 0;
  ForgetReadAhead(file);
  file.owner = this;
  openFiles_.push_back(&file);
}

int DosFiles::Release(DosFile& file) {
  const int handle = file.handle;
  file.handle = -1;
  file.owner = nullptr;
  ForgetReadAhead(file);
  openFiles_.erase(std::remove(openFiles_.begin(), openFiles_.end(), &file), openFiles_.end());
  return host_.Close(handle);
}


int DosFiles::OpenExisting(DosFile& file, std::string_view givenName, std::uint32_t recordSize,
                           bool forWriting, std::string* reason) {
  const std::string name(givenName);  // the view may be of file.name itself
  if (file.isOpen()) {
    // Opening an open file object closes it first, as DOS programs expect.
    const bool wasWritable = file.writable;
    if (int error = Release(file); error != 0 && wasWritable) {
      *reason = ErrnoText(error);
      return DosErrorCode(error, ErrnoContext::Writing);
    }
  }
  StartAfresh(file, name, recordSize);
  const HostOpenMode mode = forWriting ? HostOpenMode::ReadWrite : HostOpenMode::ReadOnly;
  Resolver resolver(host_, drives_, *directoryCache_);

  // A name spelt as on the disk is opened straight away: the open finds the
  // entry as a lookup would, and an exact match is what a lookup takes
  // first. Only a name the open does not find is looked up without regard
  // to case.
  if (std::string exact; resolver.ExactPath(name, &exact)) {
    int handle = -1;
    const int error = host_.Open(exact, mode, &handle);
    if (error == 0) {
      Opened(file, handle, std::move(exact), forWriting);
      return 0;
    }
    if (!MeansAbsent(error)) {
      file.hostPath = exact;
      *reason = HostOpenFailureReason(error);
      return DosErrorCode(error, ErrnoContext::LookupLast);
    }
  }

  const Lookup lookup = resolver.Resolve(name);
  file.hostPath = lookup.path;
  if (lookup.outcome != Lookup::Found) {
    *reason = OpenFailureReason(lookup);
    return lookup.outcome == Lookup::Missing ? DosFileNotFound : lookup.code;
  }
  int handle = -1;
  const int error = host_.Open(lookup.path, mode, &handle);
  if (error != 0) {
    *reason = HostOpenFailureReason(error);
    return DosErrorCode(error, ErrnoContext::LookupLast);
  }
  Opened(file, handle, lookup.path, forWriting);
  return 0;
}

int DosFiles::TryOpenRecordFile(DosFile& file, std::string_view name, std::uint32_t recordSize,
                                std::string* reason) {
  std::string ignored;
  return OpenExisting(file, name, recordSize, true, reason != nullptr ? reason : &ignored);
}

int DosFiles::TryOpenForReading(DosFile& file, std::string_view name, std::uint32_t recordSize,
                                std::string* reason) {
  std::string ignored;
  return OpenExisting(file, name, recordSize, false, reason != nullptr ? reason : &ignored);
}

void DosFiles::OpenRecordFile(DosFile& file, std::string_view name, std::uint32_t recordSize,
                              Where where) {
  std::string reason;
  if (int code = OpenExisting(file, name, recordSize, true, &reason); code != 0) {
    throw FatalError(code, Detail("open", ShownName(file), reason), where);
  }
}

void DosFiles::CreateRecordFile(DosFile& file, std::string_view name, std::uint32_t recordSize,
                                Where where) {
  Create(file, name, recordSize, HostOpenMode::CreateTruncate, where);
}

void DosFiles::CreateSharedFile(DosFile& file, std::string_view name, std::uint32_t recordSize,
                                Where where) {
  Create(file, name, recordSize, HostOpenMode::CreateShared, where);
}

void DosFiles::KeepOwnership(DosFile& file, const HostOwnership& like, Where where) {
  if (!file.isOpen()) ThrowNotOpen(file, "set the owner of", where);
  if (int error = quorvel::KeepOwnership(host_, file.handle, like); error != 0) {
    throw FatalError(DosErrorCode(error, ErrnoContext::Writing),
                     Detail("set the owner and mode of", file.hostPath, ErrnoText(error)), where);
  }
}

int DosFiles::LookAtFile(std::string_view name, HostStat* stat) {
  const Lookup lookup = Resolver(host_, drives_, *directoryCache_).Resolve(name);
  if (lookup.outcome == Lookup::Missing) return DosFileNotFound;
  if (lookup.outcome == Lookup::Failed) return lookup.code;
  if (int error = host_.Stat(lookup.path, stat); error != 0) {
    return MeansAbsent(error) ? DosFileNotFound : DosErrorCode(error, ErrnoContext::Reading);
  }
  return 0;
}

int DosFiles::KeepsModes(std::string_view name, bool* keeps) {
  const Lookup lookup = Resolver(host_, drives_, *directoryCache_).Resolve(name);
  if (lookup.outcome == Lookup::Missing) return DosPathNotFound;
  if (lookup.outcome == Lookup::Failed) return lookup.code;
  if (int error = host_.FileSystemKeepsModes(lookup.path, keeps); error != 0) {
    return MeansAbsent(error) ? DosPathNotFound : DosErrorCode(error, ErrnoContext::Reading);
  }
  return 0;
}

void DosFiles::Create(DosFile& file, std::string_view givenName, std::uint32_t recordSize,
                      HostOpenMode mode, Where where) {
  const std::string name(givenName);  // the view may be of file.name itself
  if (file.isOpen()) CloseFile(file, where);
  StartAfresh(file, name, recordSize);

  // An existing file in any case is the one emptied: a second file that
  // differs from it only in case would leave DOS's view of the directory
  // ambiguous.
  const Lookup lookup = Resolver(host_, drives_, *directoryCache_).ResolveNew(name);
  file.hostPath = lookup.path;
  if (lookup.outcome == Lookup::Failed) {
    throw FatalError(lookup.code, Detail("create", lookup.path, lookup.reason), where);
  }
  int handle = -1;
  const int error = host_.Open(lookup.path, mode, &handle);
  if (error != 0) throw CreateFailure(lookup.path, error, where);
  Opened(file, handle, lookup.path, true);
  RememberWritten(lookup.path);
  if (lookup.outcome == Lookup::Missing) {
    directoryCache_->Added(HostDirectoryOf(lookup.path), NameOf(lookup.path));
  }
}

void DosFiles::CloseFile(DosFile& file, Where where) {
  if (!file.isOpen()) ThrowNotOpen(file, "close", where);
  const bool wasWritable = file.writable;
  if (int error = Release(file); error != 0) {
    throw CloseFailure(file.hostPath, error, wasWritable, where);
  }
}

// ---------------------------------------------------------------------------
// Reading and writing

int DosFiles::BufferedRead(DosFile& file, std::uint8_t* out, std::size_t count,
                           std::size_t* moved, bool wholeCount) {
  *moved = 0;
  while (*moved < count) {
    const std::uint64_t bufferEnd = file.readAheadStart + file.readAhead.size();
    if (file.position >= file.readAheadStart && file.position < bufferEnd) {
      const std::size_t offset = static_cast<std::size_t>(file.position - file.readAheadStart);
      const std::size_t take = std::min(count - *moved, file.readAhead.size() - offset);
      std::memcpy(out + *moved, file.readAhead.data() + offset, take);
      *moved += take;
      file.position += take;
      continue;
    }
    if (count - *moved >= DirectReadSize) {
      ForgetReadAhead(file);
      if (file.hostPosition != file.position) {
        if (int error = host_.Seek(file.handle, file.position); error != 0) return error;
        file.hostPosition = file.position;
      }
      std::size_t got = 0;
      if (int error = host_.Read(file.handle, out + *moved, count - *moved, &got); error != 0) {
        return error;
      }
      *moved += got;
      file.position += got;
      file.hostPosition += got;
      // A file reads short only at its end: unless a whole record is
      // wanted, what one read brought is the answer.
      if (got == 0 || !wholeCount) break;
      continue;
    }
    // Reading on from where the buffer ended (or from the start) is a
    // sequential read and fetches a whole block; a read elsewhere fetches
    // only what it needs, so that single records read in any order cost one
    // call each and no more.
    const bool sequential =
        (file.readAhead.empty() && file.position == 0) ||
        (!file.readAhead.empty() && file.position == bufferEnd);
    const std::size_t want = sequential ? std::max(ReadAheadSize, count - *moved) : count - *moved;
    if (file.hostPosition != file.position) {
      if (int error = host_.Seek(file.handle, file.position); error != 0) {
        ForgetReadAhead(file);
        return error;
      }
      file.hostPosition = file.position;
    }
    file.readAhead.resize(want);
    std::size_t got = 0;
    if (int error = host_.Read(file.handle, file.readAhead.data(), want, &got); error != 0) {
      ForgetReadAhead(file);
      return error;
    }
    file.readAhead.resize(got);
    file.readAheadStart = file.position;
    file.hostPosition += got;
    if (got == 0) break;  // the end of the file
  }
  return 0;
}

int DosFiles::UnbufferedWrite(DosFile& file, const std::uint8_t* data, std::size_t count,
                              std::size_t* moved) {
  *moved = 0;
  ForgetReadAhead(file);
  if (file.hostPosition != file.position) {
    if (int error = host_.Seek(file.handle, file.position); error != 0) return error;
    file.hostPosition = file.position;
  }
  RememberWritten(file.hostPath);
  const int error = host_.Write(file.handle, data, count, moved);
  file.position += *moved;
  file.hostPosition = file.position;
  return error;
}

void DosFiles::ReadRecord(DosFile& file, std::span<std::uint8_t> record, Where where) {
  if (!file.isOpen()) ThrowNotOpen(file, "read", where);
  if (record.size() != file.recordSize) {
    throw std::invalid_argument("ReadRecord: the buffer is not one record long");
  }
  std::size_t moved = 0;
  if (int error = BufferedRead(file, record.data(), record.size(), &moved, true); error != 0) {
    throw FatalError(DosErrorCode(error, ErrnoContext::Reading),
                     Detail("read", file.hostPath, ErrnoText(error)), where);
  }
  if (moved != record.size()) {
    throw FatalError(DiskReadError, Detail("read", file.hostPath, "the file ends inside a record"),
                     where);
  }
}

void DosFiles::WriteRecord(DosFile& file, std::span<const std::uint8_t> record, Where where) {
  if (!file.isOpen()) ThrowNotOpen(file, "write", where);
  if (record.size() != file.recordSize) {
    throw std::invalid_argument("WriteRecord: the buffer is not one record long");
  }
  WriteAll(file, record, where);
}

void DosFiles::WriteAll(DosFile& file, std::span<const std::uint8_t> bytes, Where where) {
  if (!file.isOpen()) ThrowNotOpen(file, "write", where);
  if (bytes.empty()) return;
  const std::size_t moved = WriteBytes(file, bytes, where);
  if (moved != bytes.size()) throw ShortWriteFailure(file.hostPath, moved, bytes.size(), where);
}

void DosFiles::SeekRecord(DosFile& file, std::uint32_t record, Where where) {
  if (!file.isOpen()) ThrowNotOpen(file, "seek", where);
  // A seek ends the sequential read: the record read after it comes from the
  // disk, not from a read-ahead taken earlier, so a redraw always shows what
  // FILES.RA holds now. The host file moves only when it is next read or
  // written.
  ForgetReadAhead(file);
  file.position = static_cast<std::uint64_t>(record) * file.recordSize;
}

std::uint32_t DosFiles::RecordCount(DosFile& file, Where where) {
  if (!file.isOpen()) ThrowNotOpen(file, "size of", where);
  std::uint64_t size = 0;
  if (int error = host_.FileSize(file.handle, &size); error != 0) {
    throw FatalError(DosErrorCode(error, ErrnoContext::Reading),
                     Detail("size of", file.hostPath, ErrnoText(error)), where);
  }
  const std::uint64_t count = file.recordSize == 0 ? 0 : size / file.recordSize;
  return count > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(count);
}

std::size_t DosFiles::ReadBytes(DosFile& file, std::span<std::uint8_t> buffer, Where where) {
  if (!file.isOpen()) ThrowNotOpen(file, "read", where);
  std::size_t moved = 0;
  if (int error = BufferedRead(file, buffer.data(), buffer.size(), &moved, false); error != 0) {
    throw FatalError(DosErrorCode(error, ErrnoContext::Reading),
                     Detail("read", file.hostPath, ErrnoText(error)), where);
  }
  return moved;
}

std::size_t DosFiles::WriteBytes(DosFile& file, std::span<const std::uint8_t> buffer,
                                 Where where) {
  if (!file.isOpen()) ThrowNotOpen(file, "write", where);
  if (!file.writable) {
    throw FatalError(DosAccessDenied,
                     Detail("write", file.hostPath, "the file is open for reading only"), where);
  }
  std::size_t moved = 0;
  if (int error = UnbufferedWrite(file, buffer.data(), buffer.size(), &moved); error != 0) {
    throw FatalError(DosErrorCode(error, ErrnoContext::Writing),
                     Detail("write", file.hostPath, ErrnoText(error)), where);
  }
  return moved;
}

}  // namespace quorvel
