#pragma once
// What a power cut would undo on a real disk, kept for the fault layer's
// power-cut mode, after the crash-test file system of SQLite: data written
// to a file since its last flush (fsync), and names made, renamed or removed
// in a directory since that directory's last flush. syncfs makes everything
// on its file system durable.
//
// What must be restorable is captured lazily, on the real files, just
// before the first change since the last flush: a file's contents before
// the first write to it, a directory's entries before the first change of
// its names. Files are told apart by a number of their own rather than by
// inode, for an inode freed by an unlink may be given to the next new file.
// The model is exact for what this program does: it never renames across
// directories, and makes files by a create (O_CREAT), writes them by writes
// and copies, gives them an owner and a mode through their descriptors
// (which a power cut loses as it loses their data), removes them by unlink
// and renames by rename (either kind, or the one that cannot replace).
//
// Not thread-safe: the fault layer calls it under its own lock.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace quorvel {

// A directory that had unflushed names when the power went, and whether
// they were kept.
struct PowerCutDirectory {
  std::string path;
  bool kept = false;
  bool operator==(const PowerCutDirectory&) const = default;
};

class PowerCutModel {
 public:
  // Before the operation: what it is about to change is captured.
  void BeforeWrite(int fd, const std::string& path);  // a write, a copy, an owner or a mode given to fd
  // CreateTruncate, which makes `path` or empties it; returns whether it
  // was there.
  bool BeforeCreate(const std::string& path);
  void BeforeUnlink(const std::string& path);
  void BeforeRename(const std::string& from, const std::string& to);  // either kind
  // After the operation succeeded.
  void Created(int fd, const std::string& path);  // `path` was not there before
  void FileSynced(int fd);
  void DirectorySynced(const std::string& path);
  void FileSystemSynced(const std::string& path);

  // The power cut, on the real files: every file changed since its flush
  // gets its flushed contents back, and every directory with unflushed
  // names keeps them where `keep` says so (by its path) and gets its flushed
  // entries back elsewhere, each name with the file it named. Returns those
  // directories, sorted by path. The model is empty afterwards.
  std::vector<PowerCutDirectory> Cut(const std::function<bool(const std::string&)>& keep);

  // What went wrong while the model captured or restored (a file that could
  // not be read, say): empty when the cut was exact.
  const std::string& problems() const { return problems_; }

 private:
  struct Key {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    auto operator<=>(const Key&) const = default;
  };
  // What a file is after a power cut besides its contents.
  struct Owner {
    std::uint32_t mode = 0644;
    std::uint32_t uid = 0;
    std::uint32_t gid = 0;
  };
  struct File {
    std::string durable;    // its contents after a power cut
    Owner owner;
    std::string directory;  // the directory that holds its names
    std::uint64_t device = 0;
  };
  struct Directory {
    std::string path;
    std::map<std::string, std::uint64_t> durable;  // name -> file, as flushed
    std::map<std::uint64_t, bool> regular;         // file -> whether a regular file
  };

  std::uint64_t IdOf(const Key& key);
  bool KeyOfPath(const std::string& path, Key* key, Owner* owner = nullptr, bool* regular = nullptr);
  void CaptureFile(std::uint64_t id, const Key& key, const std::string& path, int fd, const Owner& owner);
  void CaptureDirectory(const std::string& path);
  std::map<std::string, std::uint64_t> Entries(const std::string& directory,
                                               std::map<std::uint64_t, bool>* regular);
  void Problem(const std::string& what);

  std::map<Key, std::uint64_t> idOfInode_;  // the files that have a name now
  std::uint64_t nextId_ = 1;
  std::map<std::uint64_t, File> files_;          // changed since their flush
  std::map<Key, Directory> directories_;         // with names changed since their flush
  std::string problems_;
};

}  // namespace quorvel
