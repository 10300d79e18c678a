#pragma once
// A small real file system for the tests of a full disk: a size-limited
// tmpfs, which only root can mount.

#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "demo_ra_system.h"
#include "support/in_process_program.h"

namespace quorvel::writeback_test {

// A tmpfs of `size` bytes on a fresh directory, unmounted when it goes.
class SmallDisk {
 public:
  explicit SmallDisk(std::size_t size) : point_(base_.path() / "disk") {
    std::filesystem::create_directory(point_);
    if (::geteuid() != 0) {
      why_ = "needs root to mount a small tmpfs";
      return;
    }
    const std::string data = "size=" + std::to_string(size);
    if (::mount("tmpfs", point_.c_str(), "tmpfs", 0, data.c_str()) != 0) {
      why_ = std::string("cannot mount a tmpfs here: ") + std::strerror(errno);
      return;
    }
    mounted_ = true;
  }
  ~SmallDisk() {
    if (mounted_) ::umount2(point_.c_str(), MNT_DETACH);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool mounted() const { return mounted_; }
  const std::string& why() const { return why_; }
  const std::filesystem::path& point() const { return point_; }

 private:
  testing::TempDirectory base_;
  std::filesystem::path point_;
  bool mounted_ = false;
  std::string why_;
};

// The demo's file base moved to `fileBase` (on a small disk, say): the
// configuring step a SaveFixture takes.
inline std::function<void(demo::DemoOptions&, const std::filesystem::path&)> FileBaseAt(
    const std::filesystem::path& fileBase) {
  return [fileBase](demo::DemoOptions& o, const std::filesystem::path&) {
    o.fileBaseDirectory = fileBase;
    o.fileBasePath = fileBase.string();
  };
}

}  // namespace quorvel::writeback_test
