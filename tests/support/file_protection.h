#pragma once
// Ways a test makes a file or a directory refuse changes, each undone when
// its object goes (before the test's temporary directory is removed):
// - a file flag (immutable, append-only), which needs root;
// - a directory that takes no new entries: the immutable flag as root, no
//   write permission otherwise;
// - a read-only bind mount of a directory, which needs root.
// Each says why when it could not be made, for the test to skip.

#include <filesystem>
#include <string>

namespace quorvel::testing {

class FileFlag {
 public:
  // `flag` is FS_IMMUTABLE_FL or FS_APPEND_FL.
  FileFlag(const std::filesystem::path& path, int flag);
  ~FileFlag();
  FileFlag(const FileFlag&) = delete;
  FileFlag& operator=(const FileFlag&) = delete;
  bool made() const { return why_.empty(); }
  const std::string& why() const { return why_; }

 private:
  std::filesystem::path path_;
  int flag_;
  std::string why_;
};

class UnwritableDirectory {
 public:
  explicit UnwritableDirectory(const std::filesystem::path& directory);
  ~UnwritableDirectory();
  UnwritableDirectory(const UnwritableDirectory&) = delete;
  UnwritableDirectory& operator=(const UnwritableDirectory&) = delete;
  bool made() const { return why_.empty(); }
  const std::string& why() const { return why_; }

 private:
  std::filesystem::path directory_;
  bool immutable_ = false;
  std::string why_;
};

class ReadOnlyBindMount {
 public:
  explicit ReadOnlyBindMount(const std::filesystem::path& directory);
  ~ReadOnlyBindMount();
  ReadOnlyBindMount(const ReadOnlyBindMount&) = delete;
  ReadOnlyBindMount& operator=(const ReadOnlyBindMount&) = delete;
  bool made() const { return why_.empty(); }
  const std::string& why() const { return why_; }

 private:
  std::filesystem::path directory_;
  bool mounted_ = false;
  std::string why_;
};

}  // namespace quorvel::testing
