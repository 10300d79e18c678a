#pragma once
// Entries that are not regular files, for tests of what may stand where a
// file is expected: a FIFO and a Unix socket.

#include <filesystem>

namespace quorvel::testing {

// Makes a FIFO at `path`; fails the test when it cannot.
void MakeFifo(const std::filesystem::path& path);

// A Unix socket bound to `path` while the object lives.
class BoundSocket {
 public:
  explicit BoundSocket(const std::filesystem::path& path);
  ~BoundSocket();
  BoundSocket(const BoundSocket&) = delete;
  BoundSocket& operator=(const BoundSocket&) = delete;

 private:
  int fd_ = -1;
};

}  // namespace quorvel::testing
