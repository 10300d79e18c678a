/*
 * Creates a FIFO or a bound Unix socket at a path, reporting failures through GoogleTest.
 */
#include "support/special_files.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <string>

namespace quorvel::testing {

void MakeFifo(const std::filesystem::path& path) {
  ASSERT_EQ(::mkfifo(path.c_str(), 0666), 0) << path;
}

BoundSocket::BoundSocket(const std::filesystem::path& path) {
  fd_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
  if (fd_ < 0) {
    ADD_FAILURE() << "no socket";
    return;
  }
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string name = path.string();
  // A name that just fills sun_path is refused too, because the zeroed address must keep a
  // terminating null after the copy.
  if (name.size() >= sizeof address.sun_path) {
    ADD_FAILURE() << "socket path too long: " << name;
    return;
  }
  std::copy(name.begin(), name.end(), address.sun_path);
  if (::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    ADD_FAILURE() << "cannot bind " << name;
  }
}

BoundSocket::~BoundSocket() {
  // Closing leaves the socket's directory entry in place; fd_ is negative when no socket was
  // created.
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace quorvel::testing
