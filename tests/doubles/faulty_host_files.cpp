#include "doubles/faulty_host_files.h"

#include <utility>

namespace quorvel {

void FaultyHostFiles::FailAt(long n, int error, bool fromThenOn) {
  failAt_ = n;
  error_ = error;
  fromThenOn_ = fromThenOn;
}

void FaultyHostFiles::ShortWriteAt(long n) { shortWriteAt_ = n; }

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
}

int FaultyHostFiles::Next(HostOperation op, const std::string& path, bool* shortWrite) {
  if (filter_ && !filter_(op, path)) return 0;
  ++count_;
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

int FaultyHostFiles::Stat(const std::string& path, HostStat* stat) {
  if (int error = Next(HostOperation::Stat, path); error != 0) return error;
  return inner_.Stat(path, stat);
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

}  // namespace quorvel
