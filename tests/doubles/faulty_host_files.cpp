#include "doubles/faulty_host_files.h"

#include <utility>

#include "platform/files/host_copy_runner.h"

namespace quorvel {

void FaultyHostFiles::FailAt(long n, int error, bool fromThenOn) {
  failAt_ = n;
  error_ = error;
  fromThenOn_ = fromThenOn;
}

void FaultyHostFiles::ShortWriteAt(long n) { shortWriteAt_ = n; }

void FaultyHostFiles::CrashAt(long n) { crashAt_ = n; }

void FaultyHostFiles::SetFilter(std::function<bool(HostOperation, const std::string&)> filter) {
  filter_ = std::move(filter);
}

void FaultyHostFiles::Reset() {
  count_ = 0;
  failAt_ = 0;
  shortWriteAt_ = 0;
  error_ = EIO;
  fromThenOn_ = false;
  failed_ = false;
  crashAt_ = 0;
  crashed_ = false;
}

int FaultyHostFiles::Next(HostOperation op, const std::string& path, bool* shortWrite) {
  // After the crash nothing runs, whether the filter counts it or not.
  if (crashed_) return EIO;
  if (filter_ && !filter_(op, path)) return 0;
  ++count_;
  if (crashAt_ > 0 && count_ >= crashAt_ && op != HostOperation::Close) {
    crashed_ = true;
    throw SimulatedCrash{count_};
  }
  if (failAt_ > 0 && (count_ == failAt_ || (fromThenOn_ && count_ > failAt_))) {
    failed_ = true;
    return error_;
  }
  if (shortWrite != nullptr && shortWriteAt_ > 0 && count_ == shortWriteAt_) {
    *shortWrite = true;
  }
  return 0;
}

namespace {
const std::string NoPath;
}  // namespace

const std::string& FaultyHostFiles::PathOf(int fd) const {
  const auto found = openPaths_.find(fd);
  return found != openPaths_.end() ? found->second : NoPath;
}

int FaultyHostFiles::Open(const std::string& path, HostOpenMode mode, int* fd) {
  *fd = -1;
  if (int error = Next(HostOperation::Open, path); error != 0) return error;
  const int result = inner_.Open(path, mode, fd);
  if (result == 0) openPaths_[*fd] = path;
  return result;
}

int FaultyHostFiles::Close(int fd) {
  const auto found = openPaths_.find(fd);
  const std::string path = found != openPaths_.end() ? found->second : NoPath;
  if (found != openPaths_.end()) openPaths_.erase(found);
  if (int error = Next(HostOperation::Close, path); error != 0) {
    // A failed close on Linux still releases the descriptor; so does this
    // one, or a test that fails thousands of closes would run out of them.
    inner_.Close(fd);
    return error;
  }
  return inner_.Close(fd);
}

int FaultyHostFiles::Read(int fd, void* buffer, std::size_t count, std::size_t* done) {
  *done = 0;
  const auto found = openPaths_.find(fd);
  if (int error = Next(HostOperation::Read, found != openPaths_.end() ? found->second : NoPath);
      error != 0) {
    return error;
  }
  return inner_.Read(fd, buffer, count, done);
}

int FaultyHostFiles::Write(int fd, const void* buffer, std::size_t count, std::size_t* done) {
  *done = 0;
  const auto found = openPaths_.find(fd);
  bool shortWrite = false;
  if (int error = Next(HostOperation::Write, found != openPaths_.end() ? found->second : NoPath,
                       &shortWrite);
      error != 0) {
    return error;
  }
  if (shortWrite && count > 0) {
    failed_ = true;
    return inner_.Write(fd, buffer, count / 2, done);
  }
  return inner_.Write(fd, buffer, count, done);
}

int FaultyHostFiles::Seek(int fd, std::uint64_t offset) {
  const auto found = openPaths_.find(fd);
  if (int error = Next(HostOperation::Seek, found != openPaths_.end() ? found->second : NoPath);
      error != 0) {
    return error;
  }
  return inner_.Seek(fd, offset);
}

int FaultyHostFiles::FileSize(int fd, std::uint64_t* size) {
  const auto found = openPaths_.find(fd);
  if (int error =
          Next(HostOperation::FileSize, found != openPaths_.end() ? found->second : NoPath);
      error != 0) {
    return error;
  }
  return inner_.FileSize(fd, size);
}

int FaultyHostFiles::CopyContents(int fromFd, int toFd, std::uint64_t* copied) {
  *copied = 0;
  bool shortWrite = false;
  if (int error = Next(HostOperation::CopyContents, PathOf(toFd), &shortWrite); error != 0) {
    return error;
  }
  if (!shortWrite) return inner_.CopyContents(fromFd, toFd, copied);
  // The whole source is read, as a copy that met a full disk has read it,
  // and half of it is written.
  std::string held;
  char block[8192];
  for (;;) {
    std::size_t got = 0;
    if (int error = inner_.Read(fromFd, block, sizeof block, &got); error != 0) return error;
    if (got == 0) break;
    held.append(block, got);
  }
  if (held.empty()) return 0;
  failed_ = true;
  std::size_t written = 0;
  const int error = inner_.Write(toFd, held.data(), held.size() / 2, &written);
  *copied = written;
  return error;
}

void FaultyHostFiles::CopyFiles(std::span<HostFileCopy> copies) {
  RunHostFileCopies(*this, copies, 1);
}

int FaultyHostFiles::Stat(const std::string& path, HostStat* stat) {
  if (int error = Next(HostOperation::Stat, path); error != 0) return error;
  return inner_.Stat(path, stat);
}

int FaultyHostFiles::MayWriteAndEnter(const std::string& path) {
  if (int error = Next(HostOperation::MayWriteAndEnter, path); error != 0) return error;
  return inner_.MayWriteAndEnter(path);
}

int FaultyHostFiles::ListDirectory(const std::string& path, std::vector<std::string>* names) {
  if (int error = Next(HostOperation::ListDirectory, path); error != 0) {
    names->clear();
    return error;
  }
  return inner_.ListDirectory(path, names);
}

int FaultyHostFiles::Rename(const std::string& from, const std::string& to) {
  if (int error = Next(HostOperation::Rename, from); error != 0) return error;
  return inner_.Rename(from, to);
}

int FaultyHostFiles::RenameReplacing(const std::string& from, const std::string& to) {
  if (int error = Next(HostOperation::RenameReplacing, from); error != 0) return error;
  return inner_.RenameReplacing(from, to);
}

int FaultyHostFiles::Unlink(const std::string& path) {
  if (int error = Next(HostOperation::Unlink, path); error != 0) return error;
  return inner_.Unlink(path);
}

int FaultyHostFiles::SyncFileSystem(const std::string& path) {
  if (int error = Next(HostOperation::SyncFileSystem, path); error != 0) return error;
  return inner_.SyncFileSystem(path);
}

int FaultyHostFiles::CurrentDirectory(std::string* path) {
  if (int error = Next(HostOperation::CurrentDirectory, NoPath); error != 0) return error;
  return inner_.CurrentDirectory(path);
}

int FaultyHostFiles::LockDirectory(const std::string& path, int* fd) {
  *fd = -1;
  if (int error = Next(HostOperation::LockDirectory, path); error != 0) return error;
  const int result = inner_.LockDirectory(path, fd);
  if (result == 0) openPaths_[*fd] = path;
  return result;
}

int FaultyHostFiles::SyncFile(int fd) {
  if (int error = Next(HostOperation::SyncFile, PathOf(fd)); error != 0) return error;
  return inner_.SyncFile(fd);
}

int FaultyHostFiles::SyncDirectory(const std::string& path) {
  if (int error = Next(HostOperation::SyncDirectory, path); error != 0) return error;
  return inner_.SyncDirectory(path);
}

}  // namespace quorvel
